// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "Locate.h"
#include "RecorderPractice.h"
#include "TakeBeatGrid.h"
#include "TakeStatus.h"
#include "lib/Memento.h"
#include "lib/UserData.h"

#include <memory>

namespace K390
{

/** Everything a recorder saves: the track's switches and levels, its punch and loop points, the
    take that plays and a one-step history of takes.

    Stored as the document "Recorder" with the children "OnOff", "Name", "Pan", "Level", "Mute",
    "Length", "Snap", "Sync", "Stretch", "Pitch", "PIOPoint", "LoopPoint", "CurrentTake", "UndoBuf" and
    "RedoBuf" (each of the last two holding one "Take" per snapshot, newest first), and
    "Practice" (RecorderPractice: the speed trainer and the named loops).

    It is the originator of its take history: a snapshot is a copy of the current take (without
    readers), and restoring one opens its readers from `readerFolder` and swaps it in under
    g_cLocateLock (TakeStatus::swapTakes), so that the audio thread never sees a take half made.

    Threads: message thread, except that the audio thread reads the fields the recorder's
    processing uses (on, pan, mute, speed, punch, take) inside its block; the recorder changes
    those under g_cLocateLock.
*/
class RecorderStatus : public UserData, public MementoOriginator<TakeStatus>
{
public:
    RecorderStatus();
    ~RecorderStatus() override;

    /** The values of a new track (on, "Recorder 1", pan 50, level 56, no mute, length 1, no snap,
        sync on, speed 100, no punch or loop points, an empty take), with a history that starts at
        that empty take. */
    void New();

    /** The new values without touching the take or the history. */
    void resetSettings();

    bool ReadXML (juce::XmlElement* e) override;
    bool WriteXML (juce::XmlElement* e) override;

    TakeStatus* CreateMemento() override;
    void RestoreMemento (TakeStatus* m) override;

    /** Whether `percent` is a slowed speed (anything but 0 and 100, which both mean normal). */
    static bool isSlowed (int percent) noexcept { return percent != 0 && percent != normalSpeed; }

    static constexpr int normalSpeed = 100;
    /** The largest transposition in cents either way: 12 semitones and 50 cents. */
    static constexpr int maxPitch = 1250;
    static constexpr int slowestSpeed = 50;
    static constexpr int historyDepth = 2;
    static constexpr const char* rootTag = "Recorder";
    static constexpr const char* newName = "Recorder 1";

    bool on = true;
    juce::String name = newName;
    int pan = 50;
    int level = 56;
    bool mute = false;
    int length = 1;
    bool snap = false;
    bool sync = true;
    int speed = normalSpeed;
    /** Transposition of the playback in cents (-maxPitch ... maxPitch), independent of the speed. */
    int pitch = 0;
    LocateRange punch;
    LocateRange loop;
    TakeStatus currentTake;
    RecorderPractice practice;
    /** The take's tempo and beats (empty until found or set). */
    TakeBeatGrid beatGrid;
    std::unique_ptr<MementoCareTaker<TakeStatus>> history;

    /** Where RestoreMemento() opens the readers of a restored take. */
    juce::File readerFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecorderStatus)
};

} // namespace K390
