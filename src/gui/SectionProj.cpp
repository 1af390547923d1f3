// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SectionProj.h"

#include "main/CommandIds.h"

#include "lib/AppInfo.h"
#include "main/InstController.h"
#include "GuiMain.h"
#include "K390LookAndFeel.h"
#include "look/MainLayout.h"
#include "look/Palette.h"
#include "ResImages.h"
#include "component/ToolTipEx.h"
#include "gui/component/EmbeddedPictures.h"
#include "lib/PictureScale.h"

namespace K390
{
namespace
{
using namespace MainLayout;

// Passed to the name editor's input restrictions, together with the project's allowed characters.
constexpr int maxNameLength = 32;

juce::Image resource (const char* data, int size) { return EmbeddedPictures::get (data, size); }

/** Off picture when up (lightened on hover), on picture while pressed; clicks count only on the
    button's visible face. */
void setButtonImages (juce::ImageButton& b, const juce::Image& on, const juce::Image& off)
{
    // Images are neither resized nor rescaled, and keep their proportions. Hover overlays white at
    // 8 percent. The final 0.3 is the alpha threshold: pixels more transparent than that do not
    // take clicks.
    b.setImages (false, false, true, off, 1.0f, {}, off, 1.0f, juce::Colours::white.withAlpha (0.08f), on, 1.0f, {},
                 0.3f);
    b.setWantsKeyboardFocus (false);
}

/** The master slider: the thumb picture on the groove of the section's background. */
class MasterSliderLook : public K390LookAndFeel
{
public:
    MasterSliderLook() { thumb = resource (ResGlobal::master_knob_png, ResGlobal::master_knob_pngSize); }

    // Half the thumb's width, so the thumb's centre can reach each end of the track.
    int getSliderThumbRadius (juce::Slider&) override { return masterThumbWidth / 2; }

    void drawLinearSlider (juce::Graphics& g, int, int y, int, int height, float sliderPos, float, float,
                           juce::Slider::SliderStyle, juce::Slider& slider) override
    {
        // The thumb is centred on sliderPos and within the slider's height. Example: sliderPos
        // 50.4 with a thumb 12 wide gives x 44. A disabled slider draws at half opacity. The focus
        // frame lies one pixel outside the thumb on each side.
        const int x = juce::roundToInt (sliderPos) - thumb.getWidth() / 2;
        const int top = y + (height - thumb.getHeight()) / 2;
        g.setOpacity (slider.isEnabled() ? 1.0f : 0.5f);
        K390::PictureScale::drawAt (g, thumb, x, top);

        if (slider.hasKeyboardFocus (false))
        {
            g.setColour (Palette::accent);
            g.drawRect (x - 1, y, thumb.getWidth() + 2, height, 1);
        }
    }

private:
    juce::Image thumb;
};

/** A slider that shows its value's text in the floating tool tip while the mouse is over it. */
class MasterSlider : public juce::Slider
{
public:
    // The text function is called each time the tip is shown, so it follows the current value.
    explicit MasterSlider (std::function<juce::String()> textToShow)
        : tipText (std::move (textToShow))
    {
    }

    ~MasterSlider() override
    {
        // Hides the tip only if this slider showed it.
        if (showing)
            ToolTipEx::getInstance()->hide();
    }

    void mouseEnter (const juce::MouseEvent& e) override
    {
        juce::Slider::mouseEnter (e);
        showTip (e);
    }

    void mouseMove (const juce::MouseEvent& e) override
    {
        juce::Slider::mouseMove (e);
        showTip (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        juce::Slider::mouseDrag (e);
        showTip (e);
    }

    void mouseExit (const juce::MouseEvent& e) override
    {
        juce::Slider::mouseExit (e);

        if (showing)
            ToolTipEx::getInstance()->hide();

        showing = false;
    }

private:
    void showTip (const juce::MouseEvent& e)
    {
        // The tip follows the mouse on every call.
        auto* tip = ToolTipEx::getInstance();
        tip->setStr (tipText());
        const auto at = e.getScreenPosition();
        tip->position (at.x, at.y);
        tip->show();
        showing = true;
    }

    std::function<juce::String()> tipText;
    bool showing = false;
};
} // namespace

//==============================================================================
SectionProj::SectionProj (InstController* c)
    : controller (c)
{
    setBounds (projectSection.rect());
    // The section takes the focus in endNameEdit, and that ends the name edit.
    setWantsKeyboardFocus (true);

    nameEditor.setMultiLine (false);
    nameEditor.setReadOnly (false);
    nameEditor.setScrollbarsShown (false);
    nameEditor.setFont (Palette::font (12.0f, Palette::Weight::semibold));
    nameEditor.setBorder (juce::BorderSize<int> (1, 4, 0, 4)); // room for the descenders in 14 pixels
    nameEditor.setIndents (0, 0);
    nameEditor.setInputRestrictions (maxNameLength, Project::allowedNameCharacters);
    nameEditor.setColour (juce::TextEditor::backgroundColourId, Palette::well);
    nameEditor.setColour (juce::TextEditor::textColourId, Palette::accent);
    nameEditor.setColour (juce::TextEditor::highlightColourId, Palette::accent);
    nameEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    nameEditor.setColour (juce::CaretComponent::caretColourId, Palette::accent);
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    nameEditor.setBounds (projectName.rect());
    nameEditor.addListener (this);
    addAndMakeVisible (nameEditor);

    setButtonImages (newButton, resource (ResProj::btnnewon_png, ResProj::btnnewon_pngSize),
                     resource (ResProj::btnnewoff_png, ResProj::btnnewoff_pngSize));
    setButtonImages (loadButton, resource (ResProj::btnloadon_png, ResProj::btnloadon_pngSize),
                     resource (ResProj::btnloadoff_png, ResProj::btnloadoff_pngSize));
    setButtonImages (saveButton, resource (ResProj::btnsaveon_png, ResProj::btnsaveon_pngSize),
                     resource (ResProj::btnsaveoff_png, ResProj::btnsaveoff_pngSize));
    setButtonImages (folderButton, resource (ResProj::btnfolderon_png, ResProj::btnfolderon_pngSize),
                     resource (ResProj::btnfolderoff_png, ResProj::btnfolderoff_pngSize));

    newButton.setTooltip ("New Tool Set");
    loadButton.setTooltip ("Open a Tool Set");
    saveButton.setTooltip ("Save the Tool Set");
    folderButton.setTooltip ("Show the Tool Set's folder");

    juce::ImageButton* buttons[] = {&newButton, &loadButton, &saveButton, &folderButton};

    for (int i = 0; i < 4; ++i)
    {
        buttons[i]->setBounds (projectButtonX[i], projectButtonY, projectButtonWidth, projectButtonHeight);
        buttons[i]->addListener (this);
        addAndMakeVisible (buttons[i]);
    }

    // The look is made before the slider uses it. The destructor detaches the look before the
    // slider goes.
    sliderLook = std::make_unique<MasterSliderLook>();
    masterSlider = std::make_unique<MasterSlider> ([this] { return getToolTipVal(); });
    masterSlider->setSliderStyle (juce::Slider::LinearHorizontal);
    masterSlider->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Steps of 1 from 0 to 100. sliderValueChanged sends the value as an int.
    masterSlider->setRange (0.0, 100.0, 1.0);
    masterSlider->setLookAndFeel (sliderLook.get());
    masterSlider->setBounds (MainLayout::masterSlider.rect());
    masterSlider->addListener (this);
    addAndMakeVisible (*masterSlider);

    inputMeter.setBounds (MainLayout::inputMeter.rect());
    outputMeter.setBounds (MainLayout::outputMeter.rect());
    inputMeter.setTooltip ("Input level (click to clear the overload lights)");
    outputMeter.setTooltip ("Output level (click to clear the overload lights)");
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);

    pedalOn = resource (ResProj::pedal_on_png, ResProj::pedal_on_pngSize);
    pedalOff = resource (ResProj::pedal_off_png, ResProj::pedal_off_pngSize);

    // The controller must not be null: this and the handlers below call it without a check.
    UpdateAndDrawReq();
}

SectionProj::~SectionProj()
{
    // Cleared so that the slider no longer refers to sliderLook when sliderLook is destroyed after
    // it.
    masterSlider->setLookAndFeel (nullptr);
    masterSlider.reset();
}

void SectionProj::UpdateAndDrawReq()
{
    // The name being typed is not overwritten; the edit ends when the editor loses the focus.
    if (!nameEditor.hasKeyboardFocus (false))
        nameEditor.setText (controller->getProject().Name, false);

    // Sets the slider without notifying its listeners, so the shown value is not sent back as
    // SetMasterLevel.
    masterSlider->setValue (controller->DirectCall (InstController::GetMasterLevel, 0, 0, 0, nullptr),
                            juce::dontSendNotification);
    // Any nonzero answer counts as attached and picks the pedal picture in paint.
    pedalAttached = controller->DirectCall (InstController::IsDeviceAttached, 0, 0, 0, nullptr) != 0;
    repaint();
}

int SectionProj::getValue (LvMeter* meter, int channel)
{
    // The meters call this once for each channel. A meter that is neither of these two gets -1.
    if (meter == &inputMeter)
        return controller->DirectCall (InstController::ReadInputPeak, channel, 0, 0, nullptr);

    if (meter == &outputMeter)
        return controller->DirectCall (InstController::ReadOutputPeak, channel, 0, 0, nullptr);

    return -1;
}

void SectionProj::setMetersPolling (bool shouldPoll)
{
    inputMeter.setPolling (shouldPoll);
    outputMeter.setPolling (shouldPoll);
}

juce::String SectionProj::getToolTipVal()
{
    juce::String text;
    // The controller writes the master level's text through the last argument.
    controller->DirectCall (InstController::GetMasterDb, 0, 0, 0, &text);
    return "Master " + text;
}

void SectionProj::paint (juce::Graphics& g)
{
    const auto& icon = pedalAttached ? pedalOn : pedalOff;

    // A missing picture draws nothing.
    if (icon.isValid())
        K390::PictureScale::drawAt (g, icon, pedalIconX, pedalIconY);
}

//==============================================================================
void SectionProj::endNameEdit()
{
    nameEditor.setHighlightedRegion ({});
    // Taking the focus triggers textEditorFocusLost, which stores the name.
    grabKeyboardFocus();
}

void SectionProj::textEditorReturnKeyPressed (juce::TextEditor&) { endNameEdit(); }

void SectionProj::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // The project's name is restored first, so the focus change that follows finds no change and
    // stores nothing.
    const auto& name = controller->getProject().Name;

    if (nameEditor.getText() != name)
        nameEditor.setText (name, false);

    endNameEdit();
}

void SectionProj::textEditorFocusLost (juce::TextEditor&)
{
    nameEditor.setHighlightedRegion ({});
    const auto text = nameEditor.getText();

    // Only a changed name is stored, and only then is the snapshot marked edited.
    if (text != controller->getProject().Name)
    {
        controller->getProject().Name = text;
        controller->DirectCall (InstController::SetEditedSnapshot, 0, 0, 0, nullptr);
    }
}

void SectionProj::sliderValueChanged (juce::Slider* slider)
{
    controller->DirectCall (InstController::SetMasterLevel, (int) slider->getValue(), 0, 0, nullptr);
}

void SectionProj::buttonClicked (juce::Button* b)
{
    // Zero means the button has no command. New, open and save are invoked asynchronously through
    // the global command manager, if there is one.
    int command = 0;

    if (b == &newButton)
        command = CommandIds::newToolSet;
    else if (b == &loadButton)
        command = CommandIds::open;
    else if (b == &saveButton)
        command = CommandIds::save;

    if (command != 0)
    {
        if (g_pcCommandManager != nullptr)
            g_pcCommandManager->invokeDirectly (command, true);

        return;
    }

    if (b == &folderButton)
        revealInFileBrowser (getFolderToReveal());
}

juce::File SectionProj::getFolderToReveal() const
{
    // The current project's folder is used when it is set and is a directory. Otherwise the path
    // from AppInfo::getProjectPath (false) is used.
    const juce::File current (controller->getSettings().CurrentProject);

    if (controller->getSettings().CurrentProject.isNotEmpty() && current.isDirectory())
        return current;

    return juce::File (AppInfo::getProjectPath (false));
}

// Returns what desktop.open reports.
bool SectionProj::revealInFileBrowser (const juce::File& folder) { return desktop.open (folder); }

} // namespace K390
