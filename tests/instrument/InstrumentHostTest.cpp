// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The instrument "rhythmmachine.so" as the rhythm machine uses it: loaded through the framework's
// VST2 host, sounds chosen by writing 0 to a parameter, MIDI at sample offsets inside blocks.

#include "support/InstrumentPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace QelTest;

namespace
{
// 44100 samples per second, so 11025 samples are a quarter second.
constexpr double rate = 44100.0;
constexpr int block = 256;
constexpr int drums = 10; // MIDI channels as the framework counts them (1-16)
constexpr int bass = 1;
// Parameters 0 to 127 are bass program slots, with names only on 0 to 11. Kit k is parameter 128 +
// k.
constexpr int firstKit = 128;
// 882 samples at 44100 per second is 20 ms.
constexpr int flushLength = 882;

juce::MidiMessage on (int channel, int note, int velocity)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

juce::MidiMessage off (int channel, int note) { return juce::MidiMessage::noteOff (channel, note); }
juce::MidiMessage allSoundOff (int channel) { return juce::MidiMessage::allSoundOff (channel); }

/** The first sample from `from` on where either channel is not exactly zero; -1 if none. */
int firstSound (const Take& take, int from = 0)
{
    // Compares with exact zero, so even the quietest tail counts as sound.
    for (int i = from; i < take.size(); ++i)
        if (take.left[(size_t) i] != 0.0f || take.right[(size_t) i] != 0.0f)
            return i;

    return -1;
}

bool silentFrom (const Take& take, int from) { return firstSound (take, from) < 0; }

bool sameSamples (const Take& a, const Take& b, int from, int count)
{
    // Both takes must hold at least from + count samples, because indexing is unchecked.
    for (int i = from; i < from + count; ++i)
        if (a.left[(size_t) i] != b.left[(size_t) i] || a.right[(size_t) i] != b.right[(size_t) i])
            return false;

    return true;
}

/** Three seconds of drums and bass, with stroke pairs closer than a block and notes released. */
std::vector<TimedMessage> groove()
{
    std::vector<TimedMessage> score;
    // With 12 steps of 11025 samples, the score spans 132300 samples, three seconds at 44100.
    const int eighth = 11025;

    for (int i = 0; i < 12; ++i)
    {
        const int t = i * eighth;
        // Hi-hat velocity alternates between 90 and 110.
        score.push_back ({ t, on (drums, 42, 90 + (i % 2) * 20) });
        // Steps 2, 6 and 10 play the snare (38), and the others play the kick (36).
        score.push_back ({ t, on (drums, i % 4 == 2 ? 38 : 36, 110) });
        // The bass starts 3 samples after the drums and cycles through notes 28, 33 and 38.
        score.push_back ({ t + 3, on (bass, 28 + (i % 3) * 5, 100) });
        // Each bass note is released 700 samples before the next step begins.
        score.push_back ({ t + eighth - 700, off (bass, 28 + (i % 3) * 5) });
    }

    // These two strokes are one sample apart, and the stroke below falls one sample before step
    // 9's strokes, so pairs closer than any block size are exercised.
    score.push_back ({ 5 * eighth + 100, on (drums, 49, 127) });
    score.push_back ({ 5 * eighth + 101, on (drums, 46, 64) });
    score.push_back ({ 9 * eighth - 1, on (drums, 50, 100) });
    // Stable sorting keeps messages that share a time in the order they were pushed, so drums stay
    // ahead of bass at the same sample.
    std::stable_sort (score.begin(), score.end(), [] (const auto& a, const auto& b) { return a.time < b.time; });
    return score;
}

/** Bass note 40 and a kick, snare and crash: a take that shows which program and kit play. */
std::vector<TimedMessage> probe()
{
    // The bass note-off at 9000 falls well inside the 16384 samples played, so the probe also
    // covers the release.
    return { { 0, on (bass, 40, 100) },
             { 0, on (drums, 36, 110) },
             { 3000, on (drums, 38, 100) },
             { 6000, on (drums, 49, 100) },
             { 9000, off (bass, 40) } };
}

Take playProbe (juce::AudioPluginInstance& instance)
{
    return perform (instance, probe(), 16384, [] { return block; });
}
} // namespace

//==============================================================================
TEST (InstrumentHost, TheHostFindsAnInstrumentWithNamedProgramsAndKits)
{
    InstrumentHost host;
    ASSERT_NE (host.description(), nullptr) << builtInstrument().getFullPathName();
    EXPECT_TRUE (host.description()->isInstrument);
    EXPECT_EQ (host.description()->numInputChannels, 0);
    EXPECT_EQ (host.description()->numOutputChannels, 2);

    auto instrument = host.create();
    ASSERT_NE (instrument, nullptr);
    EXPECT_EQ (instrument->getName(), "Rhythm Machine");
    EXPECT_TRUE (instrument->acceptsMidi());

    const auto& parameters = instrument->getParameters();
    // Every parameter from index 128 on is a kit.
    const int kits = parameters.size() - firstKit;
    ASSERT_GE (kits, 4) << "several drum kits above the 128 bass parameters";

    std::set<juce::String> programNames, kitNames;

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto name = parameters[i]->getName (512);
        SCOPED_TRACE (i);

        // Programs 0 to 11 and every kit must carry a short name. The slots from 12 to 127 must
        // carry none.
        if (i < 12 || i >= firstKit)
        {
            EXPECT_TRUE (name.isNotEmpty());
            EXPECT_LE (name.length(), 8) << "VST parameter names have eight characters at most";
            (i < 12 ? programNames : kitNames).insert (name);
        }
        else
        {
            EXPECT_TRUE (name.isEmpty()) << "only programs 0-11 are bass programs";
        }
    }

    EXPECT_EQ (programNames.size(), 12u) << "program names are distinct";
    EXPECT_EQ (kitNames.size(), (size_t) kits) << "kit names are distinct";
}

TEST (InstrumentHost, ChoicesOfProgramAndKitSurvivePrepareToPlay)
{
    struct Step
    {
        enum Kind
        {
            select,
            write,
            prepare,
            restart
        } kind;
        int index = 0;
        float value = 0.0f;
    };

    InstrumentHost host;
    auto probeInstance = host.create();
    ASSERT_NE (probeInstance, nullptr);
    // Kit number of the last kit, counted from firstKit rather than from parameter 0.
    const int lastKit = probeInstance->getParameters().size() - 1 - firstKit;

    const struct
    {
        const char* what;
        std::vector<Step> steps;
        int program, kit;
    } cases[] = {
        { "a program chosen before prepareToPlay", { { Step::select, 5 }, { Step::prepare } }, 5, 0 },
        { "a program chosen before a restart", { { Step::select, 9 }, { Step::restart }, { Step::restart } }, 9, 0 },
        { "program 0 chosen again",
          { { Step::select, 3 }, { Step::select, 0 }, { Step::prepare }, { Step::prepare } },
          0,
          0 },
        { "a kit chosen before prepareToPlay",
          { { Step::select, firstKit + 3 }, { Step::prepare }, { Step::prepare } },
          0,
          3 },
        { "a program chosen a second time",
          { { Step::select, 5 }, { Step::select, 2 }, { Step::prepare }, { Step::select, 5 } },
          5,
          0 },
        { "values other than 0 choose nothing",
          { { Step::select, 4 },
            { Step::write, 7, 0.5f },
            { Step::write, 9, 1.0f },
            { Step::write, firstKit + 2, 0.25f },
            { Step::prepare } },
          4,
          0 },
        { "unused parameters choose nothing",
          { { Step::select, 6 }, { Step::select, 40 }, { Step::select, 127 }, { Step::prepare } },
          6,
          0 },
        { "a program and a kit",
          { { Step::select, 11 }, { Step::select, firstKit + lastKit }, { Step::prepare } },
          11,
          lastKit },
    };

    // A fresh instance with nothing chosen is the baseline, and it should sound like program 0
    // with kit 0.
    auto plainInstance = host.create();
    const auto plain = playProbe (*plainInstance);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto instrument = host.create();

        for (const auto& step : c.steps)
        {
            switch (step.kind)
            {
                case Step::select:
                    // For the "unused parameters" case, indices 40 and 127 fall in the unnamed
                    // range, so the earlier choice of program 6 must stand.
                    selectParameter (*instrument, step.index);
                    break;
                case Step::write:
                    instrument->getParameters()[step.index]->setValue (step.value);
                    break;
                case Step::prepare:
                    instrument->prepareToPlay (rate, block);
                    break;
                case Step::restart:
                    // A restart is releaseResources followed by prepareToPlay. The case above runs
                    // it twice to check that the choice survives repeated restarts.
                    instrument->releaseResources();
                    instrument->prepareToPlay (rate, block);
                    break;
            }
        }

        const auto& parameters = instrument->getParameters();

        for (int i = 0; i < parameters.size(); ++i)
        {
            // Exactly one program and one kit read above 0.5. For example, in the case "a program
            // chosen a second time", the order 5, 2, then 5 again leaves only parameters 5 and 128
            // chosen.
            const bool chosen = i == c.program || i == firstKit + c.kit;
            EXPECT_EQ (parameters[i]->getValue() > 0.5f, chosen) << "parameter " << i;
            EXPECT_NE (parameters[i]->getValue(), 0.0f) << "a parameter never reads 0, so writing 0 always reaches it";
        }

        // What it plays is what a new instance plays with that program and kit chosen directly.
        auto reference = host.create();
        selectParameter (*reference, c.program);
        selectParameter (*reference, firstKit + c.kit);
        const auto heard = playProbe (*instrument);
        const auto expected = playProbe (*reference);
        EXPECT_TRUE (sameSamples (heard, expected, 0, heard.size()));

        // Program 0 with kit 0 is what the plain instance already plays, so only other choices are
        // checked for an audible difference.
        if (c.program != 0 || c.kit != 0)
        {
            EXPECT_FALSE (sameSamples (heard, plain, 0, heard.size())) << "the choice is audible";
        }
    }
}

TEST (InstrumentHost, TwoInstancesKeepTheirOwnChoicesAndSound)
{
    InstrumentHost host;
    auto drumInstance = host.create();
    auto bassInstance = host.create();
    ASSERT_TRUE (drumInstance != nullptr && bassInstance != nullptr);

    selectParameter (*drumInstance, firstKit + 2);
    selectParameter (*bassInstance, 8);
    // Choosing a kit leaves the program at 0, and choosing a program leaves the kit at 0.
    EXPECT_GT (drumInstance->getParameters()[0]->getValue(), 0.5f) << "the drum instance keeps program 0";
    EXPECT_GT (bassInstance->getParameters()[firstKit]->getValue(), 0.5f) << "the bass instance keeps kit 0";

    std::vector<TimedMessage> drumPart, bassPart;

    // Only channel 10 messages are drums, and everything else goes to the bass part.
    for (const auto& m : groove())
        (m.message.getChannel() == drums ? drumPart : bassPart).push_back (m);

    // Both play block by block in turn, as the rhythm machine runs them; each sounds as if alone.
    Take drumTake, bassTake;
    size_t nextDrum = 0, nextBass = 0;

    // The loop covers 517 blocks of 256 samples, so each take holds 132352 samples, slightly more
    // than three seconds.
    for (int start = 0; start < 3 * 44100; start += block)
    {
        juce::MidiBuffer drumMidi, bassMidi;

        // A message joins the block when its time is before the block's end, at offset time minus
        // start. For example, time 300 lands in the block starting at 256, at offset 44.
        for (; nextDrum < drumPart.size() && drumPart[nextDrum].time < start + block; ++nextDrum)
            drumMidi.addEvent (drumPart[nextDrum].message, drumPart[nextDrum].time - start);

        for (; nextBass < bassPart.size() && bassPart[nextBass].time < start + block; ++nextBass)
            bassMidi.addEvent (bassPart[nextBass].message, bassPart[nextBass].time - start);

        // Bass is processed before drums in every block, so the two instances alternate calls. Any
        // state they shared would show as a difference from the lone references.
        playBlock (*bassInstance, block, bassMidi, bassTake);
        playBlock (*drumInstance, block, drumMidi, drumTake);
    }

    auto drumAlone = host.create();
    auto bassAlone = host.create();
    selectParameter (*drumAlone, firstKit + 2);
    selectParameter (*bassAlone, 8);
    // The lone references get the same parts, lengths and block size, so a sample-exact comparison
    // is meaningful.
    const auto drumReference = perform (*drumAlone, drumPart, drumTake.size(), [] { return block; });
    const auto bassReference = perform (*bassAlone, bassPart, bassTake.size(), [] { return block; });
    EXPECT_TRUE (sameSamples (drumTake, drumReference, 0, drumTake.size()));
    EXPECT_TRUE (sameSamples (bassTake, bassReference, 0, bassTake.size()));
    EXPECT_GE (firstSound (drumTake), 0);
    EXPECT_GE (firstSound (bassTake), 0);
}

TEST (InstrumentHost, ADrumStrokeStartsOnItsSampleOffset)
{
    const struct
    {
        int blockSize, offset, note;
    } cases[] = {
        { 256, 0, 36 },   { 256, 100, 38 }, { 256, 255, 42 }, { 64, 17, 49 },
        { 882, 881, 31 }, { 512, 300, 46 }, { 1, 0, 36 },     { 4096, 4000, 51 },
    };

    InstrumentHost host;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.blockSize) + " / " + juce::String (c.offset) + " / " + juce::String (c.note));
        auto instrument = host.create (rate, c.blockSize);
        Take take;
        // The silent first block puts the onset at blockSize + offset. For example, 256 and 100
        // give 356.
        playBlock (*instrument, c.blockSize, {}, take); // a silent block first

        juce::MidiBuffer midi;
        midi.addEvent (on (drums, c.note, 100), c.offset);
        playBlock (*instrument, c.blockSize, midi, take);

        // Since offset < blockSize, the onset is below 2 * blockSize, so at least 2048 samples
        // exist after it for the comparison below.
        while (take.size() < 2 * c.blockSize + 2048)
            playBlock (*instrument, c.blockSize, {}, take);

        const int onset = c.blockSize + c.offset;
        EXPECT_EQ (firstSound (take), onset) << "silent up to the offset, sounding from it";

        // The stroke itself is the same wherever it starts.
        auto reference = host.create (rate, 2048);
        juce::MidiBuffer first;
        first.addEvent (on (drums, c.note, 100), 0);
        Take alone;
        playBlock (*reference, 2048, first, alone);
        Take shifted;
        shifted.left.assign (take.left.begin() + onset, take.left.begin() + onset + 2048);
        shifted.right.assign (take.right.begin() + onset, take.right.begin() + onset + 2048);
        EXPECT_TRUE (sameSamples (shifted, alone, 0, 2048));
    }
}

TEST (InstrumentHost, AllSoundOffSilencesTheChannelWithinTheBlock)
{
    // ceil(0.002 * 44100) + 1 = ceil(88.2) + 1 = 90 samples.
    const int silenceAfter = (int) std::ceil (0.002 * rate) + 1; // the fade of all sound off

    const struct
    {
        const char* what;
        int playedChannel, flushedChannel, offset;
        bool silenced;
    } cases[] = {
        { "drums flushed at the block start", drums, drums, 0, true },
        { "drums flushed inside the block", drums, drums, 300, true },
        { "bass flushed at the block start", bass, bass, 0, true },
        { "bass flushed near the block end", bass, bass, flushLength - silenceAfter - 1, true },
        { "the drums ignore the bass channel's flush", drums, bass, 0, false },
    };

    InstrumentHost host;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<TimedMessage> score;

        if (c.playedChannel == drums)
        {
            for (int note : { 36, 38, 46, 49, 51, 57 })
                score.push_back ({ 0, on (drums, note, 127) });
        }
        else
        {
            score.push_back ({ 0, on (bass, 40, 127) }); // held: no note-off
        }

        auto instrument = host.create();
        auto reference = host.create();
        // Both instances play program 3, so the only difference between them is the flush.
        selectParameter (*instrument, 3);
        selectParameter (*reference, 3);
        // 5120 samples of sound before the flush block.
        const int before = 20 * block;
        auto take = perform (*instrument, score, before, [] { return block; });
        auto untouched = perform (*reference, score, before, [] { return block; });

        // The rhythm machine's flush: one 882-sample block with control change 120.
        juce::MidiBuffer flush;
        flush.addEvent (allSoundOff (c.flushedChannel), c.offset);
        playBlock (*instrument, flushLength, flush, take);
        playBlock (*instrument, block, {}, take);
        // The reference gets blocks of the same sizes without the message, so the two takes stay
        // aligned sample for sample.
        playBlock (*reference, flushLength, {}, untouched);
        playBlock (*reference, block, {}, untouched);

        EXPECT_TRUE (sameSamples (take, untouched, 0, before + c.offset)) << "nothing changes before the message";

        if (c.silenced)
        {
            EXPECT_TRUE (silentFrom (take, before + c.offset + silenceAfter));

            // And the instance plays on afterwards.
            juce::MidiBuffer next;
            // The note starts at offset 10 of the block after the flush. That block starts at 5120
            // + 882 + 256 = 6258, so sound must begin at 6268.
            next.addEvent (on (c.playedChannel, c.playedChannel == drums ? 38 : 33, 100), 10);
            playBlock (*instrument, block, next, take);
            EXPECT_EQ (firstSound (take, before + flushLength + block), before + flushLength + block + 10);
        }
        else
        {
            // When drums get the bass channel's flush, the take matches the reference to the end
            // and still sounds after the flush block.
            EXPECT_TRUE (sameSamples (take, untouched, 0, take.size()));
            EXPECT_FALSE (silentFrom (take, before + flushLength));
        }
    }
}

TEST (InstrumentHost, VelocityZeroIsANoteOff)
{
    InstrumentHost host;
    auto release = [&] (const juce::MidiMessage& ending)
    {
        auto instrument = host.create();
        std::vector<TimedMessage> score{ { 0, on (bass, 40, 100) } };

        // A message with raw data becomes the ending, placed a quarter second in at sample 11025.
        if (ending.getRawDataSize() > 0)
            score.push_back ({ 11025, ending });

        return perform (*instrument, score, 44100, [] { return block; });
    };

    const auto byNoteOff = release (off (bass, 40));
    // Status 0x90 is a note-on on channel 1, the bass channel, here with velocity 0.
    const auto byVelocityZero = release (juce::MidiMessage (0x90, 40, 0));
    const auto held = release (juce::MidiMessage());
    EXPECT_TRUE (sameSamples (byNoteOff, byVelocityZero, 0, byNoteOff.size()));
    EXPECT_FALSE (sameSamples (byNoteOff, held, 0, byNoteOff.size())) << "the release is audible";

    auto instrument = host.create();
    // Status 0x99 is a note-on on channel 10, the drum channel.
    const auto drumTake =
        perform (*instrument, { { 100, juce::MidiMessage (0x99, 38, 0) } }, 8192, [] { return block; });
    EXPECT_TRUE (silentFrom (drumTake, 0)) << "a drum note-on with velocity 0 strikes nothing";
}

TEST (InstrumentHost, TheSoundDoesNotDependOnBlockSizes)
{
    InstrumentHost host;
    const auto score = groove();
    const int length = 3 * 44100;

    auto steady = host.create();
    const auto reference = perform (*steady, score, length, [] { return block; });
    ASSERT_GE (firstSound (reference), 0);

    // The fixed seed makes the random block sizes, from 1 to 4096, the same on every run. The
    // instance is prepared for the 4096 maximum.
    juce::Random sizes (1234);
    auto varying = host.create (rate, 4096);
    const auto randomBlocks = perform (*varying, score, length, [&] { return 1 + sizes.nextInt (4096); });
    EXPECT_TRUE (sameSamples (randomBlocks, reference, 0, length));

    auto flushSized = host.create (rate, flushLength);
    const auto flushBlocks = perform (*flushSized, score, length, [] { return flushLength; });
    EXPECT_TRUE (sameSamples (flushBlocks, reference, 0, length));
}
