// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "ChordPreViewWnd.h"

#include "ChordProgress.h"
#include "look/Palette.h"

namespace K390
{
namespace
{
// A row holds 16 quarter notes at 32 pixels each (512 pixels). Chord tokens are 16 pixels apart,
// so 32 of them fill a row.
constexpr int pixelsPerQuarter = 32, rowWidth = 512, rowX = 42, pixelsPerToken = 16, firstRowY = 110;
// The application's dark look, as every other window has it.
const juce::Colour background = Palette::windowBackground;
const juce::Colour ink = Palette::textPrimary;
} // namespace

// Rounds up, so 16 divisions give 1 row, 17 give 2 and 0 give none.
int ChordPreViewWnd::rowCount (size_t divisions) noexcept { return (int) ((divisions + 15) / 16); }

// This keeps the rows within 400 pixels below firstRowY. For example, 8 rows are 50 pixels each,
// ending at 110 + 400 = 510, inside the 600-pixel sheet.
int ChordPreViewWnd::rowHeight (int rows) noexcept { return rows > 4 ? 400 / rows : 100; }

/** The sheet: title, tempo and the progression. */
class ChordPreViewWnd::Content : public juce::Component
{
public:
    Content()
    {
        setSize (contentSize, contentSize);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (background);

        g.setColour (Palette::accent);
        g.setFont (Palette::font (28.0f, Palette::Weight::semibold));
        g.drawText (JamLogic::transposedTitle (songName, transposition), 5, 20, getWidth() - 10, 36,
                    juce::Justification::centred, true);

        g.setColour (Palette::textSecondary);
        g.setFont (Palette::font (16.0f));
        g.drawText (juce::String (bpm) + " BPM", 30, 60, 120, 21, juce::Justification::centredLeft, false);

        const int rows = rowCount (grid.size());
        const int h = rowHeight (rows);

        for (int row = 0; row < rows; ++row)
        {
            const int y = firstRowY + row * h;
            g.setColour (ink.withAlpha (0.35f));
            // Each row's baseline lies 20 pixels above the row's bottom, and the division ticks
            // stand on it.
            g.fillRect (rowX, y + h - 20, rowWidth, 2);
        }

        for (const auto& d : grid)
        {
            const float p = d.start * (float) pixelsPerQuarter;
            const int row = (int) (p / (float) rowWidth);
            // A start in quarter notes wraps into rows. For example, 18 quarters gives p = 576,
            // which is row 1, at x = 42 + 576 - 512 = 106.
            const float x = (float) rowX + p - (float) (row * rowWidth);
            const float y = (float) (firstRowY + row * h + h - 20);
            // A bar start is a full-ink tick 2 pixels wide and 22 tall; any other division is a
            // faint tick 1 pixel wide and 10 tall.
            g.setColour (d.barStart != 0 ? ink : ink.withAlpha (0.35f));
            g.fillRect (x, y - (d.barStart != 0 ? 22.0f : 10.0f), d.barStart != 0 ? 2.0f : 1.0f,
                        d.barStart != 0 ? 22.0f : 10.0f);
        }

        g.setFont (Palette::font (18.0f, Palette::Weight::semibold));
        g.setColour (ink);

        for (int i = 0; i < chords.size(); ++i)
        {
            const auto text = JamLogic::chordDisplay (chords[i], transposition);

            // An empty token still takes its 16-pixel slot, so the chords after it keep their
            // places.
            if (text.isEmpty())
                continue;

            const int p = i * pixelsPerToken;
            const int row = p / rowWidth;
            // For example, token 35 gives p = 560, which is row 1, at x = 42 + 48 + 3 = 93. Its
            // 24-pixel box ends 4 pixels above the baseline.
            const int x = rowX + p - row * rowWidth + 3;
            const int y = firstRowY + row * h + h - 48;
            g.drawText (text, x, y, 120, 24, juce::Justification::centredLeft, false);
        }
    }

    juce::String songName;
    std::vector<JamLogic::ProgressDivision> grid;
    juce::StringArray chords;
    int transposition = 0, bpm = 120;
};

ChordPreViewWnd::ChordPreViewWnd (ChordProgress& s)
    : juce::DocumentWindow (titlePrefix, background, juce::DocumentWindow::closeButton),
      strip (s)
{
    auto c = std::make_unique<Content>();
    content = c.get();
    // The window owns the sheet and is sized to it. The raw pointer lets show() and setTempo()
    // fill in the sheet's fields.
    setContentOwned (c.release(), true);
    setUsingNativeTitleBar (true);
    setResizable (false, false);
}

ChordPreViewWnd::~ChordPreViewWnd() = default;

void ChordPreViewWnd::show (const juce::String& songName, const std::vector<JamLogic::ProgressDivision>& grid,
                            const juce::StringArray& chords, int transposition, int bpm)
{
    setName (titlePrefix + JamLogic::transposedTitle (songName, transposition));
    content->songName = songName;
    content->grid = grid;
    content->chords = chords;
    content->transposition = transposition;
    content->bpm = bpm;
    content->repaint();

    // Only the first showing centres the window. Later calls update the window where it already
    // stands.
    if (! isOnDesktop())
    {
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }

    toFront (true);
}

void ChordPreViewWnd::setTempo (int bpm)
{
    content->bpm = bpm;
    content->repaint();
}

// The close button neither hides nor deletes the window itself; that is left to the strip.
void ChordPreViewWnd::closeButtonPressed() { strip.preViewWndDeleted(); }

} // namespace K390
