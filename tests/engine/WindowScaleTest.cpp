// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/PictureScale.h"
#include "lib/UiScale.h"
#include "main/CommandLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace UiScale = K390::UiScale;
namespace PictureScale = K390::PictureScale;

// The parser accepts surrounding spaces, a trailing dot and a sign, and it does no range check, so
// -1 and 0 parse here even though choose later treats them as outside 1-4.
TEST (UiScale, ReadsOnlyPlainFiniteDecimals)
{
    const std::pair<const char*, double> numbers[] = { { "2", 2.0 },   { " 1.5 ", 1.5 }, { "1.", 1.0 },
                                                       { "-1", -1.0 }, { "10", 10.0 },   { "0", 0.0 } };

    for (const auto& [text, value] : numbers)
    {
        const auto parsed = UiScale::parse (text);
        ASSERT_TRUE (parsed.has_value()) << text;
        EXPECT_EQ (*parsed, value) << text;
    }

    // Each of these is refused: blank text, words, non-finite spellings, exponent and hex
    // notation, junk before or after the digits, a lone dot, and more than one number.
    for (const char* text :
         { "", "  ", "abc", "nan", "NaN", "inf", "-inf", "2x", "x2", "1e1", "0x2", ".", "1.2.3", "1-2", "2 3" })
        EXPECT_FALSE (UiScale::parse (text).has_value()) << text;

    EXPECT_FALSE (UiScale::parse (juce::String::fromUTF8 ("\xef\xbc\x92")).has_value()) << "a full-width 2";
}

// Precedence traced through the rows: --scale wins over the saved setting, which wins over
// QEL_SCALE, then GDK_SCALE, then the display value. A present but out-of-range value is still the
// source and is clamped with a warning. An unparsable environment value is skipped with a warning.
// A saved 0 or NaN and an empty variable fall through silently. The display value is clamped
// without warning, and 0 or NaN from it gives 1.
TEST (UiScale, TheFirstInputGivenDecidesClampedToOneToFour)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Row
    {
        const char* option;
        double saved;
        const char* qel;
        const char* gdk;
        double display;
        double scale;
        const char* source;
        const char* warning; // a part of the one warning expected, or nullptr for none
    };

    // Example: with saved -2 and QEL_SCALE "3", the setting stays the source and is clamped to 1.
    // It does not yield to QEL_SCALE, unlike a saved 0, which passes on.
    const Row rows[] = {
        { "2", 3, "3", "3", 3, 2, "--scale", nullptr },
        { "1", 3, "3", "3", 3, 1, "--scale", nullptr },
        { "8", 0, "", "", 1, 4, "--scale", "--scale 8 is outside 1-4: using 4" },
        { "0.5", 0, "", "", 1, 1, "--scale", "--scale 0.5 is outside 1-4: using 1" },
        { "", 1.5, "3", "3", 3, 1.5, "setting", nullptr },
        { "", -2, "3", "", 1, 1, "setting", "the saved Scale -2 is outside 1-4: using 1" },
        { "", 0, "3", "2", 1, 3, "QEL_SCALE", nullptr },
        { "", 0, " 2.5 ", "", 1, 2.5, "QEL_SCALE", nullptr },
        { "", 0, "big", "2", 1, 2, "GDK_SCALE", "QEL_SCALE 'big' is not a number: ignored" },
        { "", 0, "nan", "", 2, 2, "display", "QEL_SCALE 'nan' is not a number: ignored" },
        { "", 0, "", "0", 1, 1, "GDK_SCALE", "GDK_SCALE 0 is outside 1-4: using 1" },
        { "", 0, "", "2", 1, 2, "GDK_SCALE", nullptr },
        { "", 0, "", "", 2, 2, "display", nullptr },
        { "", 0, "", "", 0.5, 1, "display", nullptr },
        { "", 0, "", "", 6, 4, "display", nullptr },
        { "", 0, "", "", nan, 1, "display", nullptr },
        { "", 0, "", "", 0, 1, "display", nullptr },
        { "", nan, "", "", 2, 2, "display", nullptr },
    };

    for (const auto& row : rows)
    {
        UiScale::Inputs inputs;
        inputs.option = row.option;
        inputs.savedSetting = row.saved;
        inputs.qelScale = row.qel;
        inputs.gdkScale = row.gdk;
        inputs.display = row.display;
        // Every failure message carries all five inputs of its row, so the failing row can be
        // found.
        const auto where = juce::String ("option '") + row.option + "' saved " + juce::String (row.saved) + " QEL '"
                           + row.qel + "' GDK '" + row.gdk + "' display " + juce::String (row.display);

        const auto choice = UiScale::choose (inputs);
        EXPECT_EQ (choice.scale, row.scale) << where;
        EXPECT_EQ (choice.source, row.source) << where;

        if (row.warning == nullptr)
        {
            EXPECT_TRUE (choice.warnings.isEmpty()) << where << ": " << choice.warnings.joinIntoString ("; ");
        }
        else
        {
            // ASSERT leaves the whole test on failure, so warnings[0] is never read from an empty
            // list.
            ASSERT_EQ (choice.warnings.size(), 1) << where;
            EXPECT_TRUE (choice.warnings[0].contains (row.warning)) << where << ": " << choice.warnings[0];
        }
    }
}

// An unparsable environment value is quoted in its warning. Here it holds an escape sequence and
// 100 extra characters, and the warning must contain no ESC (27) and stay under 80 characters.
TEST (UiScale, AWarningShowsAnOutsideTextShortAndPrintable)
{
    UiScale::Inputs inputs;
    inputs.qelScale = juce::String ("big\x1b[31m") + juce::String::repeatedString ("x", 100);
    const auto choice = UiScale::choose (inputs);

    ASSERT_EQ (choice.warnings.size(), 1);
    EXPECT_FALSE (choice.warnings[0].containsChar (27)) << "no terminal escapes from the environment";
    EXPECT_LT (choice.warnings[0].length(), 80);
}

TEST (CommandLine, ScaleTakesANumberAndRefusesAnythingElseAsBadUsage)
{
    // parseCommandLine only checks that --scale is followed by text that parse accepts.
    // Out-of-range numbers are kept as text for choose to clamp.
    const auto parse = [] (juce::StringArray args) { return K390::parseCommandLine (args); };

    auto ok = parse ({ "--scale", "2", "--simulated-pedal" });
    EXPECT_TRUE (ok.error.isEmpty()) << ok.error;
    EXPECT_EQ (ok.scale, "2");
    EXPECT_TRUE (ok.simulatedPedal);

    EXPECT_EQ (parse ({ "--scale", "9" }).scale, "9") << "clamped with a warning when it is applied, not refused";
    EXPECT_TRUE (parse ({}).scale.isEmpty());

    // "--simulated-pedal" is taken as the value of --scale here, not as a flag, so it is refused
    // like any other non-number.
    for (const char* bad : { "abc", "nan", "", "2x", "--simulated-pedal" })
    {
        const auto refused = parse ({ "--scale", bad });
        EXPECT_EQ (refused.error, UiScale::optionError (bad)) << bad;
    }

    // A --scale at the end with no value is refused, and the message quotes an empty value.
    EXPECT_EQ (parse ({ "--scale" }).error, "--scale needs a number from 1 to 4, not ''");
}

//==============================================================================
namespace
{
// Makes an ARGB image of w × h pixels filled with one colour.
juce::Image filled (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/** The picture scale of a test, put back to 1 (as every other test expects) at its end. */
struct ScaledPictures
{
    // The factor is process-wide state, so the destructor puts 1 back even when an ASSERT leaves
    // the test early.
    explicit ScaledPictures (int factor) { PictureScale::set (factor); }
    ~ScaledPictures() { PictureScale::set (1); }
};

/** What `draw` leaves on a transparent canvas of w × h units at `scale` pixels per unit. */
template <typename Draw>
juce::Image drawnAt (int scale, int w, int h, Draw draw)
{
    // The canvas has scale pixels per unit, and the transform maps units to pixels. At scale 2,
    // something drawn at (1, 2) with a size of 4 × 3 units covers pixels from (2, 4) over 8 × 6.
    auto canvas = filled (w * scale, h * scale, juce::Colours::transparentBlack);
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    draw (g);
    return canvas;
}

/** The bounds of the pixels of `canvas` that are `colour`. */
juce::Rectangle<int> areaOf (const juce::Image& canvas, juce::Colour colour)
{
    // The first match seeds a 1 × 1 rectangle, so the empty starting value never enters a union.
    // The result stays empty when no pixel matches.
    juce::Rectangle<int> area;

    // Pixels are compared exactly, so a blended edge pixel would not count toward the area.
    for (int y = 0; y < canvas.getHeight(); ++y)
        for (int x = 0; x < canvas.getWidth(); ++x)
            if (canvas.getPixelAt (x, y) == colour)
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });

    return area;
}
} // namespace

TEST (PictureScale, ADenseContextDrawsTheTwinWhereThePictureGoesAndAPlainOneThePicture)
{
    const ScaledPictures scaled (2);
    const auto red = juce::Colours::red, green = juce::Colours::lime;
    const auto picture = filled (4, 3, red);
    // The twin is 8 × 6, exactly twice the 4 × 3 picture at factor 2.
    PictureScale::pair (picture, filled (8, 6, green));
    ASSERT_TRUE (PictureScale::sharpOf (picture).isValid());
    // A juce::Image copy shares its pixel data, and the twin is still found through the copy.
    EXPECT_TRUE (PictureScale::sharpOf (juce::Image (picture)).isValid()) << "every copy shares the twin";

    const auto dense = drawnAt (2, 10, 10, [&] (juce::Graphics& g) { PictureScale::drawAt (g, picture, 1, 2); });
    // At scale 2, drawAt at (1, 2) units starts at pixel (2, 4) and spans 8 × 6, the twin's own
    // size, so the twin is copied one to one and no red shows.
    EXPECT_EQ (areaOf (dense, green), juce::Rectangle<int> (2, 4, 8, 6)) << "the twin, pixel for pixel, at (1, 2)";
    EXPECT_TRUE (areaOf (dense, red).isEmpty());

    // With no extra scale on the context, the 4 × 3 red picture itself is drawn and the twin is
    // left unused.
    const auto plain = drawnAt (1, 10, 10, [&] (juce::Graphics& g) { PictureScale::drawAt (g, picture, 1, 2); });
    EXPECT_EQ (areaOf (plain, red), juce::Rectangle<int> (1, 2, 4, 3));
    EXPECT_TRUE (areaOf (plain, green).isEmpty());

    // Placed in a rectangle, and transformed: the twin covers what the picture would.
    const auto within = drawnAt (
        2, 10, 10,
        [&] (juce::Graphics& g) {
            // stretchToFit over 8 × 6 units at scale 2 is 16 × 12 pixels, twice the twin. An
            // all-green area means the twin was stretched in place of the picture.
            PictureScale::drawWithin (g, picture, { 0.0f, 0.0f, 8.0f, 6.0f }, juce::RectanglePlacement::stretchToFit);
        });
    EXPECT_EQ (areaOf (within, green), juce::Rectangle<int> (0, 0, 16, 12));
}

TEST (PictureScale, ASourceRectangleIsTakenFromTheSamePartOfTheTwin)
{
    const ScaledPictures scaled (2);
    const auto red = juce::Colours::red, blue = juce::Colours::blue, green = juce::Colours::lime,
               yellow = juce::Colours::yellow;

    // Left half red, right half blue; the twin green and yellow.
    auto picture = filled (4, 2, red);
    picture.clear ({ 2, 0, 2, 2 }, blue);
    auto twin = filled (8, 4, green);
    twin.clear ({ 4, 0, 4, 4 }, yellow);
    PictureScale::pair (picture, twin);

    // The right half of the picture stretched over 6 × 4 units at (1, 1).
    const auto drawn =
        drawnAt (2, 10, 10, [&] (juce::Graphics& g) { PictureScale::draw (g, picture, 1, 1, 6, 4, 2, 0, 2, 2); });
    // Source (2, 0, 2, 2) of the picture maps to (4, 0, 4, 4) of the twin, its yellow half. Drawn
    // over 6 × 4 units at (1, 1) with scale 2, it covers pixels (2, 2) with a size of 12 × 8.
    EXPECT_EQ (areaOf (drawn, yellow), juce::Rectangle<int> (2, 2, 12, 8));
    EXPECT_TRUE (areaOf (drawn, green).isEmpty()) << "nothing of the twin's left half";
}

TEST (PictureScale, NoTwinIsKeptAtScaleOneOrOfTheWrongSizeAndTheFirstOneStays)
{
    {
        // At factor 1, pair keeps nothing, even for a correctly doubled image.
        const ScaledPictures plain (1);
        const auto picture = filled (4, 3, juce::Colours::red);
        PictureScale::pair (picture, filled (8, 6, juce::Colours::lime));
        EXPECT_FALSE (PictureScale::sharpOf (picture).isValid()) << "a window at 1x loads no twins";
    }

    const ScaledPictures scaled (2);
    const auto picture = filled (4, 3, juce::Colours::red);

    // Each is refused: 8 × 7 is not twice 4 × 3 in height, 4 × 3 is not enlarged at all, and an
    // invalid image has no size.
    for (const auto& wrong : { filled (8, 7, juce::Colours::lime), filled (4, 3, juce::Colours::lime), juce::Image() })
    {
        PictureScale::pair (picture, wrong);
        EXPECT_FALSE (PictureScale::sharpOf (picture).isValid()) << wrong.getBounds().toString();
    }

    const auto first = filled (8, 6, juce::Colours::lime);
    PictureScale::pair (picture, first);
    // A second pair for the same picture keeps the first twin. The pixel-data pointers are
    // compared, so the check finds the very same image, not equal pixels.
    PictureScale::pair (picture, filled (8, 6, juce::Colours::blue));
    EXPECT_EQ (PictureScale::sharpOf (picture).getPixelData(), first.getPixelData());

    // Without a twin, the picture itself, magnified.
    const auto lone = filled (2, 2, juce::Colours::blue);
    // The 2 × 2 picture on a scale-2 canvas covers 4 × 4 pixels.
    const auto drawn = drawnAt (2, 4, 4, [&] (juce::Graphics& g) { PictureScale::drawAt (g, lone, 0, 0); });
    EXPECT_EQ (areaOf (drawn, juce::Colours::blue), juce::Rectangle<int> (0, 0, 4, 4));
}

TEST (PictureScale, TheTwinOfANameIsStoredBesideIt)
{
    // sharpName puts "@2x" before the extension, or at the end when there is no extension.
    EXPECT_EQ (PictureScale::sharpName ("knob00.png"), "knob00@2x.png");
    EXPECT_EQ (PictureScale::sharpName ("dialog_bkgd.jpg"), "dialog_bkgd@2x.jpg");
    EXPECT_EQ (PictureScale::sharpName ("bg"), "bg@2x");
}
