// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/floor/FloorThread.h"
#include "audio/DspLoader.h"
#include "audio/FxChain.h"
#include "audio/TypeLib.h"
#include "gui/control/TypeUI.h"
#include "lib/FlyWeight.h"
#include "support/FloorFixture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

namespace FF = QelTest::FloorFixture;

namespace
{
/** A chain of fixture panels of the given widths (chain widths, jack to jack) on a floor thread
    without an editor. */
struct FloorFixture
{
    // Builds one fixture module per chain width, writes all of them as resources into the
    // temporary folder, and only then creates a wrapper from each key and copies it into the
    // chain. The floor thread is made last, once the chain holds every panel. A failed step is
    // recorded with EXPECT, and construction still goes on.
    explicit FloorFixture (std::vector<int> chainWidths)
    {
        std::vector<FF::Module> modules;

        for (size_t i = 0; i < chainWidths.size(); ++i)
        {
            // Keys run "W0", "W1", … in chain order. Each module's hue is turned 0.1 further than
            // the one before, so neighbouring panels differ in colour. Every module has a knob and
            // a foot switch, which the hit-test cases later find.
            FF::Module m{"W" + juce::String ((int) i),
                         juce::Colour (0xff203040).withRotatedHue ((float) i * 0.1f),
                         {FF::knob (0, 2, 10, 10, 15), FF::footSwitch (1, 0, 10, 40)}};
            // The panel is at least 60 wide, while its out jack sits at the given chain width. A
            // width of 0 therefore gives a 60-wide panel whose out jack is at x 0.
            m.width = juce::jmax (60, chainWidths[i]);
            m.outJackX = chainWidths[i];
            modules.push_back (m);
        }

        EXPECT_TRUE (FF::writeModules (folders.contents().getChildFile ("resources"), modules));

        for (const auto& m : modules)
        {
            // The panels vector is filled in chain order. The dynamic_cast gives null if a
            // wrapper's panel is not a TypeUI.
            auto* wrapper = new K390::TypeLib (m.key, nullptr, false, true);
            EXPECT_TRUE (wrapper->efx_copy_chain (chain, builder));
            panels.push_back (dynamic_cast<TypeUI*> (wrapper->getPanel()));
        }

        // The floor runs with no editor and keeps a pointer to this fixture's chain. For that
        // reason the destructor resets the floor before it clears the chain.
        floor = std::make_unique<FloorThread> (nullptr, nullptr, &chain);
    }

    // Teardown goes from the floor, which points at the chain, to the chain, and then to the two
    // singletons. Deleting the singletons lets the next fixture start from fresh instances.
    ~FloorFixture()
    {
        floor.reset();
        chain.clear();
        FlyWeight::deleteInstance();
        K390::DspLoader::deleteInstance();
    }

    // Returns a fresh FloorHitTest, filled by the floor for floor coordinates x and y.
    FloorHitTest hit (int x, int y)
    {
        FloorHitTest h;
        floor->hitTest (x, y, h);
        return h;
    }

    // Declared first, so the temporary folders exist before the constructor writes modules into
    // them and are destroyed after every other member.
    QelTest::TempFolders folders;
    TypeUIBuilder builder{nullptr};
    K390::FxChain chain;
    std::vector<TypeUI*> panels;
    std::unique_ptr<FloorThread> floor;
};
} // namespace

// The chain width is the sum of the widths plus 16 per panel: 200 + 150 + 0 + 3 × 16 = 398.
TEST (FloorThread, LayoutPlacesPanelsJackToJackOnAFloorOfAtLeastMinimumWidth)
{
    FloorFixture f ({200, 150, 0});
    EXPECT_EQ (FloorThread::GetChainWidth (&f.chain), 398);
    f.floor->layoutAndRedraw();

    // The minimum floor keeps the shape 878 : 212 at three times that size, giving 2634 × 636. The
    // picture reaches 11 above the floor and is 32 taller.
    EXPECT_EQ (f.floor->getFloorRect(), juce::Rectangle<int> (0, 0, 2634, 636));
    EXPECT_EQ (f.floor->getPictureRect(), juce::Rectangle<int> (0, -11, 2634, 668));
    EXPECT_EQ (f.floor->getLeftLimit(), 63);

    // In-jacks start at 95, and each panel adds its chain width plus 16: 95 + 216 = 311, then 311
    // + 166 = 477. Every in-jack sits at y 42.
    const int jacks[] = {95, 311, 477};

    for (size_t i = 0; i < f.panels.size(); ++i)
    {
        const auto& p = *f.panels[i];
        EXPECT_EQ (p.rectOrg().getX() + p.inJackPos (0).getX(), jacks[i]) << i;
        EXPECT_EQ (p.rectOrg().getY() + p.inJackPos (0).getY(), 42) << i;
    }

    const auto view = f.floor->getViewRect();
    EXPECT_EQ (view.getX(), 63);
    EXPECT_EQ (view.getWidth(), 653);
    EXPECT_EQ (view.getHeight(), 146);
    // Right after a layout, the home view is the view itself.
    EXPECT_EQ (f.floor->getHomeViewRect(), view);

    // A chain wider than the minimum makes the floor as wide as the chain.
    FloorFixture wide ({1000, 1000, 1000});
    wide.floor->layoutAndRedraw();
    // Here the floor is exactly the chain width, 3000 + 48 = 3048. Its height keeps the 878 : 212
    // shape through integer division.
    EXPECT_EQ (wide.floor->getFloorRect().getWidth(), 3048);
    EXPECT_EQ (wide.floor->getFloorRect().getHeight(), 3048 * 212 / 878);
    EXPECT_EQ (wide.floor->getFloorPicture().getWidth(), 3048);
}

TEST (FloorThread, PanningStaysOnTheChain)
{
    // The chain is 900 + 3 × 16 = 948 wide. The view's x is held between the left limit 63 and 948
    // − 653 + 95 = 390, and its y between 0 and 636 − 146 = 490.
    FloorFixture wide ({300, 300, 300}); // 948: wider than the view
    wide.floor->layoutAndRedraw();

    struct Case
    {
        int x, y;
        juce::Point<int> expected;
    };

    const Case cases[] = {
        {-500, 0, {63, 0}},                                                // the left limit
        {30, 0, {63, 0}},        {200, 0, {200, 0}}, {10000, 0, {390, 0}}, // chain end: 948 - 653 + 95
        {100, 9999, {100, 490}},                                           // 636 - 146
        {100, -5, {100, 0}},
    };

    for (const auto& c : cases)
    {
        wide.floor->scroll (c.x, c.y);
        EXPECT_EQ (wide.floor->getViewRect().getPosition(), c.expected) << c.x << ", " << c.y;
    }

    // A chain of 200 + 150 + 32 = 382 is narrower than the 653-wide view, so every scroll leaves x
    // at the left limit.
    FloorFixture narrow ({200, 150}); // narrower than the view
    narrow.floor->layoutAndRedraw();

    for (int x : {-500, 0, 300, 5000})
    {
        narrow.floor->scroll (x, 0);
        EXPECT_EQ (narrow.floor->getViewRect().getX(), 63) << x;
    }
}

TEST (FloorThread, EditorPointsBecomeFloorPointsAlsoForAnEmptyEditor)
{
    FloorFixture f ({200});
    f.floor->layoutAndRedraw();
    const auto view = f.floor->getViewRect();

    // Without an editor size the floor's own shape stands in: no division by zero.
    EXPECT_EQ (f.floor->ptToFloor ({0, 0}), juce::Point<int> (view.getX(), view.getY() + 11));
    EXPECT_EQ (f.floor->ptToFloor ({878, 212}), juce::Point<int> (view.getRight(), view.getBottom() + 11));

    // At 652 × 146 the view becomes the editor's own size, so editor points map one to one,
    // shifted by the view's origin and the 11.
    f.floor->resized (652, 146);
    const auto fitted = f.floor->getViewRect();
    EXPECT_EQ (fitted.getWidth(), 652) << "the editor's shape at the view's height";
    EXPECT_EQ (fitted.getHeight(), 146);
    EXPECT_EQ (f.floor->ptToFloor ({326, 73}), juce::Point<int> (fitted.getX() + 326, fitted.getY() + 73 + 11));

    // After a zero size, mapping falls back to the view fitted before, and nothing divides by
    // zero.
    f.floor->resized (0, 0);
    f.floor->updateSurfaceNow();
    EXPECT_EQ (f.floor->ptToFloor ({0, 0}), juce::Point<int> (fitted.getX(), fitted.getY() + 11));
}

TEST (FloorThread, HitTestsFindControlsPanelsAndTypeChangeAreas)
{
    FloorFixture f ({100, 100});
    // Before the first layout the floor has no panel positions, so even a point inside where a
    // panel will be finds nothing.
    EXPECT_EQ (f.hit (100, 50).kind, FloorHitTest::nothing) << "before the first layout";
    f.floor->layoutAndRedraw();

    // Panels at x = 95 and 211, y = 12 (jacks at y 30 of the panel).
    struct Case
    {
        const char* what;
        int x, y;
        int kind, position;
        bool control;
    };

    const Case cases[] = {
        {"the first panel's knob", 95 + 12, 12 + 12, FloorHitTest::onControl, 1, true},
        {"the second panel's foot switch", 211 + 12, 12 + 42, FloorHitTest::onControl, 2, true},
        {"a panel's bare background", 211 + 60, 12 + 40, FloorHitTest::onPanel, 2, false},
        {"a type-change area", 95 + 50, 12 + 85, FloorHitTest::onTypeChange, 1, false},
        {"the gap between panels", 200, 40, FloorHitTest::nothing, 0, false},
        {"bare floor", 1000, 40, FloorHitTest::nothing, 0, false},
        {"above the panels", 120, 5, FloorHitTest::nothing, 0, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto h = f.hit (c.x, c.y);
        EXPECT_EQ (h.kind, c.kind);
        EXPECT_EQ (h.position, c.position);
        EXPECT_EQ (h.ctrl != nullptr, c.control);
        EXPECT_EQ (h.point, juce::Point<int> (c.x, c.y));

        // Positions count panels from 1, so the panel vector is indexed by position − 1. Position
        // 0 means no panel was hit.
        if (c.position > 0)
        {
            EXPECT_EQ (h.panel, f.panels[(size_t) c.position - 1]);
        }
    }
}

TEST (FloorThread, QueuedRequestsAreMerged)
{
    FloorFixture f ({100, 100});
    auto& floor = *f.floor;
    // Drawing is stopped so that requests stay queued and their count can be read after each one.
    floor.stopDrawing();
    auto* a = f.panels[0];
    auto* b = f.panels[1];

    struct Step
    {
        int type;
        TypeUI* panel;
        int queued;
    };

    // A redraw (type 1) for a panel already queued is merged, while a new panel or a null panel
    // adds an entry. A layout (type 0) replaces the whole queue with itself, types 5 and −1 are
    // ignored, and type 4 is added next to a layout.
    const Step steps[] = {
        {1, a, 1},       {1, a, 1},       {1, a, 1},       {1, a, 1},
        {1, a, 1},                                                           // five for one panel: one redraw
        {1, b, 2},       {1, nullptr, 3}, {0, nullptr, 1},                   // a layout replaces every queued redraw
        {1, a, 2},       {0, nullptr, 1}, {5, nullptr, 1}, {-1, nullptr, 1}, // unknown types are dropped
        {4, nullptr, 2},
    };

    for (const auto& s : steps)
    {
        floor.request (s.type, s.panel);
        EXPECT_EQ (floor.getNumQueuedRequests(), s.queued) << s.type;
    }

    floor.ClearRequest();
    EXPECT_EQ (floor.getNumQueuedRequests(), 0);

    // Started again, the thread carries the queue out and lays the floor out.
    floor.request (0);
    floor.request (1, a);
    floor.startDrawing();
    // Polls every 2 ms for up to five seconds, so a thread that never goes idle fails the test
    // instead of hanging it.
    const auto end = juce::Time::getMillisecondCounter() + 5000;

    while (!(floor.isIdle() && floor.hasFloorPicture()) && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (2);

    EXPECT_EQ (floor.getNumQueuedRequests(), 0);
    EXPECT_TRUE (floor.isRunning());
    EXPECT_TRUE (floor.getFloorPicture().isValid());
}
