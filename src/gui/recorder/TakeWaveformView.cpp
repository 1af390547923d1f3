// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TakeWaveformView.h"

#include "look/Palette.h"

namespace K390
{

TakeWaveformView::TakeWaveformView()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
    // Once the envelopes asked for are ready, the columns are rebuilt without waiting for the next
    // update() call.
    waveform.onReady = [this] { recompute(); };
}

void TakeWaveformView::update (const TakeStatus& take, juce::int64 range, int knobWidth)
{
    waveform.update (take);

    if (range != shownRange || knobWidth != knob)
    {
        // The range is kept at least 1 because recompute() and paint() divide by it; a range of 0
        // is shown as 1.
        shownRange = juce::jmax ((juce::int64) 1, range);
        knob = knobWidth;
    }

    // This runs on every update, even with the same range and knob, since the take may have gained
    // envelopes; the comparison in recompute() keeps repaints to real changes.
    recompute();
}

void TakeWaveformView::resized() { recompute(); }

void TakeWaveformView::recompute()
{
    // The slider puts position v at knob / 2 + travel * v / range.
    const int travel = juce::jmax (0, getWidth() - knob);
    // One column per pixel of the knob's travel; for example, a 220-pixel view with a 20-pixel
    // knob gives 200 columns. A view narrower than the knob gives a travel of 0.
    auto next = waveform.getColumns (0, shownRange, travel);

    if (next != columns)
    {
        columns = std::move (next);
        repaint();
    }
}

void TakeWaveformView::setBeatGrid (const TakeBeatGrid& grid)
{
    if (grid == beatGrid)
        return;

    beatGrid = grid;
    repaint();
}

void TakeWaveformView::paint (juce::Graphics& g)
{
    // The beats, where the slider puts their positions; at most one tick a pixel column.
    if (! beatGrid.isEmpty())
    {
        const float x0 = (float) knob * 0.5f;
        const auto travel = (double) juce::jmax (0, getWidth() - knob);
        const auto& beats = beatGrid.getBeats();
        int lastColumn = -1;

        for (size_t i = 0; i < beats.size(); ++i)
        {
            if (beats[i] > shownRange)
                break;

            const bool bar = beatGrid.isDownbeat ((int) i);
            // For example, with knob 20, width 220 (travel 200) and range 48000, a beat at 24000
            // lands at column 10 + 200 * 24000 / 48000 = 110.
            const auto column = (int) std::lround (x0 + travel * (double) beats[i] / (double) shownRange);

            // Only plain beats give way when they share a column; a downbeat is drawn even over
            // the column just used.
            if (column == lastColumn && ! bar)
                continue;

            lastColumn = column;
            g.setColour (bar ? Palette::textSecondary.withAlpha (0.8f) : Palette::textSecondary.withAlpha (0.3f));
            // Bars span the full height, while beats only fill the lower 40 percent.
            g.drawVerticalLine (column, bar ? 0.0f : (float) getHeight() * 0.6f, (float) getHeight());
        }
    }

    // Nothing recorded there: nothing drawn, not even the centre line.
    if (std::all_of (columns.begin(), columns.end(), [] (float c) { return c <= 0.0f; }))
        return;

    const float mid = (float) getHeight() * 0.5f;
    // One pixel less than half the height, so a peak of 1.0 stays just inside the top and bottom
    // edges.
    const float half = mid - 1.0f;
    const float x0 = (float) knob * 0.5f;
    juce::Path shape;
    shape.startNewSubPath (x0, mid);

    // The outline runs along the upper edge from left to right, then back along the mirrored lower
    // edge, giving an envelope symmetric about the centre.
    for (size_t c = 0; c < columns.size(); ++c)
        shape.lineTo (x0 + (float) c, mid - columns[c] * half);

    for (size_t c = columns.size(); c-- > 0;)
        shape.lineTo (x0 + (float) c, mid + columns[c] * half);

    shape.closeSubPath();
    g.setColour (Palette::accent.withAlpha (0.35f));
    g.fillPath (shape);
    g.setColour (Palette::accent.withAlpha (0.6f));
    // The centre line covers only the columns, starting and ending at the knob's first and last
    // centre.
    g.drawHorizontalLine ((int) mid, x0, x0 + (float) columns.size());
}

} // namespace K390
