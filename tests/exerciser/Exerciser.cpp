// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Exerciser.h"

#include "gui/component/ProgressWindow.h"
#include "gui/component/YDialog.h"
#include "gui/stage/Player.h"
#include "XWindows.h"

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <typeinfo>

extern juce::ApplicationCommandManager* g_pcCommandManager;

namespace QelExercise
{
namespace
{
// Period of the timer; each tick also refreshes the heartbeat the watchdog reads.
constexpr int tickMs = 25;
constexpr int settleMs = 150;     // after a step, before the invariants and the next step
constexpr int answerGapMs = 250;  // between two answers to dialogs
constexpr int dialogShownMs = 400; // a dialog is answered once it has been up this long (a user reads it first)
constexpr int activeWaitMs = 3000; // for the dialog to become the active window
constexpr int maxFallbacks = 12;  // answers beyond the step's own before a dialog counts as stuck
// Three minutes a progress window may stay up before the run fails as a stuck dialog.
constexpr int progressLimitMs = 180000;

// Saved in the constructor so the watchdog thread can send SIGABRT to this thread.
pthread_t messageThread;

// Walks all descendants of root depth-first, but not root itself. With showingOnly, a hidden child
// is skipped together with its whole subtree.
template <typename T>
void collect (juce::Component& root, std::vector<T*>& found, bool showingOnly = true)
{
    for (auto* child : root.getChildren())
    {
        if (showingOnly && ! child->isShowing())
            continue;

        if (auto* t = dynamic_cast<T*> (child))
            found.push_back (t);

        collect (*child, found, showingOnly);
    }
}

// Goes by the runtime type name containing "MenuWindow", so it depends on typeid names holding the
// class name.
bool isMenu (juce::Component& c) { return juce::String (typeid (c).name()).contains ("MenuWindow"); }

// Returns root itself if it matches, otherwise the first match in depth-first order, hidden
// components included.
template <typename T>
T* findIn (juce::Component& root)
{
    if (auto* t = dynamic_cast<T*> (&root))
        return t;

    std::vector<T*> found;
    collect (root, found, false);
    return found.empty() ? nullptr : found.front();
}

// Builds the text used in log lines: the runtime type, then the button text or else the component
// name in quotes, then the parent's type.
juce::String describe (juce::Component& c)
{
    juce::String text = juce::String (typeid (c).name());

    if (auto* b = dynamic_cast<juce::Button*> (&c); b != nullptr && b->getButtonText().isNotEmpty())
        text << " \"" << b->getButtonText() << "\"";
    else if (c.getName().isNotEmpty())
        text << " \"" << c.getName() << "\"";

    if (auto* parent = c.getParentComponent())
        text << " in " << typeid (*parent).name();

    return text;
}

// Buttons are the outer loop, so the first enabled, showing button in tree order that matches any
// of the names wins; the order of names does not rank them. Matching ignores case and surrounding
// spaces, on text or name.
juce::Button* buttonNamed (juce::Component& modal, const juce::StringArray& names)
{
    std::vector<juce::Button*> buttons;
    collect (modal, buttons);

    for (auto* b : buttons)
        if (b->isEnabled())
            for (const auto& n : names)
                if (b->getButtonText().trim().equalsIgnoreCase (n) || b->getName().trim().equalsIgnoreCase (n))
                    return b;

    return nullptr;
}
} // namespace

//==============================================================================
Exerciser::Exerciser (Options o)
    : options (std::move (o)),
      folderWatch (options.userRoot, options.trashFolder)
{
    // The thread that constructs the exerciser is taken as the message thread the watchdog
    // watches.
    messageThread = pthread_self();
    // Seconds to milliseconds, e.g. 30 gives 30000.
    hangLimitMs = (juce::uint32) options.hangSeconds * 1000u;
    // One before the first step to run, since startNextStep increments before running.
    current = options.from - 1;
    folderWatch.start();
    // Set before the watchdog starts, so its first check does not measure from zero.
    heartbeat = juce::Time::getMillisecondCounter();

    watchdog = std::thread ([this]
    {
        while (! stopWatchdog.load())
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            // Unsigned subtraction, so the difference stays right when the millisecond counter
            // wraps.
            const auto silent = juce::Time::getMillisecondCounter() - heartbeat.load();

            if (silent > hangLimitMs.load())
            {
                std::cout << "FAIL hang: the message thread has not answered for " << silent << " ms, in step "
                          << current << std::endl;
                // The sanitizer prints the message thread's stack on the abort (handle_abort=1).
                pthread_kill (messageThread, SIGABRT);
                // Gives the abort handler time to print before _Exit ends the process without
                // running destructors.
                std::this_thread::sleep_for (std::chrono::seconds (5));
                std::_Exit ((int) Failure::hang);
            }
        }
    });

    // The first step starts half a second after construction.
    nextStepAt = juce::Time::getMillisecondCounter() + 500;
    startTimer (tickMs);
}

Exerciser::~Exerciser()
{
    // The timer stops first, so no tick runs while the watchdog is being joined.
    stopTimer();
    stopWatchdog = true;
    watchdog.join();
}

void Exerciser::say (const juce::String& line) { std::cout << line << std::endl; }

// Ends the process at once with the failure's code; the line is flushed by endl first.
void Exerciser::fail (Failure failure, const juce::String& why)
{
    std::cout << "FAIL " << why << std::endl;
    std::_Exit ((int) failure);
}

//==============================================================================
void Exerciser::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    heartbeat = now;

    // While any modal component is up, no step starts; the tick only answers it.
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
    {
        answerDialog (*modal);
        return;
    }

    // Forgets the last dialog, so the next modal counts as new even at the same address.
    dialog = nullptr;

    // Steps never overlap: stepRunning stays set from posting a step until afterStep.
    if (stepRunning || finishing || now < nextStepAt)
        return;

    startNextStep();
}

void Exerciser::startNextStep()
{
    // The previous step has settled: what it left must hold.
    if (current >= options.from && checkedStep != current)
    {
        checkedStep = current;
        checkInvariants();
    }

    // After the last step its invariants were checked above; the count printed is the number of
    // the last step plus one.
    if (current + 1 >= (int) options.steps.size())
    {
        finishing = true;
        say ("DONE " + juce::String (current + 1));

        if (options.finished)
            options.finished();

        return;
    }

    // A command or a key goes to the main window, as a user's does once that window is active
    // again (after a dialog, the window manager gives the focus back a moment later).
    const auto& next = options.steps[(size_t) current + 1];

    // Waits up to activeWaitMs for the main window to take focus, raising it once; after three
    // seconds the step runs anyway.
    if (next.kind == Step::Kind::command || next.kind == Step::Kind::key)
        if (auto* window = options.window != nullptr ? options.window() : nullptr)
            if (auto* peer = window->getPeer(); peer != nullptr && ! peer->isFocused())
            {
                const auto now = juce::Time::getMillisecondCounter();

                if (activeWaitSince == 0)
                {
                    activeWaitSince = now;
                    window->toFront (true);
                }

                if (now - activeWaitSince < (juce::uint32) activeWaitMs)
                    return;
            }

    // Reset so the next unfocused wait starts its own three seconds.
    activeWaitSince = 0;
    ++current;
    stepRunning = true;
    // Copied, since the posted lambda captures the step by value.
    const auto step = options.steps[(size_t) current];
    // The answers for the dialogs this step may open, used in order by answerDialog.
    pendingAnswers = step.answers;

    // Posted rather than run in the tick, so a dialog loop the step opens runs outside the timer
    // callback while later ticks answer it; afterStep runs only once runStep returns.
    juce::MessageManager::callAsync ([this, step]
    {
        runStep (step);
        afterStep();
    });
}

void Exerciser::afterStep()
{
    stepRunning = false;
    // jmax keeps a later time already set by a wait step.
    nextStepAt = juce::jmax (nextStepAt, juce::Time::getMillisecondCounter() + (juce::uint32) settleMs);
}

// Counts viewable child X windows of the main window beyond the number of Player components, e.g.
// three windows and two players give one; never below zero.
int Exerciser::strayWindows()
{
    auto* window = options.window != nullptr ? options.window() : nullptr;
    auto* peer = window != nullptr ? window->getPeer() : nullptr;

    if (peer == nullptr)
        return 0;

    // The OpenGL stages are the only views with X windows of their own inside the main window;
    // more of them than stages means a stage went and left its window behind.
    std::vector<K390::Player*> players;
    collect (*window, players, false);

    const int count = viewableChildWindows (options.display, (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
    return juce::jmax (0, (int) count - (int) players.size());
}

void Exerciser::checkInvariants()
{
    // Folder problems and stray windows are joined into one failure message.
    auto problems = folderWatch.check();

    if (const int stray = strayWindows(); stray > 0)
        problems.add (juce::String (stray) + " window(s) of OpenGL stages left on the main window without their stage");

    if (! problems.isEmpty())
        fail (Failure::invariant, "invariant after step " + juce::String (current) + ": "
                                      + problems.joinIntoString ("; "));
}

//==============================================================================
void Exerciser::runStep (const Step& step)
{
    juce::String line = "STEP " + juce::String (current) + ": " + step.toText();
    auto* window = options.window != nullptr ? options.window() : nullptr;

    if (window == nullptr)
    {
        say (line + " -> no window");
        return;
    }

    switch (step.kind)
    {
        case Step::Kind::command:
        {
            juce::ApplicationCommandInfo info (step.command);
            juce::String name;

            // A command is invoked only when some target offers it; the short name found doubles
            // as that flag.
            if (g_pcCommandManager != nullptr)
                if (auto* target = g_pcCommandManager->getTargetForCommand (step.command, info))
                {
                    juce::ignoreUnused (target);
                    name = info.shortName;
                }

            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            say (line + " -> "
                 + (name.isNotEmpty() ? name
                                      : "(not offered; the focus in "
                                            + (focused != nullptr ? describe (*focused) : juce::String ("nothing")) + ")"));

            // Invoked synchronously, since the second argument asks for no asynchronous call.
            if (g_pcCommandManager != nullptr && name.isNotEmpty())
                g_pcCommandManager->invokeDirectly (step.command, false);

            break;
        }

        case Step::Kind::key:
        {
            const auto key = juce::KeyPress::createFromDescription (step.key);
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            say (line + " -> to " + (focused != nullptr ? describe (*focused) : juce::String ("the window")));
            pressKey (*window, key);
            break;
        }

        case Step::Kind::button:
        case Step::Kind::click:
        case Step::Kind::drag:
        case Step::Kind::wheel:
        {
            // Button steps choose among enabled buttons, the other kinds among showing components
            // that take clicks.
            auto* target = pickComponent (step.pick, step.kind == Step::Kind::button);
            say (line + " -> " + (target != nullptr ? describe (*target) : juce::String ("(nothing showing)")));

            if (target != nullptr)
            {
                // A point inside the target, from the pick's upper bits.
                const int w = juce::jmax (1, target->getWidth()), h = juce::jmax (1, target->getHeight());
                // Low bits of pick chose the component; bits from 7 and 17 give the point. For
                // example pick 131200 on a 100 by 50 target gives 1025 % 100 = 25 and 1 % 50 = 1,
                // so (25, 1).
                const juce::Point<int> local ((int) ((step.pick >> 7) % (juce::uint32) w),
                                              (int) ((step.pick >> 17) % (juce::uint32) h));
                auto gesture = step;

                // A button step becomes a plain left click.
                if (step.kind == Step::Kind::button)
                {
                    gesture.kind = Step::Kind::click;
                    gesture.right = false;
                }

                mouseGesture (*target, local, gesture);
            }

            break;
        }

        case Step::Kind::at:
        {
            // The component is found by name or type, and the click lands at dx, dy inside it.
            auto* target = findShowing (step.target);
            say (line + " -> " + (target != nullptr ? describe (*target) : juce::String ("(not showing)")));

            if (target != nullptr)
            {
                auto gesture = step;
                gesture.kind = Step::Kind::click;
                mouseGesture (*target, { step.dx, step.dy }, gesture);
            }

            break;
        }

        case Step::Kind::expect:
        {
            // "expect PATH" or "expect PATH contains TEXT".
            auto path = step.target.upToFirstOccurrenceOf (" contains ", false, false);
            const auto text = step.target.fromFirstOccurrenceOf (" contains ", false, false);

            // substring (1) keeps the slash, so "~/a" becomes the home path plus "/a".
            if (path.startsWith ("~/"))
                path = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName() + path.substring (1);

            say (line);

            // A relative path fails as well as a missing file.
            if (! juce::File::isAbsolutePath (path) || ! juce::File (path).exists())
                fail (Failure::invariant, "step " + juce::String (current) + " expected " + path);

            if (text.isNotEmpty() && ! juce::File (path).loadFileAsString().contains (text))
                fail (Failure::invariant, "step " + juce::String (current) + " expected " + path + " to hold \"" + text + "\"");

            break;
        }

        case Step::Kind::wait:
            say (line);
            // Only moves the next step's time; afterStep's jmax keeps this later time.
            nextStepAt = juce::Time::getMillisecondCounter() + (juce::uint32) step.ms;
            break;
    }
}

// The same pick on the same component tree gives the same target: candidates come in depth-first
// order and pick is taken modulo their count.
juce::Component* Exerciser::pickComponent (juce::uint32 pick, bool buttonsOnly)
{
    auto* window = options.window();

    if (window == nullptr)
        return nullptr;

    std::vector<juce::Component*> candidates;

    if (buttonsOnly)
    {
        std::vector<juce::Button*> buttons;
        collect (*window, buttons);

        for (auto* b : buttons)
            if (b->isEnabled() && b->getWidth() > 0 && b->getHeight() > 0)
                candidates.push_back (b);
    }
    else
    {
        std::vector<juce::Component*> all;
        collect (*window, all);

        for (auto* c : all)
        {
            bool clicks = false, children = false;
            c->getInterceptsMouseClicks (clicks, children);

            // Only the component's own clicks flag counts; the children flag is ignored.
            // Components of 2 pixels or less across are left out.
            if (clicks && c->getWidth() > 2 && c->getHeight() > 2)
                candidates.push_back (c);
        }
    }

    if (candidates.empty())
        return nullptr;

    return candidates[(size_t) (pick % (juce::uint32) candidates.size())];
}

// Matches first by exact name, component ID or button text with spaces removed, then by runtime
// type name containing the text, each in tree order.
juce::Component* Exerciser::findShowing (const juce::String& name)
{
    auto* window = options.window();

    if (window == nullptr)
        return nullptr;

    std::vector<juce::Component*> all;
    collect (*window, all);

    // A component's own name first, then its class.
    for (auto* c : all)
    {
        const auto* b = dynamic_cast<juce::Button*> (c);

        if (c->getName() == name || c->getComponentID() == name
            || (b != nullptr && b->getButtonText().removeCharacters (" ") == name))
            return c;
    }

    for (auto* c : all)
        if (juce::String (typeid (*c).name()).contains (name))
            return c;

    return nullptr;
}

void Exerciser::mouseGesture (juce::Component& target, juce::Point<int> local, const Step& step)
{
    auto* window = options.window();

    if (window == nullptr || window->getPeer() == nullptr)
        return;

    auto* peer = window->getPeer();
    // Converted to window coordinates, since every event goes through the main window's peer.
    const auto inWindow = window->getLocalPoint (&target, local).toFloat();

    const auto button = step.right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    const auto send = [peer] (juce::Point<float> at, juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    };

    // The peer may go while a gesture runs (the window closed by it): each event checks first.
    const juce::Component::SafePointer<juce::Component> safeWindow (window);
    const auto alive = [&] { return safeWindow != nullptr && safeWindow->getPeer() == peer; };

    // A move without buttons comes first, so the component under the point is set before any
    // press.
    send (inWindow, {});

    if (step.kind == Step::Kind::wheel)
    {
        // A wheel step scrolls by dy times 0.1, e.g. dy 5 gives 0.5, and presses nothing.
        juce::MouseWheelDetails wheel { 0.0f, 0.1f * (float) step.dy, false, false, false };
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inWindow, juce::Time::currentTimeMillis(), wheel);
        return;
    }

    // With twice, two press and release pairs are sent, making a double click.
    for (int click = 0; click < (step.twice ? 2 : 1) && alive(); ++click)
    {
        send (inWindow, button);

        if (step.kind == Step::Kind::drag)
            for (int i = 1; i <= 6 && alive(); ++i)
                send (inWindow + juce::Point<float> ((float) step.dx * (float) i / 6.0f, (float) step.dy * (float) i / 6.0f),
                      button);

        if (alive())
            send (step.kind == Step::Kind::drag ? inWindow + juce::Point<float> ((float) step.dx, (float) step.dy) : inWindow,
                  {});
    }

}

void Exerciser::pressKey (juce::Component& target, const juce::KeyPress& key)
{
    // Sent to the target's peer, which routes the key as a real key press would.
    if (auto* peer = target.getPeer())
        peer->handleKeyPress (key);
}

//==============================================================================
void Exerciser::answerDialog (juce::Component& modal)
{
    const auto now = juce::Time::getMillisecondCounter();

    // A new modal restarts the time it has been up and both answer counters.
    if (dialog.getComponent() != &modal)
    {
        dialog = &modal;
        dialogSince = now;
        answersGiven = 0;
        fallbacksGiven = 0;
        say ("  dialog: " + describe (modal)
             + (modal.getTopLevelComponent() != nullptr ? " \"" + modal.getTopLevelComponent()->getName() + "\"" : ""));
    }

    // No answer until the dialog has been up 400 ms and 250 ms have passed since the previous
    // answer.
    if (now - dialogSince < (juce::uint32) dialogShownMs || now - lastAnswerAt < (juce::uint32) answerGapMs)
        return;

    // A user answers once the dialog is the active window and shows its focus (a few seconds at
    // most): the display has given it the focus and the application has seen it.
    auto* top = modal.getTopLevelComponent();
    auto* focusNow = juce::Component::getCurrentlyFocusedComponent();
    // Active means its peer has the focus and the focused component is its top-level component or
    // inside it.
    const bool active = modal.getPeer() != nullptr && modal.getPeer()->isFocused() && focusNow != nullptr
                        && (focusNow == top || top->isParentOf (focusNow));

    // After three seconds it is answered even if never active.
    if (! active && now - dialogSince < (juce::uint32) activeWaitMs)
        return;

    // Long work under a progress window is waited for, unless the answer is to cancel it.
    if (findIn<K390::ProgressWindow> (*modal.getTopLevelComponent()) != nullptr)
    {
        if (! pendingAnswers.isEmpty() && pendingAnswers[0] == "cancel")
        {
            pendingAnswers.remove (0);
            applyAnswer (modal, "escape");
        }
        else if (now - dialogSince > (juce::uint32) progressLimitMs)
            fail (Failure::stuckDialog, "a progress window did not end in " + juce::String (progressLimitMs / 1000)
                                            + " s, in step " + juce::String (current));

        return;
    }

    juce::String answer;

    // "ask:X" answers a message box only: a walk written by hand says so where the box may not
    // come (the question about unsaved edits), and any other dialog passes it by.
    const bool messageBox = findIn<YDialog> (*modal.getTopLevelComponent()) != nullptr;

    // Leading "ask:" entries are dropped when the dialog is not a message box.
    while (! messageBox && ! pendingAnswers.isEmpty() && pendingAnswers[0].startsWith ("ask:"))
        pendingAnswers.remove (0);

    if (! pendingAnswers.isEmpty())
    {
        // "ask:X" gives X; an entry without "ask:" gives an empty result and is used whole below.
        answer = pendingAnswers[0].fromFirstOccurrenceOf ("ask:", false, false);

        if (answer.isEmpty())
            answer = pendingAnswers[0];

        pendingAnswers.remove (0);
        ++answersGiven;
    }
    else
    {
        // The step's answers have run out: Escape, then Cancel, then the window's close button.
        static const char* const fallbacks[] = { "escape", "cancel", "close" };
        // Fallbacks cycle escape, cancel, close; the counter resets per dialog, so twelve are
        // given and the thirteenth fails the run before it is applied.
        answer = fallbacks[fallbacksGiven % 3];

        if (++fallbacksGiven > maxFallbacks)
            fail (Failure::stuckDialog, "a dialog that neither Escape, Cancel nor its close button ends: "
                                            + describe (modal) + ", in step " + juce::String (current));
    }

    lastAnswerAt = now;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    say ("  answer: " + answer + " (the focus in " + (focused != nullptr ? describe (*focused) : juce::String ("nothing"))
         + ")");
    applyAnswer (modal, answer);
}

void Exerciser::applyAnswer (juce::Component& modal, const juce::String& answer)
{
    // Posted actions run only if the modal still exists.
    const juce::Component::SafePointer<juce::Component> safe (&modal);
    auto* top = modal.getTopLevelComponent();

    // Every answer is posted: a click or a key may open the next dialog, whose loop must not run
    // inside this timer.
    const auto post = [safe] (std::function<void (juce::Component&)> action)
    {
        juce::MessageManager::callAsync ([safe, action]
        {
            if (auto* c = safe.getComponent())
                action (*c);
        });
    };

    const auto key = [post] (juce::KeyPress k)
    {
        post ([k] (juce::Component& c)
        {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            // The key goes to the focused component's peer when it shares the modal's peer,
            // otherwise to the modal's peer.
            auto* peer = focused != nullptr && focused->getPeer() == c.getPeer() ? focused->getPeer() : c.getPeer();

            if (peer != nullptr)
                peer->handleKeyPress (k);
        });
    };

    const auto click = [post] (juce::Button* b)
    {
        // Guarded, since the button may be deleted before the posted click runs.
        const juce::Component::SafePointer<juce::Button> sb (b);
        post ([sb] (juce::Component&)
        {
            if (sb != nullptr)
                sb->triggerClick();
        });
    };

    auto* yDialog = findIn<YDialog> (*top);
    std::vector<juce::Button*> buttons;
    collect (*top, buttons);
    // The number after the first colon, e.g. "button:7" gives 7; without a colon it is 0.
    const auto number = answer.fromFirstOccurrenceOf (":", false, false).getIntValue();

    if (answer == "escape")
        key (juce::KeyPress (juce::KeyPress::escapeKey));
    else if (answer == "return")
        key (juce::KeyPress (juce::KeyPress::returnKey));
    else if (answer == "ok" || answer == "cancel" || answer == "rename" || answer == "save" || answer == "dontsave")
    {
        juce::Button* b = nullptr;

        // YDialog's own buttons are tried first; "save" and "dontsave" always go by name.
        if (yDialog != nullptr)
            b = answer == "ok" ? &yDialog->okButton
                : answer == "rename" ? &yDialog->renameButton
                : answer == "cancel" ? &yDialog->cancelButton
                                     : nullptr;

        // Names are searched when the dialog button is missing or hidden.
        if (b == nullptr || ! b->isShowing())
            b = buttonNamed (*top, answer == "ok"       ? juce::StringArray { "ok", "open", "save", "yes" }
                                   : answer == "cancel" ? juce::StringArray { "cancel", "no", "close" }
                                   : answer == "rename" ? juce::StringArray { "rename" }
                                   : answer == "save"   ? juce::StringArray { "save", "ok" }
                                                        : juce::StringArray { "don't save", "dont save", "discard", "no" });

        // With no showing button, Return stands for ok and save, Escape for the rest.
        if (b != nullptr && b->isShowing())
            click (b);
        else if (answer == "ok" || answer == "save")
            key (juce::KeyPress (juce::KeyPress::returnKey));
        else
            key (juce::KeyPress (juce::KeyPress::escapeKey));
    }
    else if (answer == "close")
    {
        // Close uses the document window's close handler, else dismisses menus, else presses
        // Escape.
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (top))
            post ([window = juce::Component::SafePointer<juce::DocumentWindow> (window)] (juce::Component&)
            {
                if (window != nullptr)
                    window->closeButtonPressed();
            });
        else if (isMenu (modal))
            post ([] (juce::Component&) { juce::PopupMenu::dismissAllActiveMenus(); });
        else
            key (juce::KeyPress (juce::KeyPress::escapeKey));
    }
    else if (answer.startsWith ("button:"))
    {
        std::vector<juce::Button*> usable;

        for (auto* b : buttons)
            if (b->isEnabled())
                usable.push_back (b);

        if (! usable.empty())
            click (usable[(size_t) number % usable.size()]);
        else
            key (juce::KeyPress (juce::KeyPress::escapeKey));
    }
    else if (answer.startsWith ("menu:"))
    {
        if (isMenu (modal))
        {
            // Presses Down number plus one times, e.g. "menu:2" gives three, then Return; the
            // posted keys run in order.
            for (int i = 0; i <= number; ++i)
                key (juce::KeyPress (juce::KeyPress::downKey));

            key (juce::KeyPress (juce::KeyPress::returnKey));
        }
        else
            applyAnswer (modal, "button:" + juce::String (number));
    }
    else if (answer.startsWith ("pick:"))
    {
        auto* list = findIn<juce::FileListComponent> (*top);
        const int rows = list != nullptr ? (static_cast<juce::ListBox*> (list)->getModel() != nullptr ? static_cast<juce::ListBox*> (list)->getModel()->getNumRows() : 0) : 0;

        if (rows > 0)
        {
            const juce::Component::SafePointer<juce::FileListComponent> sl (list);
            // Modulo the rows; the selection is posted before Return, so it runs first.
            const int row = number % rows;
            post ([sl, row] (juce::Component&)
            {
                if (sl != nullptr)
                    sl->selectRow (row);
            });
            key (juce::KeyPress (juce::KeyPress::returnKey));
        }
        else
            applyAnswer (modal, "button:" + juce::String (number));
    }
    else if (answer.startsWith ("type:"))
    {
        // Typed as the keyboard would, into whatever has the focus, then Return.
        // A leading "~/" stands for the home folder, as a user would type it out.
        auto text = answer.fromFirstOccurrenceOf (":", false, false);

        if (text.startsWith ("~/"))
            text = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName() + text.substring (1);

        for (auto t = text.getCharPointer(); ! t.isEmpty(); ++t)
        {
            const auto c = *t;
            // Each character is sent with its code as both key code and text character.
            key (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
        }

        key (juce::KeyPress (juce::KeyPress::returnKey));
    }
    else
        key (juce::KeyPress (juce::KeyPress::escapeKey));
}

} // namespace QelExercise
