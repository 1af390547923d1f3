// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The take's waveform: the peak envelope of a known file, and the envelopes of a take's regions
// laid on the timeline as the take plays them, computed on the worker.

#include "audio/TakeStatus.h"
#include "audio/TakeWaveform.h"
#include "support/ScratchFolder.h"
#include "support/WavBytes.h"

#include <gtest/gtest.h>

using namespace K390;

namespace
{
constexpr int second = 44100;
constexpr int per = TakeWaveform::framesPerPeak;

/** A silent second, then a second at full scale on the right channel only (its sign alternating). */
bool writeSilenceThenFullScale (const juce::File& file)
{
    return QelTest::writeWorkingWav (
        file, 2 * second, [] (int f, int ch) { return f < second || ch == 0 ? 0.0f : (f % 2 == 0 ? 1.0f : -1.0f); });
}

/** Waits on the message loop until `waveform` has every envelope it was asked for. */
bool waitFor (TakeWaveform& waveform)
{
    for (int i = 0; i < 500 && ! waveform.isComplete(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return waveform.isComplete();
}
} // namespace

TEST (TakeWaveform, ASilentSecondThenAFullScaleSecondGivesZeroPeaksThenFullOnes)
{
    QelTest::ScratchFolder folder;
    ASSERT_TRUE (writeSilenceThenFullScale (folder / "a.wav"));
    const WaveFile reader (folder / "a.wav");
    const auto peaks = TakeWaveform::computePeaks (reader);

    ASSERT_EQ ((int) peaks.size(), (2 * second + per - 1) / per);
    const int lastSilent = second / per - 1; // the peak before the one that holds frame 44100

    for (int k = 0; k < (int) peaks.size(); ++k)
        EXPECT_EQ (peaks[(size_t) k], k <= lastSilent ? 0 : 255) << "peak " << k;

    // Half scale on the left alone: folded in as well, at half height.
    ASSERT_TRUE (QelTest::writeWorkingWav (folder / "b.wav", per * 3,
                                           [] (int f, int ch) { return ch == 0 && f >= per ? 0.5f : 0.0f; }));
    const auto half = TakeWaveform::computePeaks (WaveFile (folder / "b.wav"));
    EXPECT_EQ (half, (std::vector<juce::uint8>{ 0, 128, 128 }));

    // A file that is no WAV has no peaks.
    (folder / "c.wav").replaceWithText ("not a wav file");
    EXPECT_TRUE (TakeWaveform::computePeaks (WaveFile (folder / "c.wav")).empty());
}

TEST (TakeWaveform, RegionsLieOnTheTimelineWithNewerOnesOverOlderOnesAndUnusedOnesAreForgotten)
{
    // Lengths in whole peaks, so that every column below starts and ends on a peak.
    QelTest::ScratchFolder folder;
    ASSERT_TRUE (QelTest::writeWorkingWav (folder / "Audio.wav", 16 * per,
                                           [] (int f, int) { return f < 8 * per ? 0.0f : 0.75f; }));
    ASSERT_TRUE (QelTest::writeWorkingWav (folder / "Audio2.wav", 4 * per, [] (int, int) { return 0.25f; }));

    auto region = [&folder] (int start, int end, const char* name)
    {
        auto r = std::make_unique<OneRecord> ((juce::uint32) start, (juce::uint32) end, name);
        r->reader = std::make_unique<WaveFile> (folder / name);
        return r;
    };

    // The older region from 0, the newer one (quieter) over 12 ... 16 peaks.
    TakeStatus take;
    take.addRegion (region (0, 16 * per, "Audio.wav"), nullptr);
    take.addRegion (region (12 * per, 16 * per, "Audio2.wav"), nullptr);

    TakeWaveform waveform;
    int ready = 0;
    waveform.onReady = [&ready] { ++ready; };
    waveform.update (take);
    ASSERT_TRUE (waitFor (waveform));
    EXPECT_GE (ready, 1) << "the panel hears that envelopes are ready";

    // Ten columns of two peaks each: silence, the loud half, the newer region over it, nothing.
    const auto columns = waveform.getColumns (0, 20 * per, 10);
    const float loud = 191.0f / 255.0f, quiet = 64.0f / 255.0f;
    const std::vector<float> expected = { 0, 0, 0, 0, loud, loud, quiet, quiet, 0, 0 };
    ASSERT_EQ (columns.size(), expected.size());

    for (size_t c = 0; c < expected.size(); ++c)
        EXPECT_NEAR (columns[c], expected[c], 1e-6) << "column " << c;

    // A column only partly under the newer region shows the louder older audio beside it.
    EXPECT_NEAR (waveform.getColumns (10 * per, 14 * per, 1)[0], loud, 1e-6);
    EXPECT_EQ (waveform.getMemoryUsed(), 20u) << "one byte per peak";

    // The take without its newer region: only the older envelope is kept, and it shows again.
    TakeStatus single;
    single.addRegion (region (0, 16 * per, "Audio.wav"), nullptr);
    waveform.update (single);
    ASSERT_TRUE (waitFor (waveform));
    EXPECT_EQ (waveform.getMemoryUsed(), 16u);
    EXPECT_NEAR (waveform.getColumns (12 * per, 16 * per, 1)[0], loud, 1e-6);
}
