// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/FxInstance.h"
#include "support/ModuleFiles.h"
#include "vst/StretchRate.h"

#include <functional>
#include <vector>

namespace QelTest
{

/** The time stretch module built into the staged resources folder, driven as a slowed recorder
    drives it: every block it gets the source from the host's position on, and the host then
    moves its position on by what the block consumed (StretchRate::advance). */
struct StretchHost
{
    explicit StretchHost (double sampleRate = 44100.0, int blockSize = 256)
        : instance (builtResources().getChildFile ("Rivizadoduv.qel").getFullPathName()),
          module (K390::FxInstance::create (&instance)),
          block (blockSize),
          left ((size_t) blockSize),
          right ((size_t) blockSize)
    {
        if (module != nullptr)
        {
            module->setBlockSize (blockSize);
            module->setSampleRate ((float) sampleRate);
        }
    }

    ~StretchHost() { K390::FxInstance::dispose (module); }

    /** Speed in percent, as a recorder sets it: OUTPUT = (speed - 50) / 50. */
    void setSpeed (int percent)
    {
        output = StretchRate::outputForSpeed (percent);
        module->setParameter (0, output);
    }

    /** Runs `blocks` blocks of the source `source(position, channel)`; answers the left output. */
    std::vector<double> run (int blocks, const std::function<double (long long, int)>& source)
    {
        std::vector<double> out;
        const double rate = StretchRate::ratio (output);

        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i)
            {
                left[(size_t) i] = source (position + i, 0);
                right[(size_t) i] = source (position + i, 1);
            }

            double* channels[2] = { left.data(), right.data() };
            module->processDoubleReplacing (channels, channels, block);
            position += StretchRate::advance (fraction, rate, block);
            out.insert (out.end(), left.begin(), left.end());
        }

        return out;
    }

    K390::FxInstance instance;
    Y_TypeBase* module;
    int block;
    std::vector<double> left, right;
    float output = 1.0f;
    long long position = 0;
    double fraction = 0.0;
};

/** A steady sine of `hz` at `level` on both channels. */
inline std::function<double (long long, int)> sine (double hz, double level = 0.5, double sampleRate = 44100.0)
{
    return [=] (long long position, int)
    { return level * std::sin (2.0 * M_PI * hz * (double) position / sampleRate); };
}

} // namespace QelTest
