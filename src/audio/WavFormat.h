// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <cstdint>

namespace K390
{

/** The numbers of the RIFF/WAVE files the application writes and plays: 16-bit stereo PCM at
    44100 Hz behind a 44-byte header. All fields are little-endian.

        offset  size  value
        0       4     "RIFF"
        4       4     36 + data size
        8       4     "WAVE"
        12      4     "fmt "
        16      4     16
        20      2     1 (PCM)
        22      2     2 channels
        24      4     44100
        28      4     176400 bytes per second
        32      2     4 bytes per frame
        34      2     16 bits
        36      4     "data"
        40      4     data size in bytes
        44      -     frames: left then right, signed 16-bit
*/
namespace WavFormat
{
constexpr int headerSize = 44;
constexpr int riffSizeOffset = 4;
constexpr int dataSizeOffset = 40;

/** RIFF size = data size + this (the header after the RIFF size field). */
constexpr int riffSizeBeyondData = headerSize - 8;

constexpr int sampleRate = 44100;
constexpr int channels = 2;
constexpr int bitsPerSample = 16;
constexpr int bytesPerSample = bitsPerSample / 8;
constexpr int blockAlign = channels * bytesPerSample;
constexpr int byteRate = sampleRate * blockAlign;
constexpr int fmtChunkSize = 16;

/** Format tags: integer PCM, and the extensible form whose sub-format is (for 8 and 16 bits in
    practice) PCM as well. Other tags (float, A-law, mu-law, compressed) are not PCM samples. */
constexpr int formatPcm = 1;
constexpr int formatExtensible = 0xFFFE;

/** The sample rates a file may have to be converted on import. Outside them a file is not
    converted: its output (whole seconds at 44100 Hz per second of the source) would grow without
    bound as the rate approaches zero. */
constexpr int minConvertibleRate = 1000;
constexpr int maxConvertibleRate = 768000;

/** Chunk header: a four-character id and a 32-bit size. Chunks of odd size are followed by one
    pad byte. */
constexpr int chunkHeaderSize = 8;

/** Scale between 16-bit samples and the application's floats: sample x 2^-15 on reading,
    value x 32768 (truncated toward zero, clipped to the 16-bit range) on writing. */
constexpr float fromShort = 1.0f / 32768.0f;
constexpr float toShort = 32768.0f;

/** Converts one float sample to 16 bits: truncated toward zero and clipped, so that full scale
    and beyond (and anything not a number) never wrap around. */
inline int16_t toSample (float value) noexcept
{
    const float scaled = value * toShort;

    if (! (scaled > -32768.0f)) // also catches NaN
        return scaled != scaled ? (int16_t) 0 : (int16_t) -32768;

    if (scaled >= 32767.0f)
        return 32767;

    return (int16_t) scaled;
}
} // namespace WavFormat

} // namespace K390
