// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "AppIcon.h"

#include "look/Palette.h"

#include <vector>

namespace AppIcon
{
namespace
{
// The icon is laid out on a 512 by 512 grid: draw() scales it by size / units, and svg() keeps the
// grid as its viewBox. For example, size 64 gives a scale of 0.125, so the tile's corner at 16
// lands on pixel 2.
constexpr float units = 512.0f;

/** A solid colour, or a gradient from `from` at `a` to `to` at `b` (for a radial one, `a` is the
    centre and `b` a point on the outer circle). */
struct Paint
{
    // The kind decides which fields are read. A solid paint uses only `from`; a linear or radial
    // one uses `from`, `to`, `a` and `b`.
    enum Kind
    {
        solid,
        linear,
        radial
    };

    Kind kind;
    juce::Colour from, to;
    juce::Point<float> a, b;

    // A solid paint repeats its colour in `to` and leaves both points empty, because the solid
    // branches of draw() and svgFill() read only `from`.
    static Paint colour (juce::Colour c) { return { solid, c, c, {}, {} }; }
};

/** A filled rounded rectangle or circle (optionally outlined), or a stroked line with round ends. */
struct Shape
{
    enum Kind
    {
        roundedRect,
        circle,
        line
    };

    Kind kind;
    juce::Rectangle<float> area; // for a line: from its top left to its bottom right corner
    // The corner radius is read only for roundedRect: it goes to addRoundedRectangle and to the
    // SVG rx.
    float corner;
    Paint fill;
    // By default there is no outline (transparent, width 0). draw() and svgOutline() both test the
    // width and the transparency, so such shapes get no stroke.
    juce::Colour outline = juce::Colours::transparentBlack;
    float outlineWidth = 0.0f;
};

// A circle is stored as its bounding square of side 2 × radius. For example, radius 40 at (204,
// 152) covers x 164 to 244 and y 112 to 192. svg() recovers the radius as half the width, and
// draw() passes the square to addEllipse.
Shape circle (juce::Point<float> centre, float radius, Paint fill, juce::Colour outline = {}, float width = 0.0f)
{
    return { Shape::circle, juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre),
             0.0f,          fill,
             outline,       width };
}

Shape lineFrom (juce::Point<float> a, juce::Point<float> b, float width, juce::Colour colour)
{
    // A line's colour is put both in the fill and in the outline, but draw() and svg() take a
    // line's colour and width only from outline and outlineWidth.
    return { Shape::line, juce::Rectangle<float> (a, b), 0.0f, Paint::colour (colour), colour, width };
}

/** The icon, back to front. */
const std::vector<Shape>& shapes()
{
    // The table is built once, on the first call, and draw() and svg() both walk it, so the bitmap
    // and the SVG show the same shapes in the same order. Each later shape paints over the earlier
    // ones.
    static const std::vector<Shape> table = []
    {
        using P = juce::Point<float>;
        // Knobs and pointers are paired by index: pointer i is drawn from knob i's centre.
        const P knobs[] = { { 204.0f, 152.0f }, { 308.0f, 152.0f } };
        const P pointers[] = { { 181.0f, 121.0f }, { 333.0f, 126.0f } };
        const P led (256.0f, 264.0f), footSwitch (256.0f, 364.0f);

        std::vector<Shape> s;

        // The tile.
        s.push_back ({ Shape::roundedRect,
                       { 16.0f, 16.0f, 480.0f, 480.0f },
                       96.0f,
                       { Paint::linear,
                         juce::Colour (0xff2b2f37),
                         Palette::windowBackground,
                         { 0.0f, 16.0f },
                         { 0.0f, 496.0f } },
                       Palette::panelBorder,
                       6.0f });

        // The pedal: its shadow, the amber enclosure, the dark control plate.
        s.push_back ({ Shape::roundedRect,
                       { 128.0f, 70.0f, 272.0f, 400.0f },
                       44.0f,
                       Paint::colour (juce::Colours::black.withAlpha (0.45f)) });
        // The enclosure lies 8 units left of and 14 units above its shadow, which was pushed
        // first, so the shadow shows along the right and lower edges.
        s.push_back ({ Shape::roundedRect,
                       { 120.0f, 56.0f, 272.0f, 400.0f },
                       44.0f,
                       { Paint::linear,
                         Palette::accent.brighter (0.15f),
                         Palette::accentDark,
                         { 0.0f, 56.0f },
                         { 0.0f, 456.0f } },
                       Palette::edge,
                       5.0f });
        s.push_back ({ Shape::roundedRect,
                       { 146.0f, 84.0f, 220.0f, 136.0f },
                       24.0f,
                       Paint::colour (juce::Colour (0xff1a1c20).withAlpha (0.9f)) });

        // Two knobs with their pointers.
        for (int i = 0; i < 2; ++i)
        {
            // The knob's gradient runs from 40 above to 40 below its centre, so it spans exactly
            // the knob's diameter, from light at the top to dark at the bottom.
            s.push_back (circle (knobs[i], 40.0f,
                                 { Paint::linear, juce::Colour (0xff555a63), juce::Colour (0xff141619),
                                   knobs[i].translated (0.0f, -40.0f), knobs[i].translated (0.0f, 40.0f) },
                                 Palette::edge, 4.0f));
            // Each pointer is pushed right after its knob, so it is painted on top of that knob.
            s.push_back (lineFrom (knobs[i], pointers[i], 11.0f, Palette::accent.brighter (0.2f)));
        }

        // The LED, glowing, and the foot switch.
        s.push_back (circle (led, 40.0f,
                             { Paint::radial, Palette::ledRed.withAlpha (0.6f), Palette::ledRed.withAlpha (0.0f), led,
                               led.translated (40.0f, 0.0f) }));
        // The LED body, radius 14, sits over the 40-unit glow pushed just before it. The glow's
        // radial gradient runs from the centre to a point 40 to the right, so it fades to fully
        // transparent at the glow circle's edge.
        s.push_back (circle (led, 14.0f, Paint::colour (Palette::ledRed), Palette::edge, 3.0f));
        s.push_back (circle (footSwitch, 62.0f,
                             { Paint::linear, juce::Colour (0xffe4e7eb), juce::Colour (0xff60656d),
                               footSwitch.translated (-44.0f, -44.0f), footSwitch.translated (44.0f, 44.0f) },
                             Palette::edge, 5.0f));
        // The inner cap of the foot switch lies over the outer ring, radius 62, with a shorter
        // diagonal gradient of its own.
        s.push_back (circle (footSwitch, 38.0f,
                             { Paint::linear, juce::Colour (0xfff6f7f9), juce::Colour (0xff8c9198),
                               footSwitch.translated (-26.0f, -26.0f), footSwitch.translated (26.0f, 26.0f) }));
        return s;
    }();

    return table;
}

// For a line this returns an empty path; draw() and svg() both handle lines before they ever call
// it.
juce::Path outlineOf (const Shape& shape)
{
    juce::Path path;

    if (shape.kind == Shape::roundedRect)
        path.addRoundedRectangle (shape.area, shape.corner);
    else if (shape.kind == Shape::circle)
        path.addEllipse (shape.area);

    return path;
}

//==============================================================================
juce::String number (float value)
{
    // Numbers are written with two decimals, then trailing zeros and a bare point are removed. For
    // example, 0.45 stays "0.45", 0.5 becomes "0.5", and 480 goes from "480.00" to "480".
    return juce::String (value, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

// The colour is written as six lowercase hex digits without alpha; the alpha is written separately
// as an opacity attribute.
juce::String hex (juce::Colour c) { return "#" + c.toDisplayString (false).toLowerCase(); }

/** ` fill="..."` (with its opacity), adding a gradient to `definitions` where needed. */
juce::String svgFill (const Paint& paint, int index, juce::String& definitions)
{
    if (paint.kind == Paint::solid)
    {
        juce::String text = " fill=\"" + hex (paint.from) + "\"";

        // An opacity attribute is added only for a colour below full alpha, such as the 0.45
        // shadow.
        if (paint.from.getAlpha() != 255)
            text << " fill-opacity=\"" << number (paint.from.getFloatAlpha()) << "\"";

        return text;
    }

    // The id comes from the shape's index, which svg() raises for every filled shape, so every
    // gradient id in the defs is distinct.
    const auto id = "g" + juce::String (index);
    const auto stop = [] (const char* offset, juce::Colour c)
    {
        return juce::String ("<stop offset=\"") + offset + "\" stop-color=\"" + hex (c) + "\" stop-opacity=\""
               + number (c.getFloatAlpha()) + "\"/>";
    };

    if (paint.kind == Paint::linear)
        definitions << "<linearGradient id=\"" << id << "\" gradientUnits=\"userSpaceOnUse\" x1=\""
                    << number (paint.a.x) << "\" y1=\"" << number (paint.a.y) << "\" x2=\"" << number (paint.b.x)
                    << "\" y2=\"" << number (paint.b.y) << "\">" << stop ("0", paint.from) << stop ("1", paint.to)
                    << "</linearGradient>\n";
    else
        definitions << "<radialGradient id=\"" << id << "\" gradientUnits=\"userSpaceOnUse\" cx=\""
                    << number (paint.a.x) << "\" cy=\"" << number (paint.a.y) << "\" r=\""
                    << number (paint.a.getDistanceFrom (paint.b)) << "\">" << stop ("0", paint.from)
                    << stop ("1", paint.to) << "</radialGradient>\n";

    return " fill=\"url(#" + id + ")\"";
}

juce::String svgOutline (const Shape& shape)
{
    // This skips the stroke under the same condition as draw(), so the SVG and the bitmap agree on
    // which shapes are outlined.
    if (shape.outlineWidth <= 0.0f || shape.outline.isTransparent())
        return {};

    juce::String text = " stroke=\"" + hex (shape.outline) + "\" stroke-width=\"" + number (shape.outlineWidth) + "\"";

    if (shape.outline.getAlpha() != 255)
        text << " stroke-opacity=\"" << number (shape.outline.getFloatAlpha()) << "\"";

    return text;
}
} // namespace

juce::Image draw (int size)
{
    // The image is cleared to transparent, so everything outside the rounded tile stays
    // see-through.
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) size / units));

    for (const auto& shape : shapes())
    {
        if (shape.kind == Shape::line)
        {
            g.setColour (shape.outline);
            g.drawLine ({ shape.area.getTopLeft(), shape.area.getBottomRight() }, shape.outlineWidth);
            // drawLine gives flat ends. A disc as wide as the stroke at each end gives round ends,
            // like stroke-linecap="round" in the SVG.
            juce::Path ends;
            ends.addEllipse (
                juce::Rectangle<float> (shape.outlineWidth, shape.outlineWidth).withCentre (shape.area.getTopLeft()));
            ends.addEllipse (juce::Rectangle<float> (shape.outlineWidth, shape.outlineWidth)
                                 .withCentre (shape.area.getBottomRight()));
            g.fillPath (ends);
            continue;
        }

        const auto path = outlineOf (shape);
        const auto& paint = shape.fill;

        if (paint.kind == Paint::solid)
            g.setColour (paint.from);
        else
            g.setGradientFill (
                juce::ColourGradient (paint.from, paint.a, paint.to, paint.b, paint.kind == Paint::radial));

        g.fillPath (path);

        // The outline is stroked after the fill, centred on the path's edge, so half its width
        // lies over the filled area.
        if (shape.outlineWidth > 0.0f && ! shape.outline.isTransparent())
        {
            g.setColour (shape.outline);
            g.strokePath (path, juce::PathStrokeType (shape.outlineWidth));
        }
    }

    return image;
}

juce::String svg()
{
    juce::String definitions, body;
    int index = 0;

    for (const auto& shape : shapes())
    {
        const auto& r = shape.area;

        if (shape.kind == Shape::line)
        {
            body << "<line x1=\"" << number (r.getX()) << "\" y1=\"" << number (r.getY()) << "\" x2=\""
                 << number (r.getRight()) << "\" y2=\"" << number (r.getBottom()) << "\"" << svgOutline (shape)
                 << " stroke-linecap=\"round\"/>\n";
            continue;
        }

        // The index also rises for solid fills, so gradient ids may skip numbers, but they never
        // repeat.
        const auto fill = svgFill (shape.fill, index++, definitions);

        if (shape.kind == Shape::circle)
            body << "<circle cx=\"" << number (r.getCentreX()) << "\" cy=\"" << number (r.getCentreY()) << "\" r=\""
                 << number (r.getWidth() * 0.5f) << "\"" << fill << svgOutline (shape) << "/>\n";
        else
            body << "<rect x=\"" << number (r.getX()) << "\" y=\"" << number (r.getY()) << "\" width=\""
                 << number (r.getWidth()) << "\" height=\"" << number (r.getHeight()) << "\" rx=\""
                 << number (shape.corner) << "\"" << fill << svgOutline (shape) << "/>\n";
    }

    // The width, height and viewBox of 512 match `units`, so the coordinates in the table are
    // written unscaled.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">\n"
           "<defs>\n"
           + definitions + "</defs>\n" + body + "</svg>\n";
}
} // namespace AppIcon
