// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/jam/JamItem.h"

#include "gui/jam/JamImages.h"
#include "ResImages.h"
#include "lib/PictureScale.h"
#include "look/Palette.h"

namespace K390
{

// The buttons sit at the fixed title-bar places from the header, so every skin must draw its title
// bar to match them.
JamItem::JamItem (EngineOwner* ownerToUse) : owner (ownerToUse)
{
    using namespace ResGlobal;
    foldButton = JamImages::makeButton ("ItemFold", JamImages::get (btnmin_off_png, btnmin_off_pngSize),
                                        JamImages::get (btnmin_on_png, btnmin_on_pngSize),
                                        JamImages::get (btnmax_off_png, btnmax_off_pngSize),
                                        JamImages::get (btnmax_on_png, btnmax_on_pngSize));
    // The click toggles the state, so the button is off while expanded and shows the min pictures,
    // and is on while folded and shows the max ones.
    foldButton->setClickingTogglesState (true);
    foldButton->setBounds (foldX, titleButtonY, titleButtonW, titleButtonH);
    foldButton->setTooltip ("Fold or expand the panel");
    // Capturing `this` holds because the item owns both buttons, which die with it.
    foldButton->onClick = [this] { foldClicked(); };
    addAndMakeVisible (*foldButton);

    closeButton = JamImages::makeButton ("ItemClose", JamImages::get (btnclose_off_png, btnclose_off_pngSize),
                                         JamImages::get (btnclose_on_png, btnclose_on_pngSize));
    closeButton->setBounds (closeX, titleButtonY, titleButtonW, titleButtonH);
    closeButton->setTooltip ("Remove from the jam");
    closeButton->onClick = [this] { closeClicked(); };
    addAndMakeVisible (*closeButton);
}

JamItem::~JamItem() = default;

void JamItem::closeClicked()
{
    // Hold a reference: removing the item may release the last other one.
    const Ptr keep (this);
    // The refresh stops before jamItemClose, and the owner is told afterwards whatever
    // jamItemClose did.
    StopUpdating();
    jamItemClose();

    if (owner != nullptr)
        owner->DirectCall (EngineOwner::SetEditedSnapshot, 0, 0, 0, nullptr);
}

void JamItem::foldClicked()
{
    if (foldState == Expanded)
    {
        foldState = Folded;
        StopUpdating();
        _updateSize();
    }
    else
    {
        foldState = Expanded;
        _updateSize();
        StopUpdating();
    }

    // The height changed, so the section must place the panels below again.
    if (owner != nullptr)
        owner->RequestMessage (new InstContUpdateUI (UpdateJam));
}

void JamItem::setImages (const juce::Image& folded, const juce::Image& expanded)
{
    foldedImage = folded;
    expandedImage = expanded;
    // A missing skin leaves an empty rectangle, which sizes the panel 0 by 0 in that fold state.
    foldedRect = folded.isValid() ? folded.getBounds() : juce::Rectangle<int>();
    expandedRect = expanded.isValid() ? expanded.getBounds() : juce::Rectangle<int>();
    _updateSize();
}

void JamItem::_updateSize()
{
    // For example, an expanded skin of 370 by 200 and a folded one of 370 by 22 make the panel 370
    // by 22 once it is folded.
    const auto& r = foldState == Expanded ? expandedRect : foldedRect;
    setSize (r.getWidth(), r.getHeight());
}

void JamItem::paint (juce::Graphics& g)
{
    const auto& image = foldState == Expanded ? expandedImage : foldedImage;

    // When the current state's skin is missing, nothing is painted under the children.
    if (image.isValid())
        K390::PictureScale::drawAt (g, image, 0, 0);
}

void JamItem::paintOverChildren (juce::Graphics& g)
{
    // This is drawn over the children so the buttons never cover the 2-pixel highlight, which lies
    // inside the local bounds.
    if (! selected)
        return;

    g.setColour (Palette::accent.withAlpha (0.85f));
    g.drawRect (getLocalBounds(), 2);
}

bool JamItem::clickIfEnabled (juce::Button& button)
{
    // A disabled button refuses the key as well, so the foot switch cannot do what the mouse
    // cannot.
    if (! button.isEnabled())
        return false;

    button.triggerClick();
    return true;
}

void JamItem::setSelected (bool shouldBeSelected)
{
    // Repaints only when the value changes, so calling this again with the same value costs
    // nothing.
    if (selected != shouldBeSelected)
    {
        selected = shouldBeSelected;
        repaint();
    }
}

} // namespace K390
