// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The drum-and-bass instrument's cost, loaded as the rhythm machine loads it: through the
// framework's VST2 host, from the build tree's resources folder.
//
//     qel-bench-instrument [BLOCKS]
//
// Instantiation: the mean and the slowest of 50 instances created through the host (with its
// prepareToPlay), and of the plug-in's own construction alone (entry point to effect record).
// Processing: a drum instance playing a busy groove (sixteenths on the hi-hat, kick and snare,
// a crash every bar, tom fills) and a bass instance playing eighths, at 64, 256 and 512 frames,
// BLOCKS blocks each (default 20000): the mean cost of a block of each instance and of the pair
// as a fraction of the block's time budget at 44100 Hz, and the pair's 99th percentile and
// slowest block (on a busy machine the slowest mostly shows the scheduler).

#include "vst/VstSdk.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int sixteenth = 5512; // 120 beats a minute

struct Event
{
    int time;
    juce::MidiMessage message;
};

/** Four bars of drums (channel 10) or bass (channel 1), `sixteenth` samples a step. */
std::vector<Event> groove (bool drums)
{
    std::vector<Event> events;

    for (int step = 0; step < 64; ++step)
    {
        const int t = step * sixteenth;

        if (drums)
        {
            events.push_back (
                { t, juce::MidiMessage::noteOn (10, step % 8 == 6 ? 46 : 42, (juce::uint8) (70 + (step % 4) * 15)) });

            if (step % 8 == 0 || step % 16 == 10)
                events.push_back ({ t, juce::MidiMessage::noteOn (10, 36, (juce::uint8) 120) });
            if (step % 8 == 4)
                events.push_back ({ t, juce::MidiMessage::noteOn (10, 38, (juce::uint8) 115) });
            if (step % 16 == 0)
                events.push_back ({ t, juce::MidiMessage::noteOn (10, 49, (juce::uint8) 120) });
            if (step >= 56)
                events.push_back ({ t, juce::MidiMessage::noteOn (10, 50 - (step - 56), (juce::uint8) 110) });
        }
        else if (step % 2 == 0)
        {
            const int note = 28 + (step / 2) % 12;
            events.push_back ({ t, juce::MidiMessage::noteOn (1, note, (juce::uint8) 105) });
            events.push_back ({ t + 2 * sixteenth - 600, juce::MidiMessage::noteOff (1, note) });
        }
    }

    std::sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.time < b.time; });
    return events;
}

/** Plays a looping score through one instance, block by block. */
struct Player
{
    Player (juce::AudioPluginInstance& p, std::vector<Event> e, int frames)
        : plugin (p),
          events (std::move (e)),
          buffer (2, frames)
    {
        midi.ensureSize (1024);
    }

    /** Renders the next block; answers its cost in seconds. */
    double next()
    {
        const int frames = buffer.getNumSamples();
        midi.clear();

        for (;;)
        {
            const auto& e = events[index];
            const int at = e.time + loopStart - position;

            if (at >= frames)
                break;

            midi.addEvent (e.message, juce::jmax (0, at));

            if (++index == events.size())
            {
                index = 0;
                loopStart += loopLength;
            }
        }

        const auto start = juce::Time::getHighResolutionTicks();
        plugin.processBlock (buffer, midi);
        const auto ticks = juce::Time::getHighResolutionTicks() - start;
        position += frames;
        return juce::Time::highResolutionTicksToSeconds (ticks);
    }

    juce::AudioPluginInstance& plugin;
    std::vector<Event> events;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    size_t index = 0;
    int position = 0, loopStart = 0;
    const int loopLength = 64 * sixteenth;
};

VstIntPtr host (AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

/** Keeps the host's loading messages out of the figures. */
struct QuietLog : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

double milliseconds (juce::int64 ticks) { return 1000.0 * juce::Time::highResolutionTicksToSeconds (ticks); }
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    QuietLog quiet;
    juce::Logger::setCurrentLogger (&quiet);
    const int blocks = argc > 1 ? juce::jmax (100, atoi (argv[1])) : 20000;
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getParentDirectory()
                          .getSiblingFile ("share/qel-tools/resources/rhythmmachine.so");

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::OwnedArray<juce::PluginDescription> types;

    for (int i = 0; i < formats.getNumFormats(); ++i)
        if (formats.getFormat (i)->getName() == "VST")
            formats.getFormat (i)->findAllTypesForFile (types, file.getFullPathName());

    if (types.isEmpty())
    {
        std::fprintf (stderr, "The instrument could not be loaded from %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf ("Drum-and-bass instrument, %s\n", file.getFullPathName().toRawUTF8());

    // Instantiation.
    {
        constexpr int count = 50;
        double hosted = 0.0, hostedWorst = 0.0, own = 0.0, ownWorst = 0.0;
        void* library = dlopen (file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        auto* entry = library != nullptr
                          ? reinterpret_cast<AEffect* (*) (audioMasterCallback)> (dlsym (library, "VSTPluginMain"))
                          : nullptr;

        for (int i = 0; i < count; ++i)
        {
            juce::String error;
            auto start = juce::Time::getHighResolutionTicks();
            auto instance = formats.createPluginInstance (*types[0], rate, 256, error);
            instance->prepareToPlay (rate, 256);
            const double t = milliseconds (juce::Time::getHighResolutionTicks() - start);
            hosted += t;
            hostedWorst = std::max (hostedWorst, t);

            if (entry != nullptr)
            {
                start = juce::Time::getHighResolutionTicks();
                AEffect* effect = entry (host);
                const double o = milliseconds (juce::Time::getHighResolutionTicks() - start);
                own += o;
                ownWorst = std::max (ownWorst, o);
                effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
            }
        }

        if (library != nullptr)
            dlclose (library);

        std::printf ("instantiation through the host:  mean %6.3f ms, slowest %6.3f ms (%d instances)\n",
                     hosted / count, hostedWorst, count);
        std::printf ("the plug-in's construction alone: mean %6.3f ms, slowest %6.3f ms\n", own / count, ownWorst);
    }

    // Processing.
    std::printf ("\nprocessing, fraction of the block budget (%d blocks each)\n", blocks);
    std::printf ("%8s %10s %10s %10s %10s %10s\n", "frames", "drums", "bass", "both", "both p99", "both max");

    for (int frames : { 64, 256, 512 })
    {
        juce::String error;
        auto drums = formats.createPluginInstance (*types[0], rate, frames, error);
        auto bass = formats.createPluginInstance (*types[0], rate, frames, error);
        drums->prepareToPlay (rate, frames);
        bass->prepareToPlay (rate, frames);
        Player drumPlayer (*drums, groove (true), frames);
        Player bassPlayer (*bass, groove (false), frames);

        const double budget = frames / rate;
        double drumTotal = 0.0, bassTotal = 0.0;
        std::vector<double> both;
        both.reserve ((size_t) blocks);

        for (int i = 0; i < blocks + 200; ++i)
        {
            const double d = drumPlayer.next();
            const double b = bassPlayer.next();

            if (i >= 200)
            {
                drumTotal += d;
                bassTotal += b;
                both.push_back (d + b);
            }
        }

        std::sort (both.begin(), both.end());
        std::printf ("%8d %10.5f %10.5f %10.5f %10.5f %10.5f\n", frames, drumTotal / blocks / budget,
                     bassTotal / blocks / budget, (drumTotal + bassTotal) / blocks / budget,
                     both[(size_t) (0.99 * (double) (both.size() - 1))] / budget, both.back() / budget);
    }

    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
