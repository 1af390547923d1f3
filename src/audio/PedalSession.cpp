// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PedalSession.h"

#include "platform/PedalIdentity.h"
#include "platform/PedalMidiPort.h"
#include "platform/PlatformBackend.h"

namespace K390
{

// The backup worker and MIDI handler are made before the ports, so both exist by the time any port
// can deliver a message.
PedalSession::PedalSession (PlatformBackend& backendToUse, BackupProgress::ProgressRunner runner)
    : backend (backendToUse),
      midi (std::make_unique<MidiMain> (this)),
      worker (std::make_unique<BackupProgress> (this, std::move (runner)))
{
    midi->setLog (backend.getMidiLog());
    ports = backend.createMidiPorts (deviceManager);
}

// The ports are reset before the worker, after disconnect() has detached the input callback, so no
// pedal message can reach a deleted worker.
PedalSession::~PedalSession()
{
    disconnect();
    ports.reset();
    worker.reset();
}

// Only a found input and a default output mark the session connected. Failing here can leave the
// input open, and disconnect() still closes it.
bool PedalSession::connect()
{
    if (connected)
        return true;

    inputName = PedalMidiPort::connect (*ports, PedalIdentity::productName, midi.get());

    if (inputName.isEmpty() || ports->getDefaultOutput() == nullptr)
        return false;

    midi->setMidiOutput (ports->getDefaultOutput());
    midi->enterSlaveMode();
    connected = true;
    return true;
}

// Every port step runs even when not connected, which closes an input opened by a connect() that
// failed for lack of an output.
void PedalSession::disconnect()
{
    if (ports == nullptr)
        return;

    if (connected)
        midi->exitSlaveMode();

    // When this returns no message is being handed to the worker any more.
    ports->removeInputCallback (midi.get());
    midi->setMidiOutput (nullptr);
    PedalMidiPort::disableInput (*ports, PedalIdentity::productName);
    ports->setDefaultOutput ({});
    connected = false;
}

// Answers -1 when MidiMain::sendRequest() returns true and 0 otherwise; b and c are ignored.
int PedalSession::DirectCall (int code, int a, int, int, void* p) { return midi->sendRequest (code, a, p) ? -1 : 0; }

void PedalSession::RequestMessage (InstContMesBase* m) { delete m; }

void PedalSession::midiReceived (MidiRecvEv* ev)
{
    // Ownership is taken before anything else, so the message is deleted on every path, including
    // null and a throwing worker.
    const std::unique_ptr<MidiRecvEv> owned (ev);

    if (ev != nullptr)
        worker->midiReceived (*ev);
}

} // namespace K390
