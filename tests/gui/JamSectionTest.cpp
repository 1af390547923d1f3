// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The jam section with panels of known heights (fake panels over fake items): the column, the
// scroll range and the wheel, which panels refresh, the add strip with the transport stopped and
// running, folding, closing, and the panel the controller closes before the application quits.

#include "audio/DspMain.h"
#include "audio/Synchronizer.h"
#include "gui/SectionJam.h"
#include "support/FakeItem.h"
#include "support/GuiRig.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::AppRig;
using QelTest::FakeItem;
using QelTest::GuiRig;
using IC = InstController;

namespace
{
/** A panel of a fixed height (folded: 20) that records what the section asks of it. */
class FakePanel : public JamItem
{
public:
    // Keeps a pointer to the item it shows, without owning it. engineWillClose clears it, and
    // jamItemClose then refuses without touching the item.
    FakePanel (EngineOwner* owner, PlayableItem& it, int height) : JamItem (owner), item (&it)
    {
        // The first image is 20 pixels tall and the second `height`; the folding test sees a
        // folded panel 20 high. The column's tops and content heights below are sums of these
        // heights.
        setImages (juce::Image (juce::Image::ARGB, 378, 20, true), juce::Image (juce::Image::ARGB, 378, height, true));
    }

    // Counts every request before deciding, so `closes` includes refused ones. A close goes ahead
    // only when it is allowed and the item is still there. It then asks the owner to remove the
    // jam item by type and index, and a nonzero answer from DirectCall counts as removed.
    bool jamItemClose() override
    {
        ++closes;

        if (! allowClose || item == nullptr)
            return false;

        const int type = item->getItemType();
        return getOwner()->DirectCall (IC::RemoveJamItem, type, item->getIndex(), 0, nullptr) != 0;
    }

    // The item announces its removal here. Clearing the pointer keeps a later close from reaching
    // a removed item, which ThePanelOfARemovedItemHearsTheEngineClose checks.
    void engineWillClose() override { item = nullptr; }
    void UpdateAndDrawReq() override { ++refreshes; }
    // `refreshing` mirrors the section's start and stop requests, so OnlyPanelsOnScreenRefresh can
    // read which panels the section keeps updating.
    void StartUpdating() override { refreshing = true; }
    void StopUpdating() override { refreshing = false; }

    PlayableItem* item;
    bool refreshing = false;
    // Set to false to make jamItemClose refuse as the controller would, without asking it.
    bool allowClose = true;
    int refreshes = 0, closes = 0;
};

/** Makes fake panels: the rhythm machine's of `rhythmHeight`, recorders' from `recorderHeights`
    in turn (the last one repeating). */
struct FakePanels : ItemPanelFactory
{
    // Rhythm machines get rhythmHeight. Recorders read recorderHeights at `next`, clamped to the
    // last entry: with { 91, 100 } the recorders get 91, 100, 100, since the third reads index
    // jmin (2, 1) = 1. `next` is never reset, so it counts every recorder panel this factory has
    // made.
    ItemPanel::Ptr createPanel (PlayableItem& item) override
    {
        int height = rhythmHeight;

        if (item.getItemType() == PlayableItem::RecorderItem)
            height = recorderHeights[juce::jmin (next++, (int) recorderHeights.size() - 1)];

        // `made` records each panel in creation order without owning it; the returned Ptr is what
        // the section keeps.
        auto* panel = new FakePanel (owner, item, height);
        made.push_back (panel);
        return panel;
    }

    // The rig sets this to the controller, so a panel's close request reaches it.
    EngineOwner* owner = nullptr;
    int rhythmHeight = 125;
    std::vector<int> recorderHeights{ 91 };
    int next = 0;
    std::vector<FakePanel*> made;
};

/** The application with its main component, fake items and fake panels. */
struct JamSectionRig
{
    JamSectionRig()
    {
        // The user folders exist before the application starts.
        rig.folders.createUserFolders();
        rig.start();
        auto* dsp = rig.controller->getDspMain();
        // From here on, every item added is a FakeItem of the requested type.
        dsp->setItemFactory ([] (PlayableItem::PlayableItemType type) -> PlayableItem::Ptr
                             { return new FakeItem (type, 0.0f); });

        // Removes the recorder at place 0 until none is left, so each rig starts with no
        // recorders.
        while (dsp->removeItem (PlayableItem::RecorderItem, 0))
        {
        }

        // The section asks this factory for panels at its next layout, and each panel closes
        // through the controller.
        panels.owner = rig.controller.get();
        section().setPanelFactory (&panels);
    }

    ~JamSectionRig()
    {
        // The transport state comes from a singleton shared by every rig. Stopping it here keeps a
        // running case from carrying into the next one.
        Synchronizer::getInstance()->getState().StopImmediately();
        // `panels` is declared after `rig` and so is destroyed before it; the section must not
        // keep pointing at it.
        section().setPanelFactory (nullptr);
    }

    SectionJam& section() { return rig.main().getJamSection(); }

    /** Adds the items directly (the Tool Set stays unedited) and lays the section out. */
    void add (bool rhythm, int recorders)
    {
        // Items go straight into the DSP side. UpdateAndDrawReq then lays out the section, which
        // makes a panel for each new item through the factory.
        auto* dsp = rig.controller->getDspMain();

        if (rhythm)
            dsp->addItem (PlayableItem::RhythmMachine);

        for (int i = 0; i < recorders; ++i)
            dsp->addItem (PlayableItem::RecorderItem);

        section().UpdateAndDrawReq();
    }

    // Indexes the section's panel list, where the rhythm panel comes first when there is one. The
    // cast relies on every panel coming from FakePanels.
    FakePanel& panel (int i) { return *dynamic_cast<FakePanel*> (section().getPanels()[i].get()); }

    int items()
    {
        // Counts from a copy of the jam array, so the result shows what the DSP side holds, not
        // what the section shows.
        const auto jam = rig.controller->getDspMain()->copyJamArray();
        return jam->getNumRecorders() + (jam->getRhythmItem() != nullptr ? 1 : 0);
    }

    void press (int x)
    {
        auto& adder = section().getAdder();
        // A left-button press at (x, 20) in the strip's own coordinates. The cases use x 100 for
        // the left half, 186 for the gap and 300 for the right half.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { (float) x, 20.0f },
                                  juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &adder, &adder,
                                  juce::Time::getCurrentTime(), { (float) x, 20.0f }, juce::Time::getCurrentTime(), 1,
                                  false);
        adder.mouseDown (e);
    }

    void wheel (float dy)
    {
        auto& s = section();
        juce::MouseWheelDetails w{ 0.0f, dy, false, false, false };
        // A wheel event at (10, 10) in the section. A negative dy scrolls down one 16-pixel step
        // and a positive dy scrolls up, as the first test shows.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, {}, 0.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, &s, &s, juce::Time::getCurrentTime(), { 10.0f, 10.0f },
                                  juce::Time::getCurrentTime(), 0, false);
        s.mouseWheelMove (e, w);
    }

    // Declared before `panels`, so it is built first and destroyed last.
    GuiRig rig;
    FakePanels panels;
};
} // namespace

TEST (JamSection, TheColumnStacksTheRhythmPanelFirstAndScrollsOnlyPast308)
{
    // The section shows 308 pixels, and the content is the panel heights plus the 49-pixel add
    // strip. So 125 + 134 + 49 = 308 fits, while 125 + 135 + 49 = 309 scrolls. With a rhythm
    // machine and two recorders of 91, the tops are 0, 125 and 216 and the content is 356. Without
    // a rhythm machine the strip offers both kinds.
    const struct
    {
        const char* what;
        bool rhythm;
        std::vector<int> recorders;
        std::vector<int> tops;
        int content;
        bool scrolls;
        int adderMode;
    } cases[] = {
        { "empty jam", false, {}, {}, 49, false, JamItemAdder::RhythmAndRecorder },
        { "exactly 308", true, { 134 }, { 0, 125 }, 308, false, JamItemAdder::RecorderOnly },
        { "one pixel more", true, { 135 }, { 0, 125 }, 309, true, JamItemAdder::RecorderOnly },
        { "recorders only", false, { 91, 91 }, { 0, 91 }, 231, false, JamItemAdder::RhythmAndRecorder },
        { "rhythm and two recorders", true, { 91, 91 }, { 0, 125, 216 }, 356, true, JamItemAdder::RecorderOnly },
    };

    for (const auto& c : cases)
    {
        JamSectionRig jam;
        // The factory keeps a nonempty height list even when no recorder is added.
        jam.panels.recorderHeights = c.recorders.empty() ? std::vector<int>{ 91 } : c.recorders;
        jam.add (c.rhythm, (int) c.recorders.size());
        auto& section = jam.section();

        ASSERT_EQ (section.getPanels().size(), (int) c.tops.size()) << c.what;

        for (int i = 0; i < (int) c.tops.size(); ++i)
        {
            EXPECT_EQ (jam.panel (i).layoutTop, c.tops[(size_t) i]) << c.what << ", panel " << i;
            // Panels sit 4 pixels from the left at their layout tops, because the column is not
            // scrolled yet.
            EXPECT_EQ (jam.panel (i).getPosition(), juce::Point<int> (4, c.tops[(size_t) i])) << c.what;
            EXPECT_EQ (jam.panel (i).getParentComponent(), &section) << c.what;
        }

        if (c.rhythm)
        {
            EXPECT_EQ (jam.panel (0).item->getItemType(), PlayableItem::RhythmMachine) << c.what << ": rhythm first";
        }

        EXPECT_EQ (section.getContentHeight(), c.content) << c.what;
        EXPECT_EQ (section.getScrollBar().isEnabled(), c.scrolls) << c.what;
        EXPECT_EQ (section.getAdder().getMode(), c.adderMode) << c.what;
        // The strip follows the last panel: its top is the content height less its own 49 pixels.
        EXPECT_EQ (section.getAdder().getY(), c.content - 49) << c.what;

        // The wheel scrolls in steps of 16 only when the column is longer than the section.
        jam.wheel (-1.0f);
        // One step down moves 16 pixels, or to the end of the range if that is nearer. 356 - 308 =
        // 48 allows all 16, but 309 - 308 = 1 allows only 1.
        EXPECT_EQ ((int) section.getScrollBar().getCurrentRangeStart(),
                   c.scrolls ? juce::jmin (16, c.content - 308) : 0)
            << c.what;
        // Two steps up from at most 16 must stop at 0.
        jam.wheel (1.0f);
        jam.wheel (1.0f);
        EXPECT_EQ ((int) section.getScrollBar().getCurrentRangeStart(), 0) << c.what << ": not above the top";
    }
}

TEST (JamSection, OnlyPanelsOnScreenRefresh)
{
    JamSectionRig jam;
    jam.panels.recorderHeights = { 100 };
    jam.add (true, 3); // rhythm 0-125, recorders 125-225, 225-325, 325-425, strip to 474

    // A panel refreshes while any of its pixel rows lies in the visible rows [scroll, scroll +
    // 308). At 0, rows 0-307 miss the third recorder at 325. At 124, the rhythm panel's last row
    // 124 is visible, and the view reaches row 431, which covers 325. At 125 the rhythm panel ends
    // exactly where the view starts. 166 is the end of the range, 474 - 308.
    const struct
    {
        int scroll;
        bool refreshing[4];
    } cases[] = {
        { 0, { true, true, true, false } },   // the third recorder starts at 325, below the section
        { 124, { true, true, true, true } },  // the rhythm panel shows its last pixel row
        { 125, { false, true, true, true } }, // its bottom lies on the section's top: off screen
        { 166, { false, true, true, true } },
    };

    for (const auto& c : cases)
    {
        jam.section().scrollTo (c.scroll);
        // Confirms that scrollTo was not clamped, so the expected flags belong to that exact
        // position.
        ASSERT_EQ ((int) jam.section().getScrollBar().getCurrentRangeStart(), c.scroll);

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (jam.panel (i).refreshing, c.refreshing[i]) << "scroll " << c.scroll << ", panel " << i;
    }

    // While the section's updating is stopped nothing refreshes and nothing is laid out.
    jam.section().scrollTo (0);
    // Stopping the section stops every panel, on screen or not.
    jam.rig.main().stopUpdatingJamSection();

    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (jam.panel (i).refreshing) << i;

    const int refreshes = jam.panel (0).refreshes;
    jam.section().UpdateAndDrawReq();
    // A layout request made while stopped reaches no panel.
    EXPECT_EQ (jam.panel (0).refreshes, refreshes);

    // Restarting at scroll 0 starts only the panels on screen and refreshes them at once.
    jam.rig.main().startUpdatingJamSection();
    EXPECT_TRUE (jam.panel (0).refreshing);
    EXPECT_FALSE (jam.panel (3).refreshing);
    EXPECT_GT (jam.panel (0).refreshes, refreshes);
}

TEST (JamSection, TheAddStripAddsWhatItsHalvesSayOnlyWhileTheTransportIsStopped)
{
    // Without a rhythm machine, the strip's left half adds one and its right half adds a recorder,
    // with a gap around x 186 between them. With a rhythm machine, the whole strip adds recorders.
    // Nothing is added while the transport runs.
    const struct
    {
        const char* what;
        bool rhythm;
        int x;
        bool running;
        int rhythmsAfter, recordersAfter;
    } cases[] = {
        { "left half: a rhythm machine", false, 100, false, 1, 0 },
        { "the gap: nothing", false, 186, false, 0, 0 },
        { "right half: a recorder", false, 300, false, 0, 1 },
        { "with a rhythm machine, anywhere: a recorder", true, 100, false, 1, 1 },
        { "while playing: nothing", false, 100, true, 0, 0 },
        { "while playing, with a rhythm machine: nothing", true, 300, true, 1, 0 },
    };

    for (const auto& c : cases)
    {
        JamSectionRig jam;
        jam.add (c.rhythm, 0);
        auto& shared = Synchronizer::getInstance()->getState();

        if (c.running)
        {
            shared.Start();
            // Two audio steps let the transport actually leave its stopped state before the press.
            jam.rig.pedal.stepAudio (2);
            ASSERT_FALSE (shared.isStopped()) << c.what;
        }

        jam.press (c.x);
        // The checks come after the message loop has run, so any work the press posted is done.
        AppRig::pump (30);
        shared.StopImmediately();

        const auto snapshot = jam.rig.controller->getDspMain()->copyJamArray();
        EXPECT_EQ (snapshot->getRhythmItem() != nullptr ? 1 : 0, c.rhythmsAfter) << c.what;
        EXPECT_EQ (snapshot->getNumRecorders(), c.recordersAfter) << c.what;

        // Something was added when the count afterwards exceeds the count before. With a rhythm
        // machine and a new recorder, 1 + 1 > 1 holds; a refused press leaves 1 > 1, which is
        // false.
        const bool added = c.rhythmsAfter + c.recordersAfter > (c.rhythm ? 1 : 0);
        // The project's edited flag follows exactly whether an item was added.
        EXPECT_EQ (jam.rig.controller->getProject().edited, added) << c.what << ": an addition is an edit";

        if (added)
        {
            EXPECT_EQ (jam.section().getPanels().size(), c.rhythmsAfter + c.recordersAfter)
                << c.what << ": the new item's panel is shown at the next layout";
        }
    }
}

TEST (JamSection, FoldingShrinksAPanelToItsTitleAndMovesTheOthersUp)
{
    JamSectionRig jam;
    jam.panels.recorderHeights = { 91 };
    jam.add (true, 2);

    auto& rhythm = jam.panel (0);
    // triggerClick posts the click, so the message loop is pumped before the checks.
    rhythm.getFoldButton().triggerClick();
    AppRig::pump (50);

    EXPECT_EQ (rhythm.getFoldState(), JamItem::Folded);
    // Folded, the rhythm panel is 20 high, so the recorders move to 20 and 20 + 91 = 111. The
    // content becomes 20 + 2 * 91 + 49 = 251, which is under 308, so the bar turns off.
    EXPECT_EQ (rhythm.getHeight(), 20);
    EXPECT_EQ (jam.panel (1).layoutTop, 20);
    EXPECT_EQ (jam.panel (2).layoutTop, 111);
    EXPECT_EQ (jam.section().getContentHeight(), 20 + 182 + 49);
    EXPECT_FALSE (jam.section().getScrollBar().isEnabled());

    rhythm.getFoldButton().triggerClick();
    AppRig::pump (50);
    EXPECT_EQ (rhythm.getFoldState(), JamItem::Expanded);
    // Unfolding brings the panel back to 125 and the recorders back below it.
    EXPECT_EQ (jam.panel (1).layoutTop, 125);
}

TEST (JamSection, ClosingRemovesTheItemUnlessTheControllerRefuses)
{
    JamSectionRig jam;
    jam.add (true, 2);
    ASSERT_EQ (jam.items(), 3);

    // A refused close keeps the panel; the close still records an edit.
    auto& first = jam.panel (1);
    // Panel 1 is the first recorder, since the rhythm panel comes first.
    first.allowClose = false;
    first.getCloseButton().triggerClick();
    AppRig::pump (50);
    // The click reached the panel once, but the panel refused without asking the controller, so
    // the item count stays at 3.
    EXPECT_EQ (first.closes, 1);
    EXPECT_EQ (jam.items(), 3);
    EXPECT_TRUE (jam.rig.controller->getProject().edited);
    EXPECT_EQ (jam.section().getPanels().size(), 3);

    // An accepted one removes the item; its panel leaves the section at the next layout.
    first.allowClose = true;
    first.getCloseButton().triggerClick();
    AppRig::pump (50);
    EXPECT_EQ (jam.items(), 2);
    ASSERT_EQ (jam.section().getPanels().size(), 2);
    // Index 1 now holds the second recorder, laid out right under the 125-pixel rhythm panel.
    EXPECT_EQ (jam.panel (1).layoutTop, 125) << "the second recorder moved up";

    // `made[1]` is the first recorder's panel, because the rhythm panel was made first; no child
    // of the section may still be it.
    for (int i = 0; i < jam.section().getNumChildComponents(); ++i)
        EXPECT_NE (jam.section().getChildComponent (i), static_cast<juce::Component*> (jam.panels.made[1]))
            << "the closed panel left the section";
}

TEST (JamSection, ThePanelOfARemovedItemHearsTheEngineClose)
{
    JamSectionRig jam;
    jam.add (false, 1);
    auto* panel = &jam.panel (0);
    // This reference keeps the panel alive after the section drops it, so its fields can still be
    // read.
    const FakePanel::Ptr keep (panel);
    ASSERT_NE (panel->item, nullptr);

    // The item is removed on the DSP side, not through the panel, so only engineWillClose can tell
    // the panel.
    jam.rig.controller->getDspMain()->removeItem (PlayableItem::RecorderItem, 0);
    jam.section().UpdateAndDrawReq(); // the section lets go of its snapshot and of the panel
    AppRig::pump (30);

    EXPECT_EQ (panel->item, nullptr) << "the item told its panel before it went";
    EXPECT_EQ (panel->getParentComponent(), nullptr);
}

TEST (JamSection, PreparingToCloseClosesTheRhythmPanel)
{
    JamSectionRig jam;
    jam.add (true, 1);
    auto& rhythm = jam.panel (0);

    // PrepareToClose answers -1 here. It asks the rhythm panel to close once and leaves the
    // recorder panel alone, and that close reaches the DSP side, which then holds no rhythm
    // machine.
    EXPECT_EQ (jam.rig.call (IC::PrepareToClose), -1);
    EXPECT_EQ (rhythm.closes, 1);
    EXPECT_EQ (jam.panel (1).closes, 0) << "recorders stay";
    EXPECT_FALSE (jam.rig.controller->getDspMain()->doRhythmMachineExists());
}
