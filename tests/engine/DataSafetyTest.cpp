// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Recordings are never lost: the whole application (simulated pedal, stepped clock) records the
// guitar and the recording is cut off in each way a session can end badly. After a new start
// every sample that reached the disk is still in a valid WAV file of the recorder's folder, in
// the take or kept beside it, compared value by value with the input the pedal delivered.

#include "audio/Recorder.h"
#include "audio/Synchronizer.h"
#include "lib/YException.h"
#include "main/DemoJam.h"
#include "main/InstController.h"
#include "support/AppRig.h"
#include "support/FileSizeLimit.h"
#include "support/ModuleFiles.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <map>

using namespace K390;
using QelTest::AppRig;
using IC = InstController;

namespace
{
PlayState& shared() { return Synchronizer::getInstance()->getState(); }

/** The bytes of a whole 16-bit stereo WAV file of `frames` frames. */
constexpr juce::int64 wavBytes (juce::int64 frames) { return WavFormat::headerSize + frames * WavFormat::blockAlign; }

/** A WAV file as the application writes it, checked against its header. */
struct WavContent
{
    bool valid = false; // the header's sizes are the file's
    std::vector<int> left;
};

WavContent readWav (const juce::File& file)
{
    WavContent content;
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || bytes.getSize() < (size_t) WavFormat::headerSize)
        return content;

    const auto* b = static_cast<const char*> (bytes.getData());
    const auto riff = juce::ByteOrder::littleEndianInt (b + WavFormat::riffSizeOffset);
    const auto data = juce::ByteOrder::littleEndianInt (b + WavFormat::dataSizeOffset);
    content.valid = std::memcmp (b, "RIFF", 4) == 0 && std::memcmp (b + 36, "data", 4) == 0
                    && (juce::int64) data + WavFormat::headerSize == (juce::int64) bytes.getSize()
                    && riff == data + (juce::uint32) WavFormat::riffSizeBeyondData;

    const WaveFile reader (file);

    if (! reader.isPlayable())
        return content;

    std::vector<float> left ((size_t) reader.getLength()), right ((size_t) reader.getLength());
    float* out[2] = { left.data(), right.data() };
    reader.processPlay (0, out, 0, (int) left.size());

    for (auto v : left)
        content.left.push_back ((int) std::lround (v * 32768.0f));

    return content;
}

/** The whole application with the simulated pedal on a stepped clock, the guitar on its input,
    and a saved Tool Set "Takes" with one recorder. Keeps the input of every block by song
    position (as 16-bit values), so that a file can be checked sample by sample. */
struct SafetyRig
{
    SafetyRig()
    {
        rig.folders.createUserFolders();
        const auto resources = rig.folders.contents().getChildFile ("resources");
        QelTest::installModule (QelTest::builtResources(), "Dadori_Rovur.qel", resources);
        QelTest::installModule (QelTest::builtResources(), "Rivizadoduv.qel", resources);
        rig.pedal.setLatencies (64, 64);
        rig.pedal.setGuitarPitches ({ 196.0, 330.0 });
        rig.pedal.setGuitarPluckInterval (0.4);
        rig.pedal.setGuitarLevel (0.5f);
        rig.start();
        EXPECT_TRUE (rig.controller->toolSets().saveInto (toolSet().getFullPathName()));
    }

    juce::File toolSet() const { return rig.folders.userFolder ("toolsets").getChildFile ("Takes"); }
    static int blocksIn (double seconds) { return (int) (seconds * 44100.0 / DspMain::s_blockSize.load()); }
    static int latency() { return 128; }

    Recorder& recorder()
    {
        JamArray::Ptr jam;
        rig.call (IC::GetJamArray, 0, &jam);
        auto* r = jam != nullptr ? dynamic_cast<Recorder*> (jam->getRecorder (which)) : nullptr;
        EXPECT_NE (r, nullptr);
        return *r;
    }

    juce::File dataFolder() { return juce::File (recorder().getDataFolder()); }
    juce::File recordFile() { return dataFolder().getChildFile (Recorder::recordFileName); }

    /** Arms the recorder and starts the transport from 0. */
    void startRecording()
    {
        recorder().RecPressed (true);
        shared().StopImmediately();
        shared().Jump (0);
        shared().Start();
        EXPECT_EQ (recorder().getRecordingState(), Recorder::Armed) << "until the first block";
    }

    /** Runs the transport for `seconds`, keeping the input by song position. */
    void run (double seconds)
    {
        for (int b = 0; b < blocksIn (seconds); ++b)
        {
            const auto position = (juce::int64) shared().getPosition();
            rig.step();
            const auto block = rig.pedal.getLastInput();

            for (int i = 0; i < block.getNumSamples(); ++i)
                input[position + i] = WavFormat::toSample (block.getSample (0, i));
        }
    }

    /** A whole recording of `seconds` from song position 0, stopped by the user. */
    void record (double seconds)
    {
        startRecording();
        run (seconds);
        recorder().RecPressed (false);
        shared().StopImmediately();
    }

    /** Frames of `file` that differ from the input recorded at song positions from `from` on. */
    int mismatches (const WavContent& file, juce::int64 from) const
    {
        int wrong = 0;

        for (size_t k = 0; k < file.left.size(); ++k)
        {
            const auto it = input.find (from + (juce::int64) k);
            wrong += it == input.end() || it->second != file.left[k] ? 1 : 0;
        }

        return wrong;
    }

    /** The "Recovered" files of the data folder. */
    juce::Array<juce::File> recoveredFiles()
    {
        return dataFolder().findChildFiles (juce::File::findFiles, false,
                                            juce::String (Recorder::recoveredPrefix) + "*");
    }

    QelTest::FreshDspLoader loader;
    AppRig rig;
    QelTest::ScriptedDialogs dialogs;
    std::map<juce::int64, int> input;
    int which = 0; // the recorder recording
};

/** How a recording is cut off. */
enum class Ending
{
    quitCommand, // Ctrl+Q or the close button: PrepareToClose, then the controller goes
    teardown,    // SIGTERM, SIGINT or the session ending: straight to the controller's destructor
    killed,      // kill -9: nothing runs; temp.wav stays as the writer left it
    diskFull,    // writes fail part way through (the recording ends itself), then a quit
    mergeFails   // the take's two older regions cannot be merged, then a quit
};

/** Where the recording's audio must be after the next start. */
enum class KeptIn
{
    take,     // the take's newest region
    recovered // a "Recovered" file beside the take
};
} // namespace

TEST (DataSafety, NoRecordedSampleIsLostHoweverTheRecordingEnds)
{
    struct Case
    {
        const char* name;
        Ending ending;
        KeptIn keptIn;
        bool userTold;
        bool addedSinceSave = false; // the recording is in a recorder the saved document does not list
    };

    const Case cases[] = {
        { "quit while recording", Ending::quitCommand, KeptIn::take, false },
        { "signal while recording", Ending::teardown, KeptIn::take, false },
        { "kill -9 while recording, then start again", Ending::killed, KeptIn::recovered, false },
        { "disk full during a recording", Ending::diskFull, KeptIn::take, true },
        { "merge failure", Ending::mergeFails, KeptIn::recovered, true },
        { "a recorder added since the save, quit", Ending::quitCommand, KeptIn::take, false, true },
        { "a recorder added since the save, signal", Ending::teardown, KeptIn::take, false, true },
        { "a recorder added since the save, kill -9", Ending::killed, KeptIn::recovered, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SafetyRig s;
        const int L = SafetyRig::latency();

        // "+ Recorder" after the save: the document lists one recorder, the jam holds two.
        if (c.addedSinceSave)
        {
            ASSERT_EQ (s.rig.call (IC::AddJamItem, PlayableItem::RecorderItem), -1);
            s.which = 1;
        }

        // The take before this recording, file by file.
        std::map<juce::String, WavContent> before;

        if (c.ending == Ending::mergeFails)
        {
            s.record (1.0);
            s.record (1.0);
            ASSERT_EQ (s.recorder().getStatus().currentTake.size(), 2);

            for (int i = 0; i < 2; ++i)
            {
                const auto name = s.recorder().getStatus().currentTake[i]->fileName;
                before[name] = readWav (s.dataFolder().getChildFile (name));
            }
        }

        juce::int64 expectedFrames = 0; // what reached the disk (0: not known exactly)

        switch (c.ending)
        {
            case Ending::quitCommand:
            case Ending::teardown:
                s.startRecording();
                s.run (1.2);
                expectedFrames = (juce::int64) shared().getPosition() - L;

                if (c.ending == Ending::quitCommand)
                {
                    s.dialogs.answers.push_back (1); // "discard the edits?": yes
                    ASSERT_EQ (s.rig.call (IC::PrepareToClose), -1);
                }

                s.rig.stop();
                break;

            case Ending::killed:
            {
                s.startRecording();
                s.run (1.0);

                // The writer puts the sizes into the header about once a second, unasked.
                const auto temp = s.recordFile();
                auto headerFrames = [&temp]
                {
                    juce::FileInputStream in (temp);
                    return in.openedOk() && in.setPosition (WavFormat::dataSizeOffset)
                               ? (juce::int64) (juce::uint32) in.readInt() / WavFormat::blockAlign
                               : 0;
                };
                ASSERT_TRUE (AppRig::waitFor ([&] { return headerFrames() > 0; }, 3000)) << "no periodic header";

                // More is written after that, which the header does not know of yet.
                s.run (0.3);
                expectedFrames = (juce::int64) shared().getPosition() - L;
                ASSERT_TRUE (AppRig::waitFor ([&] { return temp.getSize() == wavBytes (expectedFrames); }, 3000))
                    << "every block reaches the file at once";
                EXPECT_LE (headerFrames(), expectedFrames);

                // The crash: the folder as it is now is all that is left. (The rig cannot be
                // killed, so it goes normally and the folder is put back as it was.)
                juce::MemoryBlock crashImage;
                ASSERT_TRUE (temp.loadFileAsData (crashImage));
                const auto settingFile = s.dataFolder().getSiblingFile (s.recorder().getSettingFileName());
                const auto settingText = settingFile.loadFileAsString();
                const auto folder = s.dataFolder();
                s.rig.stop();

                for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
                    f.deleteFile();

                ASSERT_TRUE (temp.replaceWithData (crashImage.getData(), crashImage.getSize()));
                ASSERT_TRUE (settingFile.replaceWithText (settingText));
                break;
            }

            case Ending::diskFull:
            {
                // Room for half a second of the recording; the user records for a second and a half.
                expectedFrames = 22050;
                const QelTest::FileSizeLimit limit (wavBytes (expectedFrames));
                ASSERT_TRUE (limit.isApplied());
                s.startRecording();
                s.run (1.5);

                // The recording ends by itself and the user is told (the message box comes with the
                // controller's message).
                ASSERT_TRUE (AppRig::waitFor ([&] { return s.dialogs.errors().size() > 0; }, 5000));
                EXPECT_EQ (s.recorder().getRecordingState(), Recorder::Idle);
                shared().StopImmediately();
                s.rig.stop();
                break;
            }

            case Ending::mergeFails:
            {
                s.startRecording();
                s.run (0.3);
                expectedFrames = (juce::int64) shared().getPosition() - L;

                // The new recording fits; the merge of the two older regions (a second) does not.
                const QelTest::FileSizeLimit limit (wavBytes (expectedFrames + 4410));
                ASSERT_TRUE (limit.isApplied());
                s.recorder().RecPressed (false);
                shared().StopImmediately();
                AppRig::pump (100); // the message box
                s.rig.stop();
                break;
            }
        }

        // The next start: a recorder the document did not list is there with the others.
        const auto told = s.dialogs.errors();
        s.dialogs.asked.clear();
        s.rig.start();
        EXPECT_EQ (s.rig.call (IC::GetRecorderCount), c.addedSinceSave ? 2 : 1);
        auto& r = s.recorder();
        const auto& take = r.getStatus().currentTake;
        const auto recovered = s.recoveredFiles();
        juce::File holder;

        if (c.keptIn == KeptIn::take)
        {
            ASSERT_GE (take.size(), 1);
            EXPECT_EQ (take[0]->start, 0u);
            holder = s.dataFolder().getChildFile (take[0]->fileName);
            EXPECT_EQ (recovered.size(), 0);
        }
        else
        {
            ASSERT_EQ (recovered.size(), 1);
            holder = recovered[0];
        }

        const auto kept = readWav (holder);
        EXPECT_TRUE (kept.valid) << holder.getFullPathName();
        EXPECT_EQ (s.mismatches (kept, L), 0) << "every kept sample is the input at its place";

        if (c.ending == Ending::diskFull)
        {
            // Up to the failure: every whole frame that fitted, and no more.
            EXPECT_GT ((juce::int64) kept.left.size(), expectedFrames - 4096);
            EXPECT_LE ((juce::int64) kept.left.size(), expectedFrames);
            EXPECT_EQ ((juce::int64) take[0]->end - (juce::int64) take[0]->start, (juce::int64) kept.left.size())
                << "the region claims no sample that was not written";
        }
        else
        {
            EXPECT_EQ ((juce::int64) kept.left.size(), expectedFrames);
        }

        if (c.keptIn == KeptIn::take)
        {
            EXPECT_EQ ((juce::int64) take[0]->end, (juce::int64) kept.left.size());
        }

        // The older regions are untouched.
        for (const auto& [name, content] : before)
        {
            EXPECT_NE (take.getFileNames().indexOf (name), -1) << name;
            EXPECT_EQ (readWav (s.dataFolder().getChildFile (name)).left, content.left) << name;
        }

        EXPECT_FALSE (s.recordFile().getSize() > WavFormat::headerSize) << "nothing left behind in temp.wav";
        EXPECT_TRUE (s.dialogs.errors().isEmpty()) << "nothing to tell at the next start";

        // The user is told at once, in one message box naming where the audio is; the log says it
        // too.
        const auto log = s.rig.logText();

        if (c.userTold)
        {
            ASSERT_EQ (told.size(), 1) << told.joinIntoString ("\n");
            EXPECT_TRUE (told[0].startsWith (YExceptionWavWrite::text)) << told[0];
            EXPECT_TRUE (told[0].contains (holder.getFullPathName())) << told[0];
            EXPECT_TRUE (log.contains (told[0])) << log;
        }
        else
        {
            EXPECT_TRUE (told.isEmpty()) << told.joinIntoString ("\n");
            EXPECT_FALSE (log.contains (YExceptionWavWrite::text)) << log;
        }

        if (c.keptIn == KeptIn::recovered)
        {
            EXPECT_TRUE (log.contains (holder.getFullPathName())) << "the log names the kept file";
        }

        // Arming again never costs what was kept.
        s.record (0.2);
        EXPECT_EQ (readWav (holder).left, kept.left);
    }
}

TEST (DataSafety, TheDemoJamLeavesASavedToolSetOfTheUsersAsItIs)
{
    SafetyRig s;
    const auto document = Project::documentOf (s.toolSet());

    // Every file of the Tool Set with its content.
    const auto contents = [&]
    {
        std::map<juce::String, juce::String> files;
        files[document.getFileName()] = document.loadFileAsString();

        for (const auto& e : juce::RangedDirectoryIterator (s.toolSet(), true, "*", juce::File::findFiles))
            files[e.getFile().getRelativePathFrom (s.toolSet())] = e.getFile().loadFileAsString();

        return files;
    };

    const auto before = contents();

    // Started with the demo jam, again and again.
    for (int start = 0; start < 3; ++start)
    {
        SCOPED_TRACE ("start " + juce::String (start));
        openDemoJam (*s.rig.controller);
        s.rig.step (SafetyRig::blocksIn (0.5));
        EXPECT_EQ (s.rig.call (IC::GetRecorderCount), 1) << "no recorder added";
        shared().StopImmediately();
        s.rig.stop();
        EXPECT_EQ (contents(), before);
        s.rig.start();
    }
}
