// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/jam/JamItemAdder.h"

#include "gui/jam/JamImages.h"
#include "ResImages.h"
#include "look/Palette.h"
#include "lib/PictureScale.h"

namespace K390
{

// Both pictures are drawn at the origin, but the size always comes from the two-choice picture, so
// switching modes never resizes the strip.
JamItemAdder::JamItemAdder (JamItemAdderListener* l) : listener (l)
{
    recorderImage = JamImages::get (ResGlobal::add_recorder_png, ResGlobal::add_recorder_pngSize);
    bothImage = JamImages::get (ResGlobal::add_recorder_and_rhythm_png, ResGlobal::add_recorder_and_rhythm_pngSize);
    setSize (bothImage.getWidth(), bothImage.getHeight());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void JamItemAdder::setMode (int newMode)
{
    if (mode != newMode)
    {
        mode = newMode;
        repaint();
    }
}

// For example, in mode 1, x = 183 gives 0 (rhythm machine), x = 186 gives -1 (the gap) and x = 189
// gives 1 (recorder). In mode 0, any x gives 1.
int JamItemAdder::typeAt (int m, int x) noexcept
{
    if (m == RecorderOnly)
        return PlayableItem::RecorderItem;

    if (x <= rhythmUpTo)
        return PlayableItem::RhythmMachine;

    return x >= recorderFrom ? PlayableItem::RecorderItem : -1;
}

void JamItemAdder::mouseDown (const juce::MouseEvent& e)
{
    const int type = typeAt (mode, e.x);

    // A press in the gap, or with no listener, asks for nothing.
    if (type >= 0 && listener != nullptr)
        listener->jamItemAdded ((PlayableItem::PlayableItemType) type);
}

void JamItemAdder::mouseMove (const juce::MouseEvent& e)
{
    // Repaints only when the pointer crosses into another half or into the gap, not on every move.
    if (const int type = typeAt (mode, e.x); type != hoverType)
    {
        hoverType = type;
        repaint();
    }
}

void JamItemAdder::mouseExit (const juce::MouseEvent&)
{
    // Clears the hover so no half stays lit after the pointer leaves.
    hoverType = -1;
    repaint();
}

void JamItemAdder::paint (juce::Graphics& g)
{
    K390::PictureScale::drawAt (g, mode == RecorderOnly ? recorderImage : bothImage, 0, 0);

    // A disabled strip, or a pointer over the gap, gets no highlight.
    if (hoverType < 0 || ! isEnabled())
        return;

    // The half under the mouse lights up.
    juce::Rectangle<float> tile (1.0f, 3.0f, (float) getWidth() - 2.0f, 42.0f);

    // In mode 1 the tile is cut to the hovered half. The rhythm tile has a width of 183 - 2 = 181,
    // so it spans x 1 to 182; the recorder tile runs from x 190 to one pixel short of the right
    // edge. Mode 0 lights the whole strip.
    if (mode == RhythmAndRecorder)
        tile = hoverType == PlayableItem::RhythmMachine ? tile.withWidth ((float) rhythmUpTo - 2.0f)
                                                        : tile.withLeft ((float) recorderFrom + 1.0f);

    g.setColour (Palette::accent.withAlpha (0.08f));
    g.fillRoundedRectangle (tile, 5.0f);
}

} // namespace K390
