// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "JamLogic.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace K390
{
class ChordPreViewWnd;
class PatternInfo;

/** Told by the chord strip: on every tick of its timer, and when a double click asked for the
    chord viewer. */
class ChordProgressListener
{
public:
    virtual ~ChordProgressListener() = default;
    virtual void ChordProgressUpdate() = 0;
    virtual void CreatedChordPreview() = 0;
};

/** The chord strip of the rhythm panel: the song's chords over a grid of bars and beats, seven
    pixels per quarter note in rows of 16 quarter notes (112 pixels) and 17 pixels, with the played
    part marked in red and the rows scrolled as the song plays. A double click opens the chord
    viewer (ChordPreViewWnd). Message thread only.
*/
class ChordProgress : public juce::Component,
                      public juce::SettableTooltipClient,
                      public juce::ScrollBar::Listener,
                      public juce::Timer
{
public:
    static constexpr int pixelsPerQuarter = 7, rowWidth = 112, rowHeight = 17, quartersPerRow = 16;
    static constexpr float pixelsPerEighth = 3.5f;
    static constexpr int eighthsPerRow = 32;

    /** One chord label: its text, place and width. */
    struct ChordLayout
    {
        juce::String text;
        float x = 0.0f;
        int y = 0;
        float width = 0.0f;
    };

    ChordProgress();
    ~ChordProgress() override;

    void setListener (ChordProgressListener* l) noexcept { listener = l; }

    /** Samples per beat = 60 / bpm x rate (0 for a tempo that is not positive: nothing is then
        placed by sample position). */
    void setBeatToSample (double samplesPerSecond, int bpm);

    /** The song's end, from its length in samples. */
    void setEndPoint (juce::int64 lengthInSamples);

    void setTransposition (int semitones) noexcept { transposition = semitones; }
    int getTransposition() const noexcept { return transposition; }

    /** Parses `chordText` and builds the grid of `patterns` and the chord labels. */
    void CreateChordProgress (const juce::String& chordText, const juce::OwnedArray<PatternInfo>& patterns);

    /** The same from plain pattern descriptions (the panel's patterns, or a test's). */
    void CreateChordProgress (const juce::String& chordText, const std::vector<JamLogic::GridPattern>& patterns);

    /** The played position in samples; scrolls to its row when the row changes. Repaints only
        when the played mark moves. */
    void setLocate (juce::int64 positionInSamples);

    /** Scrolls to `row`. */
    void moveNextBar (int row);

    /** Hides the scroll bar for fewer than two rows; otherwise sets its range. */
    void resetScrollBar();

    /** Opens the chord viewer, or brings the open one up to date. */
    void CreateChordPreViewWnd (const juce::String& songName, int semitones, int bpm);
    ChordPreViewWnd* getViewer() const noexcept { return viewer.get(); }

    /** The viewer was closed. */
    void preViewWndDeleted();

    //==============================================================================
    const std::vector<JamLogic::ProgressDivision>& getGrid() const noexcept { return grid; }
    const std::vector<juce::int64>& getBarSamples() const noexcept { return barSamples; }
    const juce::StringArray& getChords() const noexcept { return chords; }
    const std::vector<ChordLayout>& getLabels() const noexcept { return labels; }
    float getEnd() const noexcept { return endPixels; }
    float getPlayed() const noexcept { return played; }
    int getRowCount() const noexcept;
    juce::ScrollBar& getScrollBar() noexcept { return scrollBar; }
    double getSamplesPerBeat() const noexcept { return perBeat; }

    void paint (juce::Graphics& g) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void scrollBarMoved (juce::ScrollBar*, double) override { repaint(); }
    void timerCallback() override;

    /** The labels' font. */
    static juce::Font labelFont();

private:
    class ScrollAnimator;

    void layoutLabels();
    void animateTo (int pixels);

    std::vector<JamLogic::ProgressDivision> grid;
    std::vector<juce::int64> barSamples;
    juce::StringArray chords;
    std::vector<ChordLayout> labels;
    double perBeat = 0.0;
    double pixelsPerSample = 0.0;
    float played = 0.0f, endPixels = 0.0f;
    int transposition = 0;
    int currentRow = 0;
    std::unique_ptr<ChordPreViewWnd> viewer;
    ChordProgressListener* listener = nullptr;
    juce::ScrollBar scrollBar{ true };
    std::unique_ptr<ScrollAnimator> animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordProgress)
};

} // namespace K390
