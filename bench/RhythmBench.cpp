// The rhythm machine's costs, with the installed content and instrument of the build tree:
//
//     qel-bench-rhythm [SECONDS]
//
// 1. Playing: the song "8 Beat Rock" through both instrument instances at 256-frame blocks, as
//    the audio callback runs it (transport, scan, both instances, level stages), for SECONDS of
//    audio (default 60); prints the mean and the worst block as a fraction of the block's time
//    budget at 44100 Hz (goal: mean at most 3 %).
// 2. Loading: reading every installed song with its patterns (ms per song).
// 3. Parsing: Standard MIDI file throughput of the reader over the installed patterns (MB/s and
//    notes/s).

#include "audio/DspLoader.h"
#include "audio/DspMain.h"
#include "audio/Rhythmer.h"
#include "audio/Synchronizer.h"
#include "lib/AppInfo.h"
#include "lib/SMFParser.h"
#include "lib/SongManager.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace K390;

namespace
{
constexpr int blockSize = 256;

juce::File installed (const juce::String& folder) { return juce::File (AppInfo::getContentsRoot() + folder); }

double seconds (juce::int64 ticks) { return juce::Time::highResolutionTicksToSeconds (ticks); }

void benchPlaying (const juce::File& song, double audioSeconds)
{
    Rhythmer::Ptr r (new Rhythmer (nullptr));
    r->setRhythmFolder (installed ("rhythm"));
    r->prepare (44100.0, blockSize);

    if (!r->readSetting (song.getFullPathName(), {}))
    {
        std::printf ("playing: cannot read %s\n", song.getFullPathName().toRawUTF8());
        return;
    }

    const bool instrument = r->hasDrumInstance() && r->hasBassInstance();
    r->setRepeat (true);
    r->Start();

    juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
    in.clear();
    const float* inputs[2] = {in.getReadPointer (0), in.getReadPointer (1)};
    float* outputs[2] = {out.getWritePointer (0), out.getWritePointer (1)};

    const int blocks = (int) (audioSeconds * 44100.0 / blockSize);
    std::vector<double> costs;
    costs.reserve ((size_t) blocks);

    for (int i = 0; i < blocks + 100; ++i)
    {
        const auto start = juce::Time::getHighResolutionTicks();

        {
            const juce::ScopedLock sl (g_cLocateLock);
            r->process (inputs, outputs, blockSize);
            Synchronizer::getInstance()->Forward (blockSize);
        }

        if (i >= 100)
            costs.push_back (seconds (juce::Time::getHighResolutionTicks() - start));
    }

    r->StopImmediately();
    const double budget = blockSize / 44100.0;
    double sum = 0.0;

    for (auto c : costs)
        sum += c;

    std::sort (costs.begin(), costs.end());
    std::printf ("playing \"%s\" at %d frames%s: mean %.4f %% of the block budget, 99th percentile %.4f %%, worst %.4f "
                 "%% (%d blocks)\n",
                 r->getSong().GetName().toRawUTF8(), blockSize,
                 instrument ? " with both instrument instances" : " WITHOUT the instrument (not installed)",
                 100.0 * sum / (double) costs.size() / budget, 100.0 * costs[costs.size() * 99 / 100] / budget,
                 100.0 * costs.back() / budget, (int) costs.size());
}

void benchLoading()
{
    SongManager library;
    library.initFrom (installed ("song"));
    Rhythmer::Ptr r (new Rhythmer (nullptr));
    r->setRhythmFolder (installed ("rhythm"));
    r->prepare (44100.0, blockSize);

    const int rounds = 20;
    const auto start = juce::Time::getHighResolutionTicks();

    for (int i = 0; i < rounds; ++i)
        for (auto* song : library.getList())
            r->readSetting (song->filePath, {});

    const double each =
        seconds (juce::Time::getHighResolutionTicks() - start) / (rounds * juce::jmax (1, library.getList().size()));
    std::printf ("loading: %.3f ms per song with its patterns (%d songs, %d rounds)\n", each * 1e3,
                 library.getList().size(), rounds);
}

void benchParsing()
{
    auto files = installed ("rhythm").findChildFiles (juce::File::findFiles, false, "*.mid");
    files.sort();
    std::vector<juce::MemoryBlock> data;
    size_t bytes = 0;

    for (const auto& f : files)
    {
        data.emplace_back();
        f.loadFileAsData (data.back());
        bytes += data.back().getSize();
    }

    SMFParser parser;
    size_t notes = 0;
    const int rounds = 2000;
    const auto start = juce::Time::getHighResolutionTicks();

    for (int i = 0; i < rounds; ++i)
    {
        for (const auto& d : data)
        {
            juce::OwnedArray<Note> parsed;
            parser.loadData (d.getData(), d.getSize());
            parser.executeParse (parsed);
            notes += (size_t) parsed.size();
        }
    }

    const double s = seconds (juce::Time::getHighResolutionTicks() - start);
    std::printf ("parsing: %.1f MB/s, %.2f million notes/s (%d files, %zu bytes, %d rounds)\n",
                 (double) bytes * rounds / s / 1e6, (double) notes / s / 1e6, (int) data.size(), bytes, rounds);
}
} // namespace

int main (int argc, char** argv)
{
    const double audioSeconds = argc > 1 ? juce::jmax (1.0, atof (argv[1])) : 60.0;
    juce::ScopedJuceInitialiser_GUI juce;
    DspMain::s_isConnected = true;
    DspMain::s_sampleRate = 44100.0;

    benchPlaying (installed ("song").getChildFile ("Song_8beat.xml"), audioSeconds);
    benchLoading();
    benchParsing();

    DspMain::s_isConnected = false;
    DspLoader::deleteInstance();
    Synchronizer::deleteInstance();
    return 0;
}
