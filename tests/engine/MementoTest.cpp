// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/Memento.h"

#include <gtest/gtest.h>

using namespace K390;

namespace
{
// The snapshot type: a plain value that CreateMemento copies whole and RestoreMemento assigns
// back.
struct State
{
    juce::String value;
};

struct Originator : MementoOriginator<State>
{
    State* CreateMemento() override { return new State (current); }
    // RestoreMemento owns the snapshot it is handed. It copies the snapshot into `current` and
    // then deletes it, so the care taker must not use or free that pointer afterwards.
    void RestoreMemento (State* m) override
    {
        current = *m;
        delete m;
    }

    State current;
};
} // namespace

TEST (Memento, UndoAndRedoWalkTheSnapshots)
{
    Originator o;
    MementoCareTaker<State> history (&o, -1);

    o.current.value = "S0";
    // Init takes the first snapshot. The undo count therefore includes the current state, so 1
    // here means nothing can be undone yet.
    history.Init();
    EXPECT_EQ (history.getNumUndo(), 1);

    o.current.value = "S1";
    history.Flush();
    EXPECT_EQ (history.getNumUndo(), 2);
    EXPECT_EQ (history.getNumRedo(), 0);

    // Undo restores S0 and moves the S1 snapshot to the redo side: the counts go from 2 and 0 to 1
    // and 1.
    history.Undo();
    EXPECT_EQ (o.current.value, "S0");
    EXPECT_EQ (history.getNumUndo(), 1);
    EXPECT_EQ (history.getNumRedo(), 1);

    history.Undo();
    EXPECT_EQ (o.current.value, "S0") << "one snapshot left: nothing to undo";

    history.Redo();
    EXPECT_EQ (o.current.value, "S1");
    EXPECT_EQ (history.getNumUndo(), 2);
    EXPECT_EQ (history.getNumRedo(), 0);

    // An edit after an undo forgets the redo list.
    history.Undo();
    o.current.value = "S2";
    // This Flush comes after an undo, so it records S2 and empties the redo list. The later Redo
    // has nothing to apply and S2 stays.
    history.Flush();
    EXPECT_EQ (history.getNumRedo(), 0);
    history.Redo();
    EXPECT_EQ (o.current.value, "S2");

    // Clear keeps one snapshot rather than none, as Init leaves it.
    history.Clear();
    EXPECT_EQ (history.getNumUndo(), 1);
}

TEST (Memento, NothingHappensBeforeInit)
{
    Originator o;
    MementoCareTaker<State> history (&o, -1);
    o.current.value = "A";

    // Without Init none of these calls takes or restores a snapshot. The count stays 0 and the
    // value stays "A".
    history.Flush();
    history.Clear();
    history.Undo();
    history.Redo();
    EXPECT_EQ (history.getNumUndo(), 0);
    EXPECT_EQ (o.current.value, "A");
}

TEST (Memento, DepthLimitOfTwoAllowsOneUndo)
{
    Originator o;
    MementoCareTaker<State> history (&o, 2);
    o.current.value = "T0";
    history.Init();

    for (auto v : { "T1", "T2", "T3" })
    {
        o.current.value = v;
        history.Flush();
    }

    // With a limit of 2 only T2 and T3 are kept. The first Undo reaches T2 and the second finds
    // one snapshot left and does nothing.
    EXPECT_EQ (history.getNumUndo(), 2);
    history.Undo();
    EXPECT_EQ (o.current.value, "T2");
    history.Undo();
    EXPECT_EQ (o.current.value, "T2");
}
