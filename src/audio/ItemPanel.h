// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

namespace K390
{
class PlayableItem;

/** What a playable item knows of its panel in the jam section. The screen's code implements it
    (JamItem) and makes it through an ItemPanelFactory it hands in, so that the engine never
    includes a window header.

    Reference-counted: the item holds its panel, and the jam section holds the panels it shows.
    Message thread only.
*/
class ItemPanel : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ItemPanel>;

    ~ItemPanel() override = default;

    /** Removes the panel's item from the jam; true when it was removed. */
    virtual bool jamItemClose() = 0;

    /** The item is being destroyed: the panel lets go of it and never touches it again. */
    virtual void engineWillClose() = 0;

    /** Refreshes the panel from its item. */
    virtual void UpdateAndDrawReq() = 0;

    /** The item has read a new setting (the rhythm machine: a song was loaded). */
    virtual void settingLoaded() {}
};

/** Makes the panel of an item. Implemented by the jam section. Message thread. */
class ItemPanelFactory
{
public:
    virtual ~ItemPanelFactory() = default;

    /** A new panel for `item`; null when none can be made. */
    virtual ItemPanel::Ptr createPanel (PlayableItem& item) = 0;
};

} // namespace K390
