// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/EditBuf.h"

namespace K390
{

/** One parameter change: module 0-8, parameter 0-7, value 0-16383 on the wire. */
struct PrmChg
{
    juce::uint8 module = 0;
    juce::uint8 prm = 0;
    juce::uint16 value = 0;
};

/** One stored patch: its place in the pedal's memory (from 0) and its contents. */
struct PatchDumpData
{
    juce::uint16 number = 0;
    EditBuf buf;
};

/** The pedal's firmware version: up to 4 characters, empty until the pedal has answered an
    identity request. */
struct VersionInfo
{
    juce::String text;
};

/** The kinds of message decoded from the pedal. Receivers test the kind, then downcast. */
enum MidiRecvKind
{
    RecvPrmChg = 0,
    RecvEditBuf = 1,
    RecvIDReply = 2,
    RecvPatchDat = 3,
    RecvRespondence = 4,
    RecvPatchDatInfo = 5
};

/** A message decoded from the pedal. Created on the MIDI input thread and owned by the listener
    that receives it. */
class MidiRecvEv
{
public:
    explicit MidiRecvEv (int k) : kind (k) {}
    virtual ~MidiRecvEv() = default;

    const int kind;
};

/** A knob turned on the pedal (kind 0). */
class MidiRecvPrmChg : public MidiRecvEv
{
public:
    explicit MidiRecvPrmChg (PrmChg c) : MidiRecvEv (RecvPrmChg), prmChg (c) {}
    PrmChg prmChg;
};

/** The pedal's whole current patch (kind 1). */
class MidiRecvEditBuf : public MidiRecvEv
{
public:
    MidiRecvEditBuf() : MidiRecvEv (RecvEditBuf) {}
    EditBuf buf;
};

/** An identity reply (kind 2); the version it carried is kept by MidiMain. */
class MidiRecvIDReply : public MidiRecvEv
{
public:
    MidiRecvIDReply() : MidiRecvEv (RecvIDReply) {}
};

/** One stored patch that passed its check (kind 3). */
class MidiRecvPatchDat : public MidiRecvEv
{
public:
    MidiRecvPatchDat() : MidiRecvEv (RecvPatchDat) {}
    PatchDumpData data;
};

/** The pedal's answer to a request (kind 4): 0 acknowledged, anything else an error number. Also
    made locally, with code 8, for a stored patch that failed its check. */
class MidiRecvRespondence : public MidiRecvEv
{
public:
    explicit MidiRecvRespondence (int code) : MidiRecvEv (RecvRespondence), RespondenceID (code) {}
    int RespondenceID;
};

/** The number of patches the pedal holds (kind 5). */
class MidiRecvPatchDatInfo : public MidiRecvEv
{
public:
    explicit MidiRecvPatchDatInfo (int n) : MidiRecvEv (RecvPatchDatInfo), count (n) {}
    int count;
};

/** Receives every message decoded from the pedal, on the MIDI input thread. */
class MidiMainListener
{
public:
    virtual ~MidiMainListener() = default;

    /** Takes ownership of `ev` and deletes it when done. Must not block on slow work. */
    virtual void midiReceived (MidiRecvEv* ev) = 0;
};

} // namespace K390
