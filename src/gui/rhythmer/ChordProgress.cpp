// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "ChordProgress.h"

#include "ChordPreViewWnd.h"
#include "look/Palette.h"
#include "audio/Rhythmer.h"

namespace K390
{

/** Glides the scroll bar to a target in 40 steps of 10 ms. */
class ChordProgress::ScrollAnimator : public juce::Timer
{
public:
    // Holds a reference to the strip's scroll bar. The strip declares its scroll bar before its
    // animator, so the animator is destroyed first and never outlives the bar.
    explicit ScrollAnimator (juce::ScrollBar& b) : bar (b) {}

    // Starts from wherever the bar stands now. A glide called while another is running starts over
    // from that point with the step count back at 0.
    void glideTo (double target)
    {
        from = bar.getCurrentRangeStart();
        to = target;
        step = 0;
        startTimer (10);
    }

    void timerCallback() override
    {
        // The last tick sets the target exactly instead of an interpolated value. Example: a glide
        // from 0 to 34 sets 17 on tick 20, then 34 on tick 40, and stops.
        if (++step >= steps)
        {
            stopTimer();
            bar.setCurrentRangeStart (to);
            return;
        }

        bar.setCurrentRangeStart (from + (to - from) * (double) step / (double) steps);
    }

private:
    static constexpr int steps = 40;
    juce::ScrollBar& bar;
    double from = 0.0, to = 0.0;
    int step = 0;
};

ChordProgress::ChordProgress()
{
    // Made in the body because it needs the scroll bar to be constructed first.
    animator = std::make_unique<ScrollAnimator> (scrollBar);
    scrollBar.setBounds (114, 3, 10, 30);
    scrollBar.setAutoHide (false);
    scrollBar.addListener (this);
    // Added hidden; resetScrollBar shows it only when the song fills at least two rows.
    addChildComponent (scrollBar);
    setTooltip ("Double-click to open the chord viewer");
}

ChordProgress::~ChordProgress()
{
    // Both timers stop before any member goes, so no tick reaches a strip that is being destroyed.
    // The viewer, built from *this, is deleted explicitly while the strip is still whole.
    stopTimer();
    animator->stopTimer();
    scrollBar.removeListener (this);
    viewer.reset();
}

juce::Font ChordProgress::labelFont() { return Palette::font (11.0f, Palette::Weight::semibold); }

void ChordProgress::setBeatToSample (double samplesPerSecond, int bpm)
{
    // Example: 44100 Hz at 120 bpm gives 22050 samples per beat, so one sample is 7 / 22050 pixel.
    perBeat = JamLogic::samplesPerBeat (samplesPerSecond, bpm);
    // A tempo of 0 leaves perBeat at 0, and every sample position then maps to pixel 0.
    pixelsPerSample = perBeat > 0.0 ? (double) pixelsPerQuarter / perBeat : 0.0;
}

void ChordProgress::setEndPoint (juce::int64 lengthInSamples)
{
    // A negative length counts as 0. Example: 352800 samples at 7 / 22050 pixel each is 112
    // pixels, exactly one row.
    endPixels = (float) ((double) juce::jmax<juce::int64> (0, lengthInSamples) * pixelsPerSample);
}

void ChordProgress::CreateChordProgress (const juce::String& chordText, const juce::OwnedArray<PatternInfo>& patterns)
{
    std::vector<JamLogic::GridPattern> plain;

    // Copies each pattern's time signature and bar count so that the grid builder works on plain
    // values.
    for (auto* p : patterns)
        plain.push_back ({ p->timeSig, p->barLen });

    CreateChordProgress (chordText, plain);
}

void ChordProgress::CreateChordProgress (const juce::String& chordText,
                                         const std::vector<JamLogic::GridPattern>& patterns)
{
    float quarters = 0.0f;
    chords = JamLogic::parseChords (chordText);
    // buildGrid turns bar starts into samples with perBeat, so setBeatToSample must run first;
    // otherwise every bar start is 0.
    grid = JamLogic::buildGrid (patterns, perBeat, barSamples, quarters);
    // Replaces the end set by setEndPoint with the grid's own length in quarter notes.
    endPixels = quarters * (float) pixelsPerQuarter;
    layoutLabels();
    repaint();
}

void ChordProgress::layoutLabels()
{
    labels.clear();
    const auto font = labelFont();

    for (int i = 0; i < chords.size(); ++i)
    {
        // Each entry, dots included, takes one eighth note (3.5 pixels), 32 to a row. Example:
        // entry 35 sits at fmod(122.5, 112) = 10.5 on row 1, so y = 17.
        const auto text = JamLogic::chordDisplay (chords[i], transposition);

        // Dots take their eighth but get no label.
        if (text.isEmpty())
            continue;

        const float x = std::fmod ((float) i * pixelsPerEighth, (float) rowWidth);
        labels.push_back ({ text, x, (i / eighthsPerRow) * rowHeight, font.getStringWidthFloat (text) });
    }

    // Forwards: a label that would overlap the one before it on its row moves just after it.
    for (size_t i = 1; i < labels.size(); ++i)
        if (labels[i].y == labels[i - 1].y && labels[i].x < labels[i - 1].x + labels[i - 1].width + 1.0f)
            labels[i].x = labels[i - 1].x + labels[i - 1].width + 1.0f;

    // Backwards: a label overlapping the next one, or running past the row, moves left.
    for (size_t i = labels.size(); i-- > 0;)
    {
        if (i + 1 < labels.size() && labels[i + 1].y == labels[i].y
            && labels[i].x + labels[i].width > labels[i + 1].x - 1.0f)
            labels[i].x = labels[i + 1].x - 1.0f - labels[i].width;

        // A label wider than the room left ends up with a negative x; paint then squeezes that
        // row.
        if (labels[i].x + labels[i].width > (float) rowWidth)
            labels[i].x = (float) rowWidth - labels[i].width;
    }
}

int ChordProgress::getRowCount() const noexcept
{
    // Rounds up, so 113 pixels make 2 rows and an end of 0 makes none.
    return endPixels > 0.0f ? (int) std::ceil (endPixels / (float) rowWidth) : 0;
}

void ChordProgress::setLocate (juce::int64 positionInSamples)
{
    // Clamped to 0 ... endPixels.
    const float newPlayed =
        juce::jmin (endPixels, (float) ((double) juce::jmax<juce::int64> (0, positionInSamples) * pixelsPerSample));

    // An end falling exactly on a row's edge yields the row after the last drawn one. Example: 224
    // pixels gives row 2.
    const int row = (int) (newPlayed / (float) rowWidth);

    // The played part is all that moves: a position that draws the same mark on the row shown
    // repaints nothing.
    if (newPlayed == played && row == currentRow)
        return;

    played = newPlayed;

    if (row != currentRow)
    {
        currentRow = row;

        // A hidden bar means a single row, so there is nothing to scroll.
        if (scrollBar.isVisible())
            animateTo (row * rowHeight);
    }

    repaint();
}

// Jumps straight to the row, with no glide.
void ChordProgress::moveNextBar (int row) { scrollBar.setCurrentRangeStart ((double) (row * rowHeight)); }

void ChordProgress::animateTo (int pixels) { animator->glideTo ((double) pixels); }

void ChordProgress::resetScrollBar()
{
    // Counts whole rows only. Example: 150 pixels gives 1 and hides the bar; 224 gives 2 and shows
    // it, with a range of getRowCount() * 17 = 34 pixels.
    const int rows = (int) (endPixels / (float) rowWidth);
    // Stops a running glide so that it cannot move the bar after the reset.
    animator->stopTimer();
    currentRow = 0;

    if (rows < 2)
    {
        scrollBar.setVisible (false);
        scrollBar.setRangeLimits (0.0, (double) rowHeight);
        scrollBar.setCurrentRange (0.0, (double) rowHeight);
    }
    else
    {
        scrollBar.setRangeLimits (0.0, (double) (getRowCount() * rowHeight));
        scrollBar.setCurrentRange (0.0, (double) rowHeight);
        scrollBar.setBounds (114, 3, 10, 30);
        scrollBar.setVisible (true);
    }

    repaint();
}

void ChordProgress::timerCallback()
{
    // The timer only forwards its tick; the listener reads the position and calls setLocate.
    if (listener != nullptr)
        listener->ChordProgressUpdate();
}

void ChordProgress::mouseDoubleClick (const juce::MouseEvent&)
{
    if (listener != nullptr)
        listener->CreatedChordPreview();
}

void ChordProgress::CreateChordPreViewWnd (const juce::String& songName, int semitones, int bpm)
{
    // Built once; later calls reuse and refresh the same window.
    if (viewer == nullptr)
        viewer = std::make_unique<ChordPreViewWnd> (*this);

    viewer->show (songName, grid, chords, semitones, bpm);
}

void ChordProgress::preViewWndDeleted()
{
    // The window asked to close from its own button: delete it after the click has returned.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<ChordProgress> (this)]
        {
            // The strip may have been deleted before the queued call runs.
            if (safe != nullptr)
                safe->viewer.reset();
        });
}

void ChordProgress::paint (juce::Graphics& g)
{
    // The scroll offset counts only while the bar is shown.
    const int scroll = scrollBar.isVisible() ? (int) scrollBar.getCurrentRangeStart() : 0;
    // Clips to the row plus the three pixels of its closing tick.
    g.reduceClipRegion (0, 0, rowWidth + 2 + 1, getHeight());
    // Row r then draws at r * 17 + 1 - scroll.
    g.setOrigin (0, 1 - scroll);

    const int rows = getRowCount();

    // Base lines.
    for (int row = 0; row < rows; ++row)
    {
        const float y = (float) (row * rowHeight);
        // The last row's line stops at the end. Example: an end of 150 pixels gives row 1 a width
        // of 38.
        const float w = juce::jmin ((float) rowWidth, endPixels - (float) (row * rowWidth));
        g.setColour (Palette::panelBorder);
        g.fillRect (0.0f, y + 15.0f, w + 1.0f, 2.0f);

        // A row ending exactly at a bar's end gets its closing tick.
        if (endPixels >= (float) ((row + 1) * rowWidth))
        {
            g.setColour (Palette::textSecondary);
            g.fillRect ((float) rowWidth + 1.0f, y + 7.0f, 1.0f, 8.0f);
            g.fillRect ((float) rowWidth, y + 15.0f, 2.0f, 2.0f);
        }
    }

    // Played part.
    for (int row = 0; row < rows && (float) (row * rowWidth) <= played; ++row)
    {
        const float y = (float) (row * rowHeight);
        // Capped at rowWidth + 1, so a finished row's red covers its whole line.
        const float x = juce::jmin ((float) rowWidth + 1.0f, played - (float) (row * rowWidth));
        g.setColour (Palette::ledRed);
        g.fillRect (1.0f, y + 15.0f, juce::jmax (0.0f, x - 1.0f), 2.0f);
    }

    // Beat ticks.
    for (const auto& d : grid)
    {
        // Example: a beat starting at 16 quarters sits at 112 pixels, which is x 0 on row 1.
        const float p = d.start * (float) pixelsPerQuarter;
        const int row = (int) (p / (float) rowWidth);
        const float x = p - (float) (row * rowWidth);
        const float y = (float) (row * rowHeight);
        g.setColour (d.barStart != 0 ? Palette::textSecondary : Palette::textDisabled);
        g.fillRect (x, y + (d.barStart != 0 ? 7.0f : 10.0f), 1.0f, d.barStart != 0 ? 8.0f : 5.0f);
    }

    // Chord labels; a row whose first label starts left of 0 is squeezed to fit.
    g.setFont (labelFont());
    g.setColour (Palette::textPrimary);
    size_t i = 0;

    while (i < labels.size())
    {
        // Labels come in row order from layoutLabels, so one row is a run of equal y.
        size_t end = i;

        while (end < labels.size() && labels[end].y == labels[i].y)
            ++end;

        const float first = labels[i].x;
        // Maps x to (x - first) * 112 / (112 - first). Example: with first = -8, a label at -8
        // lands at 0 and the row edge 112 stays at 112.
        const auto transform = first < 0.0f ? juce::AffineTransform::translation (-first, 0.0f)
                                                  .scaled ((float) rowWidth / ((float) rowWidth - first), 1.0f)
                                            : juce::AffineTransform();

        for (size_t k = i; k < end; ++k)
        {
            juce::GlyphArrangement glyphs;
            // The baseline is 10 pixels below the row's top.
            glyphs.addLineOfText (g.getCurrentFont(), labels[k].text, labels[k].x, (float) labels[k].y + 10.0f);
            glyphs.draw (g, transform);
        }

        i = end;
    }
}

} // namespace K390
