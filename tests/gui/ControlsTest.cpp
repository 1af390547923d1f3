// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/control/Controls.h"
#include "audio/DspLoader.h"
#include "audio/TypeLib.h"
#include "gui/control/TimeInputWindow.h"
#include "gui/control/TypeUI.h"
#include "gui/control/YSlider.h"
#include "lib/FlyWeight.h"
#include "support/FloorFixture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

namespace FF = QelTest::FloorFixture;

namespace
{
/** The panel side of the controls under test. */
struct Recorder : ListenerCtrlBase
{
    // One count per report. The drag tests compare this with the number of values passed.
    void edited (CtrlBase*) override { ++edits; }
    void tapped (CtrlBase*) override { ++taps; }
    void setTime (CtrlBase*, double seconds) override { times.push_back (seconds); }
    // The panel offset that a control's hit areas are relative to. The hit area test sets it to
    // (200, 300).
    juce::Point<int> parentPos() const override { return panel; }

    int edits = 0, taps = 0;
    std::vector<double> times;
    juce::Point<int> panel;
};

// Both points of the event are set to (x, y), and the left button is always down. Shift asks for
// the fine drag, and command asks for a reset.
CtrlMouseEvent at (int x, int y, bool shift = false, bool command = false)
{
    const auto mods = juce::ModifierKeys ((shift ? juce::ModifierKeys::shiftModifier : 0) |
                                          (command ? juce::ModifierKeys::commandModifier : 0) |
                                          juce::ModifierKeys::leftButtonModifier);
    return {{x, y}, {x, y}, mods};
}

// The maximum is set before the value, so the value is kept within the new range. Setting them in
// the other order would clamp against the default maximum.
template <typename Ctrl, typename... Args>
std::unique_ptr<Ctrl> make (Recorder& r, juce::Rectangle<int> bounds, int max, int value, Args... args)
{
    auto c = std::make_unique<Ctrl> ("Test", "img", 0, 0, args...);
    c->setListener (&r);
    c->setBounds (bounds);
    c->setMax (max);
    c->setVal (value);
    return c;
}

/** Frees what the panel tests load: module wrappers' images and the module loader. */
struct FreshCaches
{
    // Deletes the shared image cache and module loader, so each panel test loads its fixture
    // modules afresh.
    ~FreshCaches()
    {
        FlyWeight::deleteInstance();
        K390::DspLoader::deleteInstance();
    }
};
} // namespace

//==============================================================================
TEST (Knob, DragCoversTheRangeInOneHundredFiftyPixelsOrFinelyWithShift)
{
    struct Case
    {
        int max, start;
        bool fine;
        int up, expected;
    };

    // Coarse drags move by up × max ÷ 150, rounded down. For example, 149 × 48 ÷ 150 = 47.68 gives
    // 47, and the full 150 pixels reach 48.
    const Case cases[] = {
        {100, 50, false, 75, 100},                           // 75 × 100 ÷ 150 = 50 up
        {100, 0, false, 75, 50},   {100, 0, true, 75, 18},   // k = 4
        {100, 60, false, -30, 40}, {100, 10, false, -60, 0}, // clamped at 0
        {1, 0, true, 511, 0},      {1, 0, true, 512, 1},     // k = 512
        {7, 0, true, 300, 4},      {0, 0, false, 100, 0},    // a maximum of 0 never moves
        {48, 0, false, 150, 48},   {48, 0, false, 149, 47},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.max) + " from " + juce::String (c.start) + (c.fine ? " fine " : " coarse ") +
                      juce::String (c.up));
        Recorder r;
        auto knob = make<Knob> (r, {0, 0, 30, 30}, c.max, c.start, 0);
        // The press is at y 200, and each drag event below moves one pixel further up or down.
        knob->mouseDown (at (10, 200, c.fine));

        const int direction = c.up >= 0 ? 1 : -1;

        // Moving one pixel at a time passes through every value on the way, which makes the number
        // of reports equal the distance travelled.
        for (int moved = 1; moved <= std::abs (c.up); ++moved)
            knob->mouseDrag (at (10, 200 - direction * moved, c.fine));

        EXPECT_EQ (knob->getVal(), c.expected);
        EXPECT_EQ (r.edits, std::abs (c.expected - c.start)) << "one report per value reached";
    }
}

TEST (Knob, ShiftPressedMidDragTakesANewReferenceWithoutAJump)
{
    Recorder r;
    auto knob = make<Knob> (r, {0, 0, 30, 30}, 100, 0, 0);
    // A coarse drag of 30 pixels gives 30 × 100 ÷ 150 = 20.
    knob->mouseDown (at (0, 100));
    knob->mouseDrag (at (0, 70));
    ASSERT_EQ (knob->getVal(), 20);

    knob->mouseDrag (at (0, 60, true));
    EXPECT_EQ (knob->getVal(), 20) << "the event that changes Shift only re-references";

    knob->mouseDrag (at (0, 20, true));
    EXPECT_EQ (knob->getVal(), 30) << "40 pixels in fine mode (k = 4) from the new reference";

    // Releasing Shift here only re-references at y 10. The next event's 15 coarse pixels then give
    // 15 × 100 ÷ 150 = 10, so the value goes from 30 to 40.
    knob->mouseDrag (at (0, 10, false));
    knob->mouseDrag (at (0, -5, false));
    EXPECT_EQ (knob->getVal(), 40) << "back to coarse: 15 pixels from the newest reference";
}

TEST (Knob, CommandClickResetsAnInitableKnobAndStartsNoDrag)
{
    for (bool initable : {true, false})
    {
        SCOPED_TRACE (initable ? "initable" : "not initable");
        Recorder r;
        // The last argument is the value an initable knob resets to.
        auto knob = make<Knob> (r, {0, 0, 30, 30}, 100, 80, 25);
        knob->setInitable (initable);

        knob->mouseDown (at (0, 100, false, true));
        knob->mouseDrag (at (0, 85, false, true));
        knob->mouseUp (at (0, 85));

        // An initable knob resets to 25 and ignores the drag. Otherwise the command key changes
        // nothing, and the 15-pixel drag adds 10, giving 90.
        EXPECT_EQ (knob->getVal(), initable ? 25 : 90);
        EXPECT_EQ (r.edits, 1) << "the reset, or the one step of the drag";
    }
}

// The knob starts at 10 of 50. A pointer at y 30 is 54 − 30 = 24 pixels above the bottom position,
// and 24 × 50 ÷ 49 = 24.49 gives 24. Positions past either end clamp to 0 or 50.
TEST (YSlider, CoarseDragPutsTheKnobsCentreUnderThePointer)
{
    // Travel d = 60 - 10 - 1 = 49; the knob's centre is 5 pixels above its bottom.
    const struct
    {
        int y, expected;
    } cases[] = {{54, 0}, {80, 0}, {5, 50}, {-20, 50}, {30, 24}};

    for (const auto& c : cases)
    {
        Recorder r;
        auto slider = make<YSlider> (r, {0, 0, 10, 60}, 50, 10, 0, 10, 10);
        slider->mouseDown (at (5, 40));
        slider->mouseDrag (at (5, c.y));
        EXPECT_EQ (slider->getVal(), c.expected) << c.y;
        // Moving to a point that gives the starting value again would report nothing. Every case
        // here moves away from 10, so each reports once.
        EXPECT_EQ (r.edits, c.expected != 10 ? 1 : 0) << c.y;
    }

    Recorder r;
    auto fine = make<YSlider> (r, {0, 0, 10, 60}, 100, 0, 0, 10, 10);
    // 40 pixels in fine mode: 40 ÷ 4 = 10.
    fine->mouseDown (at (5, 100, true));
    fine->mouseDrag (at (5, 60, true));
    EXPECT_EQ (fine->getVal(), 10) << "fine mode as a knob's";
}

TEST (ClickControls, PressAndReleaseOnAndBesideTheControl)
{
    const juce::Rectangle<int> box (0, 0, 20, 20);
    const auto inside = at (10, 10), outside = at (50, 50);

    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<CtrlBase> (Recorder&)> make;
        CtrlMouseEvent press, release;
        int expectedValue, expectedEdits;
    };

    // The picture key wraps from its maximum back to 0, the toggle's last argument is the value it
    // selects, and the step key's last argument is its delta. A step key wraps to the maximum
    // below 0 and to 0 above the maximum.
    const Case cases[] = {
        {"foot switch toggles 0 to 1", [&] (Recorder& r) { return make<FootSW> (r, box, 1, 0, 0); }, inside, inside, 1,
         1},
        {"foot switch toggles 1 to 0", [&] (Recorder& r) { return make<FootSW> (r, box, 1, 1, 0); }, inside, inside, 0,
         1},
        {"foot switch released beside itself", [&] (Recorder& r) { return make<FootSW> (r, box, 1, 0, 0); }, inside,
         outside, 0, 0},
        {"picture key steps", [&] (Recorder& r) { return make<ImgKey> (r, box, 3, 1, 0); }, inside, inside, 2, 1},
        {"picture key wraps after the maximum", [&] (Recorder& r) { return make<ImgKey> (r, box, 3, 3, 0); }, inside,
         inside, 0, 1},
        {"picture key released beside itself", [&] (Recorder& r) { return make<ImgKey> (r, box, 3, 1, 0); }, inside,
         outside, 1, 0},
        {"toggle selects its value", [&] (Recorder& r) { return make<ToggleSW> (r, box, 3, 0, 0, 2); }, inside, inside,
         2, 1},
        {"toggle released beside itself", [&] (Recorder& r) { return make<ToggleSW> (r, box, 3, 0, 0, 2); }, inside,
         outside, 0, 0},
        {"step key below 0 goes to the maximum", [&] (Recorder& r) { return make<IncKey> (r, box, 9, 0, 0, -1); },
         inside, inside, 9, 1},
        {"step key above the maximum goes to 0", [&] (Recorder& r) { return make<IncKey> (r, box, 9, 9, 0, 1); },
         inside, inside, 0, 1},
        {"step key adds its delta", [&] (Recorder& r) { return make<IncKey> (r, box, 9, 3, 0, 2); }, inside, inside, 5,
         1},
        {"step key released beside itself", [&] (Recorder& r) { return make<IncKey> (r, box, 9, 3, 0, 2); }, inside,
         outside, 3, 0},
        {"an LED ignores the mouse", [&] (Recorder& r) { return make<Led> (r, box, 1, 0, 0, true); }, inside, inside, 0,
         0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Recorder r;
        auto ctrl = c.make (r);
        ctrl->mouseDown (c.press);
        ctrl->mouseUp (c.release);
        EXPECT_EQ (ctrl->getVal(), c.expectedValue);
        EXPECT_EQ (r.edits, c.expectedEdits);
    }

    // A switch that cannot be edited does nothing.
    Recorder r;
    auto fixed = make<FootSW> (r, box, 1, 0, 0);
    // A control that cannot be edited takes neither the toggle nor the report.
    fixed->setEditable (false);
    fixed->mouseDown (inside);
    fixed->mouseUp (inside);
    EXPECT_EQ (fixed->getVal(), 0);
    EXPECT_EQ (r.edits, 0);
}

TEST (ClickControls, CommandClickResetsAnInitableKeyOnceWithoutAStep)
{
    for (bool initable : {true, false})
    {
        Recorder r;
        auto key = make<ImgKey> (r, {0, 0, 20, 20}, 5, 4, 1);
        key->setInitable (initable);
        key->mouseDown (at (5, 5, false, true));
        key->mouseUp (at (5, 5));
        // An initable key resets to 1, its last argument. Otherwise the command key is ignored and
        // the key steps from 4 to 5, one report either way.
        EXPECT_EQ (key->getVal(), initable ? 1 : 5) << initable;
        EXPECT_EQ (r.edits, 1) << initable;
    }
}

TEST (ClickControls, TapAndTimeKeysReportToThePanel)
{
    Recorder r;
    auto tap = make<YTap> (r, {0, 0, 20, 20}, 1, 0, 0);
    tap->mouseDown (at (5, 5));
    // The frame shows the press itself, before any release.
    EXPECT_EQ (tap->getGrVal(), 1) << "pressed";
    tap->mouseUp (at (5, 5));
    tap->mouseDown (at (50, 5));
    EXPECT_EQ (r.taps, 1) << "a press beside the key does not tap";
    EXPECT_EQ (tap->getGrVal(), 0);

    auto time = make<TimeInputBtn> (r, {0, 0, 20, 20}, 1, 0, 0);
    time->timeEntered (0.25);
    // A time of zero is not passed on to the panel.
    time->timeEntered (0.0);
    EXPECT_EQ (r.times, std::vector<double>{0.25});
}

TEST (TimeInputWindow, ReturnReportsTheEnteredMillisecondsAsSeconds)
{
    struct Case
    {
        const char* typed;
        bool confirm;
        std::vector<double> reported;
    };

    // Typed milliseconds become seconds: 250 gives 0.25. Letters are dropped, so "1a5x0" counts as
    // 150. Of "12345678" only 123456 counts, giving 123.456. A zero, an empty field or Escape
    // reports nothing.
    const Case cases[] = {
        {"250", true, {0.25}}, {"0", true, {}},         {"", true, {}},
        {"250", false, {}},    {"1a5x0", true, {0.15}}, {"12345678", true, {123.456}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + (c.confirm ? " Return" : " Escape"));
        std::vector<double> reported;
        // The SafePointer becomes null when the window deletes itself, which is how the loop below
        // sees it close.
        juce::Component::SafePointer<TimeInputWindow> window (
            TimeInputWindow::show ({100, 100}, [&reported] (double s) { reported.push_back (s); }));
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getWidth(), TimeInputWindow::width);
        EXPECT_EQ (window->getField().getText(), "") << "starts empty";

        window->getField().insertTextAtCaret (c.typed);
        window->getField().keyPressed (
            juce::KeyPress (c.confirm ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));

        // Runs the message loop in 5 ms slices, at most 50 times, until the window has gone.
        for (int i = 0; i < 50 && window != nullptr; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        EXPECT_EQ (window, nullptr) << "the window closes itself";
        EXPECT_EQ (reported, c.reported);
    }
}

TEST (CtrlFrames, EachKindShowsTheFrameOfItsValueOrState)
{
    Recorder r;
    const juce::Rectangle<int> box (0, 0, 10, 60);

    auto knob = make<Knob> (r, box, 100, 50, 0);
    // With 49 frames (0 to 48), 50 of 100 gives 50 × 48 ÷ 100 = 24.
    EXPECT_EQ (knob->getGrVal(), 24);
    knob->setMax (0);
    EXPECT_EQ (knob->getGrVal(), 0) << "a maximum of 0 shows frame 0";

    auto lit = make<Led> (r, box, 10, 7, 0, true);
    auto scaled = make<Led> (r, box, 10, 7, 0, false);
    EXPECT_EQ (lit->getGrVal(), 1) << "on whenever not 0";
    EXPECT_EQ (scaled->getGrVal(), 0) << "7 × 1 ÷ 10";
    scaled->setVal (10);
    EXPECT_EQ (scaled->getGrVal(), 1);

    auto toggleLed = make<ToggleLed> (r, box, 3, 2, 0, 2);
    // The value equals the toggle's own value 2, so it shows lit.
    EXPECT_EQ (toggleLed->getGrVal(), 1);
    toggleLed->setVal (1);
    EXPECT_EQ (toggleLed->getGrVal(), 0);

    auto slider = make<YSlider> (r, box, 50, 25, 0, 10, 10);
    EXPECT_EQ (slider->getGrVal(), 24) << "(60 - 10 - 1) × 25 ÷ 50";
    auto ledSlider = make<YLedSlider> (r, box, 50, 25, 0, 10, 10);
    ledSlider->setSubMax (3);
    ledSlider->setSubVal (2);
    // The slider's frame 24 plus 2 × 51 for the sub value 2.
    EXPECT_EQ (ledSlider->getGrVal(), 24 + 2 * 51);

    auto footSwitch = make<FootSW> (r, box, 1, 1, 0);
    EXPECT_EQ (footSwitch->getGrVal(), 0) << "shows the press, not the value";
    footSwitch->mouseDown (at (5, 5));
    EXPECT_EQ (footSwitch->getGrVal(), 1);

    // Values set from outside stay in range.
    knob->setMax (10);
    // Values set from outside are clamped the same way a drag is.
    knob->setVal (-3);
    EXPECT_EQ (knob->getVal(), 0);
    knob->setVal (30);
    EXPECT_EQ (knob->getVal(), 10);
}

TEST (CtrlBase, HitAreasDecideWhereAControlIsHit)
{
    Recorder r;
    r.panel = {200, 300};
    auto round = make<Knob> (r, {100, 100, 40, 40}, 10, 0, 0);
    // The circle is centred on this point, relative to the control, so it lies at (120, 120) on
    // the panel. (100, 100) is about 28 pixels away and (139, 139) about 27, both outside the
    // radius of 20.
    round->setCenter ({20, 20});
    auto circle = std::make_unique<Collision>();
    circle->circle = true;
    circle->radius = 20;
    round->addCollision (std::move (circle));

    EXPECT_TRUE (round->hitTest (120, 120));
    EXPECT_TRUE (round->hitTest (120, 100)) << "on the circle";
    EXPECT_FALSE (round->hitTest (100, 100)) << "a corner of the rectangle";
    EXPECT_FALSE (round->hitTest (139, 139));

    auto square = make<Knob> (r, {0, 0, 4, 4}, 10, 0, 0);
    auto area = std::make_unique<Collision>();
    // A rectangle area is offset by the panel's position: (205, 305) to (215, 315). The point
    // (207, 307) lies inside it, while (7, 7) does not.
    area->x = 5;
    area->y = 5;
    area->width = 10;
    area->height = 10;
    square->addCollision (std::move (area));
    EXPECT_TRUE (square->hitTest (207, 307)) << "rectangles are relative to the panel";
    EXPECT_FALSE (square->hitTest (7, 7));
    EXPECT_FALSE (square->hitTest (1, 1)) << "the hit areas replace the rectangle";

    auto plain = make<Knob> (r, {10, 10, 5, 5}, 10, 0, 0);
    EXPECT_TRUE (plain->hitTest (14, 14));
    // With no hit areas, the bounds decide: x 15 is one past the right edge of (10, 10, 5, 5).
    EXPECT_FALSE (plain->hitTest (15, 10));
}

//==============================================================================
namespace
{
/** A fixture module with one control of every kind, some on shared parameters. */
FF::Module allKindsModule()
{
    FF::Module m{"Panel", juce::Colour (0xff224466), {}};
    auto knob = FF::knob (0, 2, 10, 10, 15, 5);
    knob.name = "LEVEL";
    m.ctrls.push_back (knob);
    m.ctrls.push_back (FF::footSwitch (1, 0, 10, 40));

    // A kind the panel does not know. It is left out, so the panel ends up with seven controls.
    FF::Ctrl unknown;
    unknown.index = 2;
    unknown.type = "Wheel";
    m.ctrls.push_back (unknown);

    // Index 3 twice: both controls are made from the first element with that index.
    auto first = FF::knob (3, 4, 60, 10, 10, 2);
    auto second = FF::knob (3, 5, 80, 80, 99, 0);
    m.ctrls.push_back (first);
    m.ctrls.push_back (second);

    auto led = FF::Ctrl{};
    led.index = 4;
    led.prm = 0;
    led.type = "Led";
    led.bounds = {30, 40, FF::ledSize, FF::ledSize};
    // Left out of the parameter description, so the LED takes the parameter that the foot switch
    // already describes.
    led.describe = false;
    led.extraXml = "<OnIfNotMin>1</OnIfNotMin>";
    m.ctrls.push_back (led);

    // A knob over the first one, later in order: it is the one hit where they overlap.
    auto over = FF::knob (5, 2, 16, 16, 15);
    over.describe = false;
    m.ctrls.push_back (over);

    auto noMax = FF::knob (6, 6, 40, 70, 20);
    // No extra XML for this knob. Its Max element is also removed from the descriptor by
    // withoutMax, which tests the 49-frame default.
    noMax.extraXml = "";
    m.ctrls.push_back (noMax);
    return m;
}

// Removes the first "<Max>49</Max>" after parameter 6's element. That tag is exactly 13 characters
// long.
juce::String withoutMax (juce::String descriptor)
{
    // The knob of parameter 6 loses its frame count.
    const auto at = descriptor.indexOf ("<Ctrl index=\"6\"");
    const auto max = descriptor.indexOf (at, "<Max>49</Max>");
    return descriptor.replaceSection (max, 13, "");
}

struct PanelFixture
{
    PanelFixture()
    {
        const auto resources = folders.contents().getChildFile ("resources");
        EXPECT_TRUE (FF::writeModules (resources, {allKindsModule()}));
        wrapper = std::make_unique<K390::TypeLib> ("Panel", nullptr, false, false);
        EXPECT_TRUE (wrapper->loadDescriptor (withoutMax (FF::descriptorOf (allKindsModule()))));
        // The dynamic_cast gives null if the wrapper builds another kind of UI. The tests assert
        // on that before using the panel.
        panel = dynamic_cast<TypeUI*> (wrapper->createUIOnDemand (builder));
    }

    // Returns the control for the nth match on the given parameter, counting controls in panel
    // order, or null if there are fewer matches.
    CtrlBase* ctrlOnPrm (int prm, int nth = 0) const
    {
        for (int i = 0; i < panel->getNumCtrls(); ++i)
            if (panel->getCtrl (i)->getDspIdx() == prm && nth-- == 0)
                return panel->getCtrl (i);

        return nullptr;
    }

    // Declared first so it is destroyed last, after the panel, wrapper and builder that use the
    // cached images and the loader.
    FreshCaches caches;
    QelTest::TempFolders folders;
    TypeUIBuilder builder{nullptr};
    std::unique_ptr<K390::TypeLib> wrapper;
    TypeUI* panel = nullptr;
};
} // namespace

TEST (TypeUI, BuiltFromTheDescriptorWithEveryKnownControl)
{
    PanelFixture f;
    ASSERT_NE (f.panel, nullptr);
    auto& panel = *f.panel;

    EXPECT_EQ (panel.rectOrg(), juce::Rectangle<int> (0, 0, 100, 100));
    EXPECT_EQ (panel.getNumOfInJacks(), 1);
    EXPECT_EQ (panel.inJackPos (0), juce::Rectangle<int> (0, 30, 34, 78));
    EXPECT_EQ (panel.inJackCollision (0), juce::Rectangle<int> (-24, -10, 82, 126));
    EXPECT_EQ (panel.outJackCollision (0), juce::Rectangle<int> (100 - 58, -10, 82, 126));
    EXPECT_EQ (panel.rectCollision(), juce::Rectangle<int> (0, 0, 100, 100));
    EXPECT_EQ (panel.getTypeChangeArea(), juce::Rectangle<int> (10, 80, 80, 15));

    // The module has eight elements; without the unknown kind, seven controls remain.
    ASSERT_EQ (panel.getNumCtrls(), 7) << "the unknown kind is left out";
    EXPECT_EQ (panel.getCtrl (0)->getType(), CtrlBase::kindKnob);
    EXPECT_EQ (panel.getCtrl (0)->getVal(), 5) << "the initial value of the described parameter";
    EXPECT_EQ (panel.getCtrl (0)->getMax(), 15);
    EXPECT_EQ (panel.getCtrl (1)->getType(), CtrlBase::kindFootSW);

    // Both index-3 elements made the first one's control.
    EXPECT_EQ (panel.getCtrl (2)->getDspIdx(), 4);
    EXPECT_EQ (panel.getCtrl (3)->getDspIdx(), 4);
    EXPECT_EQ (panel.getCtrl (3)->getBounds(), panel.getCtrl (2)->getBounds());

    EXPECT_EQ (panel.getCtrl (4)->getType(), CtrlBase::kindLed);
    EXPECT_FALSE (panel.getCtrl (4)->getEditable());
    EXPECT_EQ (panel.getCtrl (0)->getGrMax(), 48);
    // The knob without a Max element still gets 49 frames, the same as the described knob.
    EXPECT_EQ (f.ctrlOnPrm (6)->getGrMax(), 48) << "a knob without Max still has its 49 frames";
    f.ctrlOnPrm (6)->setVal (20);
    // 20 is this knob's maximum, so it shows the last frame, 48.
    EXPECT_EQ (f.ctrlOnPrm (6)->getGrVal(), 48);

    juce::String tip;
    EXPECT_TRUE (panel.getToolTip (panel.getCtrl (0), tip));
    EXPECT_EQ (tip, "LEVEL : 5");
    EXPECT_TRUE (panel.getToolTip (panel.getCtrl (1), tip));
    EXPECT_EQ (tip, "P : OFF");
    EXPECT_FALSE (panel.getToolTip (nullptr, tip));
}

TEST (TypeUI, PlacedByItsInputJackWithItsControls)
{
    PanelFixture f;
    auto& panel = *f.panel;
    // The input jack sits at y 30 within the panel, so placing it at (95, 42) puts the panel at
    // (95, 12) and moves every control by that amount.
    panel.setPosOfInJack (95, 42);

    EXPECT_EQ (panel.rectOrg(), juce::Rectangle<int> (95, 12, 100, 100));
    EXPECT_EQ (panel.rectCollision(), juce::Rectangle<int> (95, 12, 100, 100));
    EXPECT_EQ (panel.getCtrl (0)->getBounds().getPosition(), juce::Point<int> (105, 22));
    EXPECT_EQ (panel.getTypeChangeArea().getPosition(), juce::Point<int> (105, 92));
    EXPECT_EQ (panel.inJackPos (0).getPosition(), juce::Point<int> (0, 30)) << "jacks stay relative to the panel";

    // The topmost editable control under the point; the LED is never hit.
    EXPECT_EQ (panel.hitTest (120, 30), panel.getCtrl (5)) << "the later knob where both lie";
    EXPECT_EQ (panel.hitTest (106, 23), panel.getCtrl (0));
    // The LED at (30, 40) within the panel now lies at (125, 52). It covers this point but is
    // never returned.
    EXPECT_EQ (panel.hitTest (127, 54), nullptr) << "the LED";
    EXPECT_EQ (panel.hitTest (10, 22), nullptr) << "the old place";
}

TEST (TypeUI, AnEditReachesTheWrapperAndEveryOtherControlOfItsParameter)
{
    PanelFixture f;
    auto* knob = f.ctrlOnPrm (2, 0);
    auto* twin = f.ctrlOnPrm (2, 1);
    ASSERT_NE (twin, nullptr);

    knob->setVal (11);
    // Reporting the edit writes the value to the wrapper and copies it into every other control on
    // the same parameter.
    f.panel->edited (knob);
    EXPECT_EQ (f.wrapper->getPrm (2, true), 11);
    EXPECT_EQ (twin->getVal(), 11);

    auto* footSwitch = f.ctrlOnPrm (0, 0);
    auto* led = f.ctrlOnPrm (0, 1);
    footSwitch->mouseDown (at (15, 45));
    footSwitch->mouseUp (at (15, 45));
    EXPECT_EQ (f.wrapper->getPrm (0, true), 1);
    EXPECT_EQ (led->getVal(), 1);
    EXPECT_EQ (led->getGrVal(), 1);

    f.wrapper->setPrm (2, 3, true);
    // The second argument asks the controls to re-read their values from the wrapper. Without it
    // they keep what they showed.
    f.panel->updateCtrlByTypeLib (0, false);
    EXPECT_EQ (knob->getVal(), 11) << "without refresh nothing changes";
    f.panel->updateCtrlByTypeLib (0, true);
    EXPECT_EQ (knob->getVal(), 3);
}

TEST (TypeUI, RedrawOfChangedControlsTouchesOnlyTheirPixels)
{
    PanelFixture f;
    auto& panel = *f.panel;
    juce::Image canvas (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (canvas);
    panel.drawAll (g);

    auto* knob = panel.getCtrl (0); // (10, 10, 12, 12), value 5 of 15
    auto* over = panel.getCtrl (5); // (16, 16, 12, 12), same parameter
    // The knob shows value 5 of 15 as frame 5 × 48 ÷ 15 = 16.
    EXPECT_EQ (FF::frameOfKnobColour (canvas.getPixelAt (12, 12)), 5 * 48 / 15);
    EXPECT_EQ (canvas.getPixelAt (50, 60), juce::Colour (0xff224466)) << "background";

    // Marks the redraw must not touch: beside every control.
    canvas.setPixelAt (50, 60, juce::Colours::yellow);
    canvas.setPixelAt (95, 95, juce::Colours::yellow);

    knob->setVal (15);
    panel.edited (knob); // the overlapping knob of the same parameter follows
    // Draws only the controls whose value changed since the last draw, each one whole. The yellow
    // marks beside them must survive.
    panel.drawChangedCtrlsAccordingToDsp (g);

    EXPECT_EQ (FF::frameOfKnobColour (canvas.getPixelAt (12, 12)), 48) << "the changed knob";
    EXPECT_EQ (FF::frameOfKnobColour (canvas.getPixelAt (26, 26)), 48) << "the other one, drawn whole";
    EXPECT_EQ (FF::frameOfKnobColour (canvas.getPixelAt (20, 20)), 48) << "the overlap, later control on top";
    EXPECT_EQ (canvas.getPixelAt (50, 60), juce::Colours::yellow);
    EXPECT_EQ (canvas.getPixelAt (95, 95), juce::Colours::yellow);
    // Each redrawn control remembers the frame it drew, which is how the next call can skip it.
    EXPECT_EQ (knob->prevDrewVal(), 48);
    EXPECT_EQ (over->prevDrewVal(), 48);

    // Nothing changed: nothing drawn.
    canvas.setPixelAt (12, 12, juce::Colours::yellow);
    // Both knobs already show frame 48, so nothing is drawn and the yellow mark at (12, 12) stays.
    panel.drawChangedCtrlsAccordingToDsp (g);
    EXPECT_EQ (canvas.getPixelAt (12, 12), juce::Colours::yellow);
}
