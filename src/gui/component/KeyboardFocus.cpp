// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "KeyboardFocus.h"

namespace K390
{
namespace
{
class FocusWhenShown : private juce::Timer, private juce::FocusChangeListener, private juce::ComponentListener
{
public:
    FocusWhenShown (juce::Component& t, std::function<void()> thenToRun)
        : target (&t),
          then (std::move (thenToRun)),
          started (juce::Time::getMillisecondCounter())
    {
        juce::Desktop::getInstance().addFocusChangeListener (this);
        t.addComponentListener (this);
        startTimer (pollMs);
    }

    ~FocusWhenShown() override
    {
        juce::Desktop::getInstance().removeFocusChangeListener (this);

        if (auto* t = target.getComponent())
            t->removeComponentListener (this);
    }

private:
    /** It goes with its target (a dialog ended before the focus came, or the program quits). */
    void componentBeingDeleted (juce::Component& c) override
    {
        c.removeComponentListener (this);
        target = nullptr;
        delete this;
    }

    static constexpr int pollMs = 20, giveUpMs = 2000, settleMs = 600;

    /** The framework gave the focus to the target's window itself (it does when the display gives
        it the focus): passed on to the target at once, before a keystroke can land there. */
    void globalFocusChanged (juce::Component* focused) override
    {
        if (auto* t = target.getComponent(); t != nullptr && focused != nullptr && focused == t->getTopLevelComponent()
                                             && t->isShowing())
            t->grabKeyboardFocus();
    }

    void timerCallback() override
    {
        auto* t = target.getComponent();
        const bool late = juce::Time::getMillisecondCounter() - started > (juce::uint32) giveUpMs;

        if (t == nullptr || (late && ! t->isShowing()))
        {
            delete this;
            return;
        }

        auto* peer = t->getPeer();

        if (! t->isShowing() || peer == nullptr)
            return;

        if (! peer->isFocused() && ! late)
        {
            if (! askedToFront)
            {
                t->getTopLevelComponent()->toFront (true);
                askedToFront = true;
            }

            peer->grabFocus();
            return;
        }

        // The display gives the window the focus before the framework has seen it: when it does,
        // it gives it to the window itself. Until then, the focus taken here would be taken away.
        auto* top = t->getTopLevelComponent();
        auto* focused = juce::Component::getCurrentlyFocusedComponent();

        if (! late && (focused == nullptr || (focused != top && ! top->isParentOf (focused))))
            return;

        // Taken back only from the window itself: a field the user clicked keeps it.
        if (! t->hasKeyboardFocus (true) && (settledSince == 0 || focused == top))
            t->grabKeyboardFocus();

        if (late)
        {
            auto run = std::move (then);
            delete this;

            if (run != nullptr)
                run();

            return;
        }

        if (! t->hasKeyboardFocus (true))
            return;

        if (then != nullptr)
        {
            auto run = std::move (then);
            then = nullptr;
            run();
        }

        // A window manager may move the focus out and back in while it activates the window, and
        // the framework then gives it to the window itself: watched a little longer.
        if (settledSince == 0)
            settledSince = juce::Time::getMillisecondCounter();
        else if (juce::Time::getMillisecondCounter() - settledSince > (juce::uint32) settleMs)
            delete this;
    }

    juce::Component::SafePointer<juce::Component> target;
    std::function<void()> then;
    const juce::uint32 started;
    bool askedToFront = false;
    juce::uint32 settledSince = 0;
};

class KeyForwarder : private juce::KeyListener, private juce::ComponentListener
{
public:
    KeyForwarder (juce::Component& w, juce::Component& t) : window (&w), target (&t)
    {
        w.addKeyListener (this);
        w.addComponentListener (this);
    }

    ~KeyForwarder() override
    {
        if (auto* w = window.getComponent())
        {
            w->removeKeyListener (this);
            w->removeComponentListener (this);
        }
    }

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        auto* t = target.getComponent();

        if (t == nullptr || ! t->isShowing() || t->hasKeyboardFocus (true))
            return false;

        // The key goes where it was meant to, and the focus with it.
        t->grabKeyboardFocus();
        return t->keyPressed (key);
    }

    void componentBeingDeleted (juce::Component& c) override
    {
        c.removeKeyListener (this);
        c.removeComponentListener (this);
        window = nullptr;
        delete this;
    }

    juce::Component::SafePointer<juce::Component> window, target;
};

/** The application's main window: the largest window on the desktop that is not `except`. */
juce::Component* mainWindowBesides (const juce::Component* except)
{
    juce::Component* best = nullptr;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);

        if (c == except || ! c->isVisible() || dynamic_cast<juce::DocumentWindow*> (c) == nullptr)
            continue;

        if (best == nullptr || c->getWidth() * c->getHeight() > best->getWidth() * best->getHeight())
            best = c;
    }

    return best;
}
} // namespace

void focusWhenShown (juce::Component& target, std::function<void()> then)
{
    new FocusWhenShown (target, std::move (then)); // deletes itself
}

void forwardKeysWhileUnfocused (juce::Component& window, juce::Component& target)
{
    new KeyForwarder (window, target); // deletes itself with the window
}

void giveFocusBackToMainWindow()
{
    auto* main = mainWindowBesides (nullptr);

    if (main == nullptr || ! main->isShowing() || juce::Component::getCurrentlyModalComponent() != nullptr)
        return;

    if (auto* peer = main->getPeer(); peer != nullptr && ! peer->isFocused())
    {
        main->toFront (true);
        peer->grabFocus();
    }
}

void centreOnMainWindow (juce::Component& window)
{
    auto* main = mainWindowBesides (&window);

    if (main == nullptr)
    {
        window.centreWithSize (window.getWidth(), window.getHeight());
        return;
    }

    const auto anchor = main->getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (anchor);
    auto bounds = window.getBounds().withCentre (anchor.getCentre());

    if (display != nullptr)
        bounds = bounds.constrainedWithin (display->userArea);

    window.setBounds (bounds);
}

} // namespace K390
