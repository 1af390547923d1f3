// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/jam/RecorderPracticeMenu.h"

#include "audio/Recorder.h"
#include "gui/component/KeyboardFocus.h"

namespace K390
{

// Each loop's ids are its index added to a base, so the third loop is 1002 to choose, 2002 to
// rename and 3002 to delete; perform() subtracts the base again.
juce::PopupMenu RecorderPracticeMenu::build (const Recorder& recorder)
{
    juce::PopupMenu menu;
    const auto& loops = recorder.getNamedLoops();
    const auto& current = recorder.getStatus().loop;

    menu.addSectionHeader ("Loops");

    for (int i = 0; i < (int) loops.size(); ++i)
    {
        const auto& l = loops[(size_t) i];
        // Ticks the loop whose points equal the active A-B points, which is how a chosen loop
        // shows as current.
        const bool isCurrent = current.on && current.start == l.start && current.end == l.end;
        menu.addItem (chooseLoop + i, l.name, true, isCurrent);
    }

    // Naming is enabled only while B lies after A, so a loop with no length is never stored.
    menu.addItem (addLoop, "Name the A-B points...", current.end > current.start);

    // The Rename and Delete submenus appear only when there is at least one loop to act on.
    if (! loops.empty())
    {
        juce::PopupMenu rename, remove;

        for (int i = 0; i < (int) loops.size(); ++i)
        {
            rename.addItem (renameLoop + i, loops[(size_t) i].name);
            remove.addItem (deleteLoop + i, loops[(size_t) i].name);
        }

        menu.addSubMenu ("Rename", rename);
        menu.addSubMenu ("Delete", remove);
    }

    menu.addItem (passCountIn, "Count in before every pass", true, recorder.isPassCountIn());

    addTempoItems (menu, recorder);

    menu.addSectionHeader ("Speed trainer");
    addTrainerItems (menu, recorder.getTrainer().getSettings());
    return menu;
}

void RecorderPracticeMenu::addTempoItems (juce::PopupMenu& menu, const Recorder& recorder)
{
    const auto& grid = recorder.getBeatGrid();
    const bool has = ! grid.isEmpty();
    menu.addSectionHeader (has ? "Tempo: " + grid.tempoText() : juce::String ("Tempo: none found"));
    // Halving and doubling are enabled only when the result stays inside the grid's allowed range;
    // for example, 120 BPM halves only if 60 is at least minBpm.
    menu.addItem (tempoHalve, "Half the tempo", has && grid.getBpm() / 2.0 >= TakeBeatGrid::minBpm);
    menu.addItem (tempoDouble, "Twice the tempo", has && grid.getBpm() * 2.0 <= TakeBeatGrid::maxBpm);
    menu.addItem (barEarlier, "Bars start a beat earlier", has);
    menu.addItem (barLater, "Bars start a beat later", has);
    // Tapping is always enabled, because it can make a tempo where none was found.
    menu.addItem (tapTempo, "Tap the tempo at the play position");
}

void RecorderPracticeMenu::addTrainerItems (juce::PopupMenu& menu, const SpeedTrainerSettings& t)
{
    menu.addItem (trainerOnOff, "Climb the speed pass by pass", true, t.on);

    juce::PopupMenu starts, steps, passesMenu, targets;

    // Start speeds come in 5 % steps, each id being startSpeed plus the percentage; for example,
    // 60 % is 4060, which changeTrainer turns back into 60.
    for (int s = SpeedTrainerSettings::slowestStart; s <= SpeedTrainerSettings::fullSpeed; s += 5)
        starts.addItem (startSpeed + s, juce::String (s) + " %", true, t.start == s);

    for (int k = SpeedTrainerSettings::smallestStep; k <= SpeedTrainerSettings::largestStep; ++k)
        steps.addItem (step + k, juce::String (k) + " %", true, t.step == k);

    for (int p : passChoices)
        passesMenu.addItem (passes + p, p == 1 ? juce::String ("every pass") : "every " + juce::String (p) + " passes",
                            true, t.passes == p);

    // Targets are listed from the fastest down, and any target below the current start is
    // disabled, so the menu only offers a target at or above the start.
    for (int s = SpeedTrainerSettings::fullSpeed; s >= SpeedTrainerSettings::slowestStart; s -= 5)
        targets.addItem (target + s, juce::String (s) + " %", s >= t.start, t.target == s);

    // The submenu titles show the current values, so the settings can be read without opening
    // them.
    menu.addSubMenu ("Start at " + juce::String (t.start) + " %", starts);
    menu.addSubMenu ("Step " + juce::String (t.step) + " %", steps);
    menu.addSubMenu (t.passes == 1 ? juce::String ("Every pass") : "Every " + juce::String (t.passes) + " passes",
                     passesMenu);
    menu.addSubMenu ("Up to " + juce::String (t.target) + " %", targets);
}

bool RecorderPracticeMenu::changeTrainer (SpeedTrainerSettings& s, int id)
{
    // Both bounds are inclusive: an id matches when its offset from `base` lies between `lowest`
    // and `highest`.
    auto inRange = [id] (int base, int lowest, int highest) { return id >= base + lowest && id <= base + highest; };

    if (id == trainerOnOff)
        s.on = ! s.on;
    else if (inRange (startSpeed, SpeedTrainerSettings::slowestStart, SpeedTrainerSettings::fullSpeed))
        s.start = id - startSpeed;
    else if (inRange (step, SpeedTrainerSettings::smallestStep, SpeedTrainerSettings::largestStep))
        s.step = id - step;
    else if (inRange (passes, 1, SpeedTrainerSettings::mostPasses))
        s.passes = id - passes;
    else if (inRange (target, SpeedTrainerSettings::slowestStart, SpeedTrainerSettings::fullSpeed))
        s.target = id - target;
    else
        return false;

    return true;
}

bool RecorderPracticeMenu::perform (Recorder& recorder, int id, const AskName& askName, juce::int64 playPosition)
{
    // The tempo ids 30 to 34 are one contiguous range. They work on a copy of the grid that is
    // stored back, and they count as handled even when an empty grid means nothing changed.
    if (id >= tempoHalve && id <= tapTempo)
    {
        auto grid = recorder.getBeatGrid();

        if (id == tapTempo)
            recorder.tapTempo (playPosition);
        else if (! grid.isEmpty())
        {
            if (id == tempoHalve)
                grid.halve();
            else if (id == tempoDouble)
                grid.twice();
            else
                grid.nudgeDownbeat (id == barEarlier ? -1 : 1);

            recorder.setBeatGrid (grid);
        }

        return true;
    }

    const int loopCount = (int) recorder.getNamedLoops().size();
    auto settings = recorder.getTrainer().getSettings();
    Recorder::Ptr keep (&recorder); // the answer may come after the panel has gone

    if (id == addLoop)
    {
        askName ("Name these loop points", {}, [keep] (const juce::String& name) { keep->addNamedLoop (name); });
        return true;
    }

    if (id == passCountIn)
    {
        recorder.setPassCountIn (! recorder.isPassCountIn());
        return true;
    }

    // Choosing and deleting return the recorder's own answer for that index.
    if (id >= chooseLoop && id < chooseLoop + loopCount)
        return recorder.chooseNamedLoop (id - chooseLoop);

    if (id >= renameLoop && id < renameLoop + loopCount)
    {
        const int index = id - renameLoop;
        // `old` is a copy, because the list may change while the name window is open. The answer
        // renames only if the same loop is still at that index.
        const auto old = recorder.getNamedLoops()[(size_t) index];
        askName ("Rename the loop", old.name,
                 [keep, index, old] (const juce::String& name)
                 {
                     // Only when the list still holds that loop there.
                     const auto& loops = keep->getNamedLoops();

                     if (juce::isPositiveAndBelow (index, (int) loops.size()) && loops[(size_t) index] == old)
                         keep->renameNamedLoop (index, name);
                 });
        return true;
    }

    if (id >= deleteLoop && id < deleteLoop + loopCount)
        return recorder.deleteNamedLoop (id - deleteLoop);

    // The trainer settings are written back only when the id is a trainer item, so other ids leave
    // the trainer untouched.
    if (changeTrainer (settings, id))
    {
        recorder.setTrainer (settings);
        return true;
    }

    return false;
}

void RecorderPracticeMenu::askWithWindow (const juce::String& question, const juce::String& initial,
                                          std::function<void (const juce::String&)> answer)
{
    // With the third argument of enterModalState set to true, the window deletes itself when it is
    // dismissed, so nothing else owns this allocation.
    auto* window = new juce::AlertWindow ("Loop", question, juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", initial);
    // OK returns 1 and Cancel returns 0, with Return and Escape as their keys. Only a non-zero
    // result delivers the name.
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    if (auto* editor = window->getTextEditor ("name"))
    {
        // Limits typing to maxNameLength characters, so a stored name is never longer than that.
        editor->setInputRestrictions (RecorderPractice::maxNameLength);
        focusWhenShown (*editor);
        forwardKeysWhileUnfocused (*window, *editor);
    }

    centreOnMainWindow (*window);
    // The callback reads the text through a SafePointer, so a window that is already gone gives no
    // answer instead of a dangling read.
    juce::Component::SafePointer<juce::AlertWindow> safe (window);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe, answer] (int result)
                                 {
                                     if (result != 0 && safe != nullptr && answer)
                                         answer (safe->getTextEditorContents ("name"));

                                     // Focus goes back to the main window whether the user
                                     // confirmed or cancelled.
                                     giveFocusBackToMainWindow();
                                 }),
                             true);
}

} // namespace K390
