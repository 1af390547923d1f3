// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/SpeedTrainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace K390
{
class Recorder;

/** The practice menu of a recorder's panel: the named loops (choose one to set the A-B points,
    add the current points under a name, rename, delete), a bar of count-in before every loop
    pass, and the speed trainer (on or off, start
    speed, step, passes per step, target).

    build() makes the menu from the recorder's state; perform() carries out the item chosen. A
    name is asked for through `askName`, which answers later (or never, when the user cancels).
    Message thread only.
*/
struct RecorderPracticeMenu
{
    /** Asks the user for a name: the question, the name to start from, and where the answer goes. */
    using AskName = std::function<void (const juce::String& question, const juce::String& initial,
                                        std::function<void (const juce::String&)> answer)>;

    enum ItemIds
    {
        addLoop = 10,
        passCountIn = 11,
        trainerOnOff = 20,
        chooseLoop = 1000,
        renameLoop = 2000,
        deleteLoop = 3000,
        startSpeed = 4000,
        step = 5000,
        passes = 6000,
        target = 7000,
        tempoHalve = 30,
        tempoDouble = 31,
        barEarlier = 32,
        barLater = 33,
        tapTempo = 34
    };

    static juce::PopupMenu build (const Recorder& recorder);

    /** Adds the take's tempo items (halve, double, move the bar, tap at the play position) to
        `menu`. */
    static void addTempoItems (juce::PopupMenu& menu, const Recorder& recorder);

    /** Adds the speed trainer's items for `settings` to `menu` (also the rhythm panel's menu). */
    static void addTrainerItems (juce::PopupMenu& menu, const SpeedTrainerSettings& settings);

    /** Applies trainer item `id` to `settings`; false for an id that is no trainer item. */
    static bool changeTrainer (SpeedTrainerSettings& settings, int id);

    /** Carries out menu item `id` on `recorder`; false for an id no item has. `playPosition` is
        where a tap of the tempo falls. */
    static bool perform (Recorder& recorder, int id, const AskName& askName, juce::int64 playPosition = 0);

    /** The default way to ask for a name: a small window with a text field, OK and Cancel. */
    static void askWithWindow (const juce::String& question, const juce::String& initial,
                               std::function<void (const juce::String&)> answer);

    /** The passes per step offered. */
    static constexpr int passChoices[] = { 1, 2, 3, 4, 5, 6, 8, 10 };
};

} // namespace K390
