// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "FxChain.h"

#include "NetListItem.h"

namespace K390
{

FxState::FxState (const NetListItem& wrapper)
{
    for (size_t list = 0; list < wrapper.panelLists.size(); ++list)
        for (int i = 0; i < 2; ++i)
            values[list][i] = wrapper.panelLists[list][i];
}

FxChain::FxChain()
{
    panels.ensureStorageAllocated (8);
    states.ensureStorageAllocated (8);
}

FxChain::~FxChain() { clear(); }

void FxChain::_addItemAndState (FxChainPanel* panel, FxState* state)
{
    // Taking ownership first means the state is deleted on the early return as well.
    std::unique_ptr<FxState> owned (state);

    if (panel == nullptr)
        return;

    // The wrapper is retained before the panel joins the chain, so the panel's reference count
    // covers its whole stay in the chain.
    panel->retainCorrespondingDSP();
    panels.add (panel);
    states.add (owned.release());
}

void FxChain::set (int index, FxChainPanel* panel, FxState* state)
{
    std::unique_ptr<FxState> owned (state);

    if (panel == nullptr || ! juce::isPositiveAndBelow (index, panels.size()))
        return;

    // Removing from the OwnedArray deletes the old state; inserting at the same index keeps panels
    // and states paired index by index.
    panels.getUnchecked (index)->releaseCorrespondingDSP();
    states.remove (index);
    panel->retainCorrespondingDSP();
    panels.set (index, panel);
    states.insert (index, owned.release());
}

void FxChain::clear()
{
    // The lock is re-entrant, so a caller that already holds it can still call clear().
    const juce::ScopedLock sl (lock);

    for (int i = panels.size(); --i >= 0;)
    {
        // Each panel's wrapper is released as it leaves, and both arrays shrink together.
        panels.getUnchecked (i)->releaseCorrespondingDSP();
        panels.remove (i);
        states.remove (i);
    }
}

} // namespace K390
