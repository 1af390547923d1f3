// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/component/ShortcutList.h"

#include "look/Palette.h"

namespace K390
{
namespace
{
// Pixel layout shared by the body's sizing and painting: a header row takes headerHeight and a
// command row rowHeight, and command names end where the keys column starts at keyColumn.
constexpr int rowHeight = 20, headerHeight = 28, margin = 14, width = 420, keyColumn = 270, maxHeight = 520;
} // namespace

// Categories come in the order of `order` and commands in the order the manager lists them; a
// category with no keyed command yields no rows, not even its header.
std::vector<ShortcutList::Row> ShortcutList::rowsFor (juce::ApplicationCommandManager& commands,
                                                      const juce::StringArray& order)
{
    std::vector<Row> rows;
    auto* mappings = commands.getKeyMappings();

    for (const auto& category : order)
    {
        bool headed = false;

        for (auto id : commands.getCommandsInCategory (category))
        {
            const auto keys = mappings->getKeyPressesAssignedToCommand (id);

            // Keyless commands are skipped before the header is pushed, so they never cause a
            // header of their own.
            if (keys.isEmpty())
                continue;

            // A header row has an empty name, which is how Body tells it apart from a command row.
            if (! headed)
                rows.push_back ({ category, {}, {} });

            headed = true;
            // The key itself, and other keys with Ctrl (Redo's Ctrl+Shift+Z); the spellings a
            // keyboard layout may send for the same press (Shift+[ as "{", the keypad's +) are
            // answered too but would only clutter the list.
            juce::StringArray texts;

            // The first key is always kept, and later keys only with the command modifier; equal
            // descriptions are kept once. Example: keys [Space, Shift+Space, Ctrl+Space] show the
            // first and the third, joined by "  or  ".
            for (const auto& key : keys)
                if (texts.isEmpty() || key.getModifiers().isCommandDown())
                    texts.addIfNotAlreadyThere (key.getTextDescription());

            rows.push_back ({ category, commands.getNameOfCommand (id), texts.joinIntoString ("  or  ") });
        }
    }

    return rows;
}

//==============================================================================
class ShortcutList::Body : public juce::Component
{
public:
    Body (std::vector<Row> r, juce::String n) : rows (std::move (r)), note (std::move (n))
    {
        // The height is summed row by row in the same order paint walks them. Example: a header
        // and three commands with no note give 14 + 28 + 3 × 20 = 102; noteTop is 110, and the
        // height is 110 + 0 + 14 = 124.
        int h = margin;

        for (const auto& row : rows)
            h += row.name.isEmpty() ? headerHeight : rowHeight;

        noteTop = h + 8;
        h = noteTop + (note.isEmpty() ? 0 : noteLines() * rowHeight) + margin;
        setSize (width, h);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (Palette::well);
        int y = margin;

        for (const auto& row : rows)
        {
            if (row.name.isEmpty())
            {
                g.setColour (Palette::accent);
                g.setFont (Palette::font (Palette::labelSize, true));
                // Header text starts 6 px down its row, leaving a gap above each category.
                g.drawText (row.category, margin, y + 6, width - 2 * margin, headerHeight - 6,
                            juce::Justification::centredLeft);
                y += headerHeight;
                continue;
            }

            g.setFont (Palette::font (Palette::smallSize));
            g.setColour (Palette::textPrimary);
            // Names are indented 8 px and stop 4 px short of keyColumn (22 + 244 = 266).
            g.drawText (row.name, margin + 8, y, keyColumn - margin - 12, rowHeight, juce::Justification::centredLeft);
            g.setColour (Palette::textSecondary);
            g.drawText (row.keys, keyColumn, y, width - keyColumn - margin, rowHeight,
                        juce::Justification::centredLeft);
            y += rowHeight;
        }

        if (note.isNotEmpty())
        {
            g.setColour (Palette::textSecondary);
            g.setFont (Palette::font (Palette::smallSize));
            g.drawFittedText (note, margin, noteTop, width - 2 * margin, noteLines() * rowHeight,
                              juce::Justification::topLeft, noteLines());
        }
    }

private:
    // A rough wrap estimate of one line per 55 characters, used for both the reserved height and
    // the line cap of drawFittedText. Example: 120 characters give 120 / 55 + 1 = 3 lines, 60 px.
    int noteLines() const { return juce::jmax (1, note.length() / 55 + 1); }

    std::vector<Row> rows;
    juce::String note;
    int noteTop = 0;
};

ShortcutList::ShortcutList (std::vector<Row> rows, juce::String note)
    : body (std::make_unique<Body> (std::move (rows), std::move (note)))
{
    // The viewport is told not to delete the body, because the unique_ptr owns it.
    viewport.setViewedComponent (body.get(), false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
    // The width adds the scroll bar's thickness so the bar never covers the 420-px body; the
    // height is capped at 520, so a 700-px body scrolls.
    setSize (width + viewport.getScrollBarThickness(), juce::jmin (maxHeight, body->getHeight()));
}

// Defined here, where Body is complete, so the unique_ptr can delete it.
ShortcutList::~ShortcutList() = default;

void ShortcutList::resized() { viewport.setBounds (getLocalBounds()); }

} // namespace K390
