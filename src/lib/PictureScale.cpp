// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PictureScale.h"

#include <atomic>

namespace K390::PictureScale
{
namespace
{
// Holds only 1 or 2, because set() clamps; being atomic, get() can read it from any drawing thread
// while set() writes it.
std::atomic<int> factor{ 1 };

// The key under which a picture's pixel-data properties hold its twin's pixel data.
const juce::Identifier sharpKey ("sharp");

/** Serialises pairings; drawing reads without it (pictures are paired before they are shared). */
juce::CriticalSection pairingLock;
} // namespace

// Any factor of 2 or above becomes 2 and anything else becomes 1, so set (3) gives 2 and set (0)
// or set (-1) gives 1.
void set (int newFactor) { factor = newFactor >= 2 ? 2 : 1; }

int get() noexcept { return factor.load(); }

juce::String sharpName (const juce::String& name)
{
    const int dot = name.lastIndexOfChar ('.');
    return dot < 0 ? name + "@2x" : name.substring (0, dot) + "@2x" + name.substring (dot);
}

void pair (const juce::Image& picture, const juce::Image& sharp)
{
    // At factor 1 nothing is paired, and the twin must be exactly f times the picture: a 40 × 30
    // picture takes only an 80 × 60 twin.
    const int f = get();

    if (f < 2 || ! picture.isValid() || ! sharp.isValid() || sharp.getWidth() != picture.getWidth() * f
        || sharp.getHeight() != picture.getHeight() * f)
        return;

    const juce::ScopedLock sl (pairingLock);

    // The first twin paired wins and later pairings of the same pixel data are ignored; the stored
    // var keeps the twin's pixel data referenced for as long as the picture's data lives.
    if (auto* properties = picture.getProperties(); properties != nullptr && ! properties->contains (sharpKey))
        properties->set (sharpKey, juce::var (sharp.getPixelData()));
}

juce::Image sharpOf (const juce::Image& picture)
{
    // Yields a null image when the picture has no properties, no twin key, or a stored object that
    // is not pixel data.
    if (auto* properties = picture.getProperties())
        if (auto* value = properties->getVarPointer (sharpKey))
            if (auto* data = dynamic_cast<juce::ImagePixelData*> (value->getObject()))
                return juce::Image (juce::ImagePixelData::Ptr (data));

    return {};
}

// The scale must exceed 1 by more than 0.01 before the context counts as dense.
bool isDense (juce::Graphics& g) { return g.getInternalContext().getPhysicalPixelScaleFactor() > 1.01f; }

namespace
{
/** The twin to draw in `g`, or a null image when the picture itself is drawn. */
juce::Image twinFor (juce::Graphics& g, const juce::Image& picture)
{
    // A null result sends every caller down the path that draws the picture itself.
    return get() > 1 && isDense (g) ? sharpOf (picture) : juce::Image();
}
} // namespace

void drawTransformed (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform,
                      bool fillAlphaChannelWithCurrentBrush)
{
    if (const auto twin = twinFor (g, picture); twin.isValid())
    {
        // For a 2x twin this is 0.5; applying it before the caller's transform keeps that
        // transform in the picture's own units.
        const float shrink = (float) picture.getWidth() / (float) twin.getWidth();
        g.drawImageTransformed (twin, juce::AffineTransform::scale (shrink).followedBy (transform),
                                fillAlphaChannelWithCurrentBrush);
    }
    else
    {
        g.drawImageTransformed (picture, transform, fillAlphaChannelWithCurrentBrush);
    }
}

void drawAt (juce::Graphics& g, const juce::Image& picture, int x, int y)
{
    drawTransformed (g, picture, juce::AffineTransform::translation ((float) x, (float) y));
}

void draw (juce::Graphics& g, const juce::Image& picture, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
           int sh)
{
    const auto twin = twinFor (g, picture);

    if (! twin.isValid())
    {
        g.drawImage (picture, dx, dy, dw, dh, sx, sy, sw, sh);
        return;
    }

    // Empty rectangles are dropped here only on the twin path; the plain path leaves them to the
    // framework.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;

    // The factor comes from the widths; jmax keeps a zero-width picture from dividing by zero.
    const int f = twin.getWidth() / juce::jmax (1, picture.getWidth());
    const auto source = juce::Rectangle<int> (sx, sy, sw, sh).getIntersection (picture.getBounds());

    if (source.isEmpty())
        return;

    // As the framework does: the part of the source inside the picture, scaled as the whole
    // source rectangle would be, placed at the destination's corner.
    const auto clipped = twin.getClippedImage (source * f);
    // The scale maps the source rectangle, in twin pixels, onto the destination: with sw 20, dw 40
    // and f 2 it is 40 / 40 = 1, so each twin pixel covers one unit.
    g.drawImageTransformed (clipped,
                            juce::AffineTransform::scale ((float) dw / (float) (sw * f), (float) dh / (float) (sh * f))
                                .translated ((float) dx, (float) dy));
}

void drawWithin (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area,
                 juce::RectanglePlacement placement)
{
    // A null picture draws nothing.
    if (picture.isValid())
        drawTransformed (g, picture, placement.getTransformToFit (picture.getBounds().toFloat(), area));
}
} // namespace K390::PictureScale
