// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The tuner section: on the simulated pedal end to end, its controls, and what it paints.

#include "audio/DspLoader.h"
#include "gui/SectionTab.h"
#include "gui/Tuner/SectionTuner.h"
#include "look/TunerLayout.h"
#include "support/FakeOwner.h"
#include "support/GuiRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace K390;
using QelTest::AppRig;
using QelTest::GuiRig;
using IC = InstController;

namespace
{
/** The brightest channel of the pixel at the middle of LED `led`. */
int ledLevel (const juce::Image& image, int led)
{
    // The centre pixel of an LED is read from the layout tables. The brightest of its three
    // channels is taken, so the check holds whatever the LED's colour.
    const auto c = image.getPixelAt (TunerLayout::ledX[led] + TunerLayout::ledWidth / 2,
                                     TunerLayout::ledY[led] + TunerLayout::ledHeight / 2);
    return juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
}

/** The brightness of the middle of an arrow. */
int arrowLevel (const juce::Image& image, const TunerLayout::Box& arrow)
{
    // Only the red channel is sampled, at x + 9 and halfway down the arrow's box.
    return image.getPixelAt (arrow.x + 9, arrow.y + arrow.h / 2).getRed();
}

void writeForLooking (juce::Component& c, const char* name)
{
    const auto file = juce::File (QEL_TEST_OUTPUT_DIR).getChildFile (name);
    // Deleting the file first means a failed write leaves no stale picture. When no stream can be
    // opened, nothing is written.
    file.deleteFile();

    if (auto out = file.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), *out);
}

/** Clicks `b` as the mouse would (the click arrives through the message loop). */
void click (juce::Button& b)
{
    // The click reaches the button through the message loop, so two milliseconds of pumping let it
    // arrive before the caller checks the result.
    b.triggerClick();
    AppRig::pump (2);
}

/** Module files are looked up afresh in the test's own resources folder. */
struct FreshModuleLoader
{
    // Deleting the loader singleton before and after the test makes the next user create a new
    // one, which looks up module files again.
    FreshModuleLoader() { DspLoader::deleteInstance(); }
    ~FreshModuleLoader() { DspLoader::deleteInstance(); }
};

/** A section with no controller, its clock in the test's hands. */
struct Section
{
    // The clock lambda captures `this`, so a `Section` must stay where it was made and must not be
    // copied. `now` is declared before `tuner`, so it is set before the section is built.
    Section()
    {
        tuner.clock = [this] { return now; };
    }

    double now = 0.0;
    SectionTuner tuner{ nullptr };
};
} // namespace

//==============================================================================
TEST (TunerSection, ShowsAFlatLowEFromThePedalAndBypassesThePedalWhileItIsOpen)
{
    GuiRig rig;
    rig.folders.createUserFolders();
    const FreshModuleLoader loader;
    // The tuner module is copied into the rig's resources before start, so that the engine finds
    // it when it loads; the assert below checks this.
    juce::File (QEL_TEST_SHARE_DIR)
        .getChildFile ("resources/Tuner.qel")
        .copyFileTo (rig.folders.contents().getChildFile ("resources/Tuner.qel"));

    // A low E about 20 cents flat, plucked every two seconds.
    rig.pedal.setGuitarPitches ({ 81.46 });
    rig.pedal.setGuitarPluckInterval (2.0);
    rig.start();
    ASSERT_TRUE (rig.controller->getDspMain()->getTuner().hasModule());

    auto& main = rig.main();
    // The main window goes on the desktop so the tab page can actually show.
    main.addToDesktop (0);
    main.setVisible (true);
    auto& tabs = main.getTabSection();
    auto& tuner = tabs.getTuner();
    EXPECT_FALSE (tuner.isShownOnPage());
    EXPECT_FALSE (rig.pedal.getMidi().isBypassed());

    click (tabs.getTabButton (SectionTab::tunerPage));
    EXPECT_TRUE (tuner.isShownOnPage());
    EXPECT_TRUE (AppRig::waitFor ([&rig] { return rig.pedal.getMidi().isBypassed(); }, 2000)) << "bypass on";

    // Audio advances only when stepped, so each poll steps four times before looking for a note
    // and a target LED, for up to 5000 ms.
    const bool read = AppRig::waitFor (
        [&]
        {
            rig.pedal.stepAudio (4);
            return tuner.getDisplay().hasSignal() && tuner.getDisplay().getTarget() >= 0;
        },
        5000);

    ASSERT_TRUE (read) << "the tuner read the guitar";
    const auto& display = tuner.getDisplay();
    EXPECT_EQ (display.getNote(), 7) << "E";
    EXPECT_STREQ (TunerScale::noteName (display.getNote()), "E");
    // LED 10 is the centre of the row of 21 LEDs, so a target between 5 and 9 lies left of it, on
    // the flat side.
    EXPECT_LT (display.getTarget(), 10) << "left of centre: flat";
    EXPECT_GT (display.getTarget(), 4) << "by about 20 cents, four LEDs";

    for (int led = 10; led < 21; ++led)
        EXPECT_EQ (display.getBrightness (led), 0) << "nothing lit right of centre, LED " << led;

    writeForLooking (tuner, "tuner-flat-low-e.png");
    const auto picture = tuner.createComponentSnapshot (tuner.getLocalBounds());
    EXPECT_GT (ledLevel (picture, display.getTarget()), 200) << "the LED glows";
    // LED 14 lies right of centre and must stay dark when the note is flat.
    EXPECT_LT (ledLevel (picture, 14), 100);
    EXPECT_GT (arrowLevel (picture, TunerLayout::tuneUpArrow), 180) << "tune up";
    EXPECT_LT (arrowLevel (picture, TunerLayout::tuneDownArrow), 80);

    // Leaving the tuner page ends the pedal's bypass and sets the controller's answer back to 0.
    tabs.showPage (SectionTab::searchPage);
    EXPECT_FALSE (tuner.isShownOnPage());
    EXPECT_TRUE (AppRig::waitFor ([&rig] { return ! rig.pedal.getMidi().isBypassed(); }, 2000)) << "bypass off";
    EXPECT_EQ (rig.call (IC::IsTunerVisible), 0);

    main.removeFromDesktop();
}

TEST (TunerSection, ModesCalibrationAndHalfTuningFollowTheButtonsWhichTakeNoFocus)
{
    Section s;
    auto& tuner = s.tuner;
    using C = SectionTuner;

    // None of the tuner's controls can take the keyboard focus, so clicking them never pulls the
    // focus away from elsewhere.
    for (int c = 0; c < C::numControls; ++c)
        EXPECT_FALSE (tuner.getControl ((C::Control) c).getWantsKeyboardFocus()) << c;

    // Modes: next goes round the ring, previous back.
    juce::StringArray names;

    for (int i = 0; i < 9; ++i)
    {
        // Each click moves one mode forward, and the name is read after every click.
        click (tuner.getControl (C::nextModeButton));
        names.add (tuner.getMode().GetName());
    }

    EXPECT_EQ (names.joinIntoString (","), "Guitar,Bass,Drop D,Open A,Open G,Open E,Open D,DADGAD,Chromatic");
    click (tuner.getControl (C::previousModeButton));
    EXPECT_EQ (tuner.getMode().GetName(), "DADGAD");

    // The reference stops at 435 and 445.
    for (int i = 0; i < 8; ++i)
        click (tuner.getControl (C::lowerReferenceButton));

    // Eight clicks down go past the lower limit, so the reference stops at 435.
    EXPECT_EQ (tuner.getTunerLib().getReference(), 435);

    // From 435, thirteen clicks up would reach 448 without a limit, so ending at 445 shows the
    // upper limit holding.
    for (int i = 0; i < 13; ++i)
        click (tuner.getControl (C::raiseReferenceButton));

    EXPECT_EQ (tuner.getTunerLib().getReference(), 445);

    // Half tuning: at most one key on, and the one that is on goes off when clicked.
    auto& one = tuner.getControl (C::oneDownButton);
    auto& two = tuner.getControl (C::twoDownButton);
    struct Step
    {
        juce::Button* click;
        bool oneOn, twoOn;
        TunerLib::TUNER_HALF_TUNING half;
    };

    // Clicking "two" lights it alone, and clicking "one" then switches "two" off. Clicking the lit
    // key again turns half tuning off, for both keys in turn.
    const Step steps[] = {
        { &two, false, true, TunerLib::TUNER_HALF_TWO },   { &one, true, false, TunerLib::TUNER_HALF_ONE },
        { &one, false, false, TunerLib::TUNER_HALF_NONE }, { &two, false, true, TunerLib::TUNER_HALF_TWO },
        { &two, false, false, TunerLib::TUNER_HALF_NONE },
    };

    for (const auto& step : steps)
    {
        click (*step.click);
        EXPECT_EQ (one.getToggleState(), step.oneOn);
        EXPECT_EQ (two.getToggleState(), step.twoOn);
        EXPECT_EQ (tuner.getTunerLib().getHalfTuning(), step.half);
    }
}

TEST (TunerSection, TheSettingsLiveInTheControllerAndOutlastTheSection)
{
    TunerLib shared;
    shared.setReference (437);
    shared.setHalfTuning (TunerLib::TUNER_HALF_ONE);

    // The fake controller answers GetTunerLib by writing a pointer to the shared settings through
    // `p`, when `p` is not null. Every call, this one included, still goes on to `FakeOwner`,
    // which counts calls by code.
    struct Owner : QelTest::FakeOwner
    {
        int DirectCall (int code, int a, int b, int c, void* p) override
        {
            if (code == GetTunerLib && p != nullptr)
                *static_cast<TunerLib**> (p) = lib;

            return FakeOwner::DirectCall (code, a, b, c, p);
        }

        TunerLib* lib = nullptr;
    } controller;

    controller.lib = &shared;

    {
        // While the section exists it works on the controller's settings, and its keys start out
        // showing them. One raise gives 437 + 1 = 438, and clicking the lit one-down key turns
        // half tuning off. Both changes outlast the section's scope.
        SectionTuner tuner (&controller);
        EXPECT_EQ (tuner.getTunerLib().getReference(), 437);
        EXPECT_TRUE (tuner.getControl (SectionTuner::oneDownButton).getToggleState()) << "the keys show the settings";
        click (tuner.getControl (SectionTuner::raiseReferenceButton));
        click (tuner.getControl (SectionTuner::oneDownButton));
    }

    EXPECT_EQ (shared.getReference(), 438);
    EXPECT_EQ (shared.getHalfTuning(), TunerLib::TUNER_HALF_NONE);
    // The section never went on screen, so it never asked for bypass.
    EXPECT_EQ (controller.callsOf (EngineOwner::ReqEnterBypass), 0) << "never on screen, never bypassed";
}

TEST (TunerSection, TheDisplayFadesAndClearsThreeSecondsAfterTheLastPitch)
{
    Section s;
    auto& tuner = s.tuner;

    // At 0 ms on the test clock, 440 Hz lands on the centre LED 10 at brightness 4, and both
    // arrows light.
    tuner.setFreq (440.0f);
    EXPECT_TRUE (tuner.getDisplay().hasSignal());
    EXPECT_EQ (tuner.getDisplay().getBrightness (10), 4);

    const auto lit = tuner.createComponentSnapshot (tuner.getLocalBounds());
    EXPECT_GT (ledLevel (lit, 10), 200);
    EXPECT_GT (arrowLevel (lit, TunerLayout::tuneUpArrow), 180) << "in tune: both arrows";
    EXPECT_GT (arrowLevel (lit, TunerLayout::tuneDownArrow), 180);

    // The signal still holds at 2900 ms and is gone at 3100 ms, so it is cleared somewhere between
    // 2.9 and 3.1 seconds after the last pitch.
    s.now = 2900.0;
    tuner.tick();
    EXPECT_TRUE (tuner.getDisplay().hasSignal());

    s.now = 3100.0;
    tuner.tick();
    EXPECT_FALSE (tuner.getDisplay().hasSignal());

    const auto dark = tuner.createComponentSnapshot (tuner.getLocalBounds());
    EXPECT_LT (ledLevel (dark, 10), 120) << "no LEDs without a signal";
    EXPECT_LT (arrowLevel (dark, TunerLayout::tuneUpArrow), 80);

    // A 12 Hz pitch is not taken, so no signal comes back.
    tuner.setFreq (12.0f);
    EXPECT_FALSE (tuner.getDisplay().hasSignal());
}

TEST (TunerSection, TheWheelPlaysAPitchAHertzAStep)
{
    Section s;
    auto& tuner = s.tuner;
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &tuner, &tuner, juce::Time(), {}, juce::Time(), 1, false);

    // The cents shown are turned back into hertz against 440 Hz: 440 × 2^(cents / 1200).
    auto hzShown = [&tuner] { return 440.0 * std::pow (2.0, tuner.getDisplay().getCents() / 1200.0); };

    auto wheel = [&] (float dx, float dy)
    {
        juce::MouseWheelDetails details{};
        details.deltaX = dx;
        details.deltaY = dy;
        tuner.mouseWheelMove (event, details);
        return hzShown();
    };

    // The first wheel movement only sets the starting pitch. Each later step moves it by 1 Hz:
    // down raises it, up lowers it, and a positive sideways delta also lowers it.
    const double start = wheel (0.0f, -0.1f);
    EXPECT_NEAR (wheel (0.0f, -0.1f), start + 1.0, 1.0e-3) << "scrolling down raises it";
    EXPECT_NEAR (wheel (0.0f, 0.1f), start, 1.0e-3) << "scrolling up lowers it";
    EXPECT_NEAR (wheel (0.3f, 0.0f), start - 1.0, 1.0e-3) << "so does a sideways movement";
    EXPECT_TRUE (tuner.getDisplay().hasSignal());
}
