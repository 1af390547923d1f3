// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/TunerDisplay.h"
#include "lib/TunerLib.h"
#include "lib/TunerModes.h"
#include "lib/TunerStrobe.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace K390
{
class EngineOwner;

/** The tuner section, on the tab section's tuner page: the pitch arriving on the input as the
    nearest note (chromatic mode) or string (the other eight modes), and how far it is from it
    on an arc of 21 LEDs, five cents apart; arrows either side of the display point the way to
    tune.

    The strobe switch puts a strobe view in place of the LEDs: stripes that drift right when the
    pitch is sharp and left when flat, faster the further off, still within 0.1 cent, with the
    deviation in cents to 0.1 under them (for setting intonation).

    Below the display: the mode (next and previous in the ring), the half tuning (one or two
    semitones down; at most one of the two keys is on, and clicking the one that is on turns it
    off) and the reference pitch of A4 (435 to 445 Hz; the arrows step whole hertz, and a click
    on the readout lets a value be typed to 0.1 Hz). The reference and the half tuning live
    in the controller's TunerLib (direct call 40), so they stay for the whole run; the mode
    starts at Chromatic with each section. The mouse wheel over the section plays a simulated
    pitch (220 Hz at first, a hertz up for each step down and a hertz down for each other step).

    While the section is on screen the pedal bypasses its effects (direct call 54 when it
    appears, 55 when it goes), and the audio engine feeds the tuner module, whose pitches arrive
    through setFreq().

    Message thread only.
*/
class SectionTuner : public juce::Component, private juce::Button::Listener, private juce::Timer
{
public:
    /** `controller` gives the tuner settings and takes the bypass requests; without one (tests)
        the section keeps settings of its own and sends nothing. */
    explicit SectionTuner (EngineOwner* controller);
    ~SectionTuner() override;

    /** A detected pitch in Hz; 15 Hz or less (the module's 0 for silence) shows no signal. */
    void setFreq (float hz);

    /** While the window cannot be seen the display's timer rests (true); it runs again when
        there is something to animate (false). */
    void setPaused (bool shouldPause);
    bool isTicking() const noexcept { return isTimerRunning(); }

    /** The next mode in the ring (true) or the previous one (false). */
    void ChangeMode (bool next);

    /** One hertz lower (true) or higher (false), within 435 ... 445 Hz. */
    void ChangeCalibration (bool lower);

    void ChangeHalfTuning (TunerLib::TUNER_HALF_TUNING halfTuning);

    /** Shows the strobe view (true) or the LEDs (false); the choice stays with the tuner's
        settings. */
    void setStrobeShown (bool shown);

    /** Takes a typed reference ("440.5", "441 Hz"); false (nothing changes) when it is not a
        number from 435.0 to 445.0. */
    bool typeReference (const juce::String& text);

    void paint (juce::Graphics& g) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    //==============================================================================
    enum Control
    {
        nextModeButton = 0,
        previousModeButton,
        lowerReferenceButton,
        raiseReferenceButton,
        twoDownButton,
        oneDownButton,
        numControls
    };

    juce::Button& getControl (Control c) noexcept { return *controls[(size_t) c]; }
    QelJuce_Tuner_ModeBase& getMode() const noexcept { return modes.current(); }
    const TunerLib& getTunerLib() const noexcept { return *tuner; }
    const TunerDisplay& getDisplay() const noexcept { return display; }
    const TunerStrobe& getStrobe() const noexcept { return strobe; }
    juce::Button& getStrobeSwitch() noexcept { return strobeSwitch; }
    juce::Label& getReferenceLabel() noexcept { return referenceLabel; }

    /** Whether the section counts as on screen: it and every component above it are visible. */
    bool isShownOnPage() const noexcept { return shown; }

    /** The clock of the detections and ticks, in milliseconds; tests replace it. */
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    /** Runs one timer tick now (tests drive the display with it). */
    void tick() { timerCallback(); }

private:
    class ShownWatcher;

    void buttonClicked (juce::Button* b) override;
    void timerCallback() override;
    void updateShown();
    void showReference();
    void paintStrobe (juce::Graphics& g);

    EngineOwner* controller;
    TunerLib ownTuner;
    TunerLib* tuner = &ownTuner;
    TunerModeRing modes;
    TunerDisplay display;
    TunerStrobe strobe;
    juce::TextButton strobeSwitch{ "STROBE" };
    juce::Label referenceLabel{ "Reference", {} };
    bool shown = false;
    bool paused = false;

    std::array<std::unique_ptr<juce::ImageButton>, numControls> controls;
    juce::Image skin, ledsOff, ledGreen, ledRed, displayOff, stringImages[7], noteImages[12];
    juce::Image tuneUpOff, tuneUpOn, tuneDownOff, tuneDownOn;
    std::unique_ptr<ShownWatcher> watcher;

    /** The wheel's simulated pitch, kept for the whole run. */
    static float simulatedHz;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionTuner)
};

} // namespace K390
