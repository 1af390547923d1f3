// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/WaveFile.h"
#include "audio/WavStreamWriter.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>
#include <vector>

namespace QelTest
{

/** Builds RIFF/WAVE files byte by byte, so that tests can make the odd ones: other formats,
    chunks before and after the data, sizes that lie. */
class WavBytes
{
public:
    struct Format
    {
        int tag = 1;
        int channels = 2;
        int rate = 44100;
        int bits = 16;
        int blockAlign = -1; // -1: channels x bytes per sample
    };

    WavBytes() { bytes.append ("RIFF\0\0\0\0WAVE", 12); }

    WavBytes& fmt (const Format& f)
    {
        const int align = f.blockAlign >= 0 ? f.blockAlign : f.channels * (f.bits / 8);
        juce::MemoryOutputStream body;
        body.writeShort ((short) f.tag);
        body.writeShort ((short) f.channels);
        body.writeInt (f.rate);
        body.writeInt (f.rate * align);
        body.writeShort ((short) align);
        body.writeShort ((short) f.bits);
        return chunk ("fmt ", body.getData(), body.getDataSize());
    }

    /** A chunk with `size` bytes of `fill` (plus the pad byte when `size` is odd). */
    WavBytes& filler (const char* id, int size, char fill = 'x')
    {
        std::vector<char> body ((size_t) size, fill);
        return chunk (id, body.data(), body.size());
    }

    WavBytes& chunk (const char* id, const void* body, size_t size, juce::int64 declaredSize = -1)
    {
        juce::MemoryOutputStream header;
        header.write (id, 4);
        header.writeInt ((int) (declaredSize >= 0 ? declaredSize : (juce::int64) size));
        bytes.append (header.getData(), header.getDataSize());
        bytes.append (body, size);

        if (size % 2 == 1)
            bytes.append ("", 1);

        return *this;
    }

    /** A data chunk of 16-bit frames; `value(frame, channel)` gives each sample. */
    WavBytes& data16 (int frames, int channels, const std::function<int (int, int)>& value,
                      juce::int64 declaredSize = -1)
    {
        juce::MemoryOutputStream body;

        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                body.writeShort ((short) value (f, c));

        return chunk ("data", body.getData(), body.getDataSize(), declaredSize);
    }

    /** A data chunk of 8-bit (unsigned) frames. */
    WavBytes& data8 (int frames, int channels, const std::function<int (int, int)>& value)
    {
        juce::MemoryOutputStream body;

        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                body.writeByte ((char) value (f, c));

        return chunk ("data", body.getData(), body.getDataSize());
    }

    /** Raw bytes of the given size (e.g. 24-bit data). */
    WavBytes& dataRaw (int size)
    {
        std::vector<char> body ((size_t) size, 1);
        return chunk ("data", body.data(), body.size());
    }

    /** The file, with the RIFF size set to what follows it. */
    juce::MemoryBlock build() const
    {
        juce::MemoryBlock block (bytes);
        const auto riff = (juce::uint32) (block.getSize() - 8);
        juce::MemoryOutputStream size;
        size.writeInt ((int) riff);
        block.copyFrom (size.getData(), 4, 4);
        return block;
    }

    bool writeTo (const juce::File& file) const
    {
        const auto block = build();
        return file.replaceWithData (block.getData(), block.getSize());
    }

private:
    juce::MemoryBlock bytes;
};

/** A 16-bit stereo 44100 Hz file of `frames` frames through the application's own writer, each
    sample `value(frame, channel)` (in floats). */
inline bool writeWorkingWav (const juce::File& file, int frames, const std::function<float (int, int)>& value)
{
    K390::WavStreamWriter out (file);
    std::vector<float> left ((size_t) frames), right ((size_t) frames);

    for (int f = 0; f < frames; ++f)
    {
        left[(size_t) f] = value (f, 0);
        right[(size_t) f] = value (f, 1);
    }

    const float* channels[2] = { left.data(), right.data() };
    return out.isPlayable() && out.writeFrames (0, channels, 0, frames) && out.finish();
}

} // namespace QelTest
