// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <optional>
#include <vector>

namespace K390
{

/** What happened to a history, as it tells whoever listens (HistoryListener). */
enum class HistoryEvent
{
    done,    // a new step
    undone,  // the newest step was taken back
    redone,  // the newest undone step was done again
    cleared  // every step forgotten
};

/** The order of what the user did across the application's two histories: the Tool Set's (the
    floor, the jam) and the patch library's (the librarian's files). Undo takes back the newest
    step whichever history holds it, so that after renaming a patch Ctrl+Z undoes the rename and
    never sends an older patch to the pedal; Redo does the newest undone step again.

    The histories report what happens to them; a history that cannot undo or redo what the order
    expects (its steps fell off its depth limit, say) is skipped. Message thread only. */
class UndoOrder
{
public:
    enum class History
    {
        toolSet,
        library
    };

    /** A new step in `h`: it can no longer redo. */
    void stepDone (History h);

    /** `h` undid or redid its newest step. */
    void undone (History h);
    void redone (History h);

    /** `h` lost every step (a Tool Set opened, say). */
    void cleared (History h);

    /** Which history the next Undo (or Redo) belongs to, given which of them can: the newest
        step's, else one that can; nothing when neither can. */
    std::optional<History> nextUndo (bool toolSetCan, bool libraryCan) const;
    std::optional<History> nextRedo (bool toolSetCan, bool libraryCan) const;

private:
    static std::optional<History> newest (const std::vector<History>& steps, bool toolSetCan, bool libraryCan);
    static void removeNewest (std::vector<History>& steps, History h);

    std::vector<History> undoable, redoable;
};

} // namespace K390
