// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/MainWindow.h"
#include "main/CommandIds.h"
#include "gui/GuiMain.h"
#include "gui/WindowPlacement.h"
#include "gui/component/VersionInf.h"
#include "gui/recorder/RecorderUI.h"
#include "gui/SectionJam.h"
#include "main/InstController.h"
#include "gui/Screenshot.h"
#include "look/Palette.h"
#include "sim/SimBackend.h"
#include "support/AppRig.h"
#include "support/ScriptedDialogs.h"
#include "support/WindowManagerState.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::AppRig;
using IC = InstController;

namespace
{
/** Stands in for the application object: counts the requests to quit. */
struct CountingApp : juce::JUCEApplication
{
    const juce::String getApplicationName() override { return "Qel Tools"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
    // Only counts the request and never quits, so a test can see whether a quit was asked for
    // while the test process keeps running.
    void systemRequestedQuit() override { ++quitRequests; }

    int quitRequests = 0;
};

/** The main window as the application opens it, on the simulated pedal, in private folders. */
struct WindowRig
{
    // The pedal is declared before the backend, so it is built first and is ready when the backend
    // takes it; the stepped clock is the one choice of audio clock these tests use.
    WindowRig()
        : pedal (Sim::SimPedal::AudioClock::stepped),
          backend (pedal)
    {
        // The user folders exist before any window opens, so the settings the window reads and
        // writes stay in this rig's private folders.
        folders.createUserFolders();
    }

    HelloWorldWindow& open()
    {
        // Replacing the pointer destroys any earlier window first; the pump after it lets the new
        // window settle before the test looks at it.
        window = std::make_unique<HelloWorldWindow> (backend);
        AppRig::pump (50);
        return *window;
    }

    QelTest::TempFolders folders;
    QelTest::ScriptedDialogs dialogs;
    // Constructing this object makes it the application instance, so the window's quit requests
    // reach the counter.
    CountingApp app;
    Sim::SimPedal pedal;
    Sim::SimBackend backend;
    // Members are destroyed in reverse order, so the window goes first, while the backend, the
    // pedal and the folders it saves into still exist.
    std::unique_ptr<HelloWorldWindow> window;
};
} // namespace

TEST (MainWindow, CloseButtonAsksAboutUnsavedEditsAndCancelKeepsTheApplicationRunning)
{
    WindowRig rig;
    auto& window = rig.open();
    auto* close = window.getCloseButton();
    ASSERT_NE (close, nullptr);

    // The title bar names the Tool Set, marked while it has unsaved changes.
    const auto name = window.getController().getProject().Name;
    window.getMainComponent()->updateWindowTitle();
    EXPECT_EQ (window.getName(), name + " - Qel Tools");
    // Marks the project as edited, which adds the leading "*" to the title.
    window.getController().DirectCall (IC::SetEditedSnapshot, 0, 0, 0, nullptr);
    window.getMainComponent()->updateWindowTitle();
    EXPECT_EQ (window.getName(), "*" + name + " - Qel Tools");

    // The scripted dialog answers 0 to the first question; the checks below treat that as Cancel,
    // so nothing quits and the window stays visible.
    rig.dialogs.answers = {0};
    close->triggerClick();
    AppRig::pump (50);

    ASSERT_EQ (rig.dialogs.asked.size(), 1u);
    EXPECT_EQ (rig.dialogs.asked[0].kind, "saveChanges");
    EXPECT_EQ (rig.app.quitRequests, 0) << "Cancel: the application keeps running";
    EXPECT_TRUE (window.isVisible());

    // Answer 2 is Don't Save: the dialog is asked a second time, making two in all, and exactly
    // one quit request follows.
    rig.dialogs.answers = {2};
    close->triggerClick();
    AppRig::pump (50);
    EXPECT_EQ (rig.dialogs.asked.size(), 2u);
    EXPECT_EQ (rig.app.quitRequests, 1) << "Don't Save: the application quits";
}

TEST (MainWindow, ShowsTheMainComponentUnderItsMenuBarWithTheCommandsRegistered)
{
    WindowRig rig;
    auto& window = rig.open();
    auto* main = window.getMainComponent();
    ASSERT_NE (main, nullptr);

    EXPECT_EQ (window.getContentComponent(), static_cast<juce::Component*> (main));
    // The content is 700 by 500; the screenshot test relies on the same 500 when it checks the
    // window height.
    EXPECT_EQ (main->getWidth(), 700);
    EXPECT_EQ (main->getHeight(), 500);
    EXPECT_EQ (window.getMenuBarComponent() != nullptr, true);
    EXPECT_GT (main->getY(), window.getMenuBarComponent()->getY()) << "the menu bar sits above the sections";

    // Ctrl+Q is the "Exit" command, which asks first; the framework's own quit takes no key.
    ASSERT_NE (g_pcCommandManager, nullptr);
    const auto ctrlQ = juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0);
    // Ctrl+Q goes to the application's own exit command, so quitting by key passes through the
    // unsaved-changes question.
    EXPECT_EQ (g_pcCommandManager->getKeyMappings()->findCommandForKeyPress (ctrlQ), CommandIds::exit);
    const auto ctrlZ = juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0);
    EXPECT_EQ (g_pcCommandManager->getKeyMappings()->findCommandForKeyPress (ctrlZ), CommandIds::undo);

    // A key reaches the controller through the main component.
    auto& c = window.getController();
    // The name is changed before the snapshot is marked as edited. Ctrl+Z sent with the window as
    // the origin must then give back the name a fresh Tool Set has.
    c.getProject().Name = "Edited";
    c.DirectCall (IC::SetEditedSnapshot, 0, 0, 0, nullptr);
    EXPECT_TRUE (g_pcCommandManager->getKeyMappings()->keyPressed (ctrlZ, &window)) << "as the window's key listener";
    AppRig::pump (50);
    EXPECT_EQ (c.getProject().Name, "New Tool Set") << "Ctrl+Z undid the edit";
}

TEST (MainWindow, APositionFarOffEveryDisplayIsBroughtBackAndSavedThere)
{
    WindowRig rig;
    // The settings file is written before the window opens, so the window starts with a position
    // far beyond any display.
    rig.folders.userFolder ("setting")
        .getChildFile ("QelToolsP4v.xml")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Setting><WindowX>100000</WindowX>"
                          "<WindowY>-100000</WindowY></Setting>");

    auto& window = rig.open();
    const auto displays = getDisplayAreas();
    ASSERT_FALSE (displays.isEmpty());

    bool onADisplay = false;

    // The window counts as placed only when a single display holds its whole bounds.
    for (const auto& area : displays)
        onADisplay = onADisplay || area.contains (window.getBounds());

    EXPECT_TRUE (onADisplay) << window.getBounds().toString().toStdString();

    // Destroying the window writes the settings file. The check below would match both 100000 and
    // -100000, so neither far-off value may remain.
    rig.window.reset();
    const auto saved = rig.folders.userFolder ("setting").getChildFile ("QelToolsP4v.xml").loadFileAsString();
    EXPECT_FALSE (saved.contains ("100000"));
}

TEST (MainWindow, AtScaleTwoThePlaceIsKeptInScreenPixels)
{
    // The window scaled as --scale 2 does, and put back for the other tests.
    struct Scaled
    {
        // The destructor puts the scale back even when an ASSERT leaves the test early, so the
        // other tests run at 1x.
        Scaled() { juce::Desktop::getInstance().setGlobalScaleFactor (2.0f); }
        ~Scaled() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
    } scaled;

    WindowRig rig;
    const auto settingFile = rig.folders.userFolder ("setting").getChildFile ("QelToolsP4v.xml");
    settingFile.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Setting><WindowX>300</WindowX>"
                                 "<WindowY>200</WindowY></Setting>");

    auto& window = rig.open();
    // Saved values are in screen pixels: 300 and 200 divided by the scale of 2 give 150 and 100.
    EXPECT_EQ (window.getPosition(), juce::Point<int> (150, 100)) << "300, 200 screen pixels are 150, 100 at 2x";
    EXPECT_EQ (window.getWindowX(), 300);
    EXPECT_EQ (window.getWindowY(), 200);

    // Moved by the user: kept where it stands on the screen.
    window.setTopLeftPosition (161, 90);
    rig.window.reset();
    const auto saved = settingFile.loadFileAsString();
    EXPECT_TRUE (saved.contains ("<WindowX>322</WindowX>")) << saved;
    EXPECT_TRUE (saved.contains ("<WindowY>180</WindowY>")) << saved;
}

TEST (WindowPlacement, KeepsAGrabbableWindowAndMovesAnyOtherOntoTheNearestDisplay)
{
    const juce::Array<juce::Rectangle<int>> displays{juce::Rectangle<int> (0, 0, 1280, 1024),
                                                     juce::Rectangle<int> (1280, 0, 1920, 1080)};
    // Title bar height. A window whose title bar can still be reached on some display is left
    // where it is.
    constexpr int title = 26;

    // Worked cases: far off to the upper right goes to the right display, where x is 1280 + 1920 -
    // 702 = 2498 and y is 0. Far off to the lower left goes to the first display, where y is 1024
    // - 552 = 472. The sliver starts at 3180, leaving 20 pixels on screen, which is too little, so
    // it is moved to 2498. A window 10 pixels above the top is moved down to 0.
    const struct
    {
        const char* what;
        juce::Rectangle<int> window, expected;
    } cases[] = {
        {"inside the first display", {64, 64, 702, 552}, {64, 64, 702, 552}},
        {"across both displays", {1000, 100, 702, 552}, {1000, 100, 702, 552}},
        {"partly off the bottom, title bar on screen", {100, 900, 702, 552}, {100, 900, 702, 552}},
        {"title bar just above the top", {100, -10, 702, 552}, {100, 0, 702, 552}},
        {"far off, upper right", {100000, -100000, 702, 552}, {2498, 0, 702, 552}},
        {"far off, lower left", {-5000, 5000, 702, 552}, {0, 472, 702, 552}},
        {"only a sliver on screen", {1260 + 1920, 300, 702, 552}, {2498, 300, 702, 552}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (placeOnDisplays (c.window, displays, title), c.expected) << c.what;

    // With no displays known, the window is returned unchanged.
    EXPECT_EQ (placeOnDisplays ({5, 5, 10, 10}, {}, title), juce::Rectangle<int> (5, 5, 10, 10)) << "no displays known";
}

TEST (VersionInf, ShowsTheApplicationsAndThePedalsVersions)
{
    // The argument carries the pedal's version string; the window has a fixed size of 452 by 283.
    VersionInf window ({"2.03"});
    EXPECT_EQ (window.getWidth(), 452);
    EXPECT_EQ (window.getHeight(), 283);
    EXPECT_EQ (window.getSystemLine(), "System version: " + AppInfo::getVersionInfo());
    EXPECT_EQ (window.getPedalLine(), "MPU version: 2.03");
    // An empty argument gives "unknown", as before the pedal answers.
    EXPECT_EQ (VersionInf ({}).getPedalLine(), "MPU version: unknown") << "before the pedal has answered";
}

TEST (VersionInf, ShowsTheCopyrightTheLicenceAndTheFrameworksCreditWhereTheyFit)
{
    const auto lines = VersionInf::getLicenceLines();
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "Copyright (C) 2026 The Qel Tools developers");
    EXPECT_EQ (lines[1], "License GPLv3+: GNU GPL version 3 or later");
    // The third line credits the framework with its running version and a GPLv3 note.
    EXPECT_TRUE (lines[2].contains (juce::SystemStats::getJUCEVersion())) << lines[2];
    EXPECT_TRUE (lines[2].contains ("GPLv3")) << lines[2];

    // Every line whole, in the type it is drawn in, inside the window.
    VersionInf window ({"2.03"});
    const auto area = VersionInf::getLicenceArea();
    EXPECT_TRUE (window.getLocalBounds().contains (area)) << area.toString();

    // Each licence line is measured in the small palette font and must fit the licence area's
    // width.
    for (const auto& line : lines)
        EXPECT_LE (Palette::font (Palette::smallSize).getStringWidthFloat (line), (float) area.getWidth()) << line;
}

TEST (Screenshot, WritesTheWholeWindowOnceItIsPaintedThenAsksToQuit)
{
    WindowRig rig;
    auto& window = rig.open();
    const auto file = rig.folders.documents().getChildFile ("shot.png");

    // The result stays empty until the shot is done. An empty string means success; otherwise it
    // holds an error line. Either way a quit request follows.
    Screenshot shot (window, file, "tuner");
    ASSERT_TRUE (AppRig::waitFor ([&shot] { return shot.getResult().has_value(); }, 10000));
    EXPECT_EQ (*shot.getResult(), juce::String());
    EXPECT_EQ (rig.app.quitRequests, 1);
    // The named page "tuner" is shown before the window is captured.
    EXPECT_TRUE (window.getMainComponent()->getTabSection().isShowing (SectionTab::tunerPage));

    const auto image = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), window.getWidth());
    EXPECT_EQ (image.getHeight(), window.getHeight());
    // The image covers the title bar and the menu bar as well as the 500-high content.
    EXPECT_GT (window.getHeight(), 500 + window.getTitleBarHeight()) << "title bar, menu bar and sections";

    // A file that cannot be written: one line of error, exit status 1, and still a normal quit.
    Screenshot failing (window, rig.folders.documents().getChildFile ("no such folder/shot.png"), "editor");
    ASSERT_TRUE (AppRig::waitFor ([&failing] { return failing.getResult().has_value(); }, 10000));
    EXPECT_TRUE (failing.getResult()->startsWith ("cannot write the screenshot '"));
    EXPECT_EQ (rig.app.getApplicationReturnValue(), 1);
    EXPECT_EQ (rig.app.quitRequests, 2);
}

TEST (MainWindow, MinimisedOrHiddenItsSectionsRestAndShownAgainTheyRun)
{
    WindowRig rig;
    auto& window = rig.open();
    auto& main = *window.getMainComponent();
    auto& controller = window.getController();
    // The tuner page is selected first, so the tuner feed has a reason to run and can be seen
    // stopping and starting.
    main.getTabSection().getTabButton (SectionTab::tunerPage).triggerClick();
    AppRig::pump (30);

    const auto& panels = main.getJamSection().getPanels();
    ASSERT_FALSE (panels.isEmpty()) << "a first start has a recorder";
    auto* recorder = dynamic_cast<RecorderUI*> (panels.getFirst().get());
    ASSERT_NE (recorder, nullptr);

    // Whether each of the timed parts runs: meters, jam section, recorder panel, tuner feed.
    auto running = [&]
    {
        auto& project = main.getProjectSection();
        return std::vector<bool>{ project.getInputMeter().isPolling(), project.getOutputMeter().isPolling(),
                                  ! main.isJamSectionPaused(), recorder->isRefreshing(), controller.isTunerFeedOn() };
    };

    const std::vector<bool> all (5, true), none (5, false);
    const struct
    {
        const char* what;
        std::function<void()> action;
        bool shown;
    } steps[] = {
        { "as opened", [] {}, true },
        { "minimised (the framework's report)", [&] { window.minimisationStateChanged (true); }, false },
        { "restored", [&] { window.minimisationStateChanged (false); }, true },
        { "iconified by a window manager",
          [&]
          {
              // Simulates a window manager marking the window iconic. checkWindowState must then
              // notice it, with no report from the framework.
              QelTest::setWindowManagerIconic (window, true);
              window.checkWindowState();
          },
          false },
        { "made normal again",
          [&]
          {
              QelTest::setWindowManagerIconic (window, false);
              window.checkWindowState();
          },
          true },
        { "hidden", [&] { window.setVisible (false); }, false },
        { "shown", [&] { window.setVisible (true); }, true },
    };

    // The steps run in order, each starting from the state the one before left. After each step
    // every timed part must run exactly when the window is shown.
    for (const auto& s : steps)
    {
        s.action();
        AppRig::pump (20);
        EXPECT_EQ (main.isWindowShown(), s.shown) << s.what;
        EXPECT_EQ (running(), s.shown ? all : none) << s.what;
    }

    // Zero means each pause of the jam updates was matched by a resume.
    EXPECT_EQ (main.getJamUpdateStopCount(), 0) << "every rest was ended";
    EXPECT_TRUE (main.getTabSection().isShowing (SectionTab::tunerPage));
}

TEST (MainWindow, TheFirstStartShowsItsHintUntilItIsClickedAway)
{
    WindowRig rig;
    {
        auto& window = rig.open();
        auto& hint = window.getMainComponent()->getFirstStartHint();
        ASSERT_TRUE (hint.isVisible()) << "a first start";
        EXPECT_TRUE (window.getMainComponent()->getJamSection().getBounds().contains (hint.getBounds()))
            << "it stands over the jam";

        // A click puts it away; the setting keeps that.
        const auto at = hint.getLocalBounds().getCentre().toFloat();
        // The mouse-up is delivered straight to the hint, at its centre, with a synthesised event
        // and a single click.
        hint.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f,
                                        0.0f, 0.0f, &hint, &hint, juce::Time::getCurrentTime(), at,
                                        juce::Time::getCurrentTime(), 1, false));
        EXPECT_FALSE (hint.isVisible());
        // The hint is hidden and the setting is set at once, before the window is closed.
        EXPECT_TRUE (window.getController().getSettings().FirstHintShown);
    }

    // The next start shows nothing.
    rig.window.reset();
    AppRig::pump (20);
    auto& again = rig.open();
    EXPECT_FALSE (again.getMainComponent()->getFirstStartHint().isVisible());
}
