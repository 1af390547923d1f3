// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "LibrarianArt.h"

#include "ArtKit.h"
#include "look/Palette.h"
#include "look/LibrarianLayout.h"
#include "common/RenderScale.h"

namespace Artwork
{
namespace
{
using namespace LibrarianLayout;
using ArtKit::spacedText;

/** A recessed well around a list, one pixel outside it. */
void well (juce::Graphics& g, juce::Rectangle<float> r)
{
    // The outer rectangle is two pixels larger on each side; a half-transparent black fill covers
    // it, then the well colour fills one pixel in, leaving a one-pixel dark rim. For a list at
    // (10, 10) sized 100 by 50, the rim spans (8, 8) to 104 by 54 and the well fill spans (9, 9)
    // to 102 by 52.
    const auto outer = r.expanded (2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (outer, 4.0f);
    g.setColour (Palette::well);
    g.fillRoundedRectangle (outer.reduced (1.0f), 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    // A faint white line half a pixel below the rim's bottom is inset four pixels at each end so
    // that it clears the four-pixel rounded corners.
    g.drawLine (outer.getX() + 4.0f, outer.getBottom() + 0.5f, outer.getRight() - 4.0f, outer.getBottom() + 0.5f, 1.0f);
}

/** A section's panel: a soft vertical gradient with a hairline border. */
void panel (juce::Graphics& g, juce::Rectangle<float> r)
{
    // Both gradient points sit at x = 0, so the shade changes only from r's top (6% brighter) to
    // its bottom (10% darker).
    g.setGradientFill (juce::ColourGradient (Palette::panelBackground.brighter (0.06f), 0.0f, r.getY(),
                                             Palette::panelBackground.darker (0.1f), 0.0f, r.getBottom(), false));
    g.fillRect (r);
}

/** A small heading with an amber tick before it. */
void heading (juce::Graphics& g, const juce::String& text, float x, float y)
{
    g.setColour (Palette::accent);
    // The 3 by 9 tick starts two pixels below y, which centres it in the 13-pixel text band that
    // starts at y.
    g.fillRoundedRectangle (x, y + 2.0f, 3.0f, 9.0f, 1.0f);
    g.setColour (Palette::textSecondary);
    g.setFont (Palette::font (11.0f, Palette::Weight::bold));
    // The text starts 8 pixels right of x, leaving a 5-pixel gap after the tick, in a
    // 200-pixel-wide box; 1.2 is passed to spacedText with left justification.
    spacedText (g, text, { x + 8.0f, y, 200.0f, 13.0f }, 1.2f, juce::Justification::left);
}

/** A raised metal key with one or two lines of label, pressed or not, inside `face`. */
void key (juce::Graphics& g, juce::Rectangle<float> face, const juce::StringArray& lines, bool pressed, float textSize)
{
    ArtKit::keyFace (g, face, pressed, 4.0f, 1.5f);

    // A pressed key shows its label in the accent colour rather than the primary text colour.
    g.setColour (pressed ? Palette::accent : Palette::textPrimary);
    g.setFont (Palette::font (textSize, Palette::Weight::bold));
    // Lines are spaced at 0.85 of the font size so that a two-line label stays compact on a small
    // key.
    const float lineHeight = textSize * 0.85f;
    // The block of lines is centred on the face, and a pressed key drops half a pixel. With size
    // 10, two lines and a centre at y = 20, lineHeight is 8.5 and top is 20 − 8.5 = 11.5, or 12
    // when pressed.
    const float top = face.getCentreY() - lineHeight * (float) lines.size() * 0.5f + (pressed ? 0.5f : 0.0f);

    // Each line gets its own band across the full face width and is centred in it; an empty array
    // draws the face only.
    for (int i = 0; i < lines.size(); ++i)
        spacedText (g, lines[i], { face.getX(), top + lineHeight * (float) i, face.getWidth(), lineHeight }, 0.7f,
                    juce::Justification::centred);
}

juce::Image drawPageButton (const juce::StringArray& lines, bool pressed)
{
    ArtKit::Canvas canvas (buttonWidth, buttonHeight);
    auto& [image, g] = canvas;
    // The face is inset 3.5 pixels on the left, top and right and 5.5 pixels on the bottom, so it
    // sits two pixels higher than it would if centred.
    key (g, { 3.5f, 3.5f, (float) buttonWidth - 7.0f, (float) buttonHeight - 9.0f }, lines, pressed, 10.0f);
    return image;
}

juce::Image drawSkin()
{
    // The skin covers the whole librarian page; the panel fills the bounds that RenderScale
    // reports for the image.
    ArtKit::Canvas canvas (page.w, page.h);
    auto& [image, g] = canvas;
    panel (g, RenderScale::bounds (image).toFloat());

    // The group heading sits at a fixed y of 6, and the patch heading sits 17 pixels above the
    // patch table.
    heading (g, "PATCH GROUPS", (float) groupTable.x, 6.0f);
    heading (g, "PATCHES", (float) patchTable.x, (float) patchTable.y - 17.0f);

    // The wells are drawn after the panel so that they sit on top of its gradient.
    well (g, groupTable.rect().toFloat());
    well (g, patchTable.rect().toFloat());

    // A groove between the group half and the patch half.
    const float grooveY = (float) (groupButtonY + buttonHeight) + 3.5f;
    // The groove is 3.5 pixels below the bottom of the group button row and inset 14 pixels from
    // each side. A dark line with a faint white line one pixel under it gives an engraved look.
    g.setColour (Palette::edge);
    g.drawLine (14.0f, grooveY, (float) page.w - 14.0f, grooveY, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawLine (14.0f, grooveY + 1.0f, (float) page.w - 14.0f, grooveY + 1.0f, 1.0f);
    return image;
}

// Selects which emblem drawChooser paints at the left of a chooser skin.
enum class Icon
{
    pedalMemory,
    group,
    patch
};

/** The chooser's emblem: the pedal's memory with a disk, a stack of patch sheets, or one sheet. */
void drawIcon (juce::Graphics& g, Icon icon, juce::Rectangle<float> area)
{
    const auto c = area.getCentre();

    // Draws a 24 by 30 sheet with its top-left corner at (x, y). The alpha applies to the fill,
    // the outline and the text bars alike, so back sheets fade as a whole.
    auto sheet = [&] (float x, float y, float alpha)
    {
        juce::Rectangle<float> r (x, y, 24.0f, 30.0f);
        g.setColour (Palette::panelRaised.withAlpha (alpha));
        g.fillRoundedRectangle (r, 2.5f);
        g.setColour (Palette::accent.withAlpha (alpha));
        g.drawRoundedRectangle (r, 2.5f, 1.2f);

        // Four bars at 7, 12, 17 and 22 pixels below the top; the last is 8 pixels long instead of
        // 14, like the end of a paragraph.
        for (int i = 0; i < 4; ++i)
            g.fillRect (r.getX() + 5.0f, r.getY() + 7.0f + 5.0f * (float) i, i == 3 ? 8.0f : 14.0f, 1.5f);
    };

    switch (icon)
    {
        case Icon::pedalMemory:
        {
            // The pedal, with an arrow both ways to the disk below it.
            juce::Rectangle<float> pedal (c.x - 17.0f, c.y - 24.0f, 34.0f, 20.0f);
            // The pedal body uses Palette's metal gradient over a fixed dark grey.
            g.setGradientFill (Palette::metal (juce::Colour (0xff3a3e46), pedal, 0.3f));
            g.fillRoundedRectangle (pedal, 4.0f);
            g.setColour (Palette::edge);
            g.drawRoundedRectangle (pedal, 4.0f, 1.0f);
            g.setColour (Palette::ledGreen);
            // A 4-pixel green LED near the top-right corner and an 8-pixel knob near the top-left
            // corner.
            g.fillEllipse (pedal.getRight() - 9.0f, pedal.getY() + 4.0f, 4.0f, 4.0f);
            g.setColour (Palette::textSecondary);
            g.fillEllipse (pedal.getX() + 5.0f, pedal.getY() + 5.0f, 8.0f, 8.0f);

            juce::Path arrows;
            // Two 12-pixel arrows ten pixels apart: the left one points down toward the disk and
            // the right one points up toward the pedal.
            arrows.addArrow ({ c.x - 5.0f, c.y - 1.0f, c.x - 5.0f, c.y + 11.0f }, 2.0f, 7.0f, 5.0f);
            arrows.addArrow ({ c.x + 5.0f, c.y + 11.0f, c.x + 5.0f, c.y - 1.0f }, 2.0f, 7.0f, 5.0f);
            g.setColour (Palette::accent);
            g.fillPath (arrows);

            // The disk starts 14 pixels below the centre, just under the arrow tips at c.y + 11,
            // and has a 10 by 2 slot on the left of its middle.
            juce::Rectangle<float> disk (c.x - 14.0f, c.y + 14.0f, 28.0f, 12.0f);
            g.setColour (Palette::panelRaised);
            g.fillRoundedRectangle (disk, 3.0f);
            g.setColour (Palette::textSecondary);
            g.drawRoundedRectangle (disk, 3.0f, 1.0f);
            g.fillRect (disk.getX() + 5.0f, disk.getCentreY() - 1.0f, 10.0f, 2.0f);
            break;
        }
        case Icon::group:
            // The three sheets step 4 pixels down and right and grow more opaque. The front one is
            // drawn last so that it covers the others, and the stack spans c.x − 16 to c.x + 16,
            // so it is centred across.
            sheet (c.x - 16.0f, c.y - 21.0f, 0.45f);
            sheet (c.x - 12.0f, c.y - 17.0f, 0.7f);
            sheet (c.x - 8.0f, c.y - 13.0f, 1.0f);
            break;
        case Icon::patch:
            // Offsets of half the 24 by 30 sheet size centre the single sheet exactly on the
            // area's centre.
            sheet (c.x - 12.0f, c.y - 15.0f, 1.0f);
            break;
    }
}

juce::Image drawChooser (Icon icon)
{
    ArtKit::Canvas canvas (chooserWidth, chooserHeight);
    auto& [image, g] = canvas;
    panel (g, RenderScale::bounds (image).toFloat());
    // The icon gets a 50-pixel column from x = 6 with 8-pixel margins above and below. A divider
    // at x = 56 marks its right edge, drawn 12 pixels short of the top and bottom.
    drawIcon (g, icon, { 6.0f, 8.0f, 50.0f, (float) chooserHeight - 16.0f });
    g.setColour (Palette::panelBorder);
    g.drawVerticalLine (56, 12.0f, (float) chooserHeight - 12.0f);
    return image;
}

juce::Image drawChooserButton (const juce::String& label, bool on)
{
    ArtKit::Canvas canvas (chooserButtonWidth, chooserButtonHeight);
    auto& [image, g] = canvas;
    // The chooser button face is inset 1.5 pixels on three sides and 3 pixels at the bottom, and
    // it always carries a single line of label.
    key (g, { 1.5f, 1.5f, (float) chooserButtonWidth - 3.0f, (float) chooserButtonHeight - 4.5f }, { label }, on,
         11.0f);
    return image;
}

juce::Image drawStoreAsSkin()
{
    ArtKit::Canvas canvas (storeAs.w, storeAs.h);
    auto& [image, g] = canvas;
    panel (g, RenderScale::bounds (image).toFloat());
    // These headings sit 19 pixels above their tables, two pixels higher than the main page's
    // patch heading.
    heading (g, "TO PATCH GROUP", (float) storeAsGroupTable.x, (float) storeAsGroupTable.y - 19.0f);
    heading (g, "TO PLACE", (float) storeAsPatchTable.x, (float) storeAsPatchTable.y - 19.0f);
    well (g, storeAsGroupTable.rect().toFloat());
    well (g, storeAsPatchTable.rect().toFloat());
    return image;
}

/** The store dialog's two buttons overlap in their pictures; each face keeps to its own part. */
juce::Image drawDialogButton (const juce::String& label, bool on, bool accent)
{
    // Both dialog buttons use the store button's size. The face is a fixed 70 by 28 at (8.5, 7.5),
    // whatever that size is.
    ArtKit::Canvas canvas (storeAsStoreButton.w, storeAsStoreButton.h);
    auto& [image, g] = canvas;
    const juce::Rectangle<float> face (8.5f, 7.5f, 70.0f, 28.0f);
    key (g, face, { label }, on, 11.0f);

    // Only the unpressed accent button gets the amber outline; once pressed, its label already
    // turns amber through key.
    if (accent && ! on)
    {
        g.setColour (Palette::accent.withAlpha (0.85f));
        g.drawRoundedRectangle (face, 4.0f, 1.2f);
    }

    return image;
}
} // namespace

ImageSet librarianImages()
{
    // Short names for the three button sizes that the table rows repeat.
    const int w = buttonWidth, h = buttonHeight;
    const int cw = chooserButtonWidth, ch = chooserButtonHeight;
    const int dw = storeAsStoreButton.w, dh = storeAsStoreButton.h;

    // The set is named "ResPatchLibrarian", and each entry pairs a file name and size with a
    // function that draws the picture; the skins pass their drawing functions directly.
    return { "ResPatchLibrarian",
             {
                 { "librarian_skin.png", page.w, page.h, drawSkin },
                 { "btnlibnew_off.png", w, h, [] { return drawPageButton ({ "NEW" }, false); } },
                 { "btnlibnew_on.png", w, h, [] { return drawPageButton ({ "NEW" }, true); } },
                 { "btnlibdelete_off.png", w, h, [] { return drawPageButton ({ "DELETE" }, false); } },
                 { "btnlibdelete_on.png", w, h, [] { return drawPageButton ({ "DELETE" }, true); } },
                 { "btnlibimportexport_o.png", w, h,
                   [] {
                       // Two-line labels stack in the given order, so IMPORT is drawn above
                       // EXPORT.
                       return drawPageButton ({ "IMPORT", "EXPORT" }, false);
                   } },
                 { "btnlibimportexport_on.png", w, h,
                   [] {
                       return drawPageButton ({ "IMPORT", "EXPORT" }, true);
                   } },
                 { "btnlibbackuprestore_off.png", w, h,
                   [] {
                       return drawPageButton ({ "BACKUP", "RESTORE" }, false);
                   } },
                 { "btnlibbackuprestore_on.png", w, h,
                   [] {
                       return drawPageButton ({ "BACKUP", "RESTORE" }, true);
                   } },
                 { "btnliberase_o.png", w, h, [] { return drawPageButton ({ "ERASE" }, false); } },
                 { "btnliberase_on.png", w, h, [] { return drawPageButton ({ "ERASE" }, true); } },
                 { "btnpatchimportexport_o.png", w, h,
                   [] {
                       // The patch import/export pair is drawn exactly like the library pair; only
                       // the file names differ.
                       return drawPageButton ({ "IMPORT", "EXPORT" }, false);
                   } },
                 { "btnpatchimportexport_on.png", w, h,
                   [] {
                       return drawPageButton ({ "IMPORT", "EXPORT" }, true);
                   } },
                 { "btnlibsave_o.png", w, h, [] { return drawPageButton ({ "STORE" }, false); } },
                 { "btnlibsave_on.png", w, h, [] { return drawPageButton ({ "STORE" }, true); } },
                 { "btnlibsaveas_off.png", w, h,
                   [] {
                       return drawPageButton ({ "STORE", "AS..." }, false);
                   } },
                 { "btnlibsaveas_on.png", w, h,
                   [] {
                       return drawPageButton ({ "STORE", "AS..." }, true);
                   } },
                 { "dlg_backupwiz_skin.png", chooserWidth, chooserHeight,
                   [] { return drawChooser (Icon::pedalMemory); } },
                 { "dlg_patchsetwiz_skin.png", chooserWidth, chooserHeight, [] { return drawChooser (Icon::group); } },
                 { "dlg_patchwiz_skin.png", chooserWidth, chooserHeight, [] { return drawChooser (Icon::patch); } },
                 { "btndlgbackupoff.png", cw, ch, [] { return drawChooserButton ("BACKUP PEDAL", false); } },
                 { "btndlgbackupon.png", cw, ch, [] { return drawChooserButton ("BACKUP PEDAL", true); } },
                 { "btndlgrestoreoff.png", cw, ch, [] { return drawChooserButton ("RESTORE PEDAL", false); } },
                 { "btndlgrestoreon.png", cw, ch, [] { return drawChooserButton ("RESTORE PEDAL", true); } },
                 { "btndlgimportoff.png", cw, ch, [] { return drawChooserButton ("IMPORT...", false); } },
                 { "btndlgimporton.png", cw, ch, [] { return drawChooserButton ("IMPORT...", true); } },
                 { "btndlgexportoff.png", cw, ch, [] { return drawChooserButton ("EXPORT...", false); } },
                 { "btndlgexporton.png", cw, ch, [] { return drawChooserButton ("EXPORT...", true); } },
                 { "saveas_skin.png", storeAs.w, storeAs.h, drawStoreAsSkin },
                 { "btnsaveoff.png", dw, dh, [] { return drawDialogButton ("STORE", false, true); } },
                 { "btnsaveon.png", dw, dh, [] { return drawDialogButton ("STORE", true, true); } },
                 { "btncanceloff.png", dw, dh, [] { return drawDialogButton ("CANCEL", false, false); } },
                 { "btncancelon.png", dw, dh, [] { return drawDialogButton ("CANCEL", true, false); } },
             } };
}

} // namespace Artwork
