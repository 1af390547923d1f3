// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SectionTuner.h"

#include "look/Palette.h"
#include "ResImages.h"
#include "look/TunerLayout.h"
#include "lib/EngineOwner.h"
#include "gui/component/EmbeddedPictures.h"
#include "lib/PictureScale.h"

namespace K390
{
namespace
{
using namespace TunerLayout;

// Reads one embedded picture, given its bytes and its size.
juce::Image picture (const char* data, int size) { return EmbeddedPictures::get (data, size); }

// Pastes the resource name and the name with Size added, so both come from one token.
#define TUNER_PICTURE(name) picture (ResTuner::name, ResTuner::name##Size)
} // namespace

// Shared by every tuner section: the simulated pitch that the mouse wheel moves, starting at 220
// Hz.
float SectionTuner::simulatedHz = 220.0f;

//==============================================================================
/** Tells the section whenever it or a component above it is shown or hidden. */
class SectionTuner::ShownWatcher : public juce::ComponentMovementWatcher
{
public:
    explicit ShownWatcher (SectionTuner& s) : juce::ComponentMovementWatcher (&s), section (s) {}

    // Moves and resizes are ignored; only peer and visibility changes can change whether the
    // section is visible on screen.
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { section.updateShown(); }
    void componentVisibilityChanged() override { section.updateShown(); }

    using juce::ComponentMovementWatcher::componentVisibilityChanged;

private:
    SectionTuner& section;
};

//==============================================================================
SectionTuner::SectionTuner (EngineOwner* c) : controller (c)
{
    setName ("Tuner");
    setSize (width, height);
    setWantsKeyboardFocus (false);

    if (controller != nullptr)
    {
        TunerLib* shared = nullptr;

        // The tuner is taken only when the call returns non-zero and fills in a pointer; otherwise
        // the member keeps its earlier value.
        if (controller->DirectCall (EngineOwner::GetTunerLib, 0, 0, 0, &shared) != 0 && shared != nullptr)
            tuner = shared;
    }

    skin = TUNER_PICTURE (tuner_skin_png);
    ledsOff = TUNER_PICTURE (led_alloff_png);
    ledGreen = TUNER_PICTURE (led_gon_png);
    ledRed = TUNER_PICTURE (led_ron_png);
    displayOff = TUNER_PICTURE (seg_off_png);
    tuneUpOff = TUNER_PICTURE (right_off_png);
    tuneUpOn = TUNER_PICTURE (right_on_png);
    tuneDownOff = TUNER_PICTURE (left_off_png);
    tuneDownOn = TUNER_PICTURE (left_on_png);

    // The seven string pictures are indexed by display.getStringIndex(), from 0 to 6.
    const std::pair<const char*, int> strings[] = {
        { ResTuner::Img_7seg_01_png, ResTuner::Img_7seg_01_pngSize },
        { ResTuner::Img_7seg_02_png, ResTuner::Img_7seg_02_pngSize },
        { ResTuner::Img_7seg_03_png, ResTuner::Img_7seg_03_pngSize },
        { ResTuner::Img_7seg_04_png, ResTuner::Img_7seg_04_pngSize },
        { ResTuner::Img_7seg_05_png, ResTuner::Img_7seg_05_pngSize },
        { ResTuner::Img_7seg_06_png, ResTuner::Img_7seg_06_pngSize },
        { ResTuner::Img_7seg_07_png, ResTuner::Img_7seg_07_pngSize },
    };

    for (size_t i = 0; i < 7; ++i)
        stringImages[i] = picture (strings[i].first, strings[i].second);

    // The twelve note pictures run in semitone order from A, and display.getNote() indexes them
    // from 0 to 11.
    const std::pair<const char*, int> notes[] = {
        { ResTuner::note_a_png, ResTuner::note_a_pngSize },   { ResTuner::note_as_png, ResTuner::note_as_pngSize },
        { ResTuner::note_b_png, ResTuner::note_b_pngSize },   { ResTuner::note_c_png, ResTuner::note_c_pngSize },
        { ResTuner::note_cs_png, ResTuner::note_cs_pngSize }, { ResTuner::note_d_png, ResTuner::note_d_pngSize },
        { ResTuner::note_ds_png, ResTuner::note_ds_pngSize }, { ResTuner::note_e_png, ResTuner::note_e_pngSize },
        { ResTuner::note_f_png, ResTuner::note_f_pngSize },   { ResTuner::note_fs_png, ResTuner::note_fs_pngSize },
        { ResTuner::note_g_png, ResTuner::note_g_pngSize },   { ResTuner::note_gs_png, ResTuner::note_gs_pngSize },
    };

    for (size_t i = 0; i < 12; ++i)
        noteImages[i] = picture (notes[i].first, notes[i].second);

    struct KeySetup
    {
        const char* name;
        juce::Point<int> at;
        juce::Image normal, over, down;
        bool toggle;
    };

    const auto downNormal = TUNER_PICTURE (tunerdown_normal_png), downOver = TUNER_PICTURE (tunerdown_over_png),
               downDown = TUNER_PICTURE (tunerdown_down_png);
    const auto upNormal = TUNER_PICTURE (tunerup_normal_png), upOver = TUNER_PICTURE (tunerup_over_png),
               upDown = TUNER_PICTURE (tunerup_down_png);
    const auto bOff = TUNER_PICTURE (tunerb_off_png), bOn = TUNER_PICTURE (tunerb_on_png);
    const auto bbOff = TUNER_PICTURE (tunerbb_off_png), bbOn = TUNER_PICTURE (tunerbb_on_png);

    // Each entry gives the key's name, its top-left corner from TunerLayout, its normal, hover and
    // pressed pictures, and whether it toggles. The two mode keys and the two reference keys share
    // the up and down pictures. The two toggling keys use their off picture for normal and hover,
    // and their on picture while pressed or ticked.
    const KeySetup keys[numControls] = {
        { "QelJuce_TunerUp", nextMode, upNormal, upOver, upDown, false },
        { "QelJuce_TunerDown", previousMode, downNormal, downOver, downDown, false },
        { "QelJuce_TunerDown", lowerReference, downNormal, downOver, downDown, false },
        { "QelJuce_TunerUp", raiseReference, upNormal, upOver, upDown, false },
        { "QelJuce_TunerBB", twoDown, bbOff, bbOff, bbOn, true },
        { "QelJuce_TunerB", oneDown, bOff, bOff, bOn, true },
    };

    for (size_t i = 0; i < numControls; ++i)
    {
        const auto& s = keys[i];
        auto button = std::make_unique<juce::ImageButton> (s.name);

        // Only the key's own pixels take the mouse: the pictures of neighbouring rows overlap.
        button->setImages (false, false, true, s.normal, 1.0f, {}, s.over, 1.0f,
                           s.toggle ? juce::Colours::white.withAlpha (0.07f) : juce::Colour(), s.down, 1.0f, {}, 0.1f);
        button->setBounds (s.at.x, s.at.y, buttonWidth, buttonHeight);
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);

        // The two half-tuning keys share a radio group, so ticking one unticks the other.
        if (s.toggle)
            button->setRadioGroupId (halfTuningGroup, juce::dontSendNotification);

        button->addListener (this);
        addAndMakeVisible (*button);
        controls[i] = std::move (button);
    }

    // The keys start out matching the tuner's stored half tuning, and no notification is sent, so
    // buttonClicked does not run.
    controls[twoDownButton]->setToggleState (tuner->getHalfTuning() == TunerLib::TUNER_HALF_TWO,
                                             juce::dontSendNotification);
    controls[oneDownButton]->setToggleState (tuner->getHalfTuning() == TunerLib::TUNER_HALF_ONE,
                                             juce::dontSendNotification);

    strobeSwitch.setClickingTogglesState (true);
    strobeSwitch.setToggleState (tuner->isStrobeShown(), juce::dontSendNotification);
    strobeSwitch.setWantsKeyboardFocus (false);
    strobeSwitch.setTooltip ("Strobe view: fine tuning and intonation to 0.1 cent");
    strobeSwitch.setBounds (TunerLayout::strobeSwitch.rect());
    // A click has already toggled the switch, so its new state goes straight to the tuner.
    strobeSwitch.onClick = [this] { setStrobeShown (strobeSwitch.getToggleState()); };
    addAndMakeVisible (strobeSwitch);

    // The label edits on a single or a double click, and losing the focus keeps the typed text
    // instead of discarding it.
    referenceLabel.setEditable (true, true, false);
    referenceLabel.setJustificationType (juce::Justification::centred);
    referenceLabel.setFont (Palette::font (textHeight + 1.0f, Palette::Weight::semibold));
    referenceLabel.setColour (juce::Label::textColourId, Palette::accent);
    referenceLabel.setColour (juce::TextEditor::textColourId, Palette::accent);
    referenceLabel.setColour (juce::TextEditor::highlightColourId, Palette::accent.withAlpha (0.3f));
    referenceLabel.setTooltip ("Click to type the reference pitch (435.0 to 445.0 Hz)");
    referenceLabel.setBounds (reference.rect().expanded (6, 1));
    referenceLabel.onTextChange = [this]
    {
        // After any edit the label is rewritten from the tuner. Text that does not parse is
        // dropped, and the previous reference comes back with its Hz suffix.
        typeReference (referenceLabel.getText());
        showReference();
    };
    referenceLabel.onEditorShow = [this]
    {
        if (auto* editor = referenceLabel.getCurrentTextEditor())
        {
            // The editor takes at most 8 characters, only digits and a point, and starts with the
            // bare reference text, without " Hz", all selected.
            editor->setInputRestrictions (8, "0123456789.");
            editor->setText (tuner->getReferenceText(), false);
            editor->selectAll();
        }
    };
    addAndMakeVisible (referenceLabel);
    showReference();

    // The watcher is made last, so any updateShown it triggers sees a fully built section.
    watcher = std::make_unique<ShownWatcher> (*this);
}

SectionTuner::~SectionTuner()
{
    // The watcher goes first, so updateShown cannot run while the section is being torn down.
    watcher.reset();
    stopTimer();

    for (auto& c : controls)
        c->removeListener (this);
}

//==============================================================================
void SectionTuner::setFreq (float hz)
{
    const auto now = clock();
    // The display takes the pitch with the current mode, the tuner and the time. The strobe gets a
    // deviation only when there is a signal and deviationOf can derive one for this mode;
    // otherwise the strobe is cleared.
    display.setFreq (hz, modes.current(), *tuner, now);

    if (float deviation = 0.0f;
        display.hasSignal() && TunerStrobe::deviationOf (display.getCents(), modes.current(), deviation))
        strobe.setReading (deviation, now);
    else
        strobe.clear();

    // Timer ticks start only while the display needs them and the section is not paused;
    // timerCallback stops them again.
    if (display.isTicking() && ! isTimerRunning() && ! paused)
        startTimer (TunerDisplay::tickMs);

    repaint();
}

void SectionTuner::setPaused (bool shouldPause)
{
    paused = shouldPause;

    // Resuming restarts the timer only if the display still needs ticks.
    if (paused)
        stopTimer();
    else if (display.isTicking() && ! isTimerRunning())
        startTimer (TunerDisplay::tickMs);
}

void SectionTuner::ChangeMode (bool next)
{
    modes.move (next);
    repaint();
}

void SectionTuner::ChangeCalibration (bool lower)
{
    // The label and the picture are refreshed only when the tuner reports that the reference
    // actually changed, for example when it is not already at its limit.
    if (lower ? tuner->lowerReference() : tuner->raiseReference())
    {
        showReference();
        repaint();
    }
}

bool SectionTuner::typeReference (const juce::String& text)
{
    // The reference is kept in tenths of a hertz. Text that does not parse leaves the tuner
    // untouched and returns false.
    const auto tenths = TunerLib::parseReference (text);

    if (! tenths.has_value())
        return false;

    tuner->setReferenceTenths (*tenths);
    showReference();
    repaint();
    return true;
}

void SectionTuner::showReference()
{
    referenceLabel.setText (tuner->getReferenceText() + " Hz", juce::dontSendNotification);
}

void SectionTuner::setStrobeShown (bool shownNow)
{
    tuner->setStrobeShown (shownNow);
    // The switch is set without notification, so its onClick does not call back into this method.
    strobeSwitch.setToggleState (shownNow, juce::dontSendNotification);
    repaint();
}

void SectionTuner::ChangeHalfTuning (TunerLib::TUNER_HALF_TUNING halfTuning)
{
    tuner->setHalfTuning (halfTuning);
    repaint();
}

void SectionTuner::buttonClicked (juce::Button* b)
{
    if (b == controls[nextModeButton].get())
        ChangeMode (true);
    else if (b == controls[previousModeButton].get())
        ChangeMode (false);
    else if (b == controls[lowerReferenceButton].get())
        ChangeCalibration (true);
    else if (b == controls[raiseReferenceButton].get())
        ChangeCalibration (false);
    else if (b == controls[twoDownButton].get() || b == controls[oneDownButton].get())
    {
        // A key that is on goes off; one that is off goes on and puts the other off.
        const bool turnOn = ! b->getToggleState();
        b->setToggleState (turnOn, juce::dontSendNotification);
        const auto level = b == controls[twoDownButton].get() ? TunerLib::TUNER_HALF_TWO : TunerLib::TUNER_HALF_ONE;
        // Turning a key on picks its level, and the radio group unticks the other key. For
        // example, with two-down ticked, a click on one-down ticks it, unticks two-down and sets
        // TUNER_HALF_ONE; a second click on one-down sets TUNER_HALF_NONE.
        ChangeHalfTuning (turnOn ? level : TunerLib::TUNER_HALF_NONE);
    }
}

void SectionTuner::timerCallback()
{
    const auto now = clock();

    // The whole section is repainted only when the display reports a change.
    if (display.tick (now))
        repaint();

    if (! display.hasSignal())
        strobe.clear();

    // The strobe advances on every tick, but only the strobe well is repainted, and only while the
    // strobe is shown and its velocity is not zero.
    strobe.advance (now);

    if (tuner->isStrobeShown() && strobe.getVelocity() != 0.0)
        repaint (strobeWell.rect());

    // The timer stops once the display needs no more ticks; setFreq starts it again.
    if (! display.isTicking())
        stopTimer();
}

void SectionTuner::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Each wheel event moves the shared pitch by 1 Hz, whatever the wheel's size: upward when
    // deltaY is negative, downward otherwise. For example, two such events from 220 Hz feed 222 Hz
    // to setFreq.
    simulatedHz += wheel.deltaY < 0.0f ? 1.0f : -1.0f;
    setFreq (simulatedHz);
}

//==============================================================================
void SectionTuner::updateShown()
{
    // The section counts as shown only when it has a parent and it and every component above it
    // are visible.
    bool nowShown = getParentComponent() != nullptr;

    for (const juce::Component* c = this; c != nullptr && nowShown; c = c->getParentComponent())
        nowShown = c->isVisible();

    if (nowShown == shown)
        return;

    shown = nowShown;

    // The controller is told only when this state changes: ReqEnterBypass when the section
    // appears, ReqExitBypass when it disappears.
    if (controller != nullptr)
        controller->DirectCall (shown ? EngineOwner::ReqEnterBypass : EngineOwner::ReqExitBypass, 0, 0, 0, nullptr);
}

//==============================================================================
void SectionTuner::paint (juce::Graphics& g)
{
    K390::PictureScale::drawAt (g, skin, 0, 0);
    const bool strobeShown = tuner->isStrobeShown();

    if (strobeShown)
        paintStrobe (g);
    else
        K390::PictureScale::drawAt (g, ledsOff, ledArc.x, ledArc.y);

    if (! display.hasSignal())
    {
        K390::PictureScale::drawAt (g, displayOff, displayWindow.x, displayWindow.y);
        K390::PictureScale::drawAt (g, tuneUpOff, tuneUpArrow.x, tuneUpArrow.y);
        K390::PictureScale::drawAt (g, tuneDownOff, tuneDownArrow.x, tuneDownArrow.y);
    }
    else
    {
        const int string = display.getStringIndex();
        const int note = display.getNote();
        // Note mode shows the note picture and string mode the string picture; an index out of
        // range shows the blank display instead.
        const auto& shownImage = ! modes.current().IsDrawStringNumber()
                                     ? (juce::isPositiveAndBelow (note, 12) ? noteImages[note] : displayOff)
                                 : juce::isPositiveAndBelow (string, 7) ? stringImages[string]
                                                                        : displayOff;
        K390::PictureScale::drawAt (g, shownImage, displayWindow.x, displayWindow.y);

        const int step = display.getLedStep();
        // Steps at or below the centre LED light the up arrow, and steps at or above it light the
        // down arrow, so both are lit when the step is exactly on the centre.
        K390::PictureScale::drawAt (g, step <= TunerDisplay::centreLed ? tuneUpOn : tuneUpOff, tuneUpArrow.x,
                                    tuneUpArrow.y);
        K390::PictureScale::drawAt (g, step >= TunerDisplay::centreLed ? tuneDownOn : tuneDownOff, tuneDownArrow.x,
                                    tuneDownArrow.y);

        for (int i = 0; i < numLeds && ! strobeShown; ++i)
        {
            if (const int b = display.getBrightness (i); b > 0)
            {
                // Each brightness level adds a quarter of full opacity: a brightness of 2 draws
                // the LED at 0.5. Only the centre LED uses the green picture.
                g.setOpacity ((float) b * 0.25f);
                K390::PictureScale::drawAt (g, i == TunerDisplay::centreLed ? ledGreen : ledRed, ledX[i], ledY[i]);
            }
        }

        // Opacity goes back to full, so the caption and readouts are drawn opaque.
        g.setOpacity (1.0f);
    }

    // Under the display, what it shows: the string or note, with the note's octave.
    juce::String caption = modes.current().IsDrawStringNumber() ? "STRING" : "NOTE";
    float target = 0.0f;

    // The octave is added only when there is a signal and the mode can give a target in cents;
    // GetScaleAndOctave turns that target into a note and an octave.
    if (display.hasSignal() && modes.current().GetTargetCents (display.getCents(), target))
    {
        TunerScale scale;
        TunerLib::GetScaleAndOctave (target, scale);
        caption << juce::String::fromUTF8 (" \xc2\xb7 ") << TunerScale::noteName (scale.note) << scale.usualOctave();
    }

    g.setColour (Palette::textSecondary);
    g.setFont (Palette::font (Palette::smallSize, Palette::Weight::semibold));
    g.drawText (caption, captionBox.rect(), juce::Justification::centred, false);

    // The readouts. The mode's name may be a little wider than its box: it has the readout's
    // whole width.
    g.setColour (Palette::accent);
    g.setFont (Palette::font (textHeight + 1.0f, Palette::Weight::semibold));
    g.drawText (modes.current().GetName(), modeName.rect().expanded (2, 0), juce::Justification::centred, false);
}

void SectionTuner::paintStrobe (juce::Graphics& g)
{
    const auto well = strobeWell.rect().toFloat();
    g.setColour (Palette::well);
    g.fillRoundedRectangle (well, 6.0f);
    g.setColour (Palette::panelBorder);
    g.drawRoundedRectangle (well.reduced (0.5f), 6.0f, 1.0f);

    const auto band = strobeBand.rect().toFloat();
    const bool live = strobe.hasReading();
    // A reading is drawn green when it lies within five times stillCents of zero, amber when it
    // lies further off, and in the disabled colour when there is no reading.
    const bool inTune = live && std::abs (strobe.getDeviation()) < TunerStrobe::stillCents * 5.0f;
    const auto lit = ! live ? Palette::textDisabled : inTune ? Palette::ledGreen : Palette::ledAmber;

    // Stripes one period wide (half lit, half dark) shifted by the phase; the band clips them.
    {
        // The saved state keeps the clip region and the gradient fill from reaching the drawing
        // after this block.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (band.toNearestInt());
        g.setColour (lit.withAlpha (0.12f));
        g.fillRect (band);

        // For example, a band 200 wide with 10 stripes gives a period of 20, and a phase of 0.25
        // shifts every stripe 5 to the right.
        const float period = band.getWidth() / (float) strobeStripes;
        const float shift = (float) strobe.getPhase() * period;

        // Stripes run from one before the first to one past the last, so both ends of the band
        // stay covered as they slide; the clip cuts off whatever falls outside.
        for (int k = -1; k <= strobeStripes; ++k)
        {
            const float x = band.getX() + (float) k * period + shift;
            // Each stripe is half a period wide and is clear at both edges, reaching the full
            // colour at its middle.
            juce::ColourGradient glow (lit.withAlpha (0.0f), x, 0.0f, lit.withAlpha (0.0f), x + period * 0.5f, 0.0f,
                                       false);
            glow.addColour (0.5, lit);
            g.setGradientFill (glow);
            g.fillRect (x, band.getY(), period * 0.5f, band.getHeight());
        }
    }

    g.setColour (Palette::panelBorder);
    g.drawRect (band, 1.0f);

    // The readout, and which way the bands run.
    g.setFont (Palette::font (Palette::labelSize, Palette::Weight::semibold));
    g.setColour (live ? Palette::textPrimary : Palette::textDisabled);
    // With no reading, the placeholder text is shown in the disabled colour instead of a number of
    // cents.
    const auto text = live ? TunerStrobe::readout (strobe.getDeviation()) + " cents" : juce::String ("- - -");
    g.drawText (text, strobeReadout.rect(), juce::Justification::centred, false);
    g.setColour (Palette::textSecondary);
    g.setFont (Palette::font (Palette::smallSize));
    g.drawText (juce::String::fromUTF8 ("\xe2\x97\x80 flat"), strobeReadout.rect(), juce::Justification::centredLeft,
                false);
    g.drawText (juce::String::fromUTF8 ("sharp \xe2\x96\xb6"), strobeReadout.rect(), juce::Justification::centredRight,
                false);
}

} // namespace K390
