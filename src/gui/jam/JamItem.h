// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/ItemPanel.h"
#include "lib/EngineOwner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace K390
{

/** The base of every panel of the jam section: a skin picture (expanded, or folded to its title
    bar) with a fold button and a close button.

    The panel belongs to its playable item (counted reference, ItemPanel) and is shown by the jam
    section, which places it and starts and stops its refresh by whether it is on screen.

    Close: StopUpdating(), jamItemClose(), then the owner's SetEditedSnapshot whatever that
    answered. Fold: toggles between the two skins and asks the owner for a new jam layout.
    Message thread only.
*/
class JamItem : public juce::Component, public ItemPanel
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<JamItem>;

    enum FoldState
    {
        Expanded = 0,
        Folded = 1
    };

    /** The title-bar buttons' places. */
    static constexpr int foldX = 322, closeX = 347, titleButtonY = 3, titleButtonW = 23, titleButtonH = 16;

    /** `owner` (not owned) answers the direct calls and takes the posted messages. */
    explicit JamItem (EngineOwner* owner);
    ~JamItem() override;

    //==============================================================================
    // ItemPanel; the refresh operations do nothing in the base.
    void engineWillClose() override {}
    void UpdateAndDrawReq() override {}

    /** Stops or starts the panel's periodic refresh. */
    virtual void StopUpdating() {}
    virtual void StartUpdating() {}

    /** Called before the panel is taken off the window (its item left the jam, or the section
        goes): views with a window of their own (the OpenGL stages) close it while they still can. */
    virtual void leaveWindow() {}

    /** What the fold and close buttons do. A derived panel that does more on a click does it
        first and then calls these. */
    virtual void foldClicked();
    virtual void closeClicked();

    /** Records both skins and sizes the panel for its fold state. */
    void setImages (const juce::Image& folded, const juce::Image& expanded);
    void _updateSize();

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    int getFoldState() const noexcept { return foldState; }

    //==============================================================================
    // The transport's keys and foot switch.

    /** Carries out transport command `commandId` (CommandIds) on this panel as its own buttons
        would; false when the panel has no such action or cannot take it now (switched off, the
        button disabled). */
    virtual bool performTransport (int /*commandId*/) { return false; }

    /** Whether this is a recorder's panel (the record and loop keys act on the selected one). */
    virtual bool isRecorderPanel() const noexcept { return false; }

    /** The last panel clicked is the selected one, drawn with a highlight around it. */
    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }

    /** The panel's top within the section's unscrolled column (set by the section). */
    int layoutTop = 0;

    juce::DrawableButton& getCloseButton() noexcept { return *closeButton; }
    juce::DrawableButton& getFoldButton() noexcept { return *foldButton; }

protected:
    EngineOwner* getOwner() const noexcept { return owner; }

    /** A transport command does what the panel's button does, and nothing while that button is
        disabled: answers whether it clicked. */
    static bool clickIfEnabled (juce::Button& button);

    /** Whether the panel is folded; derived panels lay out only the expanded controls. */
    bool isFolded() const noexcept { return foldState == Folded; }

private:
    EngineOwner* owner;
    int foldState = Expanded;
    bool selected = false;
    juce::Image foldedImage, expandedImage;
    juce::Rectangle<int> foldedRect, expandedRect;
    std::unique_ptr<juce::DrawableButton> closeButton, foldButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JamItem)
};

} // namespace K390
