// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TransparentComp.h"

TransparentComp::TransparentComp (TransparentCompListener* listenerToUse, juce::Component* parent)
    : listener (listenerToUse)
{
    jassert (parent != nullptr);
    // The parent's bounds are copied once; a later resize of the parent is not followed.
    setBounds (parent->getLocalBounds());
    parent->addAndMakeVisible (this);
    // Brought to the front after being added, so it lies over every sibling and catches the click
    // first.
    toFront (false);
}

void TransparentComp::mouseUp (const juce::MouseEvent& event)
{
    if (listener != nullptr)
        listener->transparentCompClicked (this);

    transparentCompHadClicked (event);

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    // This must stay the last statement: the listener, the hook and the removal from the parent
    // all run before the object is freed.
    delete this;
}
