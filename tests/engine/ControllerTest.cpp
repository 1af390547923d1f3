// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "support/AppRig.h"
#include "support/FakeItem.h"
#include "support/ModuleFiles.h"

#include <gtest/gtest.h>

using namespace K390;
using QelTest::AppRig;

namespace
{
using IC = InstController;

// Collects the tag names of the root element's direct children, in file order, so a test can check
// which settings were written and in what order; a missing or unparsable file gives an empty array
// because parseXML then returns null.
juce::StringArray childTags (const juce::File& file)
{
    juce::StringArray tags;

    if (auto root = juce::parseXML (file))
        for (auto* child : root->getChildIterator())
            tags.add (child->getTagName());

    return tags;
}
} // namespace

TEST (ControllerStartup, FirstStartCreatesTheUserFoldersLogAndOpensThePedalAudio)
{
    AppRig rig;
    // A song preset is placed in the contents folder before the first start, so the start has
    // something to copy into the new user folders; that copy is what the progress window checked
    // below runs for.
    rig.folders.contents().getChildFile ("song/Preset.xml").replaceWithText ("<Song/>");
    auto& c = rig.start();

    EXPECT_EQ (rig.ui.splashShown, 1);
    EXPECT_EQ (rig.ui.splashClosedWith, 1000);
    // The vector holds one entry per progress run, so exactly one run is expected.
    EXPECT_EQ (rig.ui.progressRuns, std::vector<bool> { true }) << "the copy ran under the initializing progress window";

    for (auto name : { "setting", "song", "rhythm", "patchgroupP4", "toolsets" })
        EXPECT_TRUE (rig.folders.userFolder (name).isDirectory()) << name;

    EXPECT_TRUE (rig.folders.userFolder ("song").getChildFile ("Preset.xml").existsAsFile());
    EXPECT_TRUE (rig.logText().contains ("Qel Tools P4v log start:"));

    auto* device = c.pedal().getAudioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "USB Audio CODEC ");
    EXPECT_EQ (device->getCurrentSampleRate(), 44100.0);
    // s_isConnected is a static atomic shared by every test in the process, so each test checks it
    // after its own start or stop.
    EXPECT_TRUE (DspMain::s_isConnected.load());

    // First run: the 441-sample fallback, rounded down to an offered size, becomes the setting.
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (c.getSettings().BufferSize, 256);
    EXPECT_EQ (DspMain::s_blockSize.load(), 256);

    // step returns how many audio callbacks actually ran, so 3 here shows the opened device is
    // rendering, while the unplugged test below gets 0.
    EXPECT_EQ (rig.step (3), 3) << "the audio callback runs";
    EXPECT_EQ (rig.pedal.getBlocksRendered(), 3);
}

TEST (ControllerStartup, WithoutASettingsFileTheWindowGoesTo64And64)
{
    AppRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();

    EXPECT_TRUE (rig.ui.progressRuns.empty()) << "nothing to copy";
    // 64,64 is the position used only when no setting file exists; when a file exists but cannot
    // be read, the position stays 0 (see the unreadable-settings test).
    EXPECT_EQ (c.getSettings().WindowX, 64);
    EXPECT_EQ (c.getSettings().WindowY, 64);
    // With no setting file the master level keeps its default of 100.
    EXPECT_EQ (rig.call (IC::GetMasterLevel), 100);
}

TEST (ControllerStartup, StoredBufferSizeIsRoundedToWhatTheDeviceOffers)
{
    struct Case
    {
        int stored;
        int expected;
    };

    // Worked cases: 300 rounds down to 256, 4096 is clamped to the largest offered size 2048, 0
    // goes up to the smallest size 64, and 1024, already an offered size, stays; the device and
    // the setting must agree each time.
    for (const auto& c : { Case { 300, 256 }, Case { 4096, 2048 }, Case { 0, 64 }, Case { 1024, 1024 } })
    {
        // A fresh rig for each case, so each start reads only the setting file written for that
        // case.
        AppRig rig;
        rig.folders.createUserFolders();
        // The file holds only BufferSize, so every other setting keeps its default.
        rig.settingFile().replaceWithText ("<Setting><BufferSize>" + juce::String (c.stored) + "</BufferSize></Setting>");

        auto& controller = rig.start();
        EXPECT_EQ (controller.pedal().getAudioDeviceManager().getCurrentAudioDevice()->getCurrentBufferSizeSamples(), c.expected)
            << "stored " << c.stored;
        EXPECT_EQ (controller.getSettings().BufferSize, c.expected);
    }
}

TEST (ControllerStartup, UnpluggedPedalOpensNothingAndTheLogSaysHowToRunWithoutIt)
{
    AppRig rig;
    rig.folders.createUserFolders();
    rig.pedal.unplug();
    auto& c = rig.start();

    EXPECT_FALSE (c.isPedalAttached());
    EXPECT_EQ (c.pedal().getAudioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (DspMain::s_isConnected.load());
    // An absent pedal is not an audio-initialisation failure, so that failure text must not be
    // logged.
    EXPECT_FALSE (rig.logText().contains (IC::logAudioInit)) << "not a failure: there is nothing to open";
    EXPECT_TRUE (rig.logText().contains ("--simulated-pedal"));
    // No device means no audio callback, so stepping renders zero blocks.
    EXPECT_EQ (rig.step(), 0);
}

TEST (ControllerStartup, UnreadableSettingsFileIsLoggedKeptAsideAndDefaultsStay)
{
    AppRig rig;
    rig.folders.createUserFolders();
    // The text is cut off inside an element, so the XML cannot be parsed and loading fails.
    const juce::String damaged ("<Setting><CurrentProject>/home/me/My Set</CurrentProject><MasterLv>4");
    rig.settingFile().replaceWithText (damaged);
    auto& c = rig.start();

    EXPECT_TRUE (rig.logText().contains ("Failed reading setting file."));
    EXPECT_EQ (c.getSettings().MasterLv, 100);
    // Because the file exists, the first-start position of 64,64 is not applied and WindowX keeps
    // 0.
    EXPECT_EQ (c.getSettings().WindowX, 0) << "the file exists, so the first-start position is not used";

    // The damaged file survives the settings written at exit, for the user to recover from.
    rig.stop();
    // The unreadable file is kept under this sibling name, and the log names its full path so the
    // user can find it.
    const auto kept = rig.settingFile().getSiblingFile ("QelToolsP4v.xml.bad");
    EXPECT_EQ (kept.loadFileAsString(), damaged);
    EXPECT_TRUE (rig.logText().contains (kept.getFullPathName()));
    // The file written at exit holds the default master level, not anything taken from the damaged
    // text.
    EXPECT_TRUE (rig.settingFile().loadFileAsString().contains ("<MasterLv>100</MasterLv>"));
}

TEST (ControllerShutdown, WritesTheSettingsAndTheNextStartReadsThemBack)
{
    AppRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();
    // getSettings returns a reference, so these writes change the values that are saved at exit.
    c.getSettings().WindowX = 300;
    c.getSettings().WindowY = 200;
    rig.call (IC::SetMasterLevel, 42);
    rig.stop();

    EXPECT_FALSE (DspMain::s_isConnected.load());
    // The written elements and their order are fixed: adding, removing or reordering a setting
    // changes this list.
    EXPECT_EQ (childTags (rig.settingFile()),
               juce::StringArray ({ "HostVersion", "EasyBoot", "WindowX", "WindowY", "CurrentProject", "MasterLv",
                                    "Character", "TimeLastDownloadInfo", "BufferSize", "DrummerX", "DrummerY",
                                    "BassistX", "BassistY", "AudioDeviceType", "Scale", "DownloadServer",
                                    "FirstHintShown" }));
    EXPECT_TRUE (rig.settingFile().loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // A second start on the same rig reads the file that stop just wrote.
    auto& again = rig.start();
    EXPECT_EQ (again.getSettings().WindowX, 300);
    EXPECT_EQ (again.getSettings().WindowY, 200);
    EXPECT_EQ (rig.call (IC::GetMasterLevel), 42);
}

TEST (ControllerDirectCalls, MetersAnswerEachNewPeakOnceOnTheSquareRootScale)
{
    AppRig rig;
    rig.folders.createUserFolders();
    rig.start();

    // -1 means there is no new peak to report; nothing has been rendered yet.
    EXPECT_EQ (rig.call (IC::ReadInputPeak, 0), -1) << "no block yet";

    // A full-scale input peak reads 511, a quarter 255; the second read without a block is -1.
    rig.pedal.setGuitarPitches ({});
    // Calls the DSP's audio callback directly with a four-sample stereo block: input channel 0
    // peaks at 1.0 and channel 1 at 0.25.
    auto* dsp = rig.controller->getDspMain();
    const float* in[2];
    float level[2][4] = { { 1.0f, 0.25f, 0.0f, 0.0f }, { 0.25f, 0.0f, 0.0f, 0.0f } };
    in[0] = level[0];
    in[1] = level[1];
    float outL[4], outR[4];
    float* out[2] = { outL, outR };
    dsp->audioDeviceIOCallbackWithContext (in, 2, out, 2, 4, {});

    // Only channels 0 and 1 exist, so channel 2 answers -1.
    EXPECT_EQ (rig.call (IC::ReadInputPeak, 2), -1);
    // Square-root scale: sqrt(1.0) × 511 = 511.
    EXPECT_EQ (rig.call (IC::ReadInputPeak, 0), 511);
    // Each peak is answered once; a second read before the next block gives -1.
    EXPECT_EQ (rig.call (IC::ReadInputPeak, 0), -1);
    // sqrt(0.25) × 511 = 255.5, which becomes 255.
    EXPECT_EQ (rig.call (IC::ReadInputPeak, 1), 255);
    // The block produced silence, which is a real peak of 0 and not the -1 of "nothing new".
    EXPECT_EQ (rig.call (IC::ReadOutputPeak, 0), 0) << "silence out";
    EXPECT_EQ (rig.call (IC::ReadOutputPeak, 0), -1);
}

TEST (ControllerDirectCalls, JamQueriesAndMasterLevel)
{
    AppRig rig;
    rig.folders.createUserFolders();
    rig.start();

    // The factory replaces real items with fakes: the rhythm machine is 1000 long, every other
    // item 400, and only recorders report that they are recording.
    rig.useItemFactory ([] (PlayableItem::PlayableItemType type)
    {
        auto* item = new QelTest::FakeItem (type, 0.0f);
        item->songLength = type == PlayableItem::RhythmMachine ? 1000u : 400u;
        item->recording = type == PlayableItem::RecorderItem;
        return PlayableItem::Ptr (item);
    });

    // -1 is a sentinel, so the test can show that the call wrote 0 into it.
    juce::int64 length = -1;
    EXPECT_EQ (rig.call (IC::GetLongestRecording, 0, &length), 0);
    EXPECT_EQ (length, 0);
    // In these calls 0 means no and -1 means yes.
    EXPECT_EQ (rig.call (IC::HasRhythmMachine), 0);
    EXPECT_EQ (rig.call (IC::IsRecordingOrWaiting), 0);

    auto* dsp = rig.controller->getDspMain();
    dsp->addItem (PlayableItem::RhythmMachine);
    dsp->addItem (PlayableItem::RecorderItem);
    dsp->addItem (PlayableItem::RecorderItem);

    EXPECT_EQ (rig.call (IC::HasRhythmMachine), -1);
    // This query answers yes with 1, unlike the -1 of the other yes/no calls.
    EXPECT_EQ (rig.call (IC::IsRecordingOrWaiting), 1) << "1, not -1";
    EXPECT_EQ (rig.call (IC::GetRecorderCount), 2);
    // A null out-pointer is accepted and the call still answers -1.
    EXPECT_EQ (rig.call (IC::GetLongestRecording, 0, nullptr), -1);
    // The longest song is the rhythm machine's 1000, not either recorder's 400.
    EXPECT_EQ (rig.call (IC::GetLongestSong, 0, &length), -1);
    EXPECT_EQ (length, 1000);

    JamArray::Ptr snapshot;
    EXPECT_EQ (rig.call (IC::GetJamArray, 0, &snapshot), -1);
    ASSERT_NE (snapshot, nullptr);
    EXPECT_EQ (snapshot->getNumRecorders(), 2);

    AppSetting* settings = nullptr;
    EXPECT_EQ (rig.call (IC::GetAppSetting, 0, &settings), -1);
    // The call hands out the address of the controller's own settings object, not a copy.
    EXPECT_EQ (settings, &rig.controller->getSettings());

    EXPECT_EQ (rig.call (IC::SetMasterLevel, 65), -1);
    EXPECT_EQ (rig.call (IC::GetMasterLevel), 65);
}

TEST (ControllerDirectCalls, TheTunerIsFedWhileItIsShownOrBeforeTheMainComponentExists)
{
    enum View
    {
        notYet,
        present
    };

    struct Case
    {
        View view;
        bool visible;
        bool module;
        bool fed;
    };

    // Each row gives whether the main view exists yet, whether the tuner is visible, whether a
    // tuner module is installed, and whether the tuner must be fed.
    const Case cases[] = {
        { notYet, false, true, true },  // start-up: counted as shown until the main view says
        { notYet, false, false, false },
        { present, false, true, false },
        { present, true, true, true },
        { present, true, false, false }, // shown, but no detector to feed
    };

    for (const auto& k : cases)
    {
        const auto what = juce::String ("view ") + (k.view == present ? "present" : "not yet") + ", visible "
                        + (k.visible ? "yes" : "no") + ", module " + (k.module ? "yes" : "no");
        QelTest::FreshDspLoader loader;
        AppRig rig;
        rig.folders.createUserFolders();

        if (k.module)
        {
            // The fixture module reports 440 Hz from every block: it stands in for the tuner.
            const auto resources = rig.folders.contents().getChildFile ("resources");
            // The fixture module is renamed Tuner.qel so it is loaded as the tuner's detector.
            QelTest::installModule (QelTest::fixtureModules(), "Both.qel", resources).moveFileTo (resources.getChildFile ("Tuner.qel"));
        }

        bool fed = false;
        // Clears any pitch left over from earlier blocks, renders two blocks, and counts the tuner
        // as fed only if a new pitch of exactly 440 arrived.
        auto blocksFeed = [&rig, &fed] (InstController& c)
        {
            float pitch = 0.0f;
            c.getDspMain()->getTuner().takePendingCallback (pitch); // nothing from before
            EXPECT_EQ (rig.step (2), 2);
            fed = c.getDspMain()->getTuner().takePendingCallback (pitch) && pitch == 440.0f;
        };

        // Runs the feed from the create-main-view hook, that is during start before the main view
        // exists.
        if (k.view == notYet)
            rig.ui.onCreateMainView = blocksFeed;

        auto& c = rig.start();

        if (k.view == present)
        {
            // Visibility is set first, so the blocks that follow see it.
            c.setTunerVisible (k.visible);
            blocksFeed (c);
        }

        EXPECT_EQ (fed, k.fed) << what;
    }
}

TEST (ControllerMessages, PostedMessagesReachTheMainViewOnTheMessageThread)
{
    AppRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();

    c.RequestMessage (new InstContUpdateUI (UpdateJam | UpdateEditor));
    c.RequestMessage (new InstContRepaintUI (RepaintAll));
    // This message is posted from another thread; the join ensures it is queued before the message
    // loop is pumped.
    std::thread ([&c] { c.RequestMessage (new InstContMesTunerPitchDetect (110.5f)); }).join();
    c.RequestMessage (new InstContMesUpdateTooltip());

    auto* ignored = new InstContUpdateUI (UpdateAll);
    ignored->sync = 7; // neither synchronous nor asynchronous: dropped at once
    c.RequestMessage (ignored);

    // Runs the message loop so the queued messages are delivered to the main view.
    AppRig::pump (50);

    const auto& calls = rig.ui.view->calls;
    // Four calls in the order posted; the message with sync 7 produced no call.
    ASSERT_EQ (calls.size(), 4u);
    EXPECT_EQ (calls[0].what, "update");
    EXPECT_EQ (calls[0].value, UpdateJam | UpdateEditor);
    EXPECT_EQ (calls[1].what, "repaint");
    // RepaintAll reaches the view as 0xFFFF.
    EXPECT_EQ (calls[1].value, 0xFFFF);
    EXPECT_EQ (calls[2].what, "pitch");
    EXPECT_FLOAT_EQ (calls[2].pitch, 110.5f);
    EXPECT_EQ (calls[3].what, "tooltip");
}

TEST (ControllerMessages, MessagesForAnotherControllerAreIgnored)
{
    AppRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();

    InstContUpdateUI foreign (UpdateAll);
    // A message whose controller is not this one is ignored.
    foreign.controller = nullptr;
    c.handleMessage (foreign);

    juce::Message plain;
    // A plain juce::Message is not a controller message and is ignored as well.
    c.handleMessage (plain);

    EXPECT_TRUE (rig.ui.view->calls.empty());
}
