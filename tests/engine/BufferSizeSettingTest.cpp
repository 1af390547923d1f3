// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/BufferSizeSetting.h"
#include "audio/DspMain.h"
#include "support/AppRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace K390;
namespace B = K390::BufferSizeSetting;

namespace
{
const juce::Array<int> sizes{ 64, 128, 256, 512, 1024, 2048, 4096 };
}

TEST (BufferSizeSetting, SliderPositionsMapToTheNearestAllowedSize)
{
    const struct
    {
        int curve;
        double position;
        int size;
    } cases[] = {
        // Every allowed size maps to its own position and back, on every curve.
        { B::squareRoot, 8.0, 64 },
        { B::squareRoot, std::sqrt (512.0), 512 },
        { B::squareRoot, 64.0, 4096 },
        { B::base2Log, 6.0, 64 },
        { B::base2Log, 9.0, 512 },
        { B::base2Log, 12.0, 4096 },
        // Between two sizes the nearer wins: 15^2 = 225 is 31 from 256 and 97 from 128.
        { B::squareRoot, 15.0, 256 },
        { B::base2Log, 9.4, 512 },  // 2^9.4 = 675.6: 163 from 512, 348 from 1024
        { B::base2Log, 9.6, 1024 }, // 2^9.6 = 776.0: 264 from 512, 247 from 1024
        // Exactly halfway (2^x = 96): the smaller size.
        { B::base2Log, std::log2 (96.0), 64 },
        // Distances in whole samples: 384.7 is 128 (truncated) from 256 and 127 from 512.
        { B::squareRoot, std::sqrt (384.7), 512 },
        // Beyond the ends: the end sizes.
        { B::squareRoot, 1.0, 64 },
        { B::base2Log, 20.0, 4096 },
        // The linear curve answers the position itself.
        { B::linear, 300.9, 300 },
        // Unknown curves.
        { 7, 9.0, B::unknownCurveSize },
        { -1, 9.0, B::unknownCurveSize },
    };

    for (const auto& c : cases)
        EXPECT_EQ (B::toSize (c.curve, c.position, sizes), c.size) << "curve " << c.curve << " at " << c.position;

    EXPECT_EQ (B::toSize (B::squareRoot, 10.0, {}), 0) << "no sizes";

    for (int curve : { B::linear, B::squareRoot, B::base2Log })
        for (auto size : sizes)
            EXPECT_EQ (B::toSize (curve, B::toPosition (curve, size), sizes), size) << curve << " " << size;

    EXPECT_DOUBLE_EQ (B::toPosition (B::base2Log, 1024), 10.0);
    EXPECT_DOUBLE_EQ (B::toPosition (B::squareRoot, 256), 16.0);
    EXPECT_DOUBLE_EQ (B::toPosition (9, 256), 0.0);
}

TEST (BufferSizeSetting, OffersTheDeviceSizesUpToTheFirstAboveTheLargestSorted)
{
    EXPECT_EQ (B::offeredSizes ({ 64, 128, 256, 512, 1024, 2048, 4096, 8192 }), sizes);
    EXPECT_EQ (B::offeredSizes ({ 1024, 256, 8192, 128 }), juce::Array<int> ({ 256, 1024 }));
    EXPECT_EQ (B::offeredSizes ({ 16384, 64 }), juce::Array<int>());
    EXPECT_EQ (B::offeredSizes ({}), juce::Array<int>());
}

TEST (BufferSizeSetting, TheLatencyIsOneBufferInMilliseconds)
{
    EXPECT_EQ (B::latencyText (512, 44100.0), "11.6ms");
    EXPECT_EQ (B::latencyText (64, 48000.0), "1.3ms");
    EXPECT_EQ (B::latencyText (4096, 44100.0), "92.9ms");
    EXPECT_EQ (B::latencyText (512, 0.0), "---");
}

TEST (BufferSizeSetting, TheDeviceReopensWithTheNewSizeOrKeepsItsOwn)
{
    QelTest::AppRig rig;
    rig.folders.createUserFolders();
    auto& c = rig.start();
    auto& manager = c.pedal().getAudioDeviceManager();
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    const int before = manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples();
    const int other = before == 1024 ? 256 : 1024;

    EXPECT_EQ (B::setDeviceSetting (manager, other, 44100.0), other);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), other);
    EXPECT_EQ (DspMain::s_blockSize.load(), other) << "the engine was told";
    EXPECT_EQ (rig.step (2), 2) << "and runs at once";

    // A size the device refuses: it runs on with the one it had.
    EXPECT_EQ (B::setDeviceSetting (manager, 9000, 44100.0), other);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), other);
    EXPECT_EQ (rig.step (1), 1);

    manager.closeAudioDevice();
    EXPECT_EQ (B::setDeviceSetting (manager, 512, 44100.0), 0);
}
