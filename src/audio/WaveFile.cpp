// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "WaveFile.h"

#include "lib/RegularFileInput.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace K390
{
namespace
{
/** The largest file read: what a RIFF header can describe (its 32-bit size and the 8 bytes before). */
constexpr juce::int64 maxReadBytes = 0xffffffffLL + 8;

bool isId (const char* bytes, const char* id) { return std::memcmp (bytes, id, 4) == 0; }

bool isPcmTag (int tag) { return tag == WavFormat::formatPcm || tag == WavFormat::formatExtensible; }

/** Reads exactly `bytes` bytes, in pieces that one read call can take. */
bool readFully (juce::InputStream& in, void* destination, juce::int64 bytes)
{
    auto* dst = static_cast<char*> (destination);

    for (juce::int64 done = 0; done < bytes;)
    {
        const int piece = (int) juce::jmin (bytes - done, (juce::int64) (1 << 30));

        if (in.read (dst + done, piece) != piece)
            return false;

        done += piece;
    }

    return true;
}
} // namespace

//==============================================================================
/** The data chunk of a reader, converted to native 16-bit samples (8-bit data to its 16-bit value),
    channels interleaved. */
struct WaveFile::Samples
{
    std::vector<juce::int16> values;
};

//==============================================================================
WaveFile::WaveFile (const juce::File& fileToOpen) : file (fileToOpen) { _init(); }

WaveFile::WaveFile (const WaveFile& reader, std::shared_ptr<const Samples> shared)
    : file (reader.file),
      recognised (reader.recognised),
      playable (reader.playable),
      convertible (reader.convertible),
      formatTag (reader.formatTag),
      numChannels (reader.numChannels),
      sampleRate (reader.sampleRate),
      blockAlign (reader.blockAlign),
      bitsPerSample (reader.bitsPerSample),
      dataOffset (reader.dataOffset),
      dataFrames (reader.dataFrames),
      samples (std::move (shared))
{
}

std::unique_ptr<WaveFile> WaveFile::shareReader (const WaveFile& reader)
{
    return std::unique_ptr<WaveFile> (new WaveFile (reader, reader.samples));
}

WaveFile::~WaveFile() = default;

WaveFile::PathKind WaveFile::pathKind (const juce::File& file, juce::int64* size)
{
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info;

    if (::stat (path, &info) != 0)
        return ::lstat (path, &info) == 0 ? PathKind::brokenLink : PathKind::missing;

    if (! S_ISREG (info.st_mode))
        return PathKind::other;

    if (size != nullptr)
        *size = (juce::int64) info.st_size;

    return PathKind::regular;
}

//==============================================================================
void WaveFile::_init()
{
    if (! file.exists())
    {
        openError = "no such file";
        return;
    }

    // A pipe would keep the open waiting for a writer, a device would never end.
    if (pathKind (file) != PathKind::regular)
    {
        openError = "not a regular file";
        failureReason = "it is " + openError;
        juce::Logger::writeToLog ("Did not open " + file.getFullPathName() + " as a WAV file: " + failureReason + ".");
        return;
    }

    // Opened only as a regular file, checked again on what was opened, and read within its limit.
    RegularFileInput in (file, maxReadBytes);

    if (! in.openedOk())
    {
        openError = in.getStatus().getErrorMessage();
        return;
    }

    if (! _parse (in))
    {
        openError = "not a WAV file";
        return;
    }

    recognised = true;
    convertible = isPcmTag (formatTag) && (bitsPerSample == 8 || bitsPerSample == 16)
                  && blockAlign == numChannels * (bitsPerSample / 8) && sampleRate >= WavFormat::minConvertibleRate
                  && sampleRate <= WavFormat::maxConvertibleRate;
    const bool workingForm = convertible && sampleRate == WavFormat::sampleRate && numChannels == WavFormat::channels
                             && bitsPerSample == WavFormat::bitsPerSample;

    if (! convertible)
        return;

    // The samples go into memory now, so that playback never reads the disk.
    try
    {
        auto loaded = std::make_shared<Samples>();
        const auto values = (size_t) dataFrames * (size_t) numChannels;
        loaded->values.resize (values);
        in.setPosition (dataOffset);

        if (bitsPerSample == 16)
        {
            if (! readFully (in, loaded->values.data(), (juce::int64) values * 2))
                return;

            for (auto& v : loaded->values)
                v = (juce::int16) juce::ByteOrder::swapIfBigEndian ((juce::uint16) v);
        }
        else
        {
            std::vector<juce::uint8> bytes (values);

            if (! readFully (in, bytes.data(), (juce::int64) values))
                return;

            for (size_t i = 0; i < values; ++i)
                loaded->values[i] = (juce::int16) (((int) bytes[i] - 128) * 256);
        }

        samples = std::move (loaded);
    }
    catch (const std::bad_alloc&)
    {
        juce::Logger::writeToLog ("Not enough memory to open " + file.getFullPathName());
        convertible = false;
        return;
    }

    playable = workingForm;
}

bool WaveFile::_parse (juce::InputStream& in)
{
    const auto fileLength = in.getTotalLength();
    char header[12];

    if (fileLength < 12 || in.read (header, 12) != 12 || ! isId (header, "RIFF") || ! isId (header + 8, "WAVE"))
        return false;

    bool haveFormat = false;
    juce::int64 position = 12;

    // Every chunk is an id, a 32-bit size and the body, padded to an even length. "fmt " and
    // "data" are read wherever they stand; everything else is stepped over.
    while (position + WavFormat::chunkHeaderSize <= fileLength)
    {
        char id[4];

        if (! in.setPosition (position) || in.read (id, 4) != 4)
            return false;

        const auto size = (juce::int64) (juce::uint32) in.readInt();
        const auto body = position + WavFormat::chunkHeaderSize;

        if (isId (id, "fmt "))
        {
            if (size < WavFormat::fmtChunkSize || body + WavFormat::fmtChunkSize > fileLength)
                return false;

            formatTag = (juce::uint16) in.readShort();
            numChannels = (juce::uint16) in.readShort();
            sampleRate = (int) juce::jmin ((juce::uint32) in.readInt(), (juce::uint32) std::numeric_limits<int>::max());
            in.readInt(); // byte rate: implied by the others
            blockAlign = (juce::uint16) in.readShort();
            bitsPerSample = (juce::uint16) in.readShort();

            // Nothing can be read from a format without frames.
            if (numChannels == 0 || sampleRate == 0 || blockAlign == 0 || bitsPerSample == 0)
                return false;

            haveFormat = true;
        }
        else if (isId (id, "data"))
        {
            if (! haveFormat)
                return false;

            // The data reaches no further than the file does (a recording cut short keeps what it has).
            dataOffset = body;
            dataFrames = juce::jmin (size, fileLength - body) / blockAlign;
            return true;
        }

        position = body + size + (size & 1);
    }

    return false;
}

//==============================================================================
int WaveFile::sampleAt (juce::int64 frame, int channel) const noexcept
{
    if (samples == nullptr || frame < 0 || frame >= dataFrames)
        return 0;

    return samples->values[(size_t) (frame * numChannels + juce::jmin (channel, numChannels - 1))];
}

void WaveFile::processPlay (juce::int64 position, float* const* out, int offset, int count) const noexcept
{
    if (! playable || samples == nullptr || count <= 0)
        return;

    const auto from = juce::jmax ((juce::int64) 0, position);
    const auto to = juce::jmin (position + count, dataFrames);

    if (from >= to)
        return;

    const auto* src = samples->values.data() + from * WavFormat::channels;
    float* left = out[0] + offset + (from - position);
    float* right = out[1] + offset + (from - position);

    for (auto f = from; f < to; ++f)
    {
        *left++ = (float) *src++ * WavFormat::fromShort;
        *right++ = (float) *src++ * WavFormat::fromShort;
    }
}

void WaveFile::read (juce::int64 position, float* const* out, int offset, int count) const noexcept
{
    if (! convertible || samples == nullptr || count <= 0)
        return;

    const auto from = juce::jmax ((juce::int64) 0, position);
    const auto to = juce::jmin (position + count, dataFrames);

    for (auto f = from; f < to; ++f)
    {
        const auto k = offset + (int) (f - position);
        out[0][k] = (float) sampleAt (f, 0) * WavFormat::fromShort;
        out[1][k] = (float) sampleAt (f, 1) * WavFormat::fromShort;
    }
}

juce::String WaveFile::getFailureReason() const { return failureReason.isNotEmpty() ? failureReason : openError; }

//==============================================================================
bool WaveFile::isRegularFile (const juce::File& f, juce::int64* size) { return pathKind (f, size) == PathKind::regular; }

} // namespace K390
