// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// WAV files are outside input (imported by the user, or found in a Tool Set's folder): whatever
// they hold, opening, playing and converting them must not crash or read outside the file.

#include "audio/WaveFile.h"
#include "audio/TakeOperations.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
/** The input file lives here. */
const juce::File& workFolder()
{
    static const FuzzSupport::WorkFolder work ("qel-wav-fuzz");
    return work.folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSupport::silenceLog();

    const auto& work = workFolder();
    const auto input = work.getChildFile ("input.wav");
    input.replaceWithData (data, size);

    const K390::WaveFile reader (input);

    // No more frames than the file's bytes can hold (a frame takes at least one byte, and a
    // convertible file's frame its channels' samples).
    if (reader.getLength() < 0 || reader.getLength() > (juce::int64) size)
        std::abort();

    if (reader.isConvertible()
        && reader.getLength() * reader.getNumChannels() * (reader.getBitsPerSample() / 8) > (juce::int64) size)
        std::abort();

    if (reader.isPlayable())
    {
        // Blocks before, across and past the end of the data, into a guarded buffer.
        constexpr int block = 256, guard = 16;
        std::vector<float> left (block + 2 * guard, 9.0f), right (block + 2 * guard, 9.0f);
        float* out[2] = { left.data() + guard, right.data() + guard };
        const auto length = reader.getLength();

        for (const auto position :
             { (juce::int64) -300, (juce::int64) -5, (juce::int64) 0, length - 100, length - 1, length, length + 7 })
            reader.processPlay (position, out, 0, block);

        for (int i = 0; i < guard; ++i)
            if (left[(size_t) i] != 9.0f || right[(size_t) block + guard + (size_t) i] != 9.0f)
                std::abort();
    }

    // Conversion, when the result stays small enough to be quick.
    if (reader.isConvertible() && ! reader.isPlayable()
        && reader.getLength() <= 4 * (juce::int64) reader.getSampleRate())
    {
        const auto converted = work.getChildFile ("converted.wav");

        if (K390::TakeOperations::copyWaveFileAndResampleIfNeeded (converted, reader.getFile()).wasOk()
            && ! K390::WaveFile (converted).isPlayable())
            std::abort();

        converted.deleteFile();
    }

    return 0;
}
