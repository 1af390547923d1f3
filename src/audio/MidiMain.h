// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/MidiCodec.h"
#include "MidiRecvEv.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace K390
{
class MidiControlQueue;
class MidiLog;
class MidiOutputPort;

/** The one object that speaks the pedal's MIDI protocol.

    It builds every outgoing message and sends it at once on the output it was given, without
    waiting for an answer; with no output set, every send is skipped silently. It decodes every
    incoming message (on the MIDI input thread) into a MidiRecvEv and hands it to its listener,
    which owns it from then on.

    Threads: sends may come from any thread (message thread, backup worker); each message is built
    in local storage, and the output is used under a lock that setMidiOutput() also takes, so that
    a send racing a device change never reaches a destroyed output. The version text is guarded by
    its own lock.
*/
class MidiMain : public juce::MidiInputCallback
{
public:
    /** `listener` (not owned) receives the decoded messages; it must outlive this object. */
    explicit MidiMain (MidiMainListener* listener);
    ~MidiMain() override;

    /** Sets or clears (null) the output used by every send. Not owned; when this returns, no send
        is using the previous output any more. */
    void setMidiOutput (MidiOutputPort* output);
    bool hasMidiOutput() const;

    /** Every message sent and received is also written to `log` (not owned; null for none). */
    void setLog (MidiLog* log) noexcept { midiLog.store (log); }

    /** The pedal's messages that are not its editing protocol (notes, controllers, program
        changes a player sends from it) also go to `queue` (not owned; null for none), as port
        `port` of the MIDI control. The system-exclusive editing traffic never does. The queue
        must outlive every delivery: clear it only while no message can arrive. */
    void setControlQueue (MidiControlQueue* queue, juce::uint16 port = 0) noexcept
    {
        controlPort = port;
        controlQueue.store (queue);
    }

    //==============================================================================
    void reqIdentity();
    /** Editor mode on, then an identity request. */
    void enterSlaveMode();
    void exitSlaveMode();
    /** Module, parameter and value are masked to 7-bit bytes. */
    void sendPrmChg (const PrmChg* change);
    /** Packs `buf` under its lock. Names travel as printable ASCII, other characters as '?'. */
    void sendEditBuf (const EditBuf* buf);
    void reqEditBuf();
    void reqPatchDataInfo();
    void reqOnePatch (int number);
    void dumpOnePatch (const PatchDumpData* data);
    void startAllDump();
    void sendEndOfData();
    void reqEnterBypass();
    void reqExitBypass();

    /** Sends what the owner's direct call `code` asks of the pedal (`SendPrmChg`, `SendEditBuf`,
        `ReqIdentity`, `ReqEditBuf`, `ReqPatchDataInfo`, `ReqOnePatch`, `DumpOnePatch`,
        `StartAllDump`, `SendEndOfData`), with the call's `a` and `p`. False for any other code,
        which sends nothing. */
    bool sendRequest (int code, int a, void* p);

    /** The firmware version of the first identity reply (empty until one arrived). Any thread. */
    VersionInfo getVersion() const;

    //==============================================================================
    /** Decodes one message from the pedal and passes the event to the listener. Called on the MIDI
        input thread. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Decodes one system-exclusive body (the bytes between F0 and F7). Null when the message is not
        one of the pedal's or is malformed; the first malformed one is logged. */
    std::unique_ptr<MidiRecvEv> decodeSysEx (const juce::uint8* body, int size);

    /** The log line written for the first malformed message. */
    static constexpr const char* logMalformed = "Dropped a malformed MIDI message from the pedal.";

private:
    void send (const juce::MidiMessage& message);
    void sendSysEx (const juce::uint8* body, int size);
    void sendFunction (juce::uint8 function);
    void dropMalformed();

    MidiMainListener* const listener;

    std::atomic<MidiControlQueue*> controlQueue{ nullptr };
    std::atomic<juce::uint16> controlPort{ 0 };

    mutable juce::CriticalSection outputLock;
    MidiOutputPort* output = nullptr;

    mutable juce::CriticalSection versionLock;
    VersionInfo version;

    std::atomic<MidiLog*> midiLog { nullptr };
    std::atomic<bool> malformedLogged { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMain)
};

} // namespace K390
