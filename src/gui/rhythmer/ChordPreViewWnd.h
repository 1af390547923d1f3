// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "JamLogic.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{
class ChordProgress;

/** The chord viewer: a window "Chord Viewer : " + song name showing the whole progression of the
    song in large type, 32 pixels per quarter note in rows of 16 quarter notes. Made and kept by
    the chord strip, which it tells when its close button is pressed. Message thread only. */
class ChordPreViewWnd : public juce::DocumentWindow
{
public:
    static constexpr int contentSize = 600;
    static constexpr const char* titlePrefix = "Chord Viewer : ";

    explicit ChordPreViewWnd (ChordProgress& strip);
    ~ChordPreViewWnd() override;

    /** Shows (or updates) the viewer with this song's grid and chords. */
    void show (const juce::String& songName, const std::vector<JamLogic::ProgressDivision>& grid,
               const juce::StringArray& chords, int transposition, int bpm);

    /** The tempo shown after the note symbol. */
    void setTempo (int bpm);

    void closeButtonPressed() override;

    /** The progression's rows and their height: 100 pixels, or 400 / rows for more than four. */
    static int rowCount (size_t divisions) noexcept;
    static int rowHeight (int rows) noexcept;

private:
    class Content;

    ChordProgress& strip;
    Content* content = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordPreViewWnd)
};

} // namespace K390
