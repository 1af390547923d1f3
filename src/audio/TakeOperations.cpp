// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TakeOperations.h"

#include "TakeStatus.h"
#include "WaveFile.h"
#include "WavStreamWriter.h"
#include "lib/OutputFile.h"
#include "lib/Utilities.h"

#include <cstring>
#include <vector>

namespace K390
{
namespace
{
/** The merge works through its region in chunks of one second. */
constexpr int mergeChunkFrames = WavFormat::sampleRate;

/** 10 ms fades at the joins of merged regions. */
constexpr int mergeFadeFrames = WavFormat::sampleRate / 100;
} // namespace

juce::Result TakeOperations::repairInterruptedRecording (const juce::File& recording, juce::int64& frames)
{
    frames = 0;
    juce::int64 length = 0;

    if (! WaveFile::isRegularFile (recording, &length))
        return juce::Result::fail ("it is not a regular file");

    juce::MemoryBlock header;

    {
        juce::FileInputStream in (recording);

        if (! in.openedOk())
            return juce::Result::fail (in.getStatus().getErrorMessage());

        if (in.readIntoMemoryBlock (header, WavFormat::headerSize) != (size_t) WavFormat::headerSize)
            return juce::Result::fail ("it is shorter than a WAV header");
    }

    // Only this application's own layout is put right: the header it writes, the data behind it.
    const auto expected = WavStreamWriter::headerBytes (0, WavFormat::channels, WavFormat::sampleRate);
    const auto* have = static_cast<const char*> (header.getData());
    const auto* want = static_cast<const char*> (expected.getData());

    if (std::memcmp (have, want, 4) != 0 || std::memcmp (have + 8, want + 8, WavFormat::dataSizeOffset - 8) != 0)
        return juce::Result::fail ("it is not a recording in the form this application writes");

    frames = juce::jmin (length - WavFormat::headerSize, WavStreamWriter::maxDataBytes) / WavFormat::blockAlign;
    const auto fixed = WavStreamWriter::headerBytes (frames, WavFormat::channels, WavFormat::sampleRate);

    if (header == fixed && length == WavFormat::headerSize + frames * WavFormat::blockAlign)
        return juce::Result::ok();

    // The sizes are rewritten in place, and a frame cut short at the end is dropped.
    juce::FileOutputStream out (recording, 0);

    if (! out.openedOk())
        return juce::Result::fail (out.getStatus().getErrorMessage());

    if (! out.setPosition (0) || ! out.write (fixed.getData(), fixed.getSize()))
        return juce::Result::fail ("its header cannot be written (" + out.getStatus().getErrorMessage() + ")");

    if (length > WavFormat::headerSize + frames * WavFormat::blockAlign)
        if (! out.setPosition (WavFormat::headerSize + frames * WavFormat::blockAlign) || out.truncate().failed())
            return juce::Result::fail ("it cannot be shortened to whole frames");

    out.flush();
    return out.getStatus();
}

//==============================================================================
juce::Result TakeOperations::copyWaveFileAndResampleIfNeeded (const juce::File& destination, const juce::File& source,
                                                              const AudioFileImport::Progress& progress,
                                                              const AudioFileImport::Limits& limits)
{
    const WaveFile reader (source);

    if (reader.isPlayable())
    {
        if (reader.getLength() > (juce::int64) (limits.maxSeconds * WavFormat::sampleRate))
            return juce::Result::fail ("\"" + source.getFileName() + "\": it is longer than "
                                       + juce::String (juce::roundToInt (limits.maxSeconds / 60.0)) + " minutes");

        return OutputFile::write (destination, [&] (juce::OutputStream& out)
                                  {
                                      juce::FileInputStream in (source);
                                      return in.openedOk() && out.writeFromInputStream (in, -1) == source.getSize();
                                  });
    }

    return AudioFileImport::convert (source, destination, progress, limits);
}

//==============================================================================
namespace
{
/** A 10 ms fade of one region in a merge: rising from `at` on, or falling to end at `at`. */
struct MergeFade
{
    bool in;
    juce::int64 at;

    juce::int64 startsAt() const noexcept { return in ? at : at - mergeFadeFrames; }
};
} // namespace

std::unique_ptr<OneRecord> TakeOperations::mergeWavAndCreateRecord (const juce::File& destination,
                                                                    const OneRecord& first, const OneRecord& second)
{
    if (! first.canPlay() || ! second.canPlay())
        return nullptr;

    const juce::int64 fs = first.start, fe = first.end, ss = second.start, se = second.end;
    const juce::int64 mergedStart = juce::jmin (fs, ss);
    const juce::int64 mergedEnd = juce::jmax (fe, se);

    if (mergedEnd <= mergedStart)
        return nullptr;

    // The joins, by how `second` lies against `first`:
    //   second inside first:                 first out to ss, in from se;  second in from ss, out to se
    //   second starts before, ends inside:   first in from se;             second out to se
    //   second starts inside, ends after:    first out to ss;              second in from ss
    //   second at or after first's end:      first out to fe;              second in from ss
    //   second at or before first's start:   first in from fs;             second out to se
    //   same start, same end, or covering:   no fades
    std::vector<MergeFade> firstFades, secondFades;

    if (ss > fs && se < fe)
    {
        firstFades = { { false, ss }, { true, se } };
        secondFades = { { true, ss }, { false, se } };
    }
    else if (ss < fs && se > fs && se < fe)
    {
        firstFades = { { true, se } };
        secondFades = { { false, se } };
    }
    else if (ss > fs && ss < fe && se > fe)
    {
        firstFades = { { false, ss } };
        secondFades = { { true, ss } };
    }
    else if (ss >= fe)
    {
        firstFades = { { false, fe } };
        secondFades = { { true, ss } };
    }
    else if (se <= fs)
    {
        firstFades = { { true, fs } };
        secondFades = { { false, se } };
    }

    try
    {
        const juce::TemporaryFile temp (destination);

        {
            WavStreamWriter out (temp.getFile());

            if (! out.isPlayable())
                return nullptr;

            std::vector<float> left ((size_t) mergeChunkFrames), right ((size_t) mergeChunkFrames);
            float* channels[2] = { left.data(), right.data() };

            for (juce::int64 chunk = mergedStart; chunk < mergedEnd; chunk += mergeChunkFrames)
            {
                const auto chunkEnd = juce::jmin (chunk + mergeChunkFrames, mergedEnd);

                for (int which = 0; which < 2; ++which)
                {
                    const auto& record = which == 0 ? first : second;
                    const auto& fades = which == 0 ? firstFades : secondFades;
                    const juce::int64 start = record.start;
                    const auto end = juce::jmin ((juce::int64) record.end, start + record.reader->getLength());
                    const auto from = juce::jmax (chunk, start);
                    const auto to = juce::jmin (chunkEnd, end);

                    if (from >= to)
                        continue;

                    const int n = (int) (to - from);
                    std::fill (left.begin(), left.begin() + n, 0.0f);
                    std::fill (right.begin(), right.begin() + n, 0.0f);
                    record.reader->processPlay (from - start, channels, 0, n);

                    for (const auto& fade : fades)
                        for (auto* ch : channels)
                            Utilities::IPExec (fade.in, mergeFadeFrames, from, fade.startsAt(), n, ch);

                    if (! out.writeFrames (from - mergedStart, channels, 0, n))
                        return nullptr;
                }
            }

            // The merged region is whole even where neither record has frames (its tail stays silent).
            const auto total = mergedEnd - mergedStart;

            if (out.getLength() < total)
            {
                const juce::int16 silence[WavFormat::channels] = {};

                if (! out.writeSamples (total - 1, silence, 1))
                    return nullptr;
            }

            if (! out.finish())
                return nullptr;
        }

        if (! temp.overwriteTargetFileWithTemporary())
            return nullptr;
    }
    catch (...)
    {
        return nullptr;
    }

    auto merged =
        std::make_unique<OneRecord> ((juce::uint32) mergedStart, (juce::uint32) mergedEnd, destination.getFileName());
    merged->reader = std::make_unique<WaveFile> (destination);

    if (! merged->canPlay())
    {
        merged->reader.reset();
        destination.deleteFile();
        return nullptr;
    }

    return merged;
}

} // namespace K390
