// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SectionPedalAssign.h"

#include "ResImages.h"
#include "component/EmbeddedPictures.h"
#include "component/ToolTipEx.h"
#include "control/Controls.h"
#include "look/MainLayout.h"
#include "lib/PictureScale.h"
#include "main/InstController.h"

namespace K390
{
namespace
{
// Turns a JUCE mouse event into the knob's event: the position in the section's coordinates, the
// screen position and the modifiers.
CtrlMouseEvent toCtrl (const juce::MouseEvent& e) { return { e.getPosition(), e.getScreenPosition(), e.mods }; }

juce::Image picture (const char* data, int size) { return EmbeddedPictures::get (data, size); }
} // namespace

// Without a controller, the state gets no edit buffer either. leds[0] is the unlit plate and
// leds[i + 1] shows LED i lit.
SectionPedalAssign::SectionPedalAssign (InstController* c)
    : controller (c),
      state (c, c != nullptr ? &c->getProject().editBuf : nullptr),
      buttonOff (picture (ResEditor::pa_off_png, ResEditor::pa_off_pngSize)),
      buttonOn (picture (ResEditor::pa_on_png, ResEditor::pa_on_pngSize)),
      leds{ picture (ResEditor::pa_led0_png, ResEditor::pa_led0_pngSize),
            picture (ResEditor::pa_led1_png, ResEditor::pa_led1_pngSize),
            picture (ResEditor::pa_led2_png, ResEditor::pa_led2_pngSize),
            picture (ResEditor::pa_led3_png, ResEditor::pa_led3_pngSize),
            picture (ResEditor::pa_led4_png, ResEditor::pa_led4_pngSize),
            picture (ResEditor::pa_led5_png, ResEditor::pa_led5_pngSize),
            picture (ResEditor::pa_led6_png, ResEditor::pa_led6_pngSize) }
{
    const auto& box = MainLayout::pedalAssignSection;
    setBounds (box.x, box.y, box.w, box.h);

    // The knob is not a child component. paint draws it, and this section's mouse handlers pass
    // presses to it.
    knob = std::make_unique<Knob> ("Assigner", "M-", 0, PedalAssign::levelPrm, 0);
    knob->setBounds (knobBounds);
    knob->setMax (PedalAssign::levelMax);

    // Without both pictures the assign button is never added, so the target cannot be stepped. The
    // button takes the size of the on picture.
    if (buttonOff.isValid() && buttonOn.isValid())
    {
        juce::DrawableImage off, on;
        EmbeddedPictures::show (off, buttonOff);
        EmbeddedPictures::show (on, buttonOn);
        assignButton.setImages (&off, &off, &on);
        assignButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
        assignButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
        assignButton.setBounds (buttonPosition.x, buttonPosition.y, buttonOn.getWidth(), buttonOn.getHeight());
        assignButton.setWantsKeyboardFocus (false);
        assignButton.addListener (this);
        addAndMakeVisible (assignButton);
    }
}

SectionPedalAssign::~SectionPedalAssign()
{
    // The tool tip is shared, so it is hidden here to keep it from staying on screen after the
    // section is gone.
    hideTooltip();
    assignButton.removeListener (this);
}

//==============================================================================
void SectionPedalAssign::midiReceived (const MidiRecvEv& ev)
{
    // Runs on the MIDI input thread. Only when fromPedal reports a change does it post a repaint
    // request to the controller; it does not repaint from here.
    if (state.fromPedal (ev) && controller != nullptr)
        controller->RequestMessage (new InstContRepaintUI (RepaintPedalAssign));
}

void SectionPedalAssign::UpdateAndDrawReq()
{
    // Without a controller there is no Tool Set to read from.
    if (controller == nullptr)
        return;

    state.updateFromToolSet();
    repaint();
}

void SectionPedalAssign::setKnobFromState() { knob->setVal (state.getLevel()); }

void SectionPedalAssign::paint (juce::Graphics& g)
{
    PictureScale::drawAt (g, buttonOff, buttonPosition.x, buttonPosition.y);

    // The knob shows the latest value, whichever thread stored it.
    if (! dragInKnob)
        setKnobFromState();

    knob->drawAll (g);

    const int led = state.getLed();
    // An LED index outside 0 to numLeds - 1, such as -1, shows the unlit plate. LED 2 shows
    // leds[3].
    const auto& plate = juce::isPositiveAndBelow (led, PedalAssign::numLeds) ? leds[led + 1] : leds[0];
    PictureScale::drawAt (g, plate, ledPosition.x, ledPosition.y);
}

void SectionPedalAssign::buttonClicked (juce::Button*)
{
    // Each click advances the target one step.
    state.stepTarget();
    repaint();
}

//==============================================================================
void SectionPedalAssign::showTooltip (const juce::MouseEvent& e)
{
    auto* tip = ToolTipEx::getInstance();
    const auto text = PedalAssign::tooltipText (state.getLevel());

    // The text is reset only when it changes, so mouse moves do not repaint the tip each time.
    if (tip->getStr() != text)
    {
        tip->setStr (text);
        tip->repaint();
    }

    // The tip is placed only when it first appears, so it stays put during a drag.
    if (! tooltipShown)
    {
        const auto at = e.getScreenPosition();
        tip->position (at.x, at.y);
        tip->show();
        tooltipShown = true;
    }
}

void SectionPedalAssign::hideTooltip()
{
    if (! tooltipShown)
        return;

    // Hiding must not create the tool tip if it does not exist.
    if (auto* tip = ToolTipEx::getInstanceWithoutCreating())
        tip->hide();

    tooltipShown = false;
}

void SectionPedalAssign::mouseMove (const juce::MouseEvent& e)
{
    if (knobArea.contains (e.getPosition()))
        showTooltip (e);
    else
        hideTooltip();
}

void SectionPedalAssign::mouseDown (const juce::MouseEvent& e)
{
    // The press decides whether the drag and release that follow belong to the knob. While they
    // do, paint stops copying the level into the knob.
    dragInKnob = knobArea.contains (e.getPosition());

    if (! dragInKnob)
        return;

    // The knob is set to the current level before it takes the press, so the drag starts from that
    // level.
    setKnobFromState();
    state.beginDrag();
    knob->mouseDown (toCtrl (e));

    // A click that resets the knob changes the level as a drag would.
    if (knob->getVal() != state.getLevel())
        state.dragTo (knob->getVal());

    repaint();
}

void SectionPedalAssign::mouseDrag (const juce::MouseEvent& e)
{
    // A drag that began outside the knob only hides the tip.
    if (! dragInKnob)
    {
        hideTooltip();
        return;
    }

    knob->mouseDrag (toCtrl (e));
    state.dragTo (knob->getVal());
    showTooltip (e);
    repaint();
}

void SectionPedalAssign::mouseUp (const juce::MouseEvent& e)
{
    if (dragInKnob)
        knob->mouseUp (toCtrl (e));

    hideTooltip();

    // The drag ends only after a press on the knob, once the knob has had its release.
    if (dragInKnob)
        state.endDrag();

    dragInKnob = false;
    repaint();
}

void SectionPedalAssign::mouseExit (const juce::MouseEvent&) { hideTooltip(); }

} // namespace K390
