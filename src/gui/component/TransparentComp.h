// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TransparentComp;

/** Told when a TransparentComp is clicked. */
class TransparentCompListener
{
public:
    virtual ~TransparentCompListener() = default;
    virtual void transparentCompClicked (TransparentComp* comp) = 0;
};

/** An invisible click-catcher over a whole component, used to close a pop-up when the user
    clicks anywhere else.

    Create it with `new`: it covers its parent (on top of the parent's children) and, on the
    first mouse-up, tells the listener, calls transparentCompHadClicked, removes itself from the
    parent and deletes itself. Until then the parent must outlive it (it is deleted with the
    parent's children only if the parent deletes them). Message thread only.
*/
class TransparentComp : public juce::Component
{
public:
    TransparentComp (TransparentCompListener* listener, juce::Component* parent);

    void mouseUp (const juce::MouseEvent& event) override;

protected:
    /** Called after the listener, before the component deletes itself. */
    virtual void transparentCompHadClicked (const juce::MouseEvent&) {}

private:
    TransparentCompListener* listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransparentComp)
};
