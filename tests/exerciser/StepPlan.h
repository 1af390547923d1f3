// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace QelExercise
{

/** One thing a user does, with the answers to the dialogs it may open.

    A step is one line of text, so that a run can be logged, replayed and shortened by hand:

        command 0x2003 | type:My First Jam; ok
        key ctrl + d
        click 18374 right
        drag 9912 -40 25
        wait 1500
        at JamItemAdder 60 10 left

    The action comes first, then, after a "|", the answers in the order the dialogs ask for them,
    separated by ";". A random choice the step makes at run time (which button, which point) is
    drawn from its own `pick` number, so a step replays the same way on the same screen.
*/
struct Step
{
    enum class Kind
    {
        command, // a command of the command manager, by id
        key,     // a key press, as the framework describes it ("ctrl + d", "spacebar")
        button,  // a click on one of the buttons showing, chosen by `pick`
        click,   // a click on one of the components showing, at a point chosen by `pick`
        drag,    // a press on a component chosen by `pick`, dragged by (dx, dy), released
        wheel,   // the mouse wheel over a component chosen by `pick`, `dy` notches
        wait,    // time passes (the audio runs, a recording grows)
        at,      // a click at (dx, dy) in the first component showing whose class, name or text
                 // holds `target` (for walks written by hand)
        expect   // the file or folder `target` exists ("~/" for the home folder), and with
                 // "PATH contains TEXT" holds TEXT, else the walk fails (for walks written by
                 // hand: that the steps did what they mean to)
    };

    Kind kind = Kind::wait;
    int command = 0;
    juce::String key, target;
    juce::uint32 pick = 0;
    bool right = false, twice = false;
    int dx = 0, dy = 0, ms = 0;

    /** The answers, in order: ok, cancel, rename, save, dontsave, escape, return, button:N,
        type:TEXT (typed into the focused field, then Return), pick:N (the N-th entry of a file
        list, then the dialog's default button), menu:N (the N-th item of a menu). Any of them
        as ask:X answers only a message box; another dialog passes it by. */
    juce::StringArray answers;

    juce::String toText() const;

    /** Reads a line written by toText(); false (with `error`) for anything else. */
    static bool fromText (const juce::String& line, Step& step, juce::String& error);
};

/** The random walk of one seed: `count` steps drawn from the commands in `commands`, the keys of
    the application, clicks, drags and waits, each with a few answers. */
std::vector<Step> planSteps (juce::int64 seed, int count, const juce::Array<int>& commands);

/** Reads a file of steps (one a line; empty lines and lines from "#" on are skipped). */
bool readSteps (const juce::File& file, std::vector<Step>& steps, juce::String& error);

/** The names typed into dialogs: ordinary ones, a taken one, one outside ASCII, a long one, a
    blank one, and one that climbs out of the folder the dialog shows. */
const juce::StringArray& typedNames();

} // namespace QelExercise
