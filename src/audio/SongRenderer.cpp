// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SongRenderer.h"

#include "lib/AppInfo.h"
#include "lib/SongManager.h"
#include "DspMain.h"
#include "Rhythmer.h"
#include "Synchronizer.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace K390
{
namespace
{
// Sample width handed to the WAV writer below.
constexpr int bitsPerSample = 16;

/** The device flag and rate the transport reads, set for the length of a render. */
struct OfflineDevice
{
    // Captures the flag and rate before overwriting them, so the destructor can put back exactly
    // what was there; as a const local in render(), it restores them on every return made after
    // its construction.
    OfflineDevice()
        : wasConnected (DspMain::s_isConnected.load()),
          rate (DspMain::s_sampleRate.load())
    {
        DspMain::s_sampleRate = Rhythmer::rhythmSampleRate;
        DspMain::s_isConnected = true;
    }

    ~OfflineDevice()
    {
        DspMain::s_isConnected = wasConnected;
        DspMain::s_sampleRate = rate;
    }

    bool wasConnected;
    double rate;
};

juce::File installedFolder (const juce::String& name) { return juce::File (AppInfo::getContentsRoot() + name); }
} // namespace

// Key names are matched case-insensitively before any number: "G" with songRoot 2 gives shift 5,
// kept as 5, while "A" with songRoot 0 gives 9, which is above 6 and becomes -3, so the nearer
// direction is chosen.
std::optional<int> SongRenderer::parseKey (const juce::String& text, int songRoot)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const auto t = text.trim();

    for (int i = 0; i < 12; ++i)
    {
        if (t.equalsIgnoreCase (names[i]))
        {
            // The double modulo keeps the shift in 0..11 even when i is below songRoot, where C++
            // % alone would be negative: i 0 with root 5 gives (-5 + 12) % 12 = 7, answered as -5.
            int shift = ((i - songRoot) % 12 + 12) % 12;
            return shift > 6 ? shift - 12 : shift;
        }
    }

    // Sign characters are stripped only to check that the rest is one or two digits; the value is
    // read from the full text so a minus sign is kept, and "12" passes this test but fails the
    // range check below.
    const auto digits = t.trimCharactersAtStart ("+-");

    if (digits.isNotEmpty() && digits.containsOnly ("0123456789") && digits.length() <= 2)
    {
        const int value = t.getIntValue();

        if (value >= -6 && value <= 6)
            return value;
    }

    return std::nullopt;
}

// An absolute path, or any text containing '/', is taken as a path and answered without checking
// that it exists; a bare name tries the working directory first, then the user's preset song
// folder, then the installed one.
juce::File SongRenderer::findSong (const juce::String& nameOrPath)
{
    if (juce::File::isAbsolutePath (nameOrPath) || nameOrPath.containsChar ('/'))
        return juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);

    const juce::File local = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);

    if (local.existsAsFile())
        return local;

    for (const auto& folder : {juce::File (AppInfo::getPresetSongPath (false)), installedFolder ("song")})
    {
        if (!folder.isDirectory())
            continue;

        SongManager library;
        library.initFrom (folder);

        // Within each folder a match on the song's name wins over a case-insensitive match on its
        // file name without extension, and the user's folder is searched fully before the
        // installed one.
        if (auto* song = library.findByName (nameOrPath))
            return song->filePath;

        for (auto* song : library.getList())
            if (juce::File (song->filePath).getFileNameWithoutExtension().equalsIgnoreCase (nameOrPath))
                return song->filePath;
    }

    return {};
}

juce::String SongRenderer::render (const juce::File& song, const juce::File& output, const Options& options,
                                   juce::int64* framesWritten)
{
    if (!song.existsAsFile())
        return "cannot read the song " + song.getFullPathName();

    // Set up before the rhythm machine is created and prepared, so both happen while the transport
    // reads the offline rate and a connected device.
    const OfflineDevice device;
    auto& transport = Synchronizer::getInstance()->getState();
    transport.Reset();
    transport.setPreCnt (0);

    const auto instrument = options.instrument != juce::File() ? options.instrument : Rhythmer::getDefaultInstrument();

    if (!instrument.existsAsFile())
        return "the rhythm instrument is missing: " + instrument.getFullPathName();

    Rhythmer::Ptr rhythmer (new Rhythmer (nullptr, instrument));

    if (!rhythmer->hasDrumInstance() || !rhythmer->hasBassInstance())
        return "the rhythm instrument cannot be loaded: " + instrument.getFullPathName();

    auto rhythmFolder = options.rhythmFolder;

    if (rhythmFolder == juce::File())
    {
        rhythmFolder = juce::File (AppInfo::getRhythmPath (false));

        if (!rhythmFolder.isDirectory())
            rhythmFolder = installedFolder ("rhythm");
    }

    rhythmer->setRhythmFolder (rhythmFolder);
    // The clamped size serves both the machine's preparation and the two buffers below, so a
    // blockSize of 0 gives one-sample blocks.
    const int block = juce::jlimit (1, 8192, options.blockSize);
    rhythmer->prepare (Rhythmer::rhythmSampleRate, block);

    if (!rhythmer->readSetting (song.getFullPathName(), {}))
        return "cannot read the song " + rhythmer->getLastError();

    // With a bar count the song repeats, so a total longer than the song still yields audio;
    // without one, the song plays once for getSongLength() samples.
    rhythmer->setRepeat (options.bars > 0);

    if (options.tempo > 0)
        rhythmer->SetBPM (options.tempo);

    if (options.key.isNotEmpty())
    {
        const auto shift = parseKey (options.key, rhythmer->getSongRoot());

        if (!shift.has_value())
            return "not a key: " + options.key;

        rhythmer->setRootChord (*shift);
    }

    juce::int64 total = rhythmer->getSongLength();

    if (options.bars > 0)
    {
        const auto& first = *rhythmer->getPatternList().getFirst();
        // The first pattern's beats per bar times samplePosition(60.0f, tempo), in 64 bits: 8 bars
        // of 4 beats gives 32 times that value; the tempo is the transport's, read after SetBPM
        // above.
        total = (juce::int64) options.bars * first.getBeatsPerBar() *
                Rhythmer::samplePosition (60.0f, transport.getTempo());
    }

    // The render goes to a hidden sibling ".<name>.part", deleted first, and is moved onto output
    // only after the writer has flushed, so a failure while writing leaves output as it was.
    const auto temp = output.getSiblingFile ("." + output.getFileName() + ".part");
    temp.deleteFile();

    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp);

        if (!stream->openedOk())
            return "cannot write " + output.getFullPathName();

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), Rhythmer::rhythmSampleRate, 2, bitsPerSample, {}, 0));

        if (writer == nullptr)
            return "cannot write " + output.getFullPathName();

        // Released only once the writer exists, so when createWriterFor fails the unique_ptr still
        // deletes the stream.
        stream.release(); // the writer owns the stream now

        // The input stays silent for the whole render; only out carries the machine's audio to the
        // writer.
        juce::AudioBuffer<float> in (2, block), out (2, block);
        in.clear();
        const float* inputs[2] = {in.getReadPointer (0), in.getReadPointer (1)};
        float* outputs[2] = {out.getWritePointer (0), out.getWritePointer (1)};
        rhythmer->Start();

        // The last block is shortened: a total of 1000 with blocks of 512 writes 512, then 488
        // frames, so exactly total frames are written.
        for (juce::int64 done = 0; done < total;)
        {
            const int n = (int) juce::jmin ((juce::int64) block, total - done);

            {
                // Same lock and order as the audio callback: a block is processed, then the sample
                // clock moves on by its length, so each block sees the transport at its own start.
                const juce::ScopedLock sl (g_cLocateLock);
                rhythmer->process (inputs, outputs, n);
                Synchronizer::getInstance()->Forward (n);
            }

            if (!writer->writeFromAudioSampleBuffer (out, 0, n))
            {
                // The writer is destroyed first so that it closes the file before temp is deleted.
                writer.reset();
                temp.deleteFile();
                return "cannot write " + output.getFullPathName();
            }

            done += n;
        }

        rhythmer->StopImmediately();

        if (!writer->flush())
        {
            writer.reset();
            temp.deleteFile();
            return "cannot write " + output.getFullPathName();
        }
    }

    // The writer went out of scope at the end of the block above, closing temp before it is moved.
    if (!temp.moveFileTo (output))
    {
        temp.deleteFile();
        return "cannot write " + output.getFullPathName();
    }

    transport.Reset();

    if (framesWritten != nullptr)
        *framesWritten = total;

    return {};
}

} // namespace K390
