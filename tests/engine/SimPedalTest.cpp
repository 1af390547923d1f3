// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "sim/PluckedStringSource.h"
#include "sim/SimAudioDevice.h"

#include <gtest/gtest.h>

using namespace K390::Sim;

namespace
{
/** The period (in samples) with the strongest normalised autocorrelation between `minLag` and
    `maxLag`, refined by a parabola through the neighbours. */
double estimatePeriod (const std::vector<float>& x, int minLag, int maxLag)
{
    // Sums the products of x with itself shifted by lag over their overlap. It divides by the
    // energy of the same leading samples, so values stay comparable across lags, and it gives 0
    // when that energy is 0.
    auto correlation = [&x] (int lag)
    {
        double sum = 0.0, energy = 0.0;

        for (size_t i = 0; i + (size_t) lag < x.size(); ++i)
        {
            sum += x[i] * x[i + (size_t) lag];
            energy += x[i] * x[i];
        }

        return energy > 0.0 ? sum / energy : 0.0;
    };

    int best = minLag;
    double bestValue = -1.0;

    // The strict comparison keeps the smallest lag among equal peaks.
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (const double v = correlation (lag); v > bestValue)
            bestValue = v, best = lag;

    // Refines best with the vertex of the parabola through lags best-1, best and best+1. For
    // example, a=0.8, b=1.0, c=0.9 gives a denominator of -0.3 and an offset of 0.5*(-0.1)/(-0.3)
    // ≈ 0.17, so the period is best + 0.17.
    const double a = correlation (best - 1), b = correlation (best), c = correlation (best + 1);
    const double denominator = a - 2 * b + c;
    return best + (denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0);
}
} // namespace

TEST (PluckedStringSource, StringsSoundAtTheirPitchAndDecay)
{
    for (double hz : { 82.41, 110.0, 196.0, 329.63 })
    {
        PluckedStringSource guitar;
        guitar.setPitches ({ hz });
        guitar.setPluckInterval (10.0);

        std::vector<float> samples (8192);
        guitar.render (samples.data(), (int) samples.size());

        // Taking 44100 Hz as the rate, the lag search covers ±20% around the expected period. For
        // 110 Hz the period is 400.9 samples and the search covers lags 320 to 481.
        const double period = estimatePeriod (samples, (int) (44100 / hz * 0.8), (int) (44100 / hz * 1.2));
        // Converts the measured frequency to cents off the target. Within 15 cents means within
        // about 0.9% in frequency.
        const double cents = 1200.0 * std::log2 ((44100.0 / period) / hz);
        EXPECT_LT (std::abs (cents), 15.0) << hz << " Hz sounded at " << 44100.0 / period;

        float early = 0.0f, late = 0.0f;
        std::vector<float> tail (44100);
        guitar.render (tail.data(), (int) tail.size());

        // Compares the loudest of the first 2048 samples with the loudest of the last 2048 samples
        // of the following second. That second continues where the first render stopped.
        for (size_t i = 0; i < 2048; ++i)
        {
            early = std::max (early, std::abs (samples[i]));
            late = std::max (late, std::abs (tail[tail.size() - 1 - i]));
        }

        EXPECT_LT (late, early * 0.5f) << "the string rings down";
    }
}

TEST (PluckedStringSource, SameSeedSameSound)
{
    // Two default-constructed sources give identical output. The peak check makes sure the
    // equality is not between two silent buffers.
    PluckedStringSource a, b;
    std::vector<float> x (4096), y (4096);
    a.render (x.data(), 4096);
    b.render (y.data(), 4096);
    EXPECT_EQ (x, y);
    EXPECT_GT (*std::max_element (x.begin(), x.end()), 0.05f);
}

TEST (SimAudioDevice, OffersThePedalInterfaceOnlyWhilePluggedIn)
{
    SimPedal pedal (SimPedal::AudioClock::stepped);
    SimAudioDeviceType type (pedal);

    // The device name, including its trailing space, must be matched exactly when creating the
    // device.
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ({ "USB Audio CODEC " }));
    std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("USB Audio CODEC ", "USB Audio CODEC "));
    ASSERT_NE (device, nullptr);
    // open returns an empty string on success and error text otherwise. The channel mask 3 selects
    // channels 0 and 1, hence two active outputs.
    EXPECT_EQ (device->open (3, 3, 48000.0, 256).isNotEmpty(), true) << "44100 Hz only";
    EXPECT_EQ (device->open (3, 3, 44100.0, 256), "");
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    device->close();

    pedal.unplug();
    EXPECT_TRUE (type.getDeviceNames (false).isEmpty());
    EXPECT_EQ (type.createDevice ("USB Audio CODEC ", {}), nullptr);
    // The device created earlier still exists after unplugging, but it can no longer be opened.
    EXPECT_TRUE (device->open (3, 3, 44100.0, 256).isNotEmpty());
}

TEST (SimAudioDevice, SteppedClockRunsBlocksOnlyWhenAskedAndWhileStarted)
{
    struct Echo : juce::AudioIODeviceCallback
    {
        // Copies both inputs to the outputs, so the output is the input signal, and counts each
        // block.
        void audioDeviceIOCallbackWithContext (const float* const* in, int, float* const* out, int, int n,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::copy (out[ch], in[ch], n);

            ++blocks;
        }
        void audioDeviceAboutToStart (juce::AudioIODevice* d) override { startedWith = d->getCurrentBufferSizeSamples(); }
        void audioDeviceStopped() override { stopped = true; }

        int blocks = 0, startedWith = 0;
        bool stopped = false;
    } echo;

    SimPedal pedal (SimPedal::AudioClock::stepped);
    SimAudioIODevice device (pedal, "USB Audio CODEC ");
    // Before the device is opened and started, stepping runs no block and returns 0.
    EXPECT_EQ (pedal.stepAudio (1), 0);

    device.open (3, 3, 44100.0, 128);
    device.start (&echo);
    EXPECT_EQ (echo.startedWith, 128);
    // stepAudio returns how many blocks ran, and each block calls the callback once.
    EXPECT_EQ (pedal.stepAudio (4), 4);
    EXPECT_EQ (echo.blocks, 4);

    const auto last = pedal.getLastOutput();
    EXPECT_EQ (last.getNumSamples(), 128);
    EXPECT_GT (last.getMagnitude (0, 0, 128), 0.0f) << "the guitar came back through the callback";

    pedal.unplug();
    EXPECT_EQ (pedal.stepAudio (1), 0) << "an unplugged interface delivers nothing";
    pedal.plug();

    device.stop();
    EXPECT_TRUE (echo.stopped);
    // Once the device is stopped, stepping runs nothing, even though the pedal is plugged in.
    EXPECT_EQ (pedal.stepAudio (1), 0);
}
