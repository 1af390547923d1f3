// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours and the type of Qel Tools, in one place: the picture generator draws with them and
    the application's look-and-feel paints its controls with them, so that the floor, the sections
    and the dialogs look like one product.

    The look: a guitarist's pedalboard at night. A dark, slightly warm floor, quiet panels, and an
    amber accent for what is selected, focused or active.
*/
namespace Palette
{
//==============================================================================
// Surfaces

/** The window behind everything. */
const juce::Colour windowBackground{0xff16181c};
/** A section's panel, a raised part of it (a control's face, a header) and its border. */
const juce::Colour panelBackground{0xff1e2127};
const juce::Colour panelRaised{0xff262a31};
const juce::Colour panelBorder{0xff33373f};
/** Recessed wells (text fields, meters, slots): darker than the window. */
const juce::Colour well{0xff0f1013};
/** Hard edges and the darkest shadows. */
const juce::Colour edge{0xff0b0c0e};

//==============================================================================
// Text (each at least 4.5:1 against the panel and window backgrounds, except disabled text)

const juce::Colour textPrimary{0xffe8e6e3};
const juce::Colour textSecondary{0xffa7adb7};
const juce::Colour textDisabled{0xff5c626c};

//==============================================================================
// Accent: selection, keyboard focus, the active tab

const juce::Colour accent{0xfff2a33a};
/** The accent in shadow: the lower end of its gradients. */
const juce::Colour accentDark{0xffa8661a};

//==============================================================================
// Lists: the librarian's, the search's and the downloads' tables

/** The colours of a list's cells, as they are and when chosen. */
struct ListColours
{
    juce::Colour background, text, selectedBackground, selectedText;
};

/** A list whose chosen cell is lit in the accent. */
const ListColours list{ well, textPrimary, accent, edge };
/** A list of results, whose chosen row is only raised. */
const ListColours resultList{ well, textPrimary, panelRaised, edge };
/** The lines between a list's cells. */
const juce::Colour listLine = panelBorder;

//==============================================================================
// LEDs, lit; each glows in its own hue

const juce::Colour ledRed{0xffff3b30};
const juce::Colour ledGreen{0xff34c759};
const juce::Colour ledAmber{0xffffb020};
const juce::Colour ledBlue{0xff3da5ff};

//==============================================================================
// Level meters: green up to -12 dBFS, yellow up to -3 dBFS, red above

const juce::Colour meterGreen{0xff34c759};
const juce::Colour meterYellow{0xffffd60a};
const juce::Colour meterRed{0xffff3b30};
constexpr float meterYellowFromDb = -12.0f;
constexpr float meterRedFromDb = -3.0f;

//==============================================================================
// Names the first pictures were drawn with; they follow the table above.

const juce::Colour background = windowBackground;
const juce::Colour panel = panelBackground;
const juce::Colour panelLight = panelBorder;
const juce::Colour text = textPrimary;
const juce::Colour dimText = textSecondary;
const juce::Colour amber = accent;
const juce::Colour amberDark = accentDark;
const juce::Colour led = ledRed;

//==============================================================================
/** A vertical gradient of `base` lightened at the top and darkened at the bottom. */
inline juce::ColourGradient metal (juce::Colour base, juce::Rectangle<float> r, float amount = 0.25f)
{
    return juce::ColourGradient (base.brighter (amount), r.getX(), r.getY(), base.darker (amount), r.getX(),
                                 r.getBottom(), false);
}

//==============================================================================
// Type: one sans-serif family throughout: 13 px labels, 11 px small print, 16 px semibold
// titles. The sizes below are font heights as the framework counts them (ascent plus descent,
// about 1.2 em for this family), so that the letters come out at those pixel sizes.

constexpr float labelSize = 15.5f;
constexpr float smallSize = 13.0f;
constexpr float titleSize = 19.0f;

/** The family: Inter where it is installed, Liberation Sans otherwise. */
inline juce::String fontFamily()
{
    static const juce::String family =
        juce::Font::findAllTypefaceNames().contains ("Inter") ? "Inter" : "Liberation Sans";
    return family;
}

enum class Weight
{
    regular,
    semibold,
    bold
};

/** The family at `height` pixels and `weight`. Without Inter, semibold is drawn bold. */
inline juce::Font font (float height, Weight weight)
{
    const auto family = fontFamily();

    if (weight == Weight::regular)
        return juce::Font (family, height, juce::Font::plain);

    if (weight == Weight::semibold && family == "Inter")
        return juce::Font (family, "Semi Bold", height);

    return juce::Font (family, height, juce::Font::bold);
}

inline juce::Font font (float height, bool bold = false)
{
    return font (height, bold ? Weight::bold : Weight::regular);
}
} // namespace Palette
