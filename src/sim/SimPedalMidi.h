// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/EditBuf.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace K390::Sim
{
class SimPedal;

/** The simulated pedal's MIDI side: a system-exclusive peer that answers as the pedal does.

    It keeps the pedal's edit buffer (values masked to the widths of their fields), a memory of
    stored patches (the factory patches at first), editor mode and bypass. Messages from the
    application are handled at once on the sender's thread; everything the pedal sends (answers,
    and the parameter changes and edit buffers a player causes while editor mode is on) is
    delivered on the pedal's own thread, as the MIDI input thread of the computer would deliver it.

    Faults can be injected per request: silence, an error code instead of the answer, a delay, a
    corrupted check byte on stored patches, a wrong patch count, unplugging when a request
    arrives, and a patch stored altered while its write is acknowledged. For tests it keeps a log
    of the patch numbers written.
*/
class SimPedalMidi : private juce::Thread
{
public:
    /** The requests the pedal answers. */
    enum class Request
    {
        identity,
        editBuffer,
        patchCount,
        onePatch,
        startWrite,
        writePatch,
        endWrite
    };
    static constexpr int numRequests = 7;

    /** Error numbers of the pedal's responses. */
    static constexpr int errorNoSuchPatch = 2;
    static constexpr int errorNotWriting = 3;
    static constexpr int errorBadCheck = 8;

    static constexpr int defaultMemorySize = 100;
    static constexpr const char* defaultVersion = "1.10";

    explicit SimPedalMidi (SimPedal& pedal);
    ~SimPedalMidi() override;

    //==============================================================================
    // The computer's side.

    /** A message from the application (the output port calls this). Dropped while unplugged. */
    void receive (const juce::MidiMessage& message);

    /** Where the pedal's messages go (null: nowhere). When this returns, no delivery to the old
        callback is in progress. */
    void setInputCallback (juce::MidiInputCallback* callback);

    /** Every message received from the application so far, in order. */
    std::vector<juce::MidiMessage> getReceived() const;
    void clearReceived();

    //==============================================================================
    // The player's side.

    /** Turns a knob: the edit buffer takes the value (masked to its field); in editor mode the
        pedal sends the parameter change. Parameters that do not exist on the pedal are ignored. */
    void turnKnob (int module, int param, int value);

    /** Selects stored patch `number` into the edit buffer; in editor mode the pedal sends the edit
        buffer. False for a number outside the memory. */
    bool selectPatch (int number);

    //==============================================================================
    // State.
    EditBuf getEditBuf() const;
    int getPrm (int module, int param) const;
    bool isEditorMode() const;
    bool isBypassed() const;

    int getMemorySize() const;
    /** Resizes the memory; new slots hold the default patch. */
    void setMemorySize (int patches);
    EditBuf getStoredPatch (int number) const;
    void setStoredPatch (int number, const EditBuf& patch);

    void setVersion (const juce::String& text);

    /** The factory memory (100 patches) in place of the memory, as on a new pedal. */
    void resetMemory();

    //==============================================================================
    // Keeping the memory across runs.

    /** From now on the memory is kept in `file` (SimMemoryFile): it is read now, replacing the
        memory, and written whenever the memory changes (at the end of each whole-memory write,
        and at once for setStoredPatch() and setMemorySize()) and when the pedal goes. With `reset`,
        or when the file does not exist, the factory memory is used and written. A file that cannot
        be read is never used in part: it is moved aside as "<name>.bad" (when it is a regular file
        of bounded size; a pipe or a device is left alone), the factory memory replaces it, and the
        answer says what was wrong (empty when all went well). */
    juce::String useMemoryFile (const juce::File& file, bool reset);

    /** Writes the memory to its file if it changed since it was last written; false when that
        failed. */
    bool saveMemory();

    //==============================================================================
    // Faults.
    void setSilent (Request request, bool silent);
    /** Answers `request` with a response carrying `code` instead of its answer (0: no fault). */
    void setErrorCode (Request request, int code);
    void setReplyDelay (Request request, int ms);
    void setCorruptCheckByte (bool corrupt);
    /** The patch count the pedal reports (negative: the real one). */
    void setReportedCount (int count);
    /** Unplugs the pedal when `request` arrives, before answering it (none: never). */
    void setUnplugOn (std::optional<Request> request);
    /** Answers `request` `answers` more times, then falls silent (negative: no limit): a pedal
        that stops answering part of the way through. */
    void setAnswerLimit (Request request, int answers);
    /** Stores patch `number` altered when it is written (its first name character changed), while
        acknowledging the write as usual: a memory that keeps something else than it was sent,
        which only reading it back shows (none: never). */
    void setCorruptWriteOf (std::optional<int> number);
    void clearFaults();

    //==============================================================================
    /** The patch numbers written (accepted stored patches of whole-memory writes) since the
        last clearWrittenLog(), in the order they came. */
    std::vector<int> getWrittenLog() const;
    void clearWrittenLog();

    //==============================================================================
    /** Called by the pedal when it is unplugged: pending messages are lost, the computer's input
        callback is dropped, modes reset. */
    void unplugged();

private:
    struct Faults
    {
        std::array<bool, numRequests> silent {};
        std::array<int, numRequests> errorCode {};
        std::array<int, numRequests> delayMs {};
        std::array<int, numRequests> answersLeft { -1, -1, -1, -1, -1, -1, -1 };
        bool corruptCheckByte = false;
        int reportedCount = -1;
        std::optional<Request> unplugOn;
        std::optional<int> corruptWriteOf;
    };

    void run() override;

    /** Handles one system-exclusive body; answers the request it was, if it expects an answer. */
    std::optional<Request> handleSysEx (const juce::uint8* b, int size);

    /** Queues the answer to `request` (under the state lock), applying the faults. */
    void answer (Request request, juce::MidiMessage message);
    void deliverAfter (int ms, juce::MidiMessage message);

    juce::MidiMessage makeEditBufferMessage() const;
    juce::MidiMessage makeStoredPatchMessage (int number) const;
    static juce::MidiMessage makeResponse (int code);

    SimPedal& pedal;

    mutable juce::CriticalSection stateLock;
    EditBuf editBuf;
    std::vector<EditBuf> memory;
    bool editorMode = false;
    bool bypassed = false;
    bool writing = false;
    juce::String version { defaultVersion };
    Faults faults;
    std::vector<juce::MidiMessage> received;
    std::vector<int> writtenLog;
    bool memoryChanged = false;

    // The memory's file, written outside the state lock (one writer at a time).
    juce::CriticalSection fileLock;
    juce::File memoryFile;

    juce::CriticalSection queueLock;
    std::multimap<double, juce::MidiMessage> queue; // due time (ms counter) -> message, in order
    juce::WaitableEvent queueChanged;

    juce::CriticalSection callbackLock;
    juce::MidiInputCallback* callback = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimPedalMidi)
};

} // namespace K390::Sim
