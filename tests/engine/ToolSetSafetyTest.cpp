// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// What a guitarist recorded or stored survives the Tool Set's own file handling, on the real engine
// with the simulated pedal on the stepped clock: closing a recorder panel and saving puts its takes
// in the trash; a recorder setting that cannot be read is never tidied away; a Save As that cannot
// be written keeps the current Tool Set; Rec in a Tool Set never saved offers to save it first. In
// every row each WAV file recorded before is still somewhere under the documents folder or in the
// trash, byte for byte.
//
// The start-up rows: settings and memory files that are pipes or links to /dev/zero neither block
// nor fill the disk, a Tool Set naming thousands of recorders opens a bounded number, the rhythm
// machine of a Tool Set first saved with Save As comes back after a restart, and a documents folder
// that cannot be written is reported.

#include "audio/Recorder.h"
#include "audio/Rhythmer.h"
#include "audio/Synchronizer.h"
#include "lib/FileKeeping.h"
#include "lib/YException.h"
#include "platform/DesktopTrash.h"
#include "support/AppRig.h"
#include "support/FakeItem.h"
#include "support/RhythmFixture.h"
#include "support/ScratchFolder.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace K390;
using QelTest::AppRig;
using IC = InstController;

namespace
{
// The transport state lives in the Synchronizer singleton, so every rig in this file starts, stops
// and moves the same PlayState.
PlayState& shared() { return Synchronizer::getInstance()->getState(); }

// Uses lstat so that a symbolic link counts as a link rather than as its target; only a true
// regular file passes.
bool isRegularFile (const juce::File& f)
{
    struct stat info;
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

/** The regular WAV files under `root` (recursively) with their bytes, by path. */
std::map<juce::String, juce::MemoryBlock> wavFiles (const juce::File& root)
{
    // Keyed by full path, with the file's bytes as the value, so recordings can later be matched
    // by content wherever they moved.
    std::map<juce::String, juce::MemoryBlock> found;

    // A missing root gives an empty map instead of iterating a folder that does not exist.
    if (root.isDirectory())
        for (const auto& entry :
             juce::RangedDirectoryIterator (root, true, "*.wav", juce::File::findFiles, juce::File::FollowSymlinks::no))
        {
            // Links are not followed and anything that is not a regular file is skipped, so a pipe
            // or a device under the root is never opened for reading.
            if (! isRegularFile (entry.getFile()))
                continue;

            juce::MemoryBlock data;
            entry.getFile().loadFileAsData (data);
            found[entry.getFile().getFullPathName()] = data;
        }

    return found;
}

/** The application on the simulated pedal (stepped clock, a guitar playing A4) with its real items,
    one song in the presets for the rhythm machine (no rhythm instrument: it plays silently), and
    dialogs answered from a script. */
struct SafetyRig
{
    SafetyRig()
    {
        // The one-bar song is written both into the contents folder and into the user root, so the
        // rhythm machine finds a song in either place.
        rig.folders.createUserFolders();
        for (const auto& root : { rig.folders.contents(), rig.folders.userRoot() })
            QelTest::OneBarSong{}.writeInto (root);

        // The pedal is configured before start(): a 440 Hz note plucked every half second at half
        // level, so each take holds non-silent audio.
        rig.pedal.setLatencies (64, 64);
        rig.pedal.setGuitarPitches ({ 440.0 });
        rig.pedal.setGuitarPluckInterval (0.5);
        rig.pedal.setGuitarLevel (0.5f);
        rig.start();
    }

    // Stops the shared transport so a running state does not carry over into the next test, which
    // uses the same singleton.
    ~SafetyRig() { shared().StopImmediately(); }

    InstController& c() { return *rig.controller; }
    Project& project() { return c().getProject(); }
    juce::File toolsets() const { return rig.folders.userFolder ("toolsets"); }
    juce::File trashFiles() const { return rig.folders.trash().getChildFile ("files"); }

    // Stops and starts the rig again, so the application reloads whatever was saved on disk.
    void restart()
    {
        rig.stop();
        rig.start();
    }

    /** "Save As" toolsets/<name>.xml, answered in the dialog. */
    bool saveAs (const juce::String& name)
    {
        // The file answer is queued before the dialog opens, and saveAs() consumes it. Success
        // means the settings now name the Tool Set folder, which is the document path without
        // ".xml".
        dialogs.files.push_back (toolsets().getChildFile (name + ".xml").getFullPathName());
        c().toolSets().saveAs();
        return c().getSettings().CurrentProject == toolsets().getChildFile (name).getFullPathName();
    }

    Recorder* recorder (int index = 0)
    {
        JamArray::Ptr jam;
        // The controller hands the jam array back through an out pointer. The dynamic_cast gives
        // null when the item at `index` is not a Recorder.
        rig.call (IC::GetJamArray, 0, &jam);
        return dynamic_cast<Recorder*> (jam->getRecorder (index));
    }

    int recorders() { return rig.call (IC::GetRecorderCount); }

    /** Records `seconds` of the guitar on recorder `index` with the transport running from 0. */
    void record (double seconds, int index = 0)
    {
        auto* r = recorder (index);
        ASSERT_NE (r, nullptr);
        r->RecPressed (true);
        shared().StopImmediately();
        shared().Jump (0);
        shared().Start();
        // The number of audio blocks to step is seconds × 44100 / block size, truncated. For
        // example, 0.4 s with 512-sample blocks gives 17640 / 512 = 34.45, so 34 blocks.
        rig.step ((int) (seconds * 44100.0 / DspMain::s_blockSize.load()));
        r->RecPressed (false);
        shared().StopImmediately();
        // Fails the calling test if the recording did not produce a take.
        ASSERT_GT (r->getStatus().currentTake.size(), 0);
    }

    /** Every WAV file in `before` (apart from the empty file a recorder keeps ready to record) is
        still somewhere under the documents folder or in the trash, byte for byte. */
    void expectEveryRecordingKept (const std::map<juce::String, juce::MemoryBlock>& before)
    {
        // Files in the documents folder and files in the trash go into one map, since a recording
        // that was moved can be in either place.
        auto after = wavFiles (rig.folders.documents());

        for (const auto& [path, data] : wavFiles (rig.folders.trash()))
            after[path] = data;

        for (const auto& [path, data] : before)
        {
            // The recorder's empty file, kept ready for the next recording, is not a take and is
            // allowed to disappear.
            if (juce::File (path).getFileName() == Recorder::recordFileName)
                continue;

            // Matches by bytes at any path, because trashed files change folder and name.
            const bool kept =
                std::any_of (after.begin(), after.end(), [&data] (const auto& a) { return a.second == data; });
            EXPECT_TRUE (kept) << path << " (" << data.getSize() << " bytes) is gone";
        }
    }

    AppRig rig;
    QelTest::ScriptedDialogs dialogs;
};

/** Opens the write end of a pipe after `ms` if the test has not finished by then: a reader that
    was wrongly waiting in open() gets an end of file, so a regression fails instead of hanging. */
struct PipeWatchdog
{
    PipeWatchdog (const juce::File& fifo, int ms)
        : thread (
            [this, fifo, ms]
            {
                // Until the deadline, the thread only waits, so a reader that opens the pipe
                // correctly never sees a writer.
                const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

                while (! done.load() && juce::Time::getMillisecondCounter() < end)
                    juce::Thread::sleep (10);

                while (! done.load())
                {
                    // A non-blocking open of a FIFO's write end succeeds only while some reader
                    // holds it open. `fired` therefore records that something was blocked reading,
                    // and closing the write end sends that reader an end of file.
                    const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);

                    if (fd >= 0)
                    {
                        fired = true;
                        ::close (fd);
                    }

                    juce::Thread::sleep (10);
                }
            })
    {
    }

    // Sets `done` and then joins the thread, so the thread stops touching the FIFO before the
    // test's folders are removed.
    ~PipeWatchdog()
    {
        done = true;
        thread.join();
    }

    std::atomic<bool> done{ false }, fired{ false };
    std::thread thread;
};

/** Aborts the test program when any file in `folder` grows past 16 MB: a device copied by mistake
    would otherwise fill the disk. */
struct DiskGuard
{
    explicit DiskGuard (const juce::File& folder)
        : thread (
            [this, folder]
            {
                // Polls the top level of the folder every 20 ms and skips links, since a link's
                // reported size comes from its target.
                while (! done.load())
                {
                    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles,
                                                                            juce::File::FollowSymlinks::no))
                        if (! entry.getFile().isSymbolicLink() && entry.getFileSize() > 16 * 1024 * 1024)
                        {
                            std::fprintf (stderr, "%s is being filled from a device\n",
                                          entry.getFile().getFullPathName().toRawUTF8());
                            // Aborts the whole program rather than failing the test, because the
                            // test cannot stop a copy that keeps growing.
                            std::abort();
                        }

                    juce::Thread::sleep (20);
                }
            })
    {
    }

    ~DiskGuard()
    {
        done = true;
        thread.join();
    }

    std::atomic<bool> done{ false };
    std::thread thread;
};

juce::int64 sizeOfFolder (const juce::File& folder)
{
    juce::int64 total = 0;

    // Walks the folder recursively without following links and leaves links out, so a link to
    // /dev/zero adds nothing to the total.
    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
        if (! entry.getFile().isSymbolicLink())
            total += entry.getFileSize();

    return total;
}
} // namespace

//==============================================================================
TEST (ToolSetSafety, ClosingARecorderWithATakeAsksAndTheSaveMovesItsFilesToTheTrash)
{
    SafetyRig t;
    ASSERT_TRUE (t.saveAs ("Jam"));
    // A second recorder, added without a take, checks below that an empty recorder closes without
    // a question.
    t.rig.call (IC::AddJamItem, PlayableItem::RecorderItem); // a second recorder, without a take
    ASSERT_EQ (t.recorders(), 2);
    t.record (0.4);
    const auto jam = t.toolsets().getChildFile ("Jam");
    // The setting file's name is relative to the Jam folder. Its takes folder is the same name
    // without the extension, as the later checks show.
    const auto setting = t.recorder()->getSettingFileName();
    const auto before = wavFiles (jam);
    ASSERT_FALSE (before.empty());
    // Clearing the recorded questions means only the questions asked while closing are counted.
    t.dialogs.asked.clear();

    // Cancel keeps the recorder; OK removes it. The empty recorder goes without a question.
    t.dialogs.answers = { 0 };
    // Answer 0 cancels: closeRecorder returns false, and both recorders are still there.
    EXPECT_FALSE (t.c().jam().closeRecorder (0));
    EXPECT_EQ (t.recorders(), 2);
    ASSERT_EQ (t.dialogs.asked.size(), 1u);
    EXPECT_EQ (t.dialogs.asked[0].text, "Close Recorder 1 and move its takes to the trash?");

    t.dialogs.answers = { 1 };
    // Answer 1 confirms closing the recorder with a take. After that the empty recorder moves to
    // index 0 and is closed in turn; SetEditedSnapshot follows each close.
    EXPECT_TRUE (t.c().jam().closeRecorder (0));
    t.rig.call (IC::SetEditedSnapshot);
    EXPECT_TRUE (t.c().jam().closeRecorder (0));
    t.rig.call (IC::SetEditedSnapshot);
    EXPECT_EQ (t.recorders(), 0);
    EXPECT_EQ (t.dialogs.asked.size(), 2u) << "a recorder without a take closes without a question";
    EXPECT_TRUE (jam.getChildFile (setting).existsAsFile()) << "nothing moves before the save";

    // Only the save moves the closed recorder's setting file and its takes folder into the trash's
    // files folder.
    t.c().toolSets().save();

    const auto settingStem = juce::File (setting).getFileNameWithoutExtension();
    EXPECT_FALSE (jam.getChildFile (setting).exists());
    EXPECT_FALSE (jam.getChildFile (settingStem).exists());
    EXPECT_TRUE (t.trashFiles().getChildFile (setting).existsAsFile());
    EXPECT_TRUE (t.trashFiles().getChildFile (settingStem).getChildFile ("Audio.wav").existsAsFile());

    // As file managers read it: the original place and the time it was trashed.
    const auto info =
        t.rig.folders.trash().getChildFile ("info").getChildFile (settingStem + ".trashinfo").loadFileAsString();
    EXPECT_TRUE (info.startsWith ("[Trash Info]\n")) << info;
    EXPECT_TRUE (
        info.contains ("\nPath=" + DesktopTrash::escapePath (jam.getChildFile (settingStem).getFullPathName()) + "\n"))
        << info;
    EXPECT_TRUE (info.contains ("\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT"))) << info;

    t.expectEveryRecordingKept (before);
}

TEST (ToolSetSafety, ARecorderSettingThatCannotBeReadIsNeverTidiedAway)
{
    SafetyRig t;
    ASSERT_TRUE (t.saveAs ("Jam"));
    t.record (0.4);
    const auto jam = t.toolsets().getChildFile ("Jam");
    const auto setting = jam.getChildFile (t.recorder()->getSettingFileName());
    const auto takes = jam.getChildFile (setting.getFileNameWithoutExtension());
    const auto before = wavFiles (jam);

    // Damaged while the application was not running: the recorder starts new, under a new name.
    t.rig.stop();
    // The text ends in the middle of an element, so the recorder setting cannot be parsed.
    const juce::String damaged ("<Recorder><Name>Lead</Name><CurrentTake><OneRecord idx=\"0\"><StartPoint>0");
    setting.replaceWithText (damaged);
    t.rig.start();
    ASSERT_EQ (t.recorders(), 1);

    QelTest::LogCapture log;
    // Saving twice shows that a second save, made after the recorder has taken a new setting name,
    // still leaves the damaged file and its takes alone.
    t.c().toolSets().save();
    t.c().toolSets().save();

    // The recorder now writes to a different setting file, so the damaged one is never
    // overwritten.
    EXPECT_NE (t.recorder()->getSettingFileName(), setting.getFileName());
    EXPECT_EQ (setting.loadFileAsString(), damaged);
    EXPECT_TRUE (takes.getChildFile ("Audio.wav").existsAsFile());
    // No trash folder exists at all, so nothing was moved there.
    EXPECT_FALSE (t.rig.folders.trash().exists());
    EXPECT_TRUE (log.lines.joinIntoString ("\n").contains ("Kept the recorder setting " + setting.getFullPathName()));
    t.expectEveryRecordingKept (before);
}

TEST (ToolSetSafety, RecordingsTheRecorderRecoveredStayWhereTheyAre)
{
    SafetyRig t;
    ASSERT_TRUE (t.saveAs ("Jam"));
    t.record (0.3);
    const auto takes = juce::File (t.recorder()->getDataFolder());
    // A copy of the take under a name that starts with "Recovered" stands for a recording the
    // recorder recovered; "stray.wav" is a WAV that no take refers to.
    const auto recovered = takes.getChildFile ("Recovered 2024-05-01 20.15.wav");
    ASSERT_TRUE (takes.getChildFile ("Audio.wav").copyFileTo (recovered));
    takes.getChildFile ("stray.wav").replaceWithText ("not a take");
    const auto before = wavFiles (takes);

    // An unreferenced WAV goes to the trash, a recovered one stays, in a live recorder's folder...
    t.c().toolSets().save();
    EXPECT_TRUE (recovered.existsAsFile());
    EXPECT_FALSE (takes.getChildFile ("stray.wav").exists());
    EXPECT_TRUE (t.trashFiles().getChildFile ("stray.wav").existsAsFile());

    // ... and in the folder of a recorder that was closed: the rest of it goes.
    t.dialogs.answers = { 1 };
    // Once the recorder is closed and the set saved, its take goes to the trash while the
    // recovered file still stays.
    ASSERT_TRUE (t.c().jam().closeRecorder (0));
    t.rig.call (IC::SetEditedSnapshot);
    t.c().toolSets().save();
    EXPECT_TRUE (recovered.existsAsFile());
    EXPECT_FALSE (takes.getChildFile ("Audio.wav").exists());
    EXPECT_TRUE (t.trashFiles().getChildFile ("Audio.wav").existsAsFile());
    // `before` includes stray.wav, which is now found by its bytes in the trash.
    t.expectEveryRecordingKept (before);
}

TEST (ToolSetSafety, SaveAsThatCannotBeWrittenKeepsTheCurrentToolSet)
{
    struct Case
    {
        const char* what;
        // Each case builds its obstacle inside the toolsets folder and returns the document the
        // Save As dialog will be answered with.
        std::function<juce::File (const juce::File& toolsets)> target; // the document chosen
        const char* reason;
    };

    const Case cases[] = {
        { "a folder under a regular file",
          [] (const juce::File& toolsets)
          {
              // A regular file named "Blocked" stands where a folder would have to be, so no path
              // beneath it can be created.
              toolsets.getChildFile ("Blocked").replaceWithText ("a file");
              return toolsets.getChildFile ("Blocked/Jam Copy.xml");
          },
          "Not a directory" },
        { "a folder that is not a Tool Set's",
          [] (const juce::File& toolsets)
          {
              // A folder that already holds unrelated files is what choosing "Photos.xml" would
              // use as the Tool Set folder.
              toolsets.getChildFile ("Photos").createDirectory();
              toolsets.getChildFile ("Photos/cat.jpg").replaceWithText ("meow");
              return toolsets.getChildFile ("Photos.xml");
          },
          "is not a Tool Set's folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SafetyRig t;
        ASSERT_TRUE (t.saveAs ("Jam"));
        t.record (0.3);
        const auto jam = t.toolsets().getChildFile ("Jam");
        const auto takes = t.recorder()->getDataFolder();
        const auto before = wavFiles (jam);

        t.dialogs.files.push_back (c.target (t.toolsets()).getFullPathName());
        t.c().toolSets().saveAs();

        // A refused Save As gives exactly one error, naming the reason and saying that Jam is
        // still current. The settings, the name, the recorder's folder and the trash are all
        // unchanged.
        ASSERT_EQ (t.dialogs.errors().size(), 1);
        EXPECT_TRUE (t.dialogs.errors()[0].contains (c.reason)) << t.dialogs.errors()[0];
        EXPECT_TRUE (t.dialogs.errors()[0].contains ("Jam is still the current Tool Set")) << t.dialogs.errors()[0];
        EXPECT_EQ (t.c().getSettings().CurrentProject, jam.getFullPathName());
        EXPECT_EQ (t.project().Name, "Jam");
        EXPECT_EQ (t.recorder()->getDataFolder(), takes);
        EXPECT_FALSE (t.rig.folders.trash().exists()) << "nothing was trashed";
        t.expectEveryRecordingKept (before);

        // Nothing half-copied is left beside the target.
        for (const auto& entry :
             juce::RangedDirectoryIterator (t.toolsets(), false, "*partial*", juce::File::findFilesAndDirectories))
            ADD_FAILURE() << entry.getFile().getFullPathName();
    }
}

TEST (ToolSetSafety, SaveAsOverAnotherToolSetPutsThatOneInTheTrash)
{
    SafetyRig t;
    ASSERT_TRUE (t.saveAs ("Old"));
    t.record (0.3);
    // The takes recorded under "Old" are captured before its recorder is closed and the set is
    // moved to "New".
    const auto oldTakes = wavFiles (t.toolsets().getChildFile ("Old"));

    t.dialogs.answers = { 1 };
    ASSERT_TRUE (t.c().jam().closeRecorder (0));
    t.rig.call (IC::AddJamItem, PlayableItem::RecorderItem);
    ASSERT_TRUE (t.saveAs ("New"));
    t.record (0.2);
    const auto newTakes = wavFiles (t.toolsets().getChildFile ("New"));

    // Saved over "Old": the old folder and document are in the trash, the new ones in their place.
    ASSERT_TRUE (t.saveAs ("Old"));
    EXPECT_TRUE (t.dialogs.errors().isEmpty()) << t.dialogs.errors().joinIntoString ("\n");
    EXPECT_TRUE (t.trashFiles().getChildFile ("Old").isDirectory());
    EXPECT_TRUE (t.trashFiles().getChildFile ("Old.xml").existsAsFile());
    EXPECT_EQ (t.project().Name, "Old");
    EXPECT_EQ (juce::File (t.recorder()->getDataFolder()).getParentDirectory(), t.toolsets().getChildFile ("Old"));
    t.expectEveryRecordingKept (oldTakes);
    t.expectEveryRecordingKept (newTakes);
}

TEST (ToolSetSafety, SaveAsCopiesAroundAPipeInTheToolSetFolderWithoutWaitingOnIt)
{
    SafetyRig t;
    ASSERT_TRUE (t.saveAs ("Jam"));
    t.record (0.3);
    const auto jam = t.toolsets().getChildFile ("Jam");
    // The FIFO gets a .wav name inside the takes folder so the copy meets it beside Audio.wav;
    // wavFiles skips it because it is not a regular file.
    const auto fifo = jam.getChildFile ("RecorderSetting/pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    PipeWatchdog watchdog (fifo, 10000);
    const auto before = wavFiles (jam);

    QelTest::LogCapture log;
    ASSERT_TRUE (t.saveAs ("Jam Copy"));
    // Had the copy opened the pipe for reading, it would have waited until the watchdog's write
    // end appeared after 10 s, and `fired` would be true.
    EXPECT_FALSE (watchdog.fired.load()) << "the copy waited on the pipe";
    EXPECT_TRUE (t.toolsets().getChildFile ("Jam Copy/RecorderSetting/Audio.wav").existsAsFile());
    EXPECT_FALSE (t.toolsets().getChildFile ("Jam Copy/RecorderSetting/pipe.wav").exists());
    EXPECT_TRUE (log.lines.joinIntoString ("\n").contains ("Left out " + fifo.getFullPathName()
                                                           + " when copying: it is a pipe"));
    t.expectEveryRecordingKept (before);
}

TEST (ToolSetSafety, RecInAToolSetNeverSavedOffersToSaveItFirst)
{
    {
        SCOPED_TRACE ("declined: nothing is armed, nothing written, and the user is told what to do");
        SafetyRig t;
        auto* r = t.recorder();
        ASSERT_NE (r, nullptr);
        // Answer 0 declines the offer to save. That gives two dialogs, an okCancel question and
        // then an info box, and no WAV appears anywhere under the documents folder.
        t.dialogs.answers = { 0 };
        EXPECT_FALSE (t.c().jam().recPressed (*r, true));
        EXPECT_EQ (r->getRecordingState(), Recorder::Idle);
        ASSERT_EQ (t.dialogs.asked.size(), 2u);
        EXPECT_EQ (t.dialogs.asked[0].kind, "okCancel");
        EXPECT_TRUE (t.dialogs.asked[0].text.contains ("has not been saved yet")) << t.dialogs.asked[0].text;
        EXPECT_EQ (t.dialogs.asked[1].kind, "info");
        EXPECT_EQ (t.dialogs.asked[1].text, JamControl::notRecordedText);
        EXPECT_TRUE (wavFiles (t.rig.folders.documents()).empty());
    }
    {
        SCOPED_TRACE ("the Save As dialog cancelled: the same");
        SafetyRig t;
        // The offer is accepted, but no file is queued for the save dialog, so that dialog counts
        // as cancelled. A third dialog then explains that nothing was recorded, and no Tool Set
        // becomes current.
        t.dialogs.answers = { 1 };
        EXPECT_FALSE (t.c().jam().recPressed (*t.recorder(), true));
        ASSERT_EQ (t.dialogs.asked.size(), 3u);
        EXPECT_EQ (t.dialogs.asked[1].kind, "save");
        EXPECT_EQ (t.dialogs.asked[2].text, JamControl::notRecordedText);
        EXPECT_TRUE (t.c().getSettings().CurrentProject.isEmpty());
    }
    {
        SCOPED_TRACE ("saved: armed at once, and the recording lands in the new Tool Set");
        SafetyRig t;
        t.dialogs.answers = { 1 };
        // With a file queued, the save dialog returns "Take One.xml", and the recorder is armed in
        // the same call.
        t.dialogs.files.push_back (t.toolsets().getChildFile ("Take One.xml").getFullPathName());
        auto* r = t.recorder();
        EXPECT_TRUE (t.c().jam().recPressed (*r, true));
        EXPECT_EQ (r->getRecordingState(), Recorder::Armed);

        // The dialog proposed the Tool Set's name in the user Tool Set folder.
        EXPECT_EQ (t.dialogs.asked[1].text, t.toolsets().getChildFile ("New Tool Set.xml").getFullPathName() + " xml");
        const auto folder = t.toolsets().getChildFile ("Take One");
        EXPECT_EQ (t.c().getSettings().CurrentProject, folder.getFullPathName());
        EXPECT_EQ (t.project().Name, "Take One");

        shared().StopImmediately();
        shared().Jump (0);
        shared().Start();
        // Forty blocks of the running transport are recorded, then recording is released, and the
        // take must hold audio inside the new Tool Set folder.
        t.rig.step (40);
        EXPECT_FALSE (t.c().jam().recPressed (*r, false));
        shared().StopImmediately();

        const auto take = folder.getChildFile ("RecorderSetting/Audio.wav");
        ASSERT_TRUE (take.existsAsFile());
        EXPECT_GT (WaveFile (take).getLength(), 0);
    }
}

TEST (ToolSetSafety, ASaveThatWritesNothingSaysSoOnceWithTheFilesAndTheReason)
{
    SafetyRig t;
    ASSERT_TRUE (t.saveAs ("Jam"));
    t.rig.useItemFactory (
        [] (PlayableItem::PlayableItemType type)
        {
            // Every item made from now on is a FakeItem whose writes fail. Only the rhythm machine
            // gets the "RhythmerSetting" base name.
            auto* item = new QelTest::FakeItem (type, 0.0f);
            item->writeSucceeds = false;
            item->settingBase = type == PlayableItem::RhythmMachine ? "RhythmerSetting" : "";
            return PlayableItem::Ptr (item);
        });
    t.rig.call (IC::AddJamItem, PlayableItem::RhythmMachine);
    t.rig.call (IC::AddJamItem, PlayableItem::RecorderItem);
    t.rig.call (IC::AddJamItem, PlayableItem::RecorderItem);
    t.dialogs.asked.clear();

    // The document cannot replace a folder of its name.
    const auto document = t.toolsets().getChildFile ("Jam.xml");
    document.deleteFile();
    // A folder with the document's name stops the document from being written, so every file of
    // this save fails.
    document.createDirectory();

    t.c().toolSets().save();
    ASSERT_EQ (t.dialogs.errors().size(), 1) << t.dialogs.errors().joinIntoString ("\n");
    const auto error = t.dialogs.errors()[0];
    // The single error lists the failed files grouped by folder, joined by commas and "and",
    // before the reasons in parentheses.
    EXPECT_TRUE (error.startsWith ("File error: could not write RhythmerSetting.xml, RecorderSetting0.xml and "
                                   "RecorderSetting1.xml in "
                                   + t.toolsets().getChildFile ("Jam").getFullPathName() + " and Jam.xml in "
                                   + t.toolsets().getFullPathName() + " ("))
        << error;
    EXPECT_TRUE (error.contains (document.getFullPathName() + " is a folder")) << error;
    EXPECT_TRUE (error.contains ("The Tool Set was not saved.")) << error;
}

//==============================================================================
TEST (ToolSetStartup, APipeAsTheSettingsFileIsRefusedWithoutWaiting)
{
    AppRig rig;
    rig.folders.createUserFolders();
    // The settings file is a FIFO. Had start-up opened it for reading, it would have waited until
    // the watchdog fired.
    ASSERT_EQ (::mkfifo (rig.settingFile().getFullPathName().toRawUTF8(), 0600), 0);
    PipeWatchdog watchdog (rig.settingFile(), 10000);

    rig.start();
    EXPECT_FALSE (watchdog.fired.load()) << "the start-up waited on the pipe";
    const auto log = rig.logText();
    EXPECT_TRUE (log.contains ("Refused the document " + rig.settingFile().getFullPathName())) << log;
    EXPECT_TRUE (log.contains ("not kept aside: it is a pipe")) << log;
    // The pipe is reported as refused and is not copied aside into a ".bad" file.
    EXPECT_FALSE (rig.settingFile().getSiblingFile ("QelToolsP4v.xml.bad").exists());
}

TEST (ToolSetStartup, FilesLinkedToADeviceAreNeverCopied)
{
    // What each folder holds after the same start from an ordinary first start, measured here:
    // a link to a device may cost a few lines of log, never a copy of what the device gives.
    constexpr int sizeFactor = 4;

    {
        SCOPED_TRACE ("the settings file");
        juce::int64 ordinary = 0;

        {
            AppRig rig;
            rig.folders.createUserFolders();
            rig.start();
            rig.stop();
            ordinary = sizeOfFolder (rig.settingFile().getParentDirectory());
            ASSERT_GT (ordinary, 0) << "the first start writes its settings and log";
        }

        AppRig rig;
        rig.folders.createUserFolders();
        // The settings file becomes a link to /dev/zero; the DiskGuard aborts if any file in that
        // folder grows past 16 MB while the application starts.
        ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (rig.settingFile(), true));
        DiskGuard guard (rig.settingFile().getParentDirectory());

        rig.start();
        EXPECT_TRUE (rig.logText().contains ("not kept aside: it is a device")) << rig.logText();
        EXPECT_FALSE (rig.settingFile().getSiblingFile ("QelToolsP4v.xml.bad").exists());
        rig.stop();
        EXPECT_LT (sizeOfFolder (rig.settingFile().getParentDirectory()), sizeFactor * ordinary)
            << "an ordinary first start left " << ordinary << " bytes";
    }
    {
        SCOPED_TRACE ("the simulated pedal's memory file");
        juce::int64 ordinary = 0;

        {
            QelTest::ScratchFolder fresh;
            Sim::SimPedal pedal (Sim::SimPedal::AudioClock::stepped);
            // useMemoryFile returns a problem text, and an empty text means the memory file was
            // used without trouble.
            const auto problem = pedal.getMidi().useMemoryFile (fresh / "simulated-pedal-memory.xml", false);
            EXPECT_TRUE (problem.isEmpty()) << problem;
            ordinary = sizeOfFolder (fresh.get());
            ASSERT_GT (ordinary, 0) << "a new memory file holds the factory memory";
        }

        QelTest::ScratchFolder scratch;
        const auto file = scratch / "simulated-pedal-memory.xml";
        // The same check for the pedal's memory file: a link to /dev/zero is reported as a device
        // and is neither kept aside nor copied.
        ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));
        DiskGuard guard (scratch.get());

        Sim::SimPedal pedal (Sim::SimPedal::AudioClock::stepped);
        const auto problem = pedal.getMidi().useMemoryFile (file, false);
        EXPECT_TRUE (problem.contains ("not kept aside: it is a device")) << problem;
        EXPECT_FALSE ((scratch / "simulated-pedal-memory.xml.bad").exists());
        EXPECT_LT (sizeOfFolder (scratch.get()), sizeFactor * ordinary)
            << "a new memory file took " << ordinary << " bytes";
    }
}

TEST (ToolSetStartup, AToolSetNamingThousandsOfRecordersOpensABoundedNumber)
{
    AppRig rig;
    rig.folders.createUserFolders();
    const auto folder = rig.folders.userFolder ("toolsets").getChildFile ("Big");
    folder.createDirectory();
    juce::MemoryOutputStream text;
    text << "<Project><Name>Big</Name><VersionInfo>P4v</VersionInfo>";

    // 5000 numbered entries, far beyond the bound, all with consecutive idx values so none is
    // skipped on reading.
    for (int i = 0; i < 5000; ++i)
        text << "<RecorderFile idx=\"" << i << "\">RecorderSetting" << i << ".xml</RecorderFile>";

    text << "</Project>";
    Project::documentOf (folder).replaceWithText (text.toString());
    // The settings name "Big" as the current Tool Set, so start() opens it.
    rig.settingFile().replaceWithText ("<Setting><CurrentProject>Big</CurrentProject></Setting>");

    auto& c = rig.start();
    EXPECT_EQ (c.getProject().Name, "Big");
    // The project list and the opened recorders are both cut to IC::maxRecorders, and the log
    // states that only the first 64 are opened.
    EXPECT_EQ (c.getProject().RecorderFile.size(), IC::maxRecorders);
    EXPECT_EQ (rig.call (IC::GetRecorderCount), IC::maxRecorders);
    EXPECT_TRUE (rig.logText().contains ("The Tool Set " + Project::documentOf (folder).getFullPathName()
                                         + " names 5000 recorders; only the first 64 are opened"))
        << rig.logText();

    // None can be added beyond the bound either.
    EXPECT_EQ (rig.call (IC::AddJamItem, PlayableItem::RecorderItem), 0);
    EXPECT_EQ (rig.call (IC::GetRecorderCount), IC::maxRecorders);
    EXPECT_EQ (c.getProject().RecorderFile.size(), IC::maxRecorders);
}

TEST (ToolSetStartup, TheRhythmMachineOfAToolSetFirstSavedWithSaveAsComesBack)
{
    SafetyRig t;
    // Both calls answer -1 here; the same answer is expected again after the restart, showing the
    // rhythm machine came back.
    ASSERT_EQ (t.rig.call (IC::AddJamItem, PlayableItem::RhythmMachine), -1);
    ASSERT_EQ (t.rig.call (IC::HasRhythmMachine), -1);

    ASSERT_TRUE (t.saveAs ("MySet"));
    EXPECT_EQ (t.project().Name, "MySet") << "the project section shows the name saved under";
    EXPECT_EQ (t.project().SongFile, juce::StringArray ({ "RhythmerSetting.xml" }));
    // The first Save As writes the SongFile entry into the document and the rhythm setting into
    // the new folder, so restart() can find both.
    EXPECT_TRUE (t.toolsets()
                     .getChildFile ("MySet.xml")
                     .loadFileAsString()
                     .contains ("<SongFile>RhythmerSetting.xml</SongFile>"));
    EXPECT_TRUE (t.toolsets().getChildFile ("MySet/RhythmerSetting.xml").existsAsFile());

    t.restart();
    EXPECT_EQ (t.project().Name, "MySet");
    EXPECT_EQ (t.rig.call (IC::HasRhythmMachine), -1);
    EXPECT_EQ (t.project().SongFile, juce::StringArray ({ "RhythmerSetting.xml" }));
}

TEST (ToolSetStartup, ADocumentsFolderThatCannotBeWrittenIsReported)
{
    struct Case
    {
        const char* what;
        std::function<juce::File (const juce::File& scratch)> documents;
        const char* reason;
    };

    const Case cases[] = {
        { "a file where the folder should be",
          [] (const juce::File& scratch)
          {
              scratch.getChildFile ("Documents").replaceWithText ("not a folder");
              // A regular file stands where the documents folder should be.
              return scratch.getChildFile ("Documents");
          },
          "it is not a folder" },
        { "a folder without write permission",
          [] (const juce::File& scratch)
          {
              const auto documents = scratch.getChildFile ("ReadOnly");
              documents.createDirectory();
              ::chmod (documents.getFullPathName().toRawUTF8(), 0555);
              return documents;
          },
          "Permission denied" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QelTest::ScratchFolder scratch;
        AppRig rig;
        QelTest::ScriptedDialogs dialogs;
        const auto documents = c.documents (scratch.get());

        // The superuser may write anywhere: the permission row says nothing then.
        if (documents.isDirectory() && ::access (documents.getFullPathName().toRawUTF8(), W_OK) == 0)
            continue;

        // The application is pointed at the prepared folder, and start() must report exactly one
        // error naming the folder and the reason.
        AppInfo::setDocumentsOverride (documents);
        rig.start();
        ASSERT_EQ (dialogs.errors().size(), 1);
        EXPECT_TRUE (dialogs.errors()[0].startsWith ("Qel Tools cannot write in " + documents.getFullPathName() + " ("
                                                     + c.reason + ")"))
            << dialogs.errors()[0];
        rig.stop();
        ::chmod (documents.getFullPathName().toRawUTF8(), 0755);
    }
}
