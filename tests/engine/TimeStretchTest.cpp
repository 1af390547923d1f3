// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The time stretch module "Rivizadoduv.qel": what it says about itself, that it passes the signal
// through its filters at normal speed, reads exactly as many source samples as the transport
// advances, keeps the pitch and level of a tone at every speed and transposition, sounds in time
// when read ahead by its delay, and changes speed without a click.

#include "audio/DspMain.h"
#include "audio/Locate.h"
#include "audio/PlayState.h"
#include "audio/Synchronizer.h"
#include "CubicKernel.h"
#include "StretchResampler.h"
#include "support/PitchMeter.h"
#include "support/StretchHost.h"
#include "vst/StretchRate.h"

#include <gtest/gtest.h>

#include <random>

using namespace K390;
using QelTest::PitchMeter;
using QelTest::StretchHost;

namespace
{
juce::String text (Y_TypeBase* m, VstInt32 opcode, int index)
{
    char buffer[65] = {};
    m->dispatcher (opcode, index, 0, buffer, 0.0f);
    return buffer;
}

juce::String floatText (float value)
{
    char buffer[65] = {};
    AudioEffect::float2string (value, buffer, 8);
    return buffer;
}
} // namespace

TEST (TimeStretch, IdentifiesItselfAsTheContractSays)
{
    StretchHost host;
    auto* m = host.module;
    ASSERT_NE (m, nullptr);
    auto* e = m->getAeffect();

    EXPECT_EQ (e->uniqueID, 0x544D5354);
    EXPECT_EQ (e->numParams, 3);
    EXPECT_EQ (e->numPrograms, 16);
    EXPECT_EQ (e->numInputs, 2);
    EXPECT_EQ (e->numOutputs, 2);
    EXPECT_NE (e->flags & effFlagsCanDoubleReplacing, 0);
    EXPECT_EQ (m->getHeaderVersion(), 1);
    EXPECT_EQ (text (m, effGetEffectName, 0), "TimeStretch");
    EXPECT_EQ (text (m, effGetParamName, 0), "OUTPUT");
    EXPECT_EQ (text (m, effGetParamName, 1), "Count");
    EXPECT_EQ (text (m, effGetParamName, 2), "PITCH");
    EXPECT_FLOAT_EQ (m->getParameter (2), 0.5f);
    EXPECT_EQ (text (m, effGetParamLabel, 0), "");
    EXPECT_EQ (text (m, effGetProgramName, 0), "Init 1");
    EXPECT_EQ (m->getNumOfInJacks(), 1);
    EXPECT_EQ (m->getNumOfOutJacks(), 1);
    EXPECT_EQ (m->getNumOfInSig (0), 1);
    EXPECT_EQ (m->getNumOfOutSig (0), 1);
    EXPECT_EQ (m->getDryInSigNum(), -1);
    EXPECT_FLOAT_EQ (m->getParameter (0), 1.0f);

    // OUTPUT shows the speed ratio it stands for; Count shows its value.
    char display[65] = {};
    m->getParameterDisplayOf (0, 0.0f, display);
    EXPECT_EQ (juce::String (display), floatText (0.5f));
    m->getParameterDisplayOf (1, 0.25f, display);
    EXPECT_EQ (juce::String (display), floatText (0.25f));

    // PITCH shows its transposition in cents, the whole range being 12 semitones and 50 cents.
    for (const auto& [value, shown] :
         std::initializer_list<std::pair<float, const char*>>{ { 0.5f, "+0" }, { 1.0f, "+1250" }, { 0.0f, "-1250" } })
    {
        m->getParameterDisplayOf (2, value, display);
        EXPECT_EQ (juce::String (display), shown);
    }

    for (int index = 0; index < 3; ++index)
    {
        Y_ParameterProperties props;
        std::memset (&props, 0xAB, sizeof (props));
        EXPECT_TRUE (m->getParameterProperties (index, props.asVst()));
        EXPECT_EQ (props.vst.flags, kVstParameterUsesFloatStep);
        EXPECT_FLOAT_EQ (props.vst.stepFloat, 0.01f);
        EXPECT_EQ (props.vst.smallStepFloat, 0.0f);
        EXPECT_EQ (props.extra[0], 1);
    }

    char name[65] = {};
    EXPECT_FALSE (m->getProgramNameIndexed (0, 16, name));
}

TEST (TimeStretch, AtNormalSpeedTheOutputIsTheInputThroughTheAntiAliasFilterAndTheDcBlocker)
{
    constexpr double rate = 44100.0;
    StretchHost host (rate, 256);
    ASSERT_NE (host.module, nullptr);

    // The reference: a second-order Butterworth low-pass at 0.45 x rate and a first-order 20 Hz
    // high-pass, both by the bilinear transform, in direct form I.
    const double k = std::tan (M_PI * 0.45);
    const double n = 1.0 / (1.0 + std::sqrt (2.0) * k + k * k);
    const double lb0 = k * k * n, lb1 = 2.0 * lb0, lb2 = lb0;
    const double la1 = 2.0 * (k * k - 1.0) * n, la2 = (1.0 - std::sqrt (2.0) * k + k * k) * n;
    const double kd = std::tan (M_PI * 20.0 / rate);
    const double hb0 = 1.0 / (1.0 + kd), hb1 = -hb0, ha1 = (kd - 1.0) / (1.0 + kd);
    // The one tap in use has the full weight of the crossfade.
    const double unity = 1.0;

    std::mt19937 random (3);
    std::uniform_real_distribution<double> noise (-0.5, 0.5);
    std::vector<double> source (44100);

    for (auto& s : source)
        s = noise (random);

    // The first block after the rate is set moves the filter to its design; it gets silence.
    auto input = [&] (long long p, int) { return p < 256 ? 0.0 : source[(size_t) p % source.size()]; };
    host.setSpeed (100);
    const auto out = host.run (100, input);

    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, hx1 = 0, hy1 = 0, worst = 0;

    for (size_t i = 0; i < out.size(); ++i)
    {
        const double x = input ((long long) i, 0);
        const double y = lb0 * x + lb1 * x1 + lb2 * x2 - la1 * y1 - la2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        const double z = hb0 * y * unity + hb1 * hx1 - ha1 * hy1;
        hx1 = y * unity, hy1 = z;
        worst = std::max (worst, std::abs (out[i] - z));
    }

    EXPECT_LT (worst, 1e-9);
}

TEST (TimeStretch, EachBlockConsumesTheSourceTheTransportAdvancesBy)
{
    // The resampler alone: every output sample is the source (one continuous signal) interpolated
    // at its position, block after block, however the blocks are cut. At OUTPUT 0 a block of n
    // reads n / 2 source samples.
    std::mt19937 random (4);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    std::vector<double> source (200000);

    for (auto& s : source)
        s = noise (random);

    auto sourceAt = [&] (long long k) { return k < 0 ? 0.0 : source[(size_t) k]; };

    const struct
    {
        float output;
        int block;
    } cases[] = { { 0.0f, 256 }, { 0.0f, 77 }, { 0.4f, 256 }, { 0.8f, 64 }, { 0.2f, 1000 } };

    for (const auto& c : cases)
    {
        StretchResampler resampler;
        resampler.prepare (c.block);
        const double rate = StretchRate::ratio (c.output);
        std::vector<double> left ((size_t) c.block), outL ((size_t) c.block), outR ((size_t) c.block);
        long long position = 0;
        double fraction = 0.0, worst = 0.0;

        for (int b = 0; b < 100; ++b)
        {
            for (int i = 0; i < c.block; ++i)
                left[(size_t) i] = sourceAt (position + i);

            const double* in[2] = { left.data(), left.data() };
            double* out[2] = { outL.data(), outR.data() };
            const auto consumed = resampler.process (in, out, c.block, rate);

            if (c.output == 0.0f && c.block % 2 == 0)
            {
                EXPECT_EQ (consumed, c.block / 2);
            }

            // The last interpolations of a block look up to two samples past what it reads.
            for (int i = 0; i < c.block - 4; ++i)
            {
                const double at = (double) position + fraction + rate * i;
                const auto g = (long long) std::floor (at);
                const double expected = CubicKernel::interpolate (sourceAt (g - 1), sourceAt (g), sourceAt (g + 1),
                                                                  sourceAt (g + 2), at - (double) g);
                worst = std::max (worst, std::abs (outL[(size_t) i] - expected));
            }

            // However many blocks it runs, the resampler has read exactly the source samples that
            // rate x block x blocks reach: it neither gains nor loses a sample on the way.
            position += consumed;
            const double reached = rate * (double) c.block * (double) (b + 1);
            ASSERT_EQ (position, (long long) std::floor (reached + 1e-9))
                << c.output << " / " << c.block << ", block " << b;
            fraction = reached - (double) position;
        }

        EXPECT_LT (worst, 1e-12) << c.output << " / " << c.block;
    }

    // The transport of a slowed recorder moves its position by exactly what the module reads.
    DspMain::s_isConnected = true;

    for (int speed = 50; speed < 100; speed += 5)
    {
        PlayState transport (false);
        transport.SetSpeed (speed);
        transport.Start();
        StretchResampler resampler;
        resampler.prepare (512);
        std::vector<double> zeros (512, 0.0), sink (512);
        const double* in[2] = { zeros.data(), zeros.data() };
        double* out[2] = { sink.data(), sink.data() };
        long long consumed = 0;

        for (int b = 0; b < 2000; ++b)
        {
            const int n = 64 + (b * 37) % 449;
            const juce::ScopedLock sl (g_cLocateLock);
            transport.PreProc();
            consumed += resampler.process (in, out, n, StretchRate::ratio (StretchRate::outputForSpeed (speed)));
            Synchronizer::getInstance()->Forward (n);
            transport.PostProc (Synchronizer::getInstance()->getClock());
            ASSERT_EQ ((long long) transport.getPosition(), consumed) << "speed " << speed << ", block " << b;
        }
    }

    DspMain::s_isConnected = false;
}

TEST (TimeStretch, ATone440HzKeepsItsPitchAndLevelAtEverySpeedAndTransposition)
{
    // Every speed at the take's pitch, and transpositions up and down to the full range at normal
    // and slowed speeds: the pitch of the target within a cent, the level of the input within
    // half a decibel, and no step between samples larger than a clean tone of that pitch makes.
    struct Case
    {
        int speed;
        int cents;
    };

    std::vector<Case> cases;

    for (int speed : { 50, 55, 60, 65, 70, 75, 80, 85, 90, 95 })
        cases.push_back ({ speed, 0 });

    for (int cents : { 100, -100, 500, -500, 1200, -1200, 25, 1250, -1250 })
        for (int speed : { 100, 75, 50 })
            cases.push_back ({ speed, cents });

    constexpr double level = 0.5;

    for (const auto& c : cases)
    {
        StretchHost host;
        ASSERT_NE (host.module, nullptr);
        host.setSpeed (c.speed);
        host.module->setParameter (2, StretchRate::pitchValue (c.cents));
        const auto out = host.run (3 * 44100 / 256, QelTest::sine (440.0, level));
        const double target = 440.0 * std::pow (2.0, c.cents / 1200.0);
        const auto what = "speed " + std::to_string (c.speed) + ", " + std::to_string (c.cents) + " cents";

        // From the second second on: the pitch shifter has filled its delay line and restarted both
        // taps on what it holds.
        const auto r = PitchMeter::measure (out, target, 44100.0, 44100);
        ASSERT_FALSE (r.frameCents.empty());
        EXPECT_LT (r.worstFrameCents, 1.0) << what;
        EXPECT_LT (std::abs (r.longTermCents), 1.0) << what;
        EXPECT_LT (r.rippleDb, 0.5) << what;

        double squares = 0.0, largestStep = 0.0;

        for (size_t i = 44100; i < out.size(); ++i)
        {
            squares += out[i] * out[i];
            largestStep = std::max (largestStep, std::abs (out[i] - out[i - 1]));
        }

        const double rmsDb = 10.0 * std::log10 (squares / (double) (out.size() - 44100) / (level * level / 2.0));
        EXPECT_LT (std::abs (rmsDb), 0.5) << what;
        EXPECT_LE (largestStep, 2.0 * level * std::sin (M_PI * target / 44100.0) * 1.001) << what;
    }
}

TEST (TimeStretch, ReadAheadByItsDelayTheOutputSoundsAtTheTransportsPosition)
{
    // Short 1 kHz bursts every half second of source. A host that feeds the module its initial
    // delay times the speed ahead of its position hears each burst when its position reaches it:
    // the burst's energy centre sits there, on average within 5 ms. A single burst may lean
    // towards one of the pitch shifter's two taps, which read half a window apart.
    constexpr double rate = 44100.0, spacing = 0.5 * rate, burst = 0.004 * rate;
    auto source = [] (long long p, int)
    {
        const double at = std::fmod ((double) p, spacing);
        return at < burst ? std::sin (M_PI * at / burst) * std::sin (2.0 * M_PI * 1000.0 * (double) p / rate) : 0.0;
    };
    // The energy centre of a burst in the source, from its start.
    double weighted = 0.0, energy = 0.0;

    for (int i = 0; i < (int) burst; ++i)
    {
        const double v = source (i, 0);
        weighted += v * v * i, energy += v * v;
    }

    const double centre = weighted / energy;

    for (const auto& [speed, cents] : std::initializer_list<std::pair<int, int>>{
             { 50, 0 }, { 75, 0 }, { 90, 0 }, { 100, 700 }, { 100, -700 }, { 60, -300 } })
    {
        StretchHost host;
        ASSERT_NE (host.module, nullptr);
        host.setSpeed (speed);
        host.module->setParameter (2, StretchRate::pitchValue (cents));
        const double r = StretchRate::ratio (host.output);
        const int delay = host.module->getAeffect()->initialDelay;
        ASSERT_GT (delay, 0);
        const auto ahead = (long long) std::llround (r * delay);
        const auto out =
            host.run ((int) (12.0 * rate / 256), [&] (long long p, int ch) { return source (p + ahead, ch); });

        // Burst k (from the third on, once the delay line is full) sounds at output time
        // (k spacing + centre) / r.
        double sum = 0.0;
        int bursts = 0;

        for (int k = 2;; ++k)
        {
            const double expected = ((double) k * spacing + centre) / r;
            const auto from = (size_t) (expected - 0.15 * rate), to = (size_t) (expected + 0.15 * rate);

            if (to >= out.size())
                break;

            double w = 0.0, e = 0.0;

            for (size_t i = from; i < to; ++i)
                w += out[i] * out[i] * (double) i, e += out[i] * out[i];

            ASSERT_GT (e, 0.0);
            const double error = (w / e - expected) / rate;
            EXPECT_LT (std::abs (error), 0.04) << "speed " << speed << ", " << cents << " cents, burst " << k;
            sum += error;
            ++bursts;
        }

        ASSERT_GE (bursts, 8);
        EXPECT_LT (std::abs (sum / bursts), 0.005) << "speed " << speed << ", " << cents << " cents";
    }
}

TEST (TimeStretch, ChangingTheSpeedWhilePlayingMakesNoClick)
{
    StretchHost host;
    ASSERT_NE (host.module, nullptr);
    std::vector<double> out;
    std::vector<size_t> changes;

    for (int speed : { 60, 80, 50, 90, 70 })
    {
        changes.push_back (out.size());
        host.setSpeed (speed);
        const auto part = host.run (44100 / 256, QelTest::sine (440.0));
        out.insert (out.end(), part.begin(), part.end());
    }

    // A click is a jump between neighbouring samples. Steady, the largest step is the tone's own
    // (its level times 2 pi 440 / 44100); around a change it must stay the same.
    double steady = 0.0, aroundChanges = 0.0;

    for (size_t i = 22050; i < out.size(); ++i)
    {
        const bool nearChange =
            std::any_of (changes.begin() + 1, changes.end(), [i] (size_t at) { return i >= at && i < at + 4410; });
        auto& worst = nearChange ? aroundChanges : steady;
        worst = std::max (worst, std::abs (out[i] - out[i - 1]));
    }

    // (While the speed glides the pitch bends for a moment by well under a percent.)
    EXPECT_LT (steady, 0.06);
    EXPECT_LE (aroundChanges, steady * 1.01);

    // Nor does the pitch jump away: what is already in the delay line keeps the shift it was
    // resampled for (read at the new shift, the tone would sound a fifth high for a moment).
    const auto pitch = PitchMeter::measure (out, 440.0, 44100.0, 44100);
    EXPECT_LT (pitch.worstFrameCents, 20.0);
    EXPECT_LT (std::abs (pitch.longTermCents), 1.0);
}

TEST (TimeStretch, ACountChangeEmptiesTheModule)
{
    StretchHost host;
    ASSERT_NE (host.module, nullptr);
    host.setSpeed (70);
    std::mt19937 random (9);
    std::uniform_real_distribution<double> noise (-0.5, 0.5);
    host.run (100, [&] (long long, int) { return noise (random); });

    // Without a reset the delay line still sounds the noise; after one (as the recorder pulses
    // Count on a locate) silence in is silence out, from the first sample.
    auto silence = [] (long long, int) { return 0.0; };
    const auto tail = host.run (2, silence);
    EXPECT_GT (*std::max_element (tail.begin(), tail.end()), 0.01);

    host.module->setParameter (1, 1.0f);
    host.module->setParameter (1, 0.0f);
    const auto after = host.run (20, silence);
    EXPECT_EQ (*std::max_element (after.begin(), after.end()), 0.0);
    EXPECT_EQ (*std::min_element (after.begin(), after.end()), 0.0);
}
