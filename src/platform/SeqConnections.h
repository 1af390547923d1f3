// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

typedef struct _snd_seq snd_seq_t;

namespace K390
{

/** Connections between ALSA sequencer ports of other clients, made as a patchbay (aconnect) makes
    them: the application joins its own named ports to the pedal's this way, so the connection is
    an ordinary one that patchbays show and can undo.

    Uses a sequencer client of its own, without ports (patchbays do not list it), opened on first
    use. Message thread.
*/
class SeqConnections
{
public:
    /** A sequencer port: its client's number and its own. */
    struct Address
    {
        int client = -1;
        int port = -1;

        bool isValid() const noexcept { return client >= 0 && port >= 0; }
        bool operator== (const Address& other) const noexcept { return client == other.client && port == other.port; }
        bool operator!= (const Address& other) const noexcept { return ! operator== (other); }

        /** The address the framework's MIDI device identifier names ("20-0": client 20, port 0); an
            invalid one for any other text. */
        static Address fromIdentifier (const juce::String& identifier);
    };

    SeqConnections() = default;
    ~SeqConnections();

    /** Connects `from` to `to`. True when they are connected afterwards (also when they were). */
    bool connect (Address from, Address to);

    /** Undoes the connection; nothing happens when there is none (the device went, or a patchbay
        undid it). */
    void disconnect (Address from, Address to);

private:
    bool open();

    snd_seq_t* seq = nullptr;
    bool triedToOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeqConnections)
};

} // namespace K390
