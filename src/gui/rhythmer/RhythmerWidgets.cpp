// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "RhythmerWidgets.h"

#include "gui/component/KeyboardFocus.h"
#include "JamLogic.h"
#include "look/Palette.h"
#include "lib/PictureScale.h"

namespace
{
juce::Font readoutFont() { return Palette::font (12.5f, Palette::Weight::semibold).withExtraKerningFactor (0.02f); }
} // namespace

// Mouse clicks pass through the read-out to the panel beneath it.
PlayBBT::PlayBBT (PlayBBTListener* l) : listener (l) { setInterceptsMouseClicks (false, false); }

void PlayBBT::setBBT (int newBar, int newBeat)
{
    // An unchanged bar and beat return here, so the 100 ms poll repaints only when the position
    // moves.
    if (newBar == bar && newBeat == beat)
        return;

    bar = newBar;
    beat = newBeat;
    repaint();
}

// Bar and beat are counted from 0 and shown from 1: bar 0, beat 2 reads "1-3".
juce::String PlayBBT::getText() const { return juce::String (bar + 1) + "-" + juce::String (beat + 1); }

void PlayBBT::paint (juce::Graphics& g)
{
    g.setColour (isEnabled() ? Palette::accent : Palette::textDisabled);
    g.setFont (readoutFont());
    g.drawText (getText(), getLocalBounds(), juce::Justification::centred, false);
}

PlayTime::PlayTime (PlayTimeListener* l) : listener (l) { setInterceptsMouseClicks (false, false); }

void PlayTime::setTime (int h)
{
    // Both values are compared with negatives clamped to 0, so a change from -40 to 0 hundredths
    // repaints nothing. The raw value is still stored and returned by getTime().
    const bool changed = juce::jmax (0, h) != juce::jmax (0, hundredths);
    hundredths = h;

    if (changed)
        repaint();
}

void PlayTime::paint (juce::Graphics& g)
{
    g.setColour (isEnabled() ? Palette::textPrimary : Palette::textDisabled);
    g.setFont (readoutFont());
    g.drawText (JamLogic::playTimeText (hundredths), getLocalBounds(), juce::Justification::centred, false);
}

RhyLvMeter::RhyLvMeter (RhyLvMeterListener* l, const juce::Image& s) : listener (l), strip (s)
{
    setInterceptsMouseClicks (false, false);
}

int RhyLvMeter::dBToHeight (float level) noexcept { return JamLogic::dBToHeight (level); }

void RhyLvMeter::setMeter (float newLevel)
{
    // Only a change in the number of lit segments repaints. The level itself is always stored, so
    // getMeter() gives the latest one even when nothing was redrawn.
    const bool changed = JamLogic::meterSegments (newLevel) != JamLogic::meterSegments (level);
    level = newLevel;

    if (changed)
        repaint();
}

void RhyLvMeter::paint (juce::Graphics& g)
{
    const int n = JamLogic::meterSegments (level);

    // With no segment lit or no strip picture, the meter is left blank.
    if (n == 0 || ! strip.isValid())
        return;

    // Each lit segment adds 6 pixels, growing upwards so that y + h stays 51. Three segments give
    // y = 32 and h = 19; eight give y = 2 and h = 49.
    const int y = 50 - 6 * n, h = 6 * n + 1;
    K390::PictureScale::draw (g, strip, 0, y - 2, 13, h, 0, y, 13, h);
}

LocateBar::LocateBar (const juce::Image& knob, SliderExListener* sliderListener, LocateBarListener* l)
    : SliderEx ("LocateBar", knob, sliderListener),
      barListener (l)
{
    snap = false;
    wheelStep = 0; // the wheel scrolls the jam, never the song's position
}

LabelRhythmer::LabelRhythmer() : juce::Label ("Rhythmer", {})
{
    // The field opens for editing on a single or a double click. Losing the focus keeps the typed
    // text rather than discarding it.
    setEditable (true, true, false);
    setFont (Palette::font (12.5f, Palette::Weight::semibold));
    setJustificationType (juce::Justification::centredLeft);
    setColour (juce::Label::textColourId, Palette::accent);
    setTooltip ("Tempo: click to type it, or point at BPM to drag");
}

void LabelRhythmer::editorShown (juce::TextEditor* editor)
{
    if (editor != nullptr)
        K390::focusWhenShown (*editor);
}

juce::TextEditor* LabelRhythmer::createEditorComponent()
{
    auto* editor = new juce::TextEditor ("RhythmerEditor");
    editor->setFont (Palette::font (12.0f));
    // The editor takes at most three characters, all digits. A tempo such as 240 can be typed, but
    // signs, points and a fourth digit are refused.
    editor->setInputRestrictions (3, "0123456789");
    editor->setColour (juce::TextEditor::textColourId, Palette::textPrimary);
    editor->setColour (juce::TextEditor::backgroundColourId, Palette::well);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, Palette::accent);
    editor->setBorder ({ 0, 1, 0, 0 });
    editor->setIndents (1, 1);
    return editor;
}

RhyUISlider::RhyUISlider() : juce::Slider ("Tempo")
{
    setSliderStyle (juce::Slider::LinearBar);
    setTextBoxStyle (juce::Slider::TextBoxLeft, false, 30, 12);
    // Steps of 1 keep the tempo a whole number of BPM between JamLogic's limits.
    setRange (JamLogic::minTempo, JamLogic::maxTempo, 1.0);
    setColour (juce::Slider::backgroundColourId, juce::Colours::black);
    setColour (juce::Slider::trackColourId, Palette::accent.withAlpha (0.6f));
    setColour (juce::Slider::textBoxTextColourId, Palette::textPrimary);
}

void RhyUISlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);

    // A drag that leaves the slider keeps it shown while the button is still down.
    if (! isMouseButtonDown())
        setVisible (false);
}

void RhyUISlider::mouseDown (const juce::MouseEvent& e)
{
    // Velocity mode, once Shift turned it on during a drag, stays on until the next press without
    // Shift. It is reset before the base class handles the press, so that press drags plainly.
    if (! e.mods.isShiftDown())
        setVelocityBasedMode (false);

    juce::Slider::mouseDown (e);
}

void RhyUISlider::mouseDrag (const juce::MouseEvent& e)
{
    // Shift during a drag switches to velocity mode before the base class sees the move.
    if (e.mods.isShiftDown())
        setVelocityBasedMode (true);

    juce::Slider::mouseDrag (e);
}

void VoiceButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool highlighted, bool down)
{
    // The well is inset so its rounded edge sits inside the button. Its alpha rises from 0.55 to
    // 0.9 while pressed.
    const auto r = button.getLocalBounds().toFloat().reduced (0.5f, 1.5f);
    g.setColour (Palette::well.withAlpha (down ? 0.9f : 0.55f));
    g.fillRoundedRectangle (r, 2.5f);

    // The accent outline shows only while the mouse is over an enabled button.
    if (highlighted && button.isEnabled())
    {
        g.setColour (Palette::accent.withAlpha (0.5f));
        g.drawRoundedRectangle (r, 2.5f, 1.0f);
    }
}

void VoiceButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto r = button.getLocalBounds().reduced (3, 0);
    const auto ink = button.isEnabled() ? Palette::textPrimary : Palette::textDisabled;

    juce::Path mark;
    // The menu mark is a small down-pointing triangle, 5 pixels wide and 3 tall, centred 3 pixels
    // in from the right of the inset area.
    const float mx = (float) r.getRight() - 3.0f, my = (float) r.getCentreY();
    mark.addTriangle (mx - 2.5f, my - 1.2f, mx + 2.5f, my - 1.2f, mx, my + 1.8f);
    g.setColour (ink.withAlpha (0.7f));
    g.fillPath (mark);

    g.setColour (ink);
    g.setFont (Palette::font (11.0f, Palette::Weight::semibold));
    // The text leaves 7 pixels at the right for the mark and keeps to one line. It may be squeezed
    // to 70 per cent of its width before it is cut short.
    g.drawFittedText (button.getButtonText(), r.withTrimmedRight (7), juce::Justification::centred, 1, 0.7f);
}
