// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/UserData.h"

#include <juce_core/juce_core.h>

/** The transport lock. The audio callback holds it for a whole block, and every transport command
    that changes a play state while the device runs takes it for the change, so commands and
    blocks never interleave. Re-entrant. Outside the audio callback take it through LocateHold,
    and only to swap in state prepared beforehand: the audio thread waits for as long as it is
    held. */
extern juce::CriticalSection g_cLocateLock;

namespace K390
{

/** Holds g_cLocateLock for its lifetime, as juce::ScopedLock does, and lets a benchmark see how
    long it was held (setLocateHoldProbe). Used for every hold outside the audio callback. */
class LocateHold
{
public:
    LocateHold() noexcept;
    ~LocateHold();

private:
    juce::int64 since = 0;
    bool probed = false;

    JUCE_DECLARE_NON_COPYABLE (LocateHold)
};

/** Told, on the holding thread, how long each outermost LocateHold lasted (high-resolution
    ticks). */
using LocateHoldProbe = void (*) (juce::int64 ticks);

/** Installs `probe` (null: none). Only benchmarks install one; without a probe a hold costs one
    relaxed atomic load more than the lock itself. Any thread. */
void setLocateHoldProbe (LocateHoldProbe probe) noexcept;

/** A range of song positions with an on/off switch: the A-B loop of the transport and a
    recorder's punch-in and punch-out points.

    Stored as the children "StartPoint", "EndPoint" (samples) and "OnOff" (0 or 1). Plain value;
    the transport's copy is changed under g_cLocateLock.
*/
class LocateRange : public UserData
{
public:
    LocateRange() = default;
    LocateRange (juce::uint32 startPoint, juce::uint32 endPoint, bool isOn)
        : start (startPoint),
          end (endPoint),
          on (isOn)
    {
    }
    LocateRange (const LocateRange&) = default;
    LocateRange& operator= (const LocateRange&) = default;

    bool ReadXML (juce::XmlElement* e) override;
    bool WriteXML (juce::XmlElement* e) override;

    bool operator== (const LocateRange& other) const noexcept
    {
        return start == other.start && end == other.end && on == other.on;
    }

    juce::uint32 start = 0;
    juce::uint32 end = 0;
    bool on = false;
};

} // namespace K390
