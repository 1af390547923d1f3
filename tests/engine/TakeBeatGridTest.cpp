// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/RecorderStatus.h"
#include "audio/TakeBeatGrid.h"
#include "audio/TempoAnalysis.h"
#include "audio/WavStreamWriter.h"
#include "support/AudioFixtures.h"
#include "support/RecorderRig.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace K390;

namespace
{
// Tests tempo analysis and the take beat grid against synthetic grooves whose beat times are known
// exactly. Raw samples, or a WAV file written from them, are analysed, and the found tempo and
// beats are checked against the truth within 2 % and by an F-measure with a 70 ms window. Further
// tests edit an even grid by halving, doubling, nudging, tapping and snapping. Others round-trip
// the grid through the recorder status XML, reject malformed elements, and follow a recorder
// through import, tap tempo and a reload of its setting. `second` counts frames at 44100 Hz.
constexpr juce::int64 second = 44100;

/** A kick on every beat, a snare on 2 and 4, eighth-note hats and a bass line: a groove at `bpm`
    whose beats fall at k * 60 / bpm from `start` seconds. */
std::vector<float> groove (double bpm, double seconds, double start, int rate)
{
    // The length is truncated to whole samples; samples before `start` stay zero because the loop
    // skips them.
    std::vector<float> out ((size_t) (seconds * rate), 0.0f);
    // A fixed seed makes the noise, and so every analysis result, the same on each run.
    juce::Random noise (7);

    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = (double) i / rate - start;

        if (t < 0)
            continue;

        const double beat = t * bpm / 60.0;
        // Seconds since the latest beat: at 120 BPM, t = 0.75 s gives beat 1.5 and inBeat 0.25 s.
        const double inBeat = (beat - std::floor (beat)) * 60.0 / bpm;
        const auto n = (long) std::floor (beat);
        // The fractional part of beat * 2 is the position within an eighth note; times 30 / bpm,
        // the length of an eighth in seconds, it becomes seconds since the latest eighth.
        const double eighth = std::fmod (beat * 2.0, 1.0) * 30.0 / bpm;
        // The kick is a 60 Hz sine whose decay restarts at every beat.
        double v = 0.7 * std::exp (-inBeat * 25.0) * std::sin (2.0 * M_PI * 60.0 * inBeat);
        v += 0.08 * std::exp (-eighth * 120.0) * (noise.nextFloat() * 2.0 - 1.0);

        // Odd beat indices are the second and fourth beats counted from one, so they carry the
        // snare's noise burst.
        if (n % 2 == 1)
            v += 0.35 * std::exp (-inBeat * 35.0) * (noise.nextFloat() * 2.0 - 1.0);

        // The bass changes note every four beats: 82.4 Hz while n % 8 < 4, otherwise 98 Hz.
        v += 0.15 * std::sin (2.0 * M_PI * (n % 8 < 4 ? 82.4 : 98.0) * t);
        out[i] = (float) v;
    }

    return out;
}

/** Beats found against the truth: F-measure with a 70 ms window. */
double fMeasure (const std::vector<double>& found, double bpm, double start, double seconds)
{
    const double period = 60.0 / bpm;
    std::vector<double> truth;

    // Beats in the last 50 ms are left out of the truth, so a beat too close to the end is not
    // counted as missed.
    for (double t = start; t < seconds - 0.05; t += period)
        truth.push_back (t);

    std::vector<bool> used (truth.size(), false);
    int hits = 0;

    // Matching is greedy: each found beat claims the first unused truth beat within 70 ms, so a
    // second find near the same beat counts against precision.
    for (const auto b : found)
        for (size_t k = 0; k < truth.size(); ++k)
            if (! used[k] && std::abs (b - truth[k]) <= 0.07)
            {
                used[k] = true;
                ++hits;
                break;
            }

    const double precision = found.empty() ? 0.0 : (double) hits / (double) found.size();
    const double recall = (double) hits / (double) truth.size();
    // With 57 found, 54 hits and 60 true beats: precision 0.947, recall 0.9, F = 0.923.
    return precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0.0;
}
} // namespace

/** The groove at `bpm` found within 2 % with beats of an F-measure of at least 0.9. */
static void expectTempoAndBeats (double bpm, double start, int rate)
{
    const double seconds = 30.0;
    const auto sound = groove (bpm, seconds, start, rate);
    const auto found = TempoAnalysis::analyse (sound.data(), sound.size(), rate);
    ASSERT_TRUE (found.found()) << bpm;
    EXPECT_NEAR (found.bpm / bpm, 1.0, 0.02) << bpm << " found as " << found.bpm;
    EXPECT_GE (fMeasure (found.beats, bpm, start, seconds), 0.9) << bpm;
    EXPECT_TRUE (std::is_sorted (found.beats.begin(), found.beats.end())) << bpm;
}

//==============================================================================
TEST (TempoAnalysis, FindsTheTempoAndBeatsOfGroovesAcrossTheRange)
{
    // The cases mix sample rates from 22050 to 96000 Hz with leading silence, so the beat phase is
    // not tied to sample zero.
    const struct
    {
        double bpm;
        double start; // seconds of silence before the first beat
        int rate;
    } cases[] = {
        { 96.0, 0.31, 48000 }, { 118.5, 0.0, 44100 }, { 126.0, 1.07, 22050 },
        { 140.0, 0.0, 44100 }, { 158.0, 0.2, 44100 }, { 174.0, 0.0, 96000 },
    };

    for (const auto& c : cases)
        expectTempoAndBeats (c.bpm, c.start, c.rate);

    // Silence and noise have no tempo; a cancel answers nothing.
    const std::vector<float> silence (44100 * 10, 0.0f);
    // Each of the three inputs below must yield no tempo: ten seconds of silence, 1000 constant
    // samples, and a groove analysed with the cancel flag already set.
    EXPECT_FALSE (TempoAnalysis::analyse (silence.data(), silence.size(), 44100).found());
    const std::vector<float> tooShort (1000, 0.5f);
    EXPECT_FALSE (TempoAnalysis::analyse (tooShort.data(), tooShort.size(), 44100).found());
    const std::atomic<bool> cancelled{ true };
    const auto sound = groove (120, 10, 0, 44100);
    EXPECT_FALSE (TempoAnalysis::analyse (sound.data(), sound.size(), 44100, &cancelled).found());
}

TEST (TakeBeatGrid, ATakesGridIsFoundFromItsFile)
{
    QelTest::ScratchFolder scratch;
    const auto take = scratch / "Audio.wav";
    const auto sound = groove (132.0, 20.0, 0.5, 44100);

    {
        WavStreamWriter out (take);
        // Both channels point at the same buffer, giving a stereo file with identical channels.
        const float* channels[2] = { sound.data(), sound.data() };
        ASSERT_TRUE (out.writeFrames (0, channels, 0, (int) sound.size()));
        ASSERT_TRUE (out.finish());
    }

    const auto grid = TakeBeatGrid::analyse (take);
    ASSERT_FALSE (grid.isEmpty());
    EXPECT_NEAR (grid.getBpm(), 132.0, 132.0 * 0.02);
    const auto step = 60.0 / 132.0 * 44100.0;

    // Every beat within 70 ms of the groove's.
    for (const auto b : grid.getBeats())
    {
        // k is the nearest groove beat: beats start at 0.5 s, frame 22050, and lie 20045.45 frames
        // apart at 132 BPM.
        const double k = std::round (((double) b - 0.5 * 44100) / step);
        EXPECT_NEAR ((double) b, 0.5 * 44100 + k * step, 0.07 * 44100) << b;
    }

    EXPECT_TRUE (TakeBeatGrid::analyse (scratch / "missing.wav").isEmpty());
}

//==============================================================================
TEST (TakeBeatGrid, HalvingDoublingAndNudgingKeepBarsOnBeats)
{
    // 120 BPM from 0.25 s over 10 s: a beat every 22050 frames, the bar on the beat at 0.25 s.
    const auto grid = TakeBeatGrid::even (120.0, second / 4, 10 * second);
    // The even grid's first beat is the given start frame, here 11025.
    ASSERT_EQ (grid.getBeats().front(), second / 4);
    ASSERT_EQ (grid.getBeats()[1] - grid.getBeats()[0], 22050);
    ASSERT_EQ (grid.getFirstDownbeat(), 0);

    // "Bar one beat earlier" expects 3, so nudging back from 0 wraps round the bar. Halving after
    // a nudge drops the beat before the downbeat: the grid starts at old beat 1, which becomes
    // downbeat 0. The taps lie 26460 frames, 0.6 s, apart, which is 100 BPM. Two taps 10 s apart
    // must fail and leave the grid as it was.
    const struct
    {
        const char* what;
        std::function<void (TakeBeatGrid&)> change;
        double bpm;
        juce::int64 firstBeat, step;
        int firstDownbeat;
    } cases[] = {
        { "halved", [] (TakeBeatGrid& g) { g.halve(); }, 60.0, second / 4, 44100, 0 },
        { "doubled", [] (TakeBeatGrid& g) { g.twice(); }, 240.0, second / 4, 11025, 0 },
        { "doubled and halved", [] (TakeBeatGrid& g) { g.twice(); g.halve(); }, 120.0, second / 4, 22050, 0 },
        { "bar one beat later", [] (TakeBeatGrid& g) { g.nudgeDownbeat (1); }, 120.0, second / 4, 22050, 1 },
        { "bar one beat earlier", [] (TakeBeatGrid& g) { g.nudgeDownbeat (-1); }, 120.0, second / 4, 22050, 3 },
        { "bar on the second beat, halved", [] (TakeBeatGrid& g) { g.nudgeDownbeat (1); g.halve(); }, 60.0,
          second / 4 + 22050, 44100, 0 },
        { "tapped at 100 BPM", [] (TakeBeatGrid& g) { g.tap ({ 26460, 52920, 79380, 105840 }, 10 * second); }, 100.0,
          0, 26460, 0 },
        { "two taps too far apart", [] (TakeBeatGrid& g) { EXPECT_FALSE (g.tap ({ 0, 10 * second }, 10 * second)); },
          120.0, second / 4, 22050, 0 },
    };

    for (const auto& c : cases)
    {
        // Each case edits a copy, so all start from the same even grid.
        auto g = grid;
        c.change (g);
        EXPECT_DOUBLE_EQ (g.getBpm(), c.bpm) << c.what;
        ASSERT_GE (g.getBeats().size(), 2u) << c.what;
        EXPECT_EQ (g.getBeats()[0], c.firstBeat) << c.what;
        EXPECT_EQ (g.getBeats()[1] - g.getBeats()[0], c.step) << c.what;
        EXPECT_EQ (g.getFirstDownbeat(), c.firstDownbeat) << c.what;
        // The downbeat must recur one bar later.
        EXPECT_TRUE (g.isDownbeat (g.getFirstDownbeat() + TakeBeatGrid::beatsPerBar)) << c.what;
    }

    // Snap: the nearest beat; before the first and after the last, those.
    const struct
    {
        // Half a beat is 11025 frames, so 11024 past a beat snaps back to it and 11026 snaps
        // forward; 20 s lies past the grid's end, so it takes the last beat.
        juce::int64 at, snapped;
    } snaps[] = { { 0, second / 4 }, { second / 4 + 11024, second / 4 }, { second / 4 + 11026, second / 4 + 22050 },
                  { 20 * second, grid.getBeats().back() } };

    for (const auto& s : snaps)
        EXPECT_EQ (grid.snap (s.at), s.snapped) << s.at;

    // A default, empty grid leaves the position as given.
    EXPECT_EQ (TakeBeatGrid().snap (1234), 1234);
}

TEST (TakeBeatGrid, TheGridComesBackFromTheSettingAndHostileElementsLeaveItEmpty)
{
    RecorderStatus written;
    // 93.5 BPM has no whole-frame period, so the round trip must keep the exact beat frames as
    // well as the tempo.
    written.beatGrid = TakeBeatGrid::even (93.5, 3000, 30 * second);
    written.beatGrid.nudgeDownbeat (2);
    juce::XmlElement root (RecorderStatus::rootTag);
    ASSERT_TRUE (written.WriteXML (&root));

    RecorderStatus read;
    ASSERT_TRUE (read.ReadXML (&root));
    EXPECT_EQ (read.beatGrid.getBeats(), written.beatGrid.getBeats());
    EXPECT_NEAR (read.beatGrid.getBpm(), 93.5, 0.001);
    EXPECT_EQ (read.beatGrid.getFirstDownbeat(), 2);

    // A setting of an older version has no grid.
    root.removeChildElement (root.getChildByName (TakeBeatGrid::tag), true);
    ASSERT_TRUE (read.ReadXML (&root));
    EXPECT_TRUE (read.beatGrid.isEmpty());

    // One beat more than maxBeats.
    const juce::String tooMany = [] {
        juce::String s;
        for (int i = 0; i < TakeBeatGrid::maxBeats + 1; ++i)
            s << i * 10 << " ";
        return s;
    }();

    const struct
    {
        const char* what;
        const char* bpm;
        const char* downbeat;
        juce::String beats;
    } hostile[] = {
        { "beats out of order", "120", "0", "100 50 200" },
        { "a negative beat", "120", "0", "-5 100" },
        { "letters", "120", "0", "10 2e5 30" },
        { "a tempo of zero", "0", "0", "10 20" },
        { "a tempo of NaN", "nan", "0", "10 20" },
        { "a tempo of 1e9", "1e9", "0", "10 20" },
        { "a downbeat past the bar", "120", "7", "10 20" },
        { "a beat of 40 digits", "120", "0", "1234567890123456789012345678901234567890" },
        { "too many beats", "120", "0", tooMany },
    };

    for (const auto& h : hostile)
    {
        juce::XmlElement element (TakeBeatGrid::tag);
        element.setAttribute ("bpm", h.bpm);
        element.setAttribute ("downbeat", h.downbeat);
        element.addTextElement (h.beats);
        // The grid starts out non-empty, so each case shows that readFrom clears it on bad input.
        TakeBeatGrid grid = TakeBeatGrid::even (120, 0, second);
        grid.readFrom (&element);
        EXPECT_TRUE (grid.isEmpty()) << h.what;
    }
}

TEST (TakeBeatGrid, AnImportedTakeGetsItsGridWhichTapsAndHalvingChangeAndTheSettingKeeps)
{
    QelTest::RecorderRig rig;
    auto& r = *rig.recorder;
    QelTest::ScratchFolder outside;
    const auto song = outside / "song.flac";
    const auto sound = groove (110.0, 20.0, 0.0, 48000);
    // Mono 24-bit FLAC at 48 kHz, written at half the groove's level.
    ASSERT_TRUE (QelTest::AudioFixtures::write (song, { "FLAC", SF_FORMAT_FLAC, SF_FORMAT_PCM_24 }, 48000, 1,
                                                (juce::int64) sound.size(),
                                                [&] (juce::int64 f, int) { return 0.5f * sound[(size_t) f]; }));

    ASSERT_TRUE (r.importAudio (song).wasOk());
    ASSERT_FALSE (r.getBeatGrid().isEmpty());
    EXPECT_NEAR (r.getBeatGrid().getBpm(), 110.0, 110.0 * 0.02);

    auto halved = r.getBeatGrid();
    halved.halve();
    r.setBeatGrid (halved);
    EXPECT_NEAR (r.getBeatGrid().getBpm(), 55.0, 55.0 * 0.02);

    // Taps a second apart (60 BPM); a tap going back starts again; one tap alone changes nothing.
    EXPECT_EQ (r.tapTempo (5 * second), 1);
    // Taps one second apart; the tempo is set once a second tap has arrived.
    EXPECT_EQ (r.tapTempo (6 * second), 2);
    EXPECT_EQ (r.tapTempo (7 * second), 3);
    EXPECT_DOUBLE_EQ (r.getBeatGrid().getBpm(), 60.0);
    EXPECT_EQ (r.getBeatGrid().snap (7 * second + 100), 7 * second);
    // A tap earlier than the last one restarts the count at 1 and leaves the 60 BPM grid as it
    // was.
    EXPECT_EQ (r.tapTempo (2 * second), 1);
    EXPECT_DOUBLE_EQ (r.getBeatGrid().getBpm(), 60.0);

    // The setting written with each change brings the grid back.
    const auto written = r.getBeatGrid();
    // A fresh recorder reads the setting file next to the data folder; equality shows that the tap
    // changes were already saved.
    K390::Recorder::Ptr again (new K390::Recorder (&rig.owner));
    again->readSetting (juce::File (r.getDataFolder()).getParentDirectory().getChildFile (r.getSettingFileName()).getFullPathName(),
                        {});
    EXPECT_EQ (again->getBeatGrid(), written);
}
