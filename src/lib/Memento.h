// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "UndoOrder.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace K390
{

/** An object whose whole state can be copied out and taken back, for undo and redo. */
template <typename T>
class MementoOriginator
{
public:
    virtual ~MementoOriginator() = default;

    /** A new, complete copy of the current state; the caller owns it (null when none can be made). */
    virtual T* CreateMemento() = 0;

    /** Makes `m` the current state and deletes it. */
    virtual void RestoreMemento (T* m) = 0;
};

/** Undo and redo by whole snapshots.

    After every completed operation the newest snapshot on the undo list equals the originator's
    current state: an edit ends with Flush(), and Undo() discards the newest snapshot and restores
    the one below it. Lists are newest first; a depth limit (-1 for none) caps each list. Until
    Init() every other operation does nothing. Every operation but Init() holds the lock.
*/
template <typename T>
class MementoCareTaker
{
public:
    MementoCareTaker (MementoOriginator<T>* originatorToUse, int depthLimitToUse)
        : originator (originatorToUse),
          depthLimit (depthLimitToUse)
    {
    }

    virtual ~MementoCareTaker() = default;

    /** Told of each step done, undone or redone and of every clearing, after it happened (on the
        thread that changed the history, outside its lock). */
    std::function<void (HistoryEvent)> onChange;

    /** Both lists emptied, the current state pushed, the history enabled. */
    void Init()
    {
        undoList.clear();
        redoList.clear();
        push (undoList);
        enabled = true;
        tell (HistoryEvent::cleared);
    }

    /** After a change: the new state pushed, the redo list emptied. */
    void Flush()
    {
        {
            const juce::ScopedLock sl (lock);

            if (! enabled)
                return;

            push (undoList);
            redoList.clear();
        }

        tell (HistoryEvent::done);
    }

    /** After loading or saving: the history restarts from the current state. */
    void Clear()
    {
        {
            const juce::ScopedLock sl (lock);

            if (! enabled)
                return;

            undoList.clear();
            redoList.clear();
            push (undoList);
        }

        tell (HistoryEvent::cleared);
    }

    void Undo()
    {
        {
            const juce::ScopedLock sl (lock);

            if (! enabled || undoList.size() < 2)
                return;

            push (redoList);
            undoList.remove (0);
            restore (undoList);
            push (undoList);
        }

        tell (HistoryEvent::undone);
    }

    void Redo()
    {
        {
            const juce::ScopedLock sl (lock);

            if (! enabled || redoList.isEmpty())
                return;

            restore (redoList);
            push (undoList);
        }

        tell (HistoryEvent::redone);
    }

    int getNumUndo() const
    {
        const juce::ScopedLock sl (lock);
        return undoList.size();
    }

    int getNumRedo() const
    {
        const juce::ScopedLock sl (lock);
        return redoList.size();
    }

    /** Calls `visit` with every snapshot of both lists (undo list first), under the lock. */
    template <typename Visitor>
    void forEachSnapshot (Visitor&& visit) const
    {
        const juce::ScopedLock sl (lock);

        for (auto* s : undoList)
            visit (*s);

        for (auto* s : redoList)
            visit (*s);
    }

    /** Calls `visit` with every snapshot of the undo list, newest first, under the lock. */
    template <typename Visitor>
    void forEachUndo (Visitor&& visit) const
    {
        const juce::ScopedLock sl (lock);

        for (auto* s : undoList)
            visit (*s);
    }

    /** Calls `visit` with every snapshot of the redo list, newest first, under the lock. */
    template <typename Visitor>
    void forEachRedo (Visitor&& visit) const
    {
        const juce::ScopedLock sl (lock);

        for (auto* s : redoList)
            visit (*s);
    }

    /** Takes `undo` and `redo` (newest first; their snapshots move here) as the history, each held
        to the depth limit, and enables it. For a history that was stored and read back. */
    void Load (juce::OwnedArray<T>& undo, juce::OwnedArray<T>& redo)
    {
        const juce::ScopedLock sl (lock);
        undoList.clear();
        redoList.clear();
        undoList.swapWith (undo);
        redoList.swapWith (redo);

        if (depthLimit != -1)
        {
            while (undoList.size() > depthLimit)
                undoList.removeLast();

            while (redoList.size() > depthLimit)
                redoList.removeLast();
        }

        enabled = true;
        tell (HistoryEvent::cleared);
    }

    bool isEnabled() const noexcept { return enabled; }

private:
    void tell (HistoryEvent e)
    {
        if (onChange != nullptr)
            onChange (e);
    }

    void push (juce::OwnedArray<T>& list)
    {
        auto* snapshot = originator->CreateMemento();

        if (snapshot == nullptr)
            return;

        list.insert (0, snapshot);

        if (depthLimit != -1)
            while (list.size() > depthLimit)
                list.removeLast();
    }

    /** Pops the newest snapshot of `list` and hands it to the originator. */
    void restore (juce::OwnedArray<T>& list)
    {
        if (list.isEmpty())
            return;

        originator->RestoreMemento (list.removeAndReturn (0));
    }

    MementoOriginator<T>* originator;
    const int depthLimit;
    juce::OwnedArray<T> undoList, redoList;
    bool enabled = false;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MementoCareTaker)
};

} // namespace K390
