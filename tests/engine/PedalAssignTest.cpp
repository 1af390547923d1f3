// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/PedalAssign.h"
#include "lib/EngineOwner.h"
#include "support/AppRig.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace K390;

namespace
{
/** Records the changes sent to the pedal and the undo snapshots, in order. */
struct SendLog : EngineOwner
{
    // Records each parameter send as a module, parameter, value triple and each snapshot request
    // as the { -1, -1, -1 } marker, then returns -1 whatever the code; any other code is ignored.
    int DirectCall (int code, int, int, int, void* p) override
    {
        if (code == SendPrmChg && p != nullptr)
        {
            const auto& c = *static_cast<PrmChg*> (p);
            events.push_back ({ c.module, c.prm, c.value });
        }
        else if (code == SetEditedSnapshot)
        {
            events.push_back ({ -1, -1, -1 });
        }

        return -1;
    }

    // Deletes every message it is handed, so messages the strip sends this way reach nothing and
    // are not counted.
    void RequestMessage (InstContMesBase* m) override { delete m; }

    /** module, parameter, value; { -1, -1, -1 } for a snapshot. */
    std::vector<std::array<int, 3>> events;
};

constexpr std::array<int, 3> snapshot{ -1, -1, -1 };

// The assignment target is parameter 8.2 and the patch level 0.2, the same pairs the tests read
// back from the edit buffer.
std::array<int, 3> assign (int target) { return { 8, 2, target }; }
std::array<int, 3> level (int value) { return { 0, 2, value }; }

struct Strip
{
    // The members are built in declaration order, so the strip gets pointers to an owner and
    // buffer that already exist; the level of 20 is written after that and is the value every drag
    // case starts from.
    Strip() { patch.setPrm (0, 2, 20); }

    SendLog owner;
    EditBuf patch;
    PedalAssign strip{ &owner, &patch };
};
} // namespace

TEST (PedalAssign, TargetsAndLedsMapBothWays)
{
    // Both tables are read by index. Target 3 lights LED 2, and LED 2 gives back target 3. Target
    // 0 lights LED 7, and LED 7 gives back 0. Target 7 lights LED 6, but LED 6 gives back target
    // 0.
    const int ledOfTarget[] = { 7, 0, 1, 2, 3, 4, 5, 6 };
    const int targetOfLed[] = { 1, 2, 3, 4, 5, 6, 0, 0 };

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (PedalAssign::ledOfTarget (i), ledOfTarget[i]) << "target " << i;
        EXPECT_EQ (PedalAssign::targetOfLed (i), targetOfLed[i]) << "LED " << i;
    }

    for (int outside : { -1, 8, 127, 65535 })
        EXPECT_EQ (PedalAssign::ledOfTarget (outside), -1) << outside;

    // The tooltip shows a level v of 0 to 49 as (v + 1) * 2: 0 gives 2, 24 gives 50 and 49 gives
    // 100.
    EXPECT_EQ (PedalAssign::tooltipText (0), "Patch Level : 2");
    EXPECT_EQ (PedalAssign::tooltipText (49), "Patch Level : 100");
    EXPECT_EQ (PedalAssign::tooltipText (24), "Patch Level : 50");
}

TEST (PedalAssign, TheButtonWalksTheTargetsSendingAndStoringEachWithASnapshot)
{
    // From the start (no LED lit) and from a patch whose target (7) lights none, the first press
    // sends target 1; from target 0 as well.
    for (int initialTarget : { -1, 0, 7 })
    {
        SCOPED_TRACE (initialTarget);
        Strip s;

        if (initialTarget >= 0)
        {
            s.patch.setPrm (8, 2, initialTarget);
            s.strip.updateFromToolSet();
            // By the table above, target 0 lights LED 7 and target 7 lights LED 6.
            EXPECT_EQ (s.strip.getLed(), initialTarget == 0 ? 7 : 6);
        }

        std::vector<std::array<int, 3>> expected;

        // Eight presses walk 1 to 6, wrap to 0 and come back to 1. Each press must send the
        // assignment and then a snapshot, in that order.
        for (int target : { 1, 2, 3, 4, 5, 6, 0, 1 })
        {
            s.strip.stepTarget();
            EXPECT_EQ (s.patch.getPrm (8, 2), target);
            expected.push_back (assign (target));
            expected.push_back (snapshot);
        }

        EXPECT_EQ (s.owner.events, expected);
        // The last press leaves target 1, which lights LED 0.
        EXPECT_EQ (s.strip.getLed(), 0);
    }
}

TEST (PedalAssign, AKnobDragSendsOneChangePerNewValueAndOneSnapshot)
{
    // The edit buffer holds level 20 when each drag begins.
    const struct
    {
        const char* name;
        std::vector<int> drag;
        std::vector<std::array<int, 3>> sent;
    } cases[] = {
        { "up by three", { 21, 22, 23 }, { level (21), level (22), level (23), snapshot } },
        { "repeated values send once", { 21, 21, 22, 22, 22 }, { level (21), level (22), snapshot } },
        { "there and back", { 21, 20 }, { level (21), level (20), snapshot } },
        { "no change sends nothing", { 20, 20 }, {} },
        { "a press without a drag", {}, {} },
        { "clamped to the range", { 60, 70 }, { level (49), snapshot } },
    };

    for (const auto& c : cases)
    {
        Strip s;
        s.strip.beginDrag();

        for (int v : c.drag)
            s.strip.dragTo (v);

        s.strip.endDrag();
        EXPECT_EQ (s.owner.events, c.sent) << c.name;

        if (! c.drag.empty())
        {
            // Values above 49 are clamped: a drag to 60 and then 70 sends 49 once, because the
            // second clamped value repeats the first.
            EXPECT_EQ (s.strip.getLevel(), juce::jmin (49, c.drag.back())) << c.name;
            EXPECT_EQ (s.patch.getPrm (0, 2), juce::jmin (49, c.drag.back())) << c.name;
        }
    }

    // Each drag makes its own snapshot.
    Strip s;
    s.strip.beginDrag();
    s.strip.dragTo (25);
    s.strip.endDrag();
    s.strip.beginDrag();
    s.strip.dragTo (26);
    s.strip.endDrag();
    EXPECT_EQ (s.owner.events, (std::vector<std::array<int, 3>>{ level (25), snapshot, level (26), snapshot }));
}

TEST (PedalAssign, ThePedalsMessagesMoveTheStripWithoutSendingAnything)
{
    Strip s;

    MidiRecvPrmChg other (PrmChg{ 0, 3, 40 });
    // fromPedal answers true even for parameter 0.3, which the strip doesn't show, and the level
    // stays 0.
    EXPECT_TRUE (s.strip.fromPedal (other)) << "every message repaints";
    EXPECT_EQ (s.strip.getLevel(), 0);

    MidiRecvPrmChg knob (PrmChg{ 0, 2, 33 });
    s.strip.fromPedal (knob);
    EXPECT_EQ (s.strip.getLevel(), 33);

    MidiRecvEditBuf patch;
    patch.buf.setPrm (8, 2, 4);
    patch.buf.setPrm (0, 2, 12);
    s.strip.fromPedal (patch);
    // A patch with target 4 lights LED 4 - 1 = 3.
    EXPECT_EQ (s.strip.getLed(), 3);
    EXPECT_EQ (s.strip.getLevel(), 12);

    // A target outside 0 ... 7 leaves the LED as it was.
    patch.buf.setPrm (8, 2, 9);
    s.strip.fromPedal (patch);
    EXPECT_EQ (s.strip.getLed(), 3);

    // Messages from the pedal only update the strip and never cause a send or a snapshot.
    EXPECT_TRUE (s.owner.events.empty());
}

TEST (PedalAssign, ThePedalTakesTheStripsChangesAndItsKnobMovesTheStrip)
{
    QelTest::AppRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();
    auto& pedal = rig.pedal.getMidi();
    PedalAssign strip (&c, &c.getProject().editBuf);
    strip.updateFromToolSet();

    strip.stepTarget();
    // The pressed target is read back from the LED, because the starting target comes from the
    // project's edit buffer.
    const int target = PedalAssign::targetOfLed (strip.getLed());
    // The change reaches the pedal asynchronously, so waitFor polls until the pedal's parameter
    // matches.
    ASSERT_TRUE (QelTest::AppRig::waitFor ([&] { return pedal.getPrm (8, 2) == target; })) << pedal.getPrm (8, 2);

    strip.beginDrag();
    strip.dragTo (37);
    strip.endDrag();
    ASSERT_TRUE (QelTest::AppRig::waitFor ([&] { return pedal.getPrm (0, 2) == 37; })) << pedal.getPrm (0, 2);

    // A level turned on the pedal comes back through the controller to whoever listens; here the
    // strip hears the decoded message as the main window passes it on.
    pedal.turnKnob (0, 2, 11);
    ASSERT_TRUE (QelTest::AppRig::waitFor ([&] { return c.getProject().editBuf.getPrm (0, 2) == 11; }));
    // The knob turn reaches the edit buffer, and the strip picks up the level by rereading the
    // buffer, not through fromPedal.
    strip.updateFromToolSet();
    EXPECT_EQ (strip.getLevel(), 11);
}
