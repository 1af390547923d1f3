// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

namespace K390
{
class NetListItem;

/** What the chain needs from a module panel standing on the floor. The panel keeps its module
    wrapper alive through these two calls (a reference on the wrapper each). */
class FxChainPanel
{
public:
    virtual ~FxChainPanel() = default;

    /** Adds a reference on the panel's module wrapper. */
    virtual void retainCorrespondingDSP() = 0;
    /** Drops the reference added by retainCorrespondingDSP(). */
    virtual void releaseCorrespondingDSP() = 0;
};

/** Where a panel stands in the chain: three pairs taken from the wrapper's panel lists when the
    state is made (0 where a list has no such element). */
class FxState
{
public:
    FxState() = default;
    explicit FxState (const NetListItem& wrapper);
    virtual ~FxState() = default;

    int values[3][2] = { { 0, 0 }, { 0, 0 }, { 0, 0 } };
};

/** The module panels on the editor's floor, left to right, each with its state.

    Panels are not owned (each keeps its wrapper retained while it is in the chain); states are.
    The lock is open to the chain's users, who hold it around rebuilds and walks; of the chain's
    own operations only clear() takes it. The lock is re-entrant, so clear() may run while the
    caller holds it.
*/
class FxChain
{
public:
    FxChain();
    virtual ~FxChain();

    int size() const noexcept { return panels.size(); }

    /** The panel at `index`, or null outside the chain. */
    FxChainPanel* operator[] (int index) const noexcept { return panels[index]; }
    /** The state at `index`, or null outside the chain. */
    FxState* getState (int index) const noexcept { return states[index]; }

    /** Retains the panel's wrapper and appends panel and state; the chain owns the state. */
    void _addItemAndState (FxChainPanel* panel, FxState* state);

    /** Replaces the panel and state at `index`: the old wrapper released and the old state
        deleted, the new wrapper retained. Ignored (and the state deleted) for a null panel or an
        index outside the chain. */
    void set (int index, FxChainPanel* panel, FxState* state);

    /** Releases every panel's wrapper, last first, and empties the chain. */
    void clear();

    juce::CriticalSection& getLock() noexcept { return lock; }

private:
    juce::CriticalSection lock;
    juce::Array<FxChainPanel*> panels;
    juce::OwnedArray<FxState> states;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxChain)
};

} // namespace K390
