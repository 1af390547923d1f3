// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The mixdown's speed, with the installed content and instrument of the build tree:
//
//     qel-bench-mixdown [SONG]
//
// A Tool Set of the rhythm machine playing SONG (default "8 Beat Rock", the installed presets)
// and four recorders with takes of 60 s of sound is written into a private folder, then rendered
// to a WAV file by the same call the Mix Down command makes, at 512-frame blocks. Prints the
// rendered length, the time taken and the speed as a multiple of real time (goal: at least 20).

#include "audio/DspLoader.h"
#include "audio/DspMain.h"
#include "audio/MixDown.h"
#include "audio/Recorder.h"
#include "audio/SongRenderer.h"
#include "audio/Synchronizer.h"
#include "audio/ToolSetMixdown.h"
#include "audio/WaveFile.h"
#include "audio/WavStreamWriter.h"
#include "lib/AppInfo.h"
#include "lib/AppSetting.h"
#include "lib/EngineOwner.h"
#include "lib/Project.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <vector>

using namespace K390;

namespace
{
constexpr int recorders = 4;
constexpr int takeSeconds = 60;

/** Answers the Tool Set folder to the recorders that import their takes. */
struct FolderOwner : EngineOwner
{
    int DirectCall (int code, int, int, int, void* p) override
    {
        if (code == GetAppSetting && p != nullptr)
        {
            *static_cast<AppSetting**> (p) = &settings;
            return -1;
        }

        return 0;
    }

    void RequestMessage (InstContMesBase* m) override { delete m; }

    AppSetting settings;
};

bool writeTake (const juce::File& file, int index)
{
    WavStreamWriter out (file);
    const int frames = takeSeconds * 44100;
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    juce::Random random (index + 1);

    // A decaying pluck every half second at a different pitch per track: something like playing.
    for (int f = 0; f < frames; ++f)
    {
        const int t = f % 22050;
        const float env = std::exp (-(float) t / 6000.0f);
        const float v =
            env * std::sin ((float) t * 0.02f * (float) (index + 2)) * 0.2f + (random.nextFloat() - 0.5f) * 0.002f;
        left[(size_t) f] = v;
        right[(size_t) f] = -v;
    }

    const float* channels[2] = { left.data(), right.data() };
    return out.isPlayable() && out.writeFrames (0, channels, 0, frames) && out.finish();
}

juce::String makeToolSet (const juce::File& folder, const juce::File& song)
{
    folder.createDirectory();
    FolderOwner owner;
    owner.settings.CurrentProject = folder.getFullPathName();
    DspMain::s_isConnected = false;

    // The Tool Set keeps its own copy of the song, named by its file name.
    const auto songCopy = folder.getChildFile ("RhythmerSetting.xml");

    if (! song.copyFileTo (songCopy))
        return "cannot copy " + song.getFullPathName();

    juce::String document ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project><Name>Bench</Name>"
                           "<VersionInfo>P4v</VersionInfo><SongFile idx=\"0\">"
                           + songCopy.getFileName() + "</SongFile>");

    for (int i = 0; i < recorders; ++i)
    {
        const auto take = folder.getSiblingFile ("take" + juce::String (i) + ".wav");

        if (! writeTake (take, i))
            return "cannot write " + take.getFullPathName();

        Recorder::Ptr r (new Recorder (&owner));
        r->prepare (44100.0, 512);

        if (! r->writeSetting (folder.getFullPathName()) || ! r->wavImport (take)
            || ! r->writeSetting (folder.getFullPathName()))
            return "cannot make recorder " + juce::String (i);

        document << "<RecorderFile idx=\"" << i << "\">" << r->getSettingFileName() << "</RecorderFile>";
    }

    document << "</Project>";
    return Project::documentOf (folder).replaceWithText (document) ? juce::String() : "cannot write the document";
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto root = juce::File::createTempFile ("qel-bench-mixdown");
    root.createDirectory();
    AppInfo::setDocumentsOverride (root.getChildFile ("Documents"));

    // The user's rhythm folder, where the rhythm machine finds the song's patterns.
    const juce::File installedRhythms (AppInfo::getContentsRoot() + "rhythm");
    installedRhythms.copyDirectoryTo (juce::File (AppInfo::getRhythmPath (true)));

    const auto song = SongRenderer::findSong (argc > 1 ? argv[1] : "8 Beat Rock");

    if (! song.existsAsFile())
    {
        std::printf ("no song %s\n", argc > 1 ? argv[1] : "8 Beat Rock");
        root.deleteRecursively();
        return 1;
    }

    const auto folder = juce::File (AppInfo::getProjectPath (true)).getChildFile ("Bench");

    if (const auto problem = makeToolSet (folder, song); problem.isNotEmpty())
    {
        std::printf ("%s\n", problem.toRawUTF8());
        root.deleteRecursively();
        return 1;
    }

    const std::atomic<bool> cancel{ false };
    const auto output = root.getChildFile ("mix.wav");
    const auto start = juce::Time::getHighResolutionTicks();
    const auto outcome = ToolSetMixdown::render (folder, output, cancel);
    const double taken = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);

    if (! outcome.wasWritten())
    {
        std::printf ("mixdown failed: %s\n", outcome.error.toRawUTF8());
        root.deleteRecursively();
        return 1;
    }

    const double audio = (double) outcome.blocksWritten * 512.0 / 44100.0;
    std::printf ("mixdown of the rhythm machine (%s) and %d recorders: %.1f s of audio in %.2f s, %.1fx real time "
                 "(goal: at least 20x)\n",
                 song.getFileNameWithoutExtension().toRawUTF8(), recorders, audio, taken, audio / taken);

    root.deleteRecursively();
    DspLoader::deleteInstance();
    Synchronizer::deleteInstance();
    return 0;
}
