// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The time stretch module beside SoundTouch (Debian's libsoundtouch, here only) on the same
// input: the processing cost per second of slowed audio, and, on a steady 440 Hz tone, the pitch
// error (over the whole output, and the worst 2048-sample frame) and the level's ripple; then the
// same for transpositions of +-1, +-5 and +-12 semitones at normal speed.
//
//     qel-bench-stretch [SECONDS]
//
// SECONDS (default 20) of stereo input at 44100 Hz per speed, in blocks of 256.

#include "support/PitchMeter.h"
#include "support/StretchHost.h"
#include "vst/StretchRate.h"

#include <SoundTouch.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 256;

struct Figures
{
    double costPerSecond = 0.0; // CPU seconds per second of output
    QelTest::PitchMeter::Result pitch;
};

/** A steady tone with a little noise on top, so that the cost is measured on a busy signal too. */
double sourceAt (long long position, int channel)
{
    const double t = (double) position / rate;
    return 0.4 * std::sin (2.0 * M_PI * 440.0 * t) + 0.05 * std::sin (2.0 * M_PI * (1234.5 + channel) * t);
}

double toneAt (long long position, int) { return 0.5 * std::sin (2.0 * M_PI * 440.0 * (double) position / rate); }

Figures runModule (int speed, double seconds, int semitones = 0)
{
    Figures f;
    QelTest::StretchHost host (rate, block);
    host.setSpeed (speed);
    host.module->setParameter (2, StretchRate::pitchValue (100.0 * semitones));
    const double outputSeconds = seconds / StretchRate::ratio (host.output);
    const int blocks = (int) (outputSeconds * rate / block);

    const auto start = juce::Time::getHighResolutionTicks();
    host.run (blocks, sourceAt);
    f.costPerSecond =
        juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) / outputSeconds;

    QelTest::StretchHost tone (rate, block);
    tone.setSpeed (speed);
    tone.module->setParameter (2, StretchRate::pitchValue (100.0 * semitones));
    f.pitch = QelTest::PitchMeter::measure (tone.run ((int) (8.0 * rate / block), toneAt),
                                            440.0 * std::pow (2.0, semitones / 12.0), rate, (size_t) rate);
    return f;
}

std::vector<double> soundTouch (double tempo, double seconds, double (*source) (long long, int), double* cost,
                                int semitones = 0)
{
    soundtouch::SoundTouch st;
    st.setSampleRate ((unsigned int) rate);
    st.setChannels (2);
    st.setTempo (tempo);
    st.setPitchSemiTones (semitones);

    std::vector<float> in ((size_t) block * 2), out ((size_t) block * 2 * 4);
    std::vector<double> left;
    const auto total = (long long) (seconds * rate);
    const auto start = juce::Time::getHighResolutionTicks();

    for (long long position = 0; position < total; position += block)
    {
        for (int i = 0; i < block; ++i)
        {
            in[(size_t) (2 * i)] = (float) source (position + i, 0);
            in[(size_t) (2 * i + 1)] = (float) source (position + i, 1);
        }

        st.putSamples (in.data(), block);

        for (unsigned int got; (got = st.receiveSamples (out.data(), block * 4)) > 0;)
            for (unsigned int i = 0; i < got; ++i)
                left.push_back (out[2 * i]);
    }

    if (cost != nullptr)
        *cost =
            juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) / (seconds / tempo);

    return left;
}

Figures runSoundTouch (int speed, double seconds, int semitones = 0)
{
    Figures f;
    const double tempo = StretchRate::ratio (StretchRate::outputForSpeed (speed));
    soundTouch (tempo, seconds, sourceAt, &f.costPerSecond, semitones);
    f.pitch = QelTest::PitchMeter::measure (soundTouch (tempo, 8.0 * tempo, toneAt, nullptr, semitones),
                                            440.0 * std::pow (2.0, semitones / 12.0), rate, (size_t) rate);
    return f;
}

void print (const char* name, int speed, const Figures& f)
{
    std::printf ("%-12s %6d %14.3f %14.3f %14.3f %12.2f\n", name, speed, 100.0 * f.costPerSecond, f.pitch.longTermCents,
                 f.pitch.worstFrameCents, f.pitch.rippleDb);
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? juce::jmax (1.0, atof (argv[1])) : 20.0;

    std::printf ("Time stretch, %.0f s of input per speed: cost in %% of one core per second of slowed audio;\n"
                 "a 440 Hz tone's pitch error in cents (whole output, worst frame) and level ripple in dB\n",
                 seconds);
    std::printf ("%-12s %6s %14s %14s %14s %12s\n", "", "speed", "cost %", "pitch (cents)", "worst frame", "ripple dB");

    for (int speed : { 50, 60, 70, 80, 90 })
    {
        print ("Rivizadoduv", speed, runModule (speed, seconds));
        print ("SoundTouch", speed, runSoundTouch (speed, seconds));
    }

    std::printf ("\nTransposed at normal speed: the pitch error against the transposed tone\n");
    std::printf ("%-12s %6s %14s %14s %14s %12s\n", "", "semis", "cost %", "pitch (cents)", "worst frame", "ripple dB");

    for (int semitones : { 1, -1, 5, -5, 12, -12 })
    {
        print ("Rivizadoduv", semitones, runModule (100, seconds, semitones));
        print ("SoundTouch", semitones, runSoundTouch (100, seconds, semitones));
    }

    return 0;
}
