// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "StoreAs.h"

#include "look/LibrarianLayout.h"
#include "ResImages.h"
#include "SectionLibrarian.h"
#include "gui/component/Cursors.h"
#include "lib/PatchManager.h"
#include "gui/component/EmbeddedPictures.h"
#include "lib/PictureScale.h"

namespace
{
using namespace LibrarianLayout;

juce::Image picture (const char* data, int size) { return EmbeddedPictures::get (data, size); }

void setUpButton (juce::ImageButton& b, const char* name, const juce::Image& off, const juce::Image& on, const Box& box)
{
    b.setName (name);
    b.setImages (false, false, false, off, 1.0f, {}, {}, 1.0f, {}, on, 1.0f, {});
    // Without keyboard focus, a click on either button leaves the focus where it was. The off
    // picture is the normal image and the on picture is the pressed image, with no hover image.
    b.setWantsKeyboardFocus (false);
    b.setBounds (box.rect());
}
} // namespace

StoreAs::StoreAs (K390::EngineOwner* c) : controller (c)
{
    setSize (storeAs.w, storeAs.h);

    // The library is filled in only through this call; with no controller it stays null, and every
    // later use checks for that.
    if (controller != nullptr)
        controller->DirectCall (K390::DirectCallCodes::GetPatchManager, 0, 0, 0, &library);

    background = picture (ResPatchLibrarian::saveas_skin_png, ResPatchLibrarian::saveas_skin_pngSize);
    setUpButton (storeButton, "STORE",
                 picture (ResPatchLibrarian::btnsaveoff_png, ResPatchLibrarian::btnsaveoff_pngSize),
                 picture (ResPatchLibrarian::btnsaveon_png, ResPatchLibrarian::btnsaveon_pngSize), storeAsStoreButton);
    setUpButton (
        cancelButton, "CANCEL", picture (ResPatchLibrarian::btncanceloff_png, ResPatchLibrarian::btncanceloff_pngSize),
        picture (ResPatchLibrarian::btncancelon_png, ResPatchLibrarian::btncancelon_pngSize), storeAsCancelButton);
    storeButton.addListener (this);
    cancelButton.addListener (this);
    // This mouse listener sends moves over the store button to mouseMove here, which sets its
    // cursor.
    storeButton.addMouseListener (this, false);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (storeButton);

    // Both tables get the same setup: choose-only, list colours, the dialog's own look and feel,
    // and this dialog as listener.
    for (EditableTable* table : { (EditableTable*) &groups, (EditableTable*) &patches })
    {
        table->setEditable (false);
        table->setDraggable (false);
        table->setCellColours (ModalEditLabel::Colours::of (Palette::list));
        table->setLineColour (Palette::listLine);
        table->setLookAndFeel (&lookAndFeel);
        table->setListener (this);
        addAndMakeVisible (table);
    }

    groups.setBounds (storeAsGroupTable.rect());
    // Zero is passed as the number of rows to show when there is no library.
    K390::SectionLibrarian::fillGroupTable (groups, library, 0);

    patches.setBounds (storeAsPatchTable.rect());
    patches.setNumRows (patchRows);
    patches.setNumColumns (patchColumns);
    patches.setHorizontalBarShown (true);
    patches.setRowHeight (rowHeight, -1);
    patches.setColWidth (patchColumnWidth, -1);
    patches.calculate();

    // Group 0 is chosen and its patches shown by default; the owner can choose another one
    // afterwards with setBankIdx and setPatchIdx.
    groups.setCurrent (0, 0, false);
    InitPatchList (0);
    UpdateStoreButtonEnable();
}

StoreAs::~StoreAs()
{
    storeButton.removeListener (this);
    cancelButton.removeListener (this);
    storeButton.removeMouseListener (this);
    // lookAndFeel is declared after the tables, so it is destroyed before them; the tables must
    // drop their pointer to it first.
    groups.setLookAndFeel (nullptr);
    patches.setLookAndFeel (nullptr);
}

void StoreAs::InitPatchList (int index)
{
    // An index with no group (or no library) leaves the grid as it was.
    if (library == nullptr || library->getGroup (index) == nullptr)
        return;

    K390::SectionLibrarian::fillPatchTable (patches, library->getGroup (index));
}

bool StoreAs::chosenIsPreset() const
{
    // No library or no chosen row counts as a preset, so the store button stays disabled.
    auto* group = library != nullptr ? library->getGroup (groups.getCurrentRow()) : nullptr;
    return group == nullptr || group->preset;
}

void StoreAs::UpdateStoreButtonEnable() { storeButton.setEnabled (! chosenIsPreset()); }

void StoreAs::setBankIdx (int index)
{
    groups.setCurrent (index, 0, false);
    groups.scrollToFit();
    InitPatchList (groups.getCurrentRow());
    UpdateStoreButtonEnable();
}

void StoreAs::setPatchIdx (int index)
{
    // This is the inverse of getPatchIdx. With five rows per column, place 12 becomes row 2,
    // column 2.
    patches.setCurrent (index % PatchdataEditableTable::rowsPerColumn, index / PatchdataEditableTable::rowsPerColumn,
                        false);
    patches.scrollToFit();
}

bool StoreAs::tableCellWillChange (EditableTable* table, int column, int row)
{
    // In a preset group a place can be chosen only if GetLabelValidate accepts it. Every place of
    // a user group can be chosen.
    if (table == &patches)
        if (auto* group = library != nullptr ? library->getGroup (groups.getCurrentRow()) : nullptr;
            group != nullptr && group->preset)
            return patches.GetLabelValidate (row, column);

    return true;
}

void StoreAs::tableCellChanged (EditableTable* table, int, int row)
{
    if (table == &groups)
    {
        // A new group resets the choice to the first place, so a place past the end of the new
        // group is not kept.
        patches.setCurrent (0, 0, false);
        InitPatchList (row);
        UpdateStoreButtonEnable();
    }

    groups.scrollToFit();
    patches.scrollToFit();
    repaint();
}

void StoreAs::buttonClicked (juce::Button* b)
{
    if (b == &storeButton)
    {
        // The same rule as the button's enabled state, checked again at the click.
        if (! chosenIsPreset())
            close (true);
    }
    else if (b == &cancelButton)
    {
        close (false);
    }
}

void StoreAs::close (bool store)
{
    // The result is kept even without a dialog window around it, so isExecuted() still answers.
    // The modal result is 1 for store and 0 for cancel.
    executed = store;

    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (store ? 1 : 0);
}

void StoreAs::mouseMove (const juce::MouseEvent& e)
{
    // Over the store button the cursor shows "no" while a preset is chosen.
    if (e.eventComponent == &storeButton)
        storeButton.setMouseCursor (chosenIsPreset() ? YCursors::getInstance()->getCurNoDrag()
                                                     : YCursors::getInstance()->getCurStandard());
}

void StoreAs::paint (juce::Graphics& g) { K390::PictureScale::drawAt (g, background, 0, 0); }
