// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// What the instrument's drums and basses sound like, measured: spectra, pitch, envelopes and
// levels against what real drums and basses do, and a clean output (no DC, no clipping, no
// denormal numbers, silence when everything has died away).

#include "DrumSounds.h"
#include "RhythmSynth.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <set>

using namespace RhythmInstrument;

namespace
{
// Every conversion between samples and time or bins and hertz below uses this rate: 441 samples
// are 10 ms, 2205 are 50 ms and 4410 are 100 ms.
constexpr float rate = 44100.0f;
constexpr int drumChannel = RhythmSynth::drumChannel;

/** A rendered sound, as the mid (mono) signal and the peak of both channels. */
struct Sound
{
    // Each element is the average of the left and right samples, so a sound present in one channel
    // only reads 6 dB lower here than in `peak`.
    std::vector<float> mid;
    // The largest absolute sample of either channel, taken per channel so that the averaging in
    // `mid` cannot hide it.
    float peak = 0.0f;
};

/** Renders `seconds` of `synth`, split into blocks of 512 samples. */
Sound render (RhythmSynth& synth, float seconds)
{
    // Truncated to whole samples: 0.03 s gives 1323 samples.
    const int n = (int) (seconds * rate);
    std::vector<float> left ((size_t) n), right ((size_t) n);

    // The last block takes the remainder: one second (44100 samples) is 86 blocks of 512 and a
    // final one of 68.
    for (int start = 0; start < n; start += 512)
        synth.render (left.data() + start, right.data() + start, std::min (512, n - start));

    Sound s;
    s.mid.resize ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        s.mid[(size_t) i] = 0.5f * (left[(size_t) i] + right[(size_t) i]);
        s.peak = std::max ({ s.peak, std::abs (left[(size_t) i]), std::abs (right[(size_t) i]) });
    }

    return s;
}

Sound strike (int kit, int note, int velocity = 110, float seconds = 3.0f)
{
    // A fresh synth for each stroke, so nothing from an earlier call rings into the measurement;
    // no note-off is sent.
    RhythmSynth synth;
    synth.setDrumKit (kit);
    synth.noteOn (drumChannel, note, velocity);
    return render (synth, seconds);
}

/** A bass note held for `hold` seconds, then released, `seconds` long in all. */
Sound pluck (int program, int note, int velocity = 100, float hold = 1.0f, float seconds = 2.0f)
{
    RhythmSynth synth;
    synth.setBassProgram (program);
    synth.noteOn (0, note, velocity);
    // With hold equal to seconds the second render asks for zero samples and adds nothing, as
    // BassProgramsPlayInTune uses.
    auto held = render (synth, hold);
    synth.noteOff (0, note);
    const auto rest = render (synth, seconds - hold);
    // Joined so that `mid` runs on without a gap across the note-off, which the release checks
    // rely on.
    held.mid.insert (held.mid.end(), rest.mid.begin(), rest.mid.end());
    held.peak = std::max (held.peak, rest.peak);
    return held;
}

// Equal temperament with note 69 at 440 Hz: note 40 gives 440 · 2^(-29/12) ≈ 82.41 Hz.
float noteHz (int note) { return 440.0f * std::exp2 ((float) (note - 69) / 12.0f); }

//==============================================================================
/** Power spectrum of x[start, start + length) under a Hann window, 2^order points. */
std::vector<float> spectrum (const std::vector<float>& x, int start, int length, int order = 15)
{
    // The default order 15 gives 32768 points and bins about 1.35 Hz wide; order 14 gives bins
    // about 2.69 Hz wide.
    const int size = 1 << order;
    std::vector<std::complex<float>> in ((size_t) size), out ((size_t) size);

    // Samples past `length`, past `size` or past the end of x stay zero, so a short window is
    // zero-padded to the full transform size; the Hann window spans `length`, not `size`.
    for (int i = 0; i < length && i < size && start + i < (int) x.size(); ++i)
    {
        const float window =
            0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) length);
        in[(size_t) i] = x[(size_t) (start + i)] * window;
    }

    juce::dsp::FFT (order).perform (in.data(), out.data(), false);
    // Only the lower half of the bins is kept, since a real input's spectrum mirrors above half
    // the size.
    std::vector<float> power ((size_t) size / 2);

    for (int k = 0; k < size / 2; ++k)
        power[(size_t) k] = std::norm (out[(size_t) k]);

    return power;
}

// rate / (2 · bins) equals rate / transform size, since `power` holds half the transform's bins.
float binHz (const std::vector<float>& power) { return rate / (float) (2 * power.size()); }

/** The fraction of the power between `lo` and `hi` hertz. */
float share (const std::vector<float>& power, float lo, float hi)
{
    double inside = 0.0, total = 0.0;

    // Bin 0 is left out of both sums, so the result is a fraction of the non-DC power.
    for (size_t k = 1; k < power.size(); ++k)
    {
        const float f = (float) k * binHz (power);
        total += power[k];
        // The lower edge is inclusive and the upper exclusive; every kept bin lies below 22050 Hz,
        // so hi = 22050 takes in all bins from lo upward.
        inside += f >= lo && f < hi ? power[k] : 0.0f;
    }

    // A silent input gives 0 rather than a division by zero.
    return total > 0.0 ? (float) (inside / total) : 0.0f;
}

/** The frequency of the strongest peak between `lo` and `hi` hertz. */
float peakHz (const std::vector<float>& power, float lo, float hi)
{
    // The first bin is at least 1 so that best - 1 exists; with 2.69 Hz bins a range of 30–500 Hz
    // searches bins 11 to 185.
    const auto first = (size_t) std::max (1.0f, lo / binHz (power));
    const auto last = (size_t) (hi / binHz (power));
    size_t best = first;

    // Ties keep the lower bin, since only a strictly larger power replaces `best`.
    for (size_t k = first; k <= last; ++k)
        if (power[k] > power[best])
            best = k;

    // Parabolic interpolation over the three magnitudes around the peak refines it between bins.
    const float a = std::sqrt (power[best - 1]), b = std::sqrt (power[best]), c = std::sqrt (power[best + 1]);
    const float denominator = a - 2.0f * b + c;
    // The vertex of the parabola through a, b, c: for a = 1, b = 2, c = 1.5 the denominator is
    // −1.5 and the offset +0.17 bin, toward the larger neighbour; a flat top gives no offset.
    const float offset = denominator != 0.0f ? 0.5f * (a - c) / denominator : 0.0f;
    return ((float) best + offset) * binHz (power);
}

float rmsDb (const std::vector<float>& x, int start, int length)
{
    double sum = 0.0;

    for (int i = start; i < start + length; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];

    // The mean square in dB; the 1e-30 floor turns silence into −300 dB instead of minus infinity,
    // and a full-scale sine reads about −3 dB.
    return (float) (10.0 * std::log10 (sum / length + 1.0e-30));
}

/** The loudest 50 ms of a sound, in dB. */
float loudestDb (const std::vector<float>& x)
{
    // Matches the floor of rmsDb, so an input shorter than one window reports silence.
    float loudest = -300.0f;

    // Non-overlapping 50 ms windows; a final part shorter than 2205 samples is not measured.
    for (int start = 0; start + 2205 <= (int) x.size(); start += 2205)
        loudest = std::max (loudest, rmsDb (x, start, 2205));

    return loudest;
}

/** Seconds from the loudest 10 ms to the first 10 ms that is `db` quieter. */
float decaySeconds (const std::vector<float>& x, float db)
{
    constexpr int window = 441;
    std::vector<float> levels;

    for (int start = 0; start + window <= (int) x.size(); start += window)
        levels.push_back (rmsDb (x, start, window));

    // The first of equal maxima is taken, so decay is counted from the earliest loudest window.
    const auto loudest = std::max_element (levels.begin(), levels.end());

    // `db` is negative: with the loudest window at −10 dB and db = −40, this stops at the first
    // later window below −50 dB, and each window counts 10 ms.
    for (auto it = loudest; it != levels.end(); ++it)
        if (*it < *loudest + db)
            return (float) (it - loudest) * window / rate;

    // A sound that never falls that far reports the whole length, so a sound still ringing at the
    // end reads as long as the render.
    return (float) x.size() / rate;
}

/** The pitch of x[start, start + length) by autocorrelation, between `lowest` and `highest` hertz. */
float pitchHz (const std::vector<float>& x, int start, int length, float lowest, float highest)
{
    // 65536 points are at least twice the 16384-sample analysis length used here, so the circular
    // autocorrelation does not wrap for the lags searched.
    constexpr int order = 16;
    const int size = 1 << order;
    std::vector<std::complex<float>> in ((size_t) size), out ((size_t) size);

    for (int i = 0; i < length; ++i)
        in[(size_t) i] = x[(size_t) (start + i)];

    juce::dsp::FFT fft (order);
    fft.perform (in.data(), out.data(), false);

    // The inverse transform of the power spectrum is the autocorrelation; dividing by its value at
    // lag 0 below cancels whatever scale the transforms apply.
    for (auto& v : out)
        v = std::norm (v);

    fft.perform (out.data(), in.data(), true);

    // Lags are periods in samples: 400 Hz is lag 110, 25 Hz is lag 1764; r reaches one past the
    // longest so the parabola below has a right neighbour.
    const int shortest = (int) (rate / highest), longest = (int) (rate / lowest);
    std::vector<float> r ((size_t) longest + 2);

    for (int lag = 0; lag <= longest + 1; ++lag)
        r[(size_t) lag] = in[(size_t) lag].real() / in[0].real() * (float) length / (float) (length - lag);

    float best = 0.0f;

    for (int lag = shortest; lag <= longest; ++lag)
        best = std::max (best, r[(size_t) lag]);

    // The shortest lag whose peak comes close to the best one is the period (not a multiple).
    for (int lag = shortest; lag <= longest; ++lag)
    {
        const float a = r[(size_t) lag - 1], b = r[(size_t) lag], c = r[(size_t) lag + 1];

        // A local maximum within 10% of the best counts, and the first one found wins, so a strong
        // peak at twice the period does not halve the reported pitch.
        if (b >= a && b >= c && b >= 0.9f * best)
        {
            const float denominator = a - 2.0f * b + c;
            const float offset = denominator != 0.0f ? 0.5f * (a - c) / denominator : 0.0f;
            return rate / ((float) lag + offset);
        }
    }

    // Zero when no lag in range has a qualifying peak, which then misses any expected pitch.
    return 0.0f;
}

/** The largest second difference in x[start, end): a step or kink shows as a spike. */
float curvature (const std::vector<float>& x, int start, int end)
{
    float most = 0.0f;

    // Starting at 1 and stopping before end - 1 keeps both neighbours in range; a 0.1 step between
    // samples shows as 0.1, while a 0.5-amplitude sine at 82.4 Hz stays near 7e-5.
    for (int i = std::max (1, start); i < end - 1; ++i)
        most = std::max (most, std::abs (x[(size_t) i + 1] - 2.0f * x[(size_t) i] + x[(size_t) i - 1]));

    return most;
}

std::string kitName (int kit) { return drumKit (kit).name; }
} // namespace

//==============================================================================
TEST (InstrumentSound, KicksSweepDownIntoTheLowEnd)
{
    for (int kit = 0; kit < numDrumKits; ++kit)
    {
        for (int note : { acousticBassDrumNote, bassDrumNote })
        {
            SCOPED_TRACE (kitName (kit) + " " + std::to_string (note));
            const auto kick = strike (kit, note, 110, 1.0f);
            // The first 10 ms against 50–100 ms after the strike, both zero-padded to 16384
            // points, so the attack's higher pitch can be compared with the settled body.
            const float start = peakHz (spectrum (kick.mid, 0, 441, 14), 30.0f, 500.0f);
            const float body = peakHz (spectrum (kick.mid, 2205, 2205, 14), 30.0f, 500.0f);
            EXPECT_GE (start, 1.5f * body) << "the beater drives the head's pitch up, and it falls fast";
            EXPECT_GE (body, 40.0f);
            EXPECT_LE (body, 100.0f);
            // 13230 samples are the first 300 ms of the kick.
            EXPECT_GE (share (spectrum (kick.mid, 0, 13230), 0.0f, 150.0f), 0.8f) << "a kick's energy is low";
        }
    }
}

TEST (InstrumentSound, SnaresSoundTheirHeadUnderTheirWires)
{
    for (int kit = 0; kit < numDrumKits; ++kit)
    {
        for (int note : { acousticSnareNote, electricSnareNote })
        {
            SCOPED_TRACE (kitName (kit) + " " + std::to_string (note));
            const auto snare = strike (kit, note, 110, 1.0f);
            const float head = peakHz (spectrum (snare.mid, 0, 4410), 100.0f, 600.0f);
            EXPECT_GE (head, 150.0f);
            EXPECT_LE (head, note == acousticSnareNote ? 260.0f : 300.0f);
            // The first 200 ms; kits with brushes must put at least half their power above 2 kHz.
            const float wires = share (spectrum (snare.mid, 0, 8820), 2000.0f, 22050.0f);
            EXPECT_GE (wires, drumKit (kit).brushes ? 0.5f : 0.15f) << "the wires' noise above 2 kHz";
        }
    }
}

TEST (InstrumentSound, HiHatsAreBrightAndOpenOnesRing)
{
    for (int kit = 0; kit < numDrumKits; ++kit)
    {
        SCOPED_TRACE (kitName (kit));
        // In the order of the note list below: closed, pedal, open.
        float decay[3] = {};
        int i = 0;

        for (int note : { closedHiHatNote, pedalHiHatNote, openHiHatNote })
        {
            const auto hat = strike (kit, note, 100, 2.0f);
            // The first half second must have 80% of its power above 6 kHz.
            EXPECT_GE (share (spectrum (hat.mid, 0, 22050), 6000.0f, 22050.0f), 0.8f) << note;
            decay[i++] = decaySeconds (hat.mid, -40.0f);
        }

        EXPECT_LT (decay[0], 0.2f) << "closed";
        EXPECT_LT (decay[1], 0.2f) << "pedal";
        EXPECT_GT (decay[2], 0.4f) << "open";
        // The open hat rings at least three times as long as the closed one within the same kit.
        EXPECT_GT (decay[2], 3.0f * decay[0]);
    }
}

TEST (InstrumentSound, TomsStepDownFromHighToFloor)
{
    for (int kit = 0; kit < numDrumKits; ++kit)
    {
        SCOPED_TRACE (kitName (kit));
        // Starts above any pitch so the first tom passes; each following tom must then be strictly
        // lower.
        float previous = 1.0e6f;

        for (int note : { highTomNote, hiMidTomNote, lowMidTomNote, lowTomNote, highFloorTomNote, lowFloorTomNote })
        {
            const auto tom = strike (kit, note, 100, 1.0f);
            // Measured from 50 ms for 100 ms, past the attack, so the settled head pitch is
            // compared.
            const float hz = peakHz (spectrum (tom.mid, 2205, 4410), 40.0f, 400.0f);
            EXPECT_LT (hz, previous) << note;
            EXPECT_GE (hz, 55.0f) << note;
            EXPECT_LE (hz, 260.0f) << note;
            previous = hz;
        }
    }
}

TEST (InstrumentSound, CymbalsAreBrightAndRingLong)
{
    for (int kit = 0; kit < numDrumKits; ++kit)
    {
        SCOPED_TRACE (kitName (kit));

        for (int note : { crashCymbal1Note, rideCymbal1Note, chineseCymbalNote, splashCymbalNote, crashCymbal2Note,
                          rideCymbal2Note })
        {
            const auto cymbal = strike (kit, note, 110, 4.0f);
            // Only the first second of the four rendered is analysed.
            EXPECT_GE (share (spectrum (cymbal.mid, 0, 44100), 2500.0f, 22050.0f), 0.8f) << note;
        }

        for (int note : { crashCymbal1Note, crashCymbal2Note, rideCymbal1Note, rideCymbal2Note })
            EXPECT_GT (decaySeconds (strike (kit, note, 110, 4.0f).mid, -40.0f), 1.0f) << note;

        EXPECT_LT (decaySeconds (strike (kit, splashCymbalNote, 110, 4.0f).mid, -40.0f),
                   decaySeconds (strike (kit, crashCymbal1Note, 110, 4.0f).mid, -40.0f))
            << "a splash is shorter than a crash";
    }
}

TEST (InstrumentSound, EveryDrumSpeaksOnTheBeat)
{
    // The attack table: for every voice of every kit, soft to hard, the time from the note-on to
    // its main transient (the first sample within 3 dB of its loudest, the room included) is at
    // most 5 ms, so that a groove's strokes sit on the grid its notes are on. Exempt are the
    // voices whose character is a slow or repeated attack.
    const std::map<int, const char*> exempt = {
        { handClapNote, "a train of bursts, the last the loudest, as hands clapping together" },
        { 69, "the cabasa's scrape swells in" },
        { 71, "a whistle's breath swells in" },
        { 72, "a whistle's breath swells in" },
        { 73, "the guiro's rasp is a train of scrapes" },
        { 74, "the guiro's rasp is a train of scrapes" },
    };
    constexpr int brushKit = 4;
    const std::set<int> brushSwish = { acousticSnareNote, electricSnareNote }; // a brush's swish swells in
    // Pins index 4 to the brush kit by name, so a reordered kit table fails here instead of
    // exempting the snares of another kit.
    ASSERT_EQ (kitName (brushKit), "Brush");

    for (int kit = 0; kit < numDrumKits; ++kit)
    {
        for (int note = firstDrumNote; note <= lastDrumNote; ++note)
        {
            if (exempt.count (note) != 0 || (kit == brushKit && brushSwish.count (note) != 0))
                continue;

            for (int velocity : { 40, 110, 127 })
            {
                RhythmSynth synth;
                synth.setDrumKit (kit);
                synth.noteOn (drumChannel, note, velocity);
                // Rendered in one call of 22050 samples, unlike render() with its 512-sample
                // blocks.
                const int n = (int) (0.5f * rate);
                std::vector<float> left ((size_t) n), right ((size_t) n);
                synth.render (left.data(), right.data(), n);

                auto level = [&] (int i)
                { return std::max (std::abs (left[(size_t) i]), std::abs (right[(size_t) i])); };
                float loudest = 0.0f;

                for (int i = 0; i < n; ++i)
                    loudest = std::max (loudest, level (i));

                // With a nonzero loudest level the scan below ends at or before the loudest
                // sample.
                ASSERT_GT (loudest, 0.0f) << kitName (kit) << " " << note;
                int at = 0;

                // 0.708 is −3 dB in amplitude (20 · log10 0.708 ≈ −3.0).
                while (level (at) < 0.708f * loudest)
                    ++at;

                // 5 ms is about 220 samples at this rate.
                EXPECT_LE (at / rate * 1000.0f, 5.0f)
                    << kitName (kit) << " note " << note << " velocity " << velocity << ": the main transient (ms)";
            }
        }
    }
}

TEST (InstrumentSound, EveryDrumHasASensibleLevelAndFollowsVelocity)
{
    for (int kit = 0; kit < numDrumKits; ++kit)
    {
        for (int note = firstDrumNote; note <= lastDrumNote; ++note)
        {
            SCOPED_TRACE (kitName (kit) + " " + std::to_string (note));
            const auto hard = strike (kit, note, 127, 0.5f);
            EXPECT_GE (hard.peak, 0.05f);
            EXPECT_LE (hard.peak, 0.9f);

            // RMS over the full 22050 samples: doubling velocity from 32 to 64 must add at least 6
            // dB, and 64 to 127 at least 4 dB.
            const float soft = rmsDb (strike (kit, note, 32, 0.5f).mid, 0, 22050);
            const float medium = rmsDb (strike (kit, note, 64, 0.5f).mid, 0, 22050);
            EXPECT_GE (medium, soft + 6.0f);
            EXPECT_GE (rmsDb (hard.mid, 0, 22050), medium + 4.0f);
        }
    }

    // Notes on either side of the drum range, and the ends of the MIDI range, must give exact
    // silence.
    for (int note : { 0, firstDrumNote - 1, lastDrumNote + 1, 127 })
        EXPECT_EQ (strike (0, note, 127, 0.1f).peak, 0.0f) << "note " << note << " has no sound";
}

TEST (InstrumentSound, StrokesCutWhatTheyReplace)
{
    RhythmSynth synth;
    synth.noteOn (drumChannel, openHiHatNote, 100);
    render (synth, 0.1f);
    // 100 ms after the open hat; 30 ms later only one voice may remain.
    synth.noteOn (drumChannel, closedHiHatNote, 100);
    render (synth, 0.03f);
    EXPECT_EQ (synth.getActiveVoices(), 1) << "the closed hi-hat chokes the open one";

    synth.reset();

    for (int i = 0; i < 100; ++i)
    {
        // Strokes 40 ms apart; with cymbals ringing over a second (as CymbalsAreBrightAndRingLong
        // requires), uncut strokes would overlap by the dozen.
        synth.noteOn (drumChannel, crashCymbal1Note, 100);
        render (synth, 0.04f);
    }

    EXPECT_LE (synth.getActiveVoices(), 4) << "a drum struck again cuts its previous stroke";
}

TEST (InstrumentSound, AGrooveStaysCleanAndThenFallsSilent)
{
    for (int kit = 0; kit < numDrumKits; ++kit)
    {
        SCOPED_TRACE (kitName (kit));
        RhythmSynth synth;
        synth.setDrumKit (kit);
        synth.setBassProgram (kit + 4);
        std::vector<float> all;
        // 5512 samples are 125 ms, a sixteenth at 120 beats a minute.
        const int sixteenth = 5512;

        for (int step = 0; step < 64; ++step)
        {
            // The open hat falls on the seventh sixteenth of each eight, and velocity cycles 70,
            // 85, 100, 115.
            synth.noteOn (drumChannel, step % 8 == 6 ? openHiHatNote : closedHiHatNote, 70 + (step % 4) * 15);

            if (step % 8 == 0 || step % 16 == 10)
                synth.noteOn (drumChannel, bassDrumNote, 120);
            if (step % 8 == 4)
                synth.noteOn (drumChannel, acousticSnareNote, 115);
            if (step % 16 == 0)
                synth.noteOn (drumChannel, crashCymbal1Note, 127);
            if (step >= 56)
                synth.noteOn (drumChannel, highTomNote - (step - 56), 110);
            if (step == 32)
                for (int note = firstDrumNote; note <= lastDrumNote; ++note)
                    synth.noteOn (drumChannel, note, 127); // everything at once: the limit must hold

            // Bass notes 28 to 39 in turn, each on for one sixteenth and off for the next.
            if (step % 2 == 0)
                synth.noteOn (0, 28 + (step / 2) % 12, 110);
            else
                synth.noteOff (0, 28 + (step / 2) % 12);

            const auto part = render (synth, (float) sixteenth / rate);
            all.insert (all.end(), part.mid.begin(), part.mid.end());
        }

        // 15 seconds of tail, after which everything must have died away.
        const auto tail = render (synth, 15.0f);
        all.insert (all.end(), tail.mid.begin(), tail.mid.end());

        double sum = 0.0, squares = 0.0;
        float peak = 0.0f;

        for (float v : all)
        {
            // ASSERT stops at the first subnormal rather than reporting each.
            ASSERT_NE (std::fpclassify (v), FP_SUBNORMAL);
            sum += v;
            squares += (double) v * v;
            peak = std::max (peak, std::abs (v));
        }

        EXPECT_LE (peak, RhythmSynth::ceiling);
        // An RMS above 0.05 shows the groove was actually played.
        EXPECT_GT (std::sqrt (squares / (double) all.size()), 0.05);
        EXPECT_LT (std::abs (sum / (double) all.size()), 1.0e-3) << "no DC: below -60 dB full scale";
        EXPECT_TRUE (synth.isSilent());
        // The last second of the tail must be exact zeros: both its largest and its smallest
        // sample are 0.
        EXPECT_EQ (*std::max_element (tail.mid.end() - 44100, tail.mid.end()), 0.0f);
        EXPECT_EQ (*std::min_element (tail.mid.end() - 44100, tail.mid.end()), 0.0f);
    }
}

//==============================================================================
TEST (InstrumentSound, BassProgramsPlayInTune)
{
    for (int program = 0; program < numBassPrograms; ++program)
    {
        for (int note : { 23, 28, 35, 40, 47, 52 })
        {
            SCOPED_TRACE (std::string (bassProgram (program).name) + " " + std::to_string (note));
            // Hold equals total length, so the note sounds for one second with no release.
            const auto sound = pluck (program, note, 100, 1.0f, 1.0f);
            // 16384 samples (about 0.37 s) from 100 ms; 1% tolerance is about 17 cents, and notes
            // 23 to 52 span about 30.9 to 164.8 Hz.
            const float hz = pitchHz (sound.mid, 4410, 16384, 25.0f, 400.0f);
            EXPECT_NEAR (hz, noteHz (note), 0.01f * noteHz (note));
        }
    }
}

TEST (InstrumentSound, BassNotesStartCleanlyPluckAndRelease)
{
    for (int program = 0; program < numBassPrograms; ++program)
    {
        const bool plucked = bassProgram (program).model == BassModel::string;

        for (int note : { 28, 40, 52 })
        {
            for (float hold : { 0.1f, 0.5f, 1.0f })
            {
                SCOPED_TRACE (std::string (bassProgram (program).name) + " " + std::to_string (note) + " held "
                              + std::to_string (hold));
                RhythmSynth synth;
                synth.setBassProgram (program);
                synth.noteOn (0, note, 100);
                auto sound = render (synth, hold);
                synth.noteOff (0, note);
                const auto after = render (synth, 1.0f);
                EXPECT_TRUE (synth.isSilent()) << "a released note dies within a second";

                // The sample index of the note-off within the joined signal.
                const int release = (int) sound.mid.size();
                sound.mid.insert (sound.mid.end(), after.mid.begin(), after.mid.end());

                EXPECT_LE (std::abs (sound.mid[0]), 0.01f * sound.peak) << "no step at the start";
                // The largest kink in the first 10 ms after the note-off may be at most twice the
                // largest in the last 50 ms before it.
                EXPECT_LE (curvature (sound.mid, release, release + 441),
                           2.0f * curvature (sound.mid, release - 2205, release))
                    << "no click at the release";

                if (hold == 1.0f)
                {
                    // 900 ms from 100 ms, with 0.67 Hz bins at order 16, so the 0–10 Hz band
                    // covers about 14 bins.
                    EXPECT_LT (share (spectrum (sound.mid, 4410, 39690, 16), 0.0f, 10.0f), 1.0e-3) << "no DC";

                    // Early is 50–150 ms, late 700–800 ms into the held note.
                    const float early = rmsDb (sound.mid, 2205, 4410);
                    const float late = rmsDb (sound.mid, 30870, 4410);

                    if (plucked)
                    {
                        EXPECT_GE (early, late + 3.0f) << "a plucked string dies away";
                    }
                    else
                    {
                        EXPECT_GE (late, early - 12.0f) << "a synth note holds";
                    }
                }
            }
        }
    }
}

TEST (InstrumentSound, BassProgramsAreAboutEquallyLoudAndFollowVelocity)
{
    std::vector<float> loudness;

    for (int program = 0; program < numBassPrograms; ++program)
    {
        SCOPED_TRACE (bassProgram (program).name);
        // Both at note 40, held half a second with nothing after the release.
        const auto hard = pluck (program, 40, 110, 0.5f, 0.5f);
        const auto soft = pluck (program, 40, 40, 0.5f, 0.5f);
        EXPECT_LE (hard.peak, 0.8f);
        loudness.push_back (loudestDb (hard.mid));
        EXPECT_GE (loudness.back(), loudestDb (soft.mid) + 6.0f);
    }

    auto sorted = loudness;
    std::sort (sorted.begin(), sorted.end());
    // For an even count this takes the upper of the two middle values.
    const float median = sorted[sorted.size() / 2];

    for (int program = 0; program < numBassPrograms; ++program)
        EXPECT_NEAR (loudness[(size_t) program], median, 4.0f) << bassProgram (program).name;
}

TEST (InstrumentSound, ANewBassNoteStopsThePreviousOne)
{
    for (int program : { 0, 8 })
    {
        SCOPED_TRACE (bassProgram (program).name);
        RhythmSynth synth;
        synth.setBassProgram (program);
        synth.noteOn (0, 40, 100);
        render (synth, 0.3f);
        // No note-off for the first note: the second must replace it.
        synth.noteOn (0, 45, 100);
        render (synth, 0.05f);
        EXPECT_EQ (synth.getActiveVoices(), 1);
        const auto second = render (synth, 0.4f);
        // 0.4 s is 17640 samples, enough for the 16384-sample analysis.
        EXPECT_NEAR (pitchHz (second.mid, 0, 16384, 25.0f, 400.0f), noteHz (45), 0.01f * noteHz (45));
    }
}

TEST (InstrumentSound, AnyMessagesAtAnyRateKeepTheOutputFiniteAndBounded)
{
    // Every note on every channel at every supported rate, with controllers and unknown messages,
    // programs and kits changing in between: nothing may blow up, go out of the delay lines or
    // leave the ceiling.
    juce::Random random (20240611);

    for (float sampleRate : { 8000.0f, 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        SCOPED_TRACE (sampleRate);
        RhythmSynth synth;
        synth.setSampleRate (sampleRate);
        std::vector<float> left (4096), right (4096);

        for (int round = 0; round < 300; ++round)
        {
            // nextInt (n + 2) - 1 gives −1 to n, so one index below and one above the valid range
            // are fed as well.
            synth.setBassProgram (random.nextInt (numBassPrograms + 2) - 1);
            synth.setDrumKit (random.nextInt (numDrumKits + 2) - 1);

            for (int m = random.nextInt (12); --m >= 0;)
            {
                // Status bytes from 0x80 to 0xFF, with data bytes anywhere in 0 to 255, above the
                // 7-bit range MIDI data uses.
                const std::uint8_t bytes[3] = { (std::uint8_t) (0x80 + random.nextInt (0x80)),
                                                (std::uint8_t) random.nextInt (256),
                                                (std::uint8_t) random.nextInt (256) };
                synth.handleMidi (bytes, 3);
            }

            synth.noteOn (random.nextInt (16), random.nextInt (128), 1 + random.nextInt (127));
            // 1 to 4096 samples, which fits the 4096-sample buffers.
            const int n = 1 + random.nextInt (4096);
            synth.render (left.data(), right.data(), n);

            for (int i = 0; i < n; ++i)
            {
                ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]));
                // Checked per channel, against the synth's own ceiling rather than full scale.
                ASSERT_LE (std::abs (left[(size_t) i]), RhythmSynth::ceiling);
                ASSERT_LE (std::abs (right[(size_t) i]), RhythmSynth::ceiling);
            }
        }
    }
}
