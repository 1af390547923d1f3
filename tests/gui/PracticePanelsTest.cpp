// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The practice tools on screen: the take's waveform behind the recorder's locate slider, the
// practice menu (named loops, the speed trainer) and the trainer's speed on the panel, and the
// tuner's strobe view and typed reference.

#include "audio/Recorder.h"
#include "gui/Tuner/SectionTuner.h"
#include "gui/jam/RecorderPracticeMenu.h"
#include "gui/recorder/RecorderUI.h"
#include "look/TunerLayout.h"
#include "support/RecorderRig.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::RecorderRig;

namespace
{
void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** Refreshes `panel` (each refresh's fourth tick only moves the position) until `done`. */
template <typename Condition>
bool refreshUntil (RecorderUI& panel, Condition done)
{
    for (int i = 0; i < 400 && ! done(); ++i)
    {
        panel.UpdateAndDrawReq();
        pump (5);
    }

    return done();
}

} // namespace

TEST (PracticePanels, TheTakesWaveformLiesBehindTheLocateSliderWhereTheTakePlays)
{
    RecorderRig rig;
    auto& r = *rig.recorder;
    RecorderUI::Ptr panel (new RecorderUI (&r, nullptr));
    panel->setSize (370, 90);
    auto& view = panel->getWaveformView();
    EXPECT_FALSE (view.getBounds().isEmpty());
    bool clicks = true, childClicks = true;
    view.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks) << "the slider above keeps the mouse";
    EXPECT_EQ (view.getBounds(), panel->getLocateSlider().getBounds());

    refreshUntil (*panel, [] { return false; });
    EXPECT_TRUE (std::all_of (view.getColumns().begin(), view.getColumns().end(), [] (float c) { return c == 0.0f; }))
        << "no take, no waveform";

    // A take of the rig's ramp input (never silent) up to 30000.
    r.RecPressed (true);
    rig.startFromZero();
    rig.runTo (30000);
    r.RecPressed (false);
    rig.stop();
    ASSERT_EQ (r.getStatus().currentTake.size(), 1);

    ASSERT_TRUE (refreshUntil (
        *panel,
        [&] { return view.getWaveform().isComplete() && ! view.getColumns().empty() && view.getColumns()[0] > 0.0f; }));

    // The slider's range is longer than the take: the columns past its end are empty, those
    // before it are not (the ramp reaches about half scale).
    const auto& columns = view.getColumns();
    const auto takeEnd = (double) r.getStatus().currentTake.getLength();
    const auto range = (double) panel->getLocateSlider().getMaximum() + 1.0;
    ASSERT_LT (takeEnd, range);
    const auto lastFull = (size_t) (takeEnd / range * (double) columns.size()) - 1;

    for (size_t c = 0; c < columns.size(); ++c)
    {
        if (c < lastFull)
            EXPECT_GT (columns[c], 0.1f) << "column " << c;
        else if (c > lastFull + 1)
            EXPECT_EQ (columns[c], 0.0f) << "column " << c;
    }
}

TEST (PracticePanels, TheTitleRowsControlsDoNotOverlap)
{
    RecorderRig rig;
    RecorderUI::Ptr panel (new RecorderUI (rig.recorder.get(), nullptr));
    const std::pair<const char*, juce::Component*> row[] = {
        { "name", &panel->getNameLabel() },         { "new", &panel->getButton ("New") },
        { "open", &panel->getButton ("Open") },     { "LOOPS", &panel->getPracticeButton() },
        { "trainer", &panel->getTrainerLabel() },   { "pitch", &panel->getPitchReadout() },
        { "undo", &panel->getButton ("TakePrev") }, { "redo", &panel->getButton ("TakeNext") },
    };

    for (size_t a = 0; a < std::size (row); ++a)
    {
        EXPECT_TRUE (panel->getLocalBounds().contains (row[a].second->getBounds())) << row[a].first;

        for (size_t b = a + 1; b < std::size (row); ++b)
        {
            EXPECT_FALSE (row[a].second->getBounds().intersects (row[b].second->getBounds()))
                << row[a].first << " and " << row[b].first;
        }
    }

    // The widest transposition and trainer speed fit their places (the labels squeeze text
    // down to their minimum horizontal scale before they cut it).
    const auto fits = [] (juce::Label& label, const juce::String& text)
    {
        const auto width = label.getFont().getStringWidthFloat (text) * label.getMinimumHorizontalScale();
        return width <= (float) label.getWidth();
    };

    EXPECT_TRUE (fits (panel->getPitchReadout(), PitchReadout::textFor (-1150)));
    EXPECT_TRUE (fits (panel->getTrainerLabel(), "100 %"));
}

TEST (PracticePanels, ThePracticeMenuNamesChoosesAndRemovesLoopsAndSetsTheTrainer)
{
    RecorderRig rig;
    auto& r = *rig.recorder;
    RecorderUI::Ptr panel (new RecorderUI (&r, nullptr));
    using M = RecorderPracticeMenu;

    juce::StringArray questions;
    juce::String answer;
    auto ask = [&] (const juce::String& question, const juce::String&, std::function<void (const juce::String&)> reply)
    {
        questions.add (question);
        reply (answer);
    };

    r.setLoopRange ({ 1000, 9000, true });
    answer = "verse";
    EXPECT_TRUE (M::perform (r, M::addLoop, ask));
    r.setLoopRange ({ 20000, 30000, true });
    answer = "chorus";
    EXPECT_TRUE (M::perform (r, M::addLoop, ask));
    ASSERT_EQ (r.getNamedLoops().size(), 2u);

    // The menu lists them (the current one ticked) with rename and delete.
    const auto menu = M::build (r);
    juce::StringArray items;
    bool chorusTicked = false;

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        items.add (it.getItem().text);

        if (it.getItem().itemID == M::chooseLoop + 1)
            chorusTicked = it.getItem().isTicked;
    }

    EXPECT_TRUE (items.contains ("verse") && items.contains ("chorus") && items.contains ("Rename"));
    EXPECT_TRUE (chorusTicked);

    EXPECT_TRUE (M::perform (r, M::chooseLoop + 0, ask));
    EXPECT_EQ (r.getStatus().loop, LocateRange (1000, 9000, true));
    answer = "verse 2";
    EXPECT_TRUE (M::perform (r, M::renameLoop + 0, ask));
    EXPECT_EQ (r.getNamedLoops()[0].name, "verse 2");
    EXPECT_TRUE (M::perform (r, M::deleteLoop + 1, ask));
    EXPECT_EQ (r.getNamedLoops().size(), 1u);
    EXPECT_FALSE (M::perform (r, M::chooseLoop + 1, ask)) << "no second loop any more";
    EXPECT_EQ (questions.size(), 3);

    // The count-in before every pass: toggled by its item, ticked in the menu while on.
    auto countInTicked = [&]
    {
        const auto built = M::build (r);

        for (juce::PopupMenu::MenuItemIterator it (built, true); it.next();)
            if (it.getItem().itemID == M::passCountIn)
                return it.getItem().isTicked;

        ADD_FAILURE() << "no count-in item";
        return false;
    };

    EXPECT_FALSE (countInTicked());
    EXPECT_TRUE (M::perform (r, M::passCountIn, ask));
    EXPECT_TRUE (r.isPassCountIn());
    EXPECT_TRUE (countInTicked());
    EXPECT_TRUE (M::perform (r, M::passCountIn, ask));
    EXPECT_FALSE (r.isPassCountIn());

    // The trainer: its values from the menu, and its speed on the panel while it is on.
    EXPECT_TRUE (M::perform (r, M::startSpeed + 70, ask));
    EXPECT_TRUE (M::perform (r, M::step + 3, ask));
    EXPECT_TRUE (M::perform (r, M::passes + 4, ask));
    EXPECT_TRUE (M::perform (r, M::target + 85, ask));
    EXPECT_FALSE (M::perform (r, M::target + 120, ask));
    EXPECT_TRUE (panel->getTrainerLabel().getText().isEmpty()) << "off: no speed shown";
    EXPECT_TRUE (M::perform (r, M::trainerOnOff, ask));

    SpeedTrainerSettings expected;
    expected.on = true;
    expected.start = 70;
    expected.step = 3;
    expected.passes = 4;
    expected.target = 85;
    EXPECT_EQ (r.getTrainer().getSettings(), expected);
    ASSERT_TRUE (refreshUntil (*panel, [&] { return panel->getTrainerLabel().getText() == "70 %"; }));
}

//==============================================================================
TEST (PracticePanels, TheStrobeViewDriftsWithThePitchAndTheReferenceCanBeTyped)
{
    double now = 0.0;
    SectionTuner tuner (nullptr);
    tuner.clock = [&now] { return now; };

    // Off at first: the LEDs; the switch shows the strobe.
    EXPECT_FALSE (tuner.getTunerLib().isStrobeShown());
    tuner.getStrobeSwitch().triggerClick();
    pump (5);
    EXPECT_TRUE (tuner.getTunerLib().isStrobeShown());

    // A sharp A (441 Hz, +3.9 cents): the bands drift right, 1.96 periods a second.
    tuner.setFreq (441.0f);
    const double before = tuner.getStrobe().getPhase();

    for (int i = 0; i < 4; ++i)
    {
        now += 25.0;
        tuner.tick();
    }

    EXPECT_NEAR (tuner.getStrobe().getPhase() - before, 0.1 * 3.93 * TunerStrobe::periodsPerSecondPerCent, 0.002);

    // A flat one drifts left.
    tuner.setFreq (439.0f);
    const double flatFrom = tuner.getStrobe().getPhase();
    now += 25.0;
    tuner.tick();
    const double moved = std::remainder (tuner.getStrobe().getPhase() - flatFrom, 1.0);
    EXPECT_LT (moved, 0.0);

    // Typed reference: taken to 0.1 Hz within 435 ... 445, refused outside.
    EXPECT_TRUE (tuner.typeReference ("441.3"));
    EXPECT_EQ (tuner.getTunerLib().getReferenceTenths(), 4413);
    EXPECT_EQ (tuner.getReferenceLabel().getText(), "441.3 Hz");
    EXPECT_FALSE (tuner.typeReference ("446"));
    EXPECT_EQ (tuner.getTunerLib().getReferenceTenths(), 4413);

    // Through the label, as its editor hands over what was typed; a refused value is put back.
    tuner.getReferenceLabel().setText ("437.5", juce::sendNotificationSync);
    EXPECT_EQ (tuner.getTunerLib().getReferenceTenths(), 4375);
    EXPECT_EQ (tuner.getReferenceLabel().getText(), "437.5 Hz");
    tuner.getReferenceLabel().setText ("four forty", juce::sendNotificationSync);
    EXPECT_EQ (tuner.getTunerLib().getReferenceTenths(), 4375);
    EXPECT_EQ (tuner.getReferenceLabel().getText(), "437.5 Hz");

    // The arrows step whole hertz from a typed value.
    tuner.getControl (SectionTuner::raiseReferenceButton).triggerClick();
    pump (5);
    EXPECT_EQ (tuner.getReferenceLabel().getText(), "438.5 Hz");
}
