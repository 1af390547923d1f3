// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "UndoOrder.h"

#include <algorithm>

namespace K390
{

void UndoOrder::stepDone (History h)
{
    undoable.push_back (h);
    // A new step ends only `h`'s redo chain. For example, with redoable [library, toolSet],
    // stepDone (toolSet) leaves [library].
    redoable.erase (std::remove (redoable.begin(), redoable.end(), h), redoable.end());
}

void UndoOrder::undone (History h)
{
    // This removes `h`'s newest entry, which need not be the last element.
    removeNewest (undoable, h);
    redoable.push_back (h);
}

void UndoOrder::redone (History h)
{
    removeNewest (redoable, h);
    undoable.push_back (h);
}

void UndoOrder::cleared (History h)
{
    for (auto* steps : { &undoable, &redoable })
        steps->erase (std::remove (steps->begin(), steps->end(), h), steps->end());
}

std::optional<UndoOrder::History> UndoOrder::nextUndo (bool toolSetCan, bool libraryCan) const
{
    return newest (undoable, toolSetCan, libraryCan);
}

std::optional<UndoOrder::History> UndoOrder::nextRedo (bool toolSetCan, bool libraryCan) const
{
    return newest (redoable, toolSetCan, libraryCan);
}

std::optional<UndoOrder::History> UndoOrder::newest (const std::vector<History>& steps, bool toolSetCan,
                                                      bool libraryCan)
{
    const auto can = [&] (History h) { return h == History::toolSet ? toolSetCan : libraryCan; };

    // The search runs from the newest entry. Entries whose history says it cannot act are passed
    // over.
    for (auto i = steps.rbegin(); i != steps.rend(); ++i)
        if (can (*i))
            return *i;

    // When no recorded step fits, the Tool Set is tried before the library.
    if (toolSetCan)
        return History::toolSet;

    if (libraryCan)
        return History::library;

    return std::nullopt;
}

void UndoOrder::removeNewest (std::vector<History>& steps, History h)
{
    if (const auto i = std::find (steps.rbegin(), steps.rend(), h); i != steps.rend())
        steps.erase (std::next (i).base());
}

} // namespace K390
