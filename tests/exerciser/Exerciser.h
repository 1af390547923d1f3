// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "StepPlan.h"
#include "UserFolderWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <thread>

namespace QelExercise
{

/** What a run found wrong; the exit status tells the harness which kind. */
enum class Failure
{
    none = 0,
    invariant = 3,   // a file vanished outside the trash, a document no longer parses
    hang = 4,        // the message thread did not answer for the hang time
    stuckDialog = 5, // a dialog that no answer closes
    badPlan = 6      // the step file could not be read
};

/** Drives the real main window through steps, one at a time, on the message thread.

    Each step is posted as a message of its own, so that a step that opens a dialog runs the
    dialog's modal loop inside it; a timer answers the dialog from the step's answers (then, when
    they run out, with Escape, Cancel and the close button) while the step waits. A step begins
    once the previous one has returned, no dialog shows and the messages it caused have settled;
    then the invariants are checked. A watchdog thread reports a message thread that stops
    answering.

    Every step is written to stdout before it runs, with what it resolved to (which button, which
    point), so that the log of a crashed run ends at the step that crashed it.
*/
class Exerciser : private juce::Timer
{
public:
    struct Options
    {
        std::vector<Step> steps;
        int from = 0;              // the first step to run (a run after a quit goes on from there)
        juce::File userRoot;       // the user folder the invariants watch
        juce::File trashFolder;    // the desktop trash, where vanished files may go
        int hangSeconds = 5;
        std::function<juce::Component*()> window; // the main window, null while there is none
        std::function<void()> finished;           // all steps ran: quit normally
        void* display = nullptr;                  // a connection of the exerciser's own to the X display
    };

    explicit Exerciser (Options options);
    ~Exerciser() override;

    /** The index of the step running or last run. */
    int getCurrentStep() const noexcept { return current; }

    /** The application quits: the message loop has stopped, and the shut-down may take its time
        (a minute) before the watchdog calls it a hang. */
    void quitting() noexcept { hangLimitMs = 60000; }

    /** Ends the process at once with `failure`, after saying why on stdout. */
    [[noreturn]] static void fail (Failure failure, const juce::String& why);

private:
    void timerCallback() override;
    void startNextStep();
    void runStep (const Step& step);
    void afterStep();
    void answerDialog (juce::Component& modal);
    void applyAnswer (juce::Component& modal, const juce::String& answer);
    void checkInvariants();
    int strayWindows();

    juce::Component* pickComponent (juce::uint32 pick, bool buttonsOnly);
    juce::Component* findShowing (const juce::String& name);
    void mouseGesture (juce::Component& target, juce::Point<int> local, const Step& step);
    void pressKey (juce::Component& target, const juce::KeyPress& key);

    static void say (const juce::String& line);

    Options options;
    int current = -1, checkedStep = -1;
    bool stepRunning = false, finishing = false;
    juce::uint32 nextStepAt = 0, activeWaitSince = 0;

    // The dialog being answered: which, since when, and how it has been answered so far.
    juce::Component::SafePointer<juce::Component> dialog;
    juce::uint32 dialogSince = 0, lastAnswerAt = 0;
    juce::StringArray pendingAnswers;
    int answersGiven = 0, fallbacksGiven = 0;

    UserFolderWatch folderWatch;

    std::atomic<juce::uint32> heartbeat { 0 }, hangLimitMs { 5000 };
    std::atomic<bool> stopWatchdog { false };
    std::thread watchdog;
};

} // namespace QelExercise
