// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The rhythm instrument as the rhythm machine uses it, through the framework's VST2 host: the
// contract of program selection, names, note timing and "all sound off". The instrument is built
// elsewhere and staged into the resources; without it these tests are skipped.

#include "audio/Rhythmer.h"

#include <gtest/gtest.h>

using namespace K390;

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 4096;

juce::File stagedInstrument() { return juce::File (QEL_TEST_RESOURCES_DIR).getChildFile ("rhythmmachine.so"); }

std::unique_ptr<juce::AudioPluginInstance> load()
{
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, stagedInstrument().getFullPathName());

    if (types.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], rate, block, error);

    if (instance != nullptr)
    {
        instance->setPlayConfigDetails (0, 2, rate, block);
        instance->prepareToPlay (rate, block);
    }

    return instance;
}

/** One block with `events` (status, key, velocity, offset); answers the left channel. */
std::vector<float> render (juce::AudioPluginInstance& instance, std::initializer_list<std::array<int, 4>> events)
{
    juce::AudioBuffer<float> buffer (2, block);
    buffer.clear();
    juce::MidiBuffer midi;

    for (const auto& e : events)
    {
        const juce::uint8 bytes[] = { (juce::uint8) e[0], (juce::uint8) e[1], (juce::uint8) e[2] };
        midi.addEvent (bytes, 3, e[3]);
    }

    instance.processBlock (buffer, midi);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + block };
}

float peak (const std::vector<float>& s, size_t from, size_t to)
{
    float p = 0.0f;

    for (size_t i = from; i < to; ++i)
        p = juce::jmax (p, std::abs (s[i]));

    return p;
}

double distance (const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0;

    for (size_t i = 0; i < a.size(); ++i)
        sum += (double) (a[i] - b[i]) * (a[i] - b[i]);

    return sum;
}

#define REQUIRE_INSTRUMENT(instance)                                                                                   \
    if (! stagedInstrument().existsAsFile())                                                                           \
        GTEST_SKIP() << "rhythmmachine.so is not staged";                                                              \
    auto instance = load();                                                                                            \
    ASSERT_NE (instance, nullptr)
} // namespace

TEST (RhythmInstrument, NamesTwelveBassProgramsAndItsDrumKits)
{
    REQUIRE_INSTRUMENT (instance);
    const auto& params = instance->getParameters();
    ASSERT_GT (params.size(), Rhythmer::drumKitBase);

    juce::StringArray bass;

    for (int n = 0; n < 12; ++n)
        bass.addIfNotAlreadyThere (params[n]->getName (64).trim());

    EXPECT_EQ (bass.size(), 12);
    EXPECT_FALSE (bass.contains (""));

    for (int k = Rhythmer::drumKitBase; k < params.size(); ++k)
        EXPECT_TRUE (params[k]->getName (64).trim().isNotEmpty()) << k;
}

TEST (RhythmInstrument, ProgramSelectionSurvivesPrepareToPlay)
{
    REQUIRE_INSTRUMENT (instance);
    const auto note = std::array<int, 4>{ 0x90, 33, 100, 0 };
    const auto off = std::array<int, 4>{ 0xb0, 120, 0, 0 };

    instance->getParameters()[5]->setValue (0.0f);
    render (*instance, { off });
    const auto five = render (*instance, { note });

    instance->getParameters()[0]->setValue (0.0f);
    render (*instance, { off });
    const auto zero = render (*instance, { note });
    EXPECT_NE (five, zero) << "programs 0 and 5 sound alike";

    instance->getParameters()[5]->setValue (0.0f);
    instance->releaseResources();
    instance->prepareToPlay (rate, block);
    render (*instance, { off });
    const auto again = render (*instance, { note });

    // Still program 5: much closer to its sound than to program 0's.
    EXPECT_LT (distance (again, five), distance (again, zero) * 0.25);
}

TEST (RhythmInstrument, DrumOnsetAtItsOffsetAndAllSoundOffSilences)
{
    REQUIRE_INSTRUMENT (instance);
    instance->getParameters()[Rhythmer::drumKitBase]->setValue (0.0f);

    const auto kick = render (*instance, { { 0x99, 36, 110, 1000 } });
    EXPECT_EQ (peak (kick, 0, 1000), 0.0f);
    EXPECT_GT (peak (kick, 1000, 1064), 0.0f);

    // A crash rings for seconds; all sound off ends it within the block.
    render (*instance, { { 0x99, 49, 120, 0 } });
    const auto silenced = render (*instance, { { 0xb9, 120, 0, 0 } });
    EXPECT_LT (peak (silenced, block - 512, block), 1.0e-4f);
}
