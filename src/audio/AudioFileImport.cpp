// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "AudioFileImport.h"

#include "WavFormat.h"
#include "WavStreamWriter.h"
#include "lib/OutputFile.h"

#include <sndfile.h>
#include <soxr.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace K390
{
namespace
{
/** Frames decoded, converted and written at a time. */
constexpr int chunkFrames = 16384;

/** The gain of every channel past the first two in a mix-down: -3 dB. */
constexpr float extraChannelGain = 0.70710678f;

// Turns audio files into the program's 16-bit stereo WAV takes, and reads whole files as
// interleaved floats. openSource checks the file, looks at its first four bytes and opens it
// through libsndfile; checkInfo copies the header into SourceInfo and refuses a rate, channel
// count, length or emptiness out of range. convert then decodes in chunks, mixes to stereo,
// resamples with soxr when the rate differs from WavFormat::sampleRate, dithers unless the source
// already sits on the 16-bit grid, writes into an OutputFile's temporary and commits only at the
// end. probe stops after the checks, and readWhole decodes without mixing or converting. The two
// deleter types close the libsndfile handle and delete the converter on every return path.
struct SndFileCloser
{
    void operator() (SNDFILE* f) const noexcept { sf_close (f); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

struct SoxrDeleter
{
    void operator() (soxr* s) const noexcept { soxr_delete (s); }
};
using SoxrPtr = std::unique_ptr<soxr, SoxrDeleter>;

// Only the file name, not the path, in double quotes.
juce::String quoted (const juce::File& f) { return "\"" + f.getFileName() + "\""; }

// Rounds to whole seconds; hours are not padded, so 3725.4 gives "1:02:05".
juce::String clockText (double seconds)
{
    const auto s = (juce::int64) std::llround (seconds);
    return juce::String (s / 3600) + ":" + juce::String ((s / 60) % 60).paddedLeft ('0', 2) + ":"
           + juce::String (s % 60).paddedLeft ('0', 2);
}

// Decimal megabytes with one decimal: 2,500,000 bytes gives "2.5 MB".
juce::String megabytes (juce::int64 bytes) { return juce::String ((double) bytes / 1.0e6, 1) + " MB"; }

/** Whether the file starts as one of the containers read here (RIFF/RF64/Wave64 WAV, AIFF, CAF,
    AU, FLAC, Ogg) or as MPEG audio (an ID3 tag, or a frame's sync word). libsndfile tries MPEG
    last, for anything it knows no other way, and the decoder it hands a file of another kind to
    prints notes on stderr: such a file is refused before it gets there. */
bool looksLikeAudio (const juce::File& source)
{
    juce::FileInputStream in (source);
    unsigned char head[4] = {};

    // A file that cannot be opened, or is shorter than four bytes, is refused.
    if (! in.openedOk() || in.read (head, 4) != 4)
        return false;

    static constexpr const char* magics[] = { "RIFF", "RIFX", "RF64", "riff", "FORM", "caff", ".snd", "dns.", "fLaC", "OggS" };

    for (const auto* m : magics)
        if (std::memcmp (head, m, 4) == 0)
            return true;

    const bool id3 = std::memcmp (head, "ID3", 3) == 0;
    // An MPEG frame starts with a byte of all ones followed by three more set bits.
    const bool sync = head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
    return id3 || sync;
}

/** Opens a regular file for reading through libsndfile; the reason otherwise. */
SndFilePtr openSource (const juce::File& source, SF_INFO& info, juce::String& whyNot)
{
    if (const auto input = checkInputFile (source); input.failed())
    {
        whyNot = input.getErrorMessage();
        return {};
    }

    if (! looksLikeAudio (source))
    {
        whyNot = "it is not an audio file";
        return {};
    }

    // Cleared so that nothing left over in the caller's struct is passed to sf_open.
    info = {};
    SndFilePtr f (sf_open (source.getFullPathName().toRawUTF8(), SFM_READ, &info));

    if (f == nullptr)
    {
        whyNot = "it is not an audio file";
        return {};
    }

    return f;
}

juce::Result checkInfo (const SF_INFO& sf, AudioFileImport::SourceInfo& info, const AudioFileImport::Limits& limits)
{
    // Filled before any check, so a caller sees what the header said even when the file is
    // refused.
    info.sampleRate = sf.samplerate;
    info.channels = sf.channels;
    info.frames = sf.frames;
    info.majorFormat = sf.format & SF_FORMAT_TYPEMASK;
    info.subFormat = sf.format & SF_FORMAT_SUBMASK;

    if (sf.samplerate < WavFormat::minConvertibleRate || sf.samplerate > WavFormat::maxConvertibleRate)
        return juce::Result::fail ("its sample rate, " + juce::String (sf.samplerate) + " Hz, is out of range ("
                                   + juce::String (WavFormat::minConvertibleRate) + " to "
                                   + juce::String (WavFormat::maxConvertibleRate) + " Hz)");

    if (sf.channels <= 0 || sf.channels > 256)
        return juce::Result::fail ("it has " + juce::String (sf.channels) + " channels (1 to 256 can be read)");

    if (sf.frames <= 0)
        return juce::Result::fail ("it holds no sound");

    // The message gives the limit in whole minutes and the file's own length as h:mm:ss.
    if (info.seconds() > limits.maxSeconds)
        return juce::Result::fail ("it is longer than " + juce::String (juce::roundToInt (limits.maxSeconds / 60.0))
                                   + " minutes (" + clockText (info.seconds()) + ")");

    return juce::Result::ok();
}

/** Whether the decoded floats of this source fall on the 16-bit grid exactly. */
bool onSixteenBitGrid (int subFormat)
{
    // With these sources no dither is needed: the decoded value maps onto a 16-bit sample without
    // rounding.
    return subFormat == SF_FORMAT_PCM_16 || subFormat == SF_FORMAT_PCM_S8 || subFormat == SF_FORMAT_PCM_U8;
}

/** A small, fast generator for the dither: xorshift32, the same sequence for every conversion so
    that a file always converts to the same bytes. */
struct DitherNoise
{
    // A fixed seed, so each conversion starts the sequence afresh.
    juce::uint32 state = 0x9E3779B9u;

    float uniform() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The top 24 bits, scaled into [0, 1).
        return (float) (state >> 8) * (1.0f / 16777216.0f);
    }

    /** Triangular between -1 and 1 (in steps of the 16-bit grid). */
    float triangular() noexcept { return uniform() - uniform(); }
};

/** `x` (full scale 1) on the 16-bit grid, after adding `dither` steps of noise. */
juce::int16 toShort (float x, float dither) noexcept
{
    // Scaled to the 16-bit range, the noise added in whole steps, rounded to nearest; the clamp
    // stops a full-scale positive value from wrapping round to negative.
    const float v = std::nearbyint (x * WavFormat::toShort + dither);
    return (juce::int16) juce::jlimit (-32768.0f, 32767.0f, v);
}
} // namespace

juce::int64 AudioSourceInfo::framesAt (int rate) const noexcept
{
    // A zero rate gives 0 instead of a division by zero. Example, 44100 to 48000: (44100 × 48000 ×
    // 2 + 44100) / 88200 = 48000.5, truncated to 48000; the 128-bit product keeps long files from
    // overflowing.
    if (sampleRate <= 0)
        return 0;

    // Exact in integers: frames * rate / sampleRate, rounded half up.
    return (juce::int64) (((__int128) frames * rate * 2 + sampleRate) / ((__int128) sampleRate * 2));
}

void AudioFileImport::mixToStereo (const float* in, int channels, float* out, int frames) noexcept
{
    if (channels == 1)
    {
        // Mono: each sample goes to both sides.
        for (int i = 0; i < frames; ++i)
            out[2 * i] = out[2 * i + 1] = in[i];

        return;
    }

    if (channels == 2)
    {
        // Stereo is already interleaved as the output wants it.
        std::copy (in, in + 2 * frames, out);
        return;
    }

    // Keeps full scale: with 6 channels, 1 + 0.7071 × 4 = 3.83 and scale ≈ 0.261, so channels all
    // at 1 give (1 + 2.83) × 0.261 = 1.0 on each side.
    const float scale = 1.0f / (1.0f + extraChannelGain * (float) (channels - 2));

    for (int i = 0; i < frames; ++i)
    {
        const float* frame = in + (size_t) i * (size_t) channels;
        float both = 0.0f;

        // Every channel past the first two goes into both sides equally.
        for (int c = 2; c < channels; ++c)
            both += frame[c];

        out[2 * i] = (frame[0] + extraChannelGain * both) * scale;
        out[2 * i + 1] = (frame[1] + extraChannelGain * both) * scale;
    }
}

juce::Result AudioFileImport::probe (const juce::File& source, SourceInfo& info, const Limits& limits)
{
    SF_INFO sf{};
    juce::String whyNot;
    const auto f = openSource (source, sf, whyNot);

    if (f == nullptr)
        return juce::Result::fail (whyNot);

    return checkInfo (sf, info, limits);
}

juce::Result AudioFileImport::convert (const juce::File& source, const juce::File& destination,
                                       const Progress& progress, const Limits& limits)
{
    // Problems with the source are prefixed with its name; problems writing carry the
    // destination's name instead.
    auto failed = [&] (const juce::String& why) { return juce::Result::fail (quoted (source) + ": " + why); };

    SF_INFO sf{};
    juce::String whyNot;
    const auto in = openSource (source, sf, whyNot);

    if (in == nullptr)
        return failed (whyNot);

    SourceInfo info;

    if (const auto checked = checkInfo (sf, info, limits); checked.failed())
        return failed (checked.getErrorMessage());

    const bool resampling = info.sampleRate != WavFormat::sampleRate;
    // Worked out from the header before decoding, so the space check rests on the header's length
    // (an estimate for MP3).
    const juce::int64 expectedFrames = resampling ? info.framesAt (WavFormat::sampleRate) : info.frames;
    const juce::int64 needed = WavFormat::headerSize + expectedFrames * WavFormat::blockAlign;
    const auto folder = destination.getParentDirectory();
    // A non-negative freeBytes in the limits replaces asking the volume.
    const auto freeBytes = limits.freeBytes >= 0 ? limits.freeBytes : folder.getBytesFreeOnVolume();

    if (needed > freeBytes)
        return failed ("it needs " + megabytes (needed) + " as a take and the disk has " + megabytes (freeBytes)
                       + " free");

    OutputFile out (destination);

    if (out.getStatus().failed())
        return juce::Result::fail (quoted (destination) + ": " + out.getStatus().getErrorMessage());

    // Everything is written into the temporary; the destination is given only to commit at the
    // end.
    WavStreamWriter writer (out.getTemporary());

    if (! writer.isPlayable())
        return juce::Result::fail (quoted (destination) + " cannot be written: " + writer.getFailureReason());

    SoxrPtr resampler;

    if (resampling)
    {
        // Interleaved floats in and out, two channels because the mix to stereo comes first.
        const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
        soxr_error_t error = nullptr;
        resampler.reset (soxr_create ((double) info.sampleRate, (double) WavFormat::sampleRate, 2, &error, &io,
                                      &quality, nullptr));

        if (resampler == nullptr || error != nullptr)
            return failed (juce::String ("its rate cannot be converted (") + (error != nullptr ? error : "") + ")");
    }

    // Only when samples pass through unchanged (no converter, a copy or duplicate for one or two
    // channels, a source on the grid) is the dither left out, so such a file converts to the very
    // same samples.
    const bool exact = ! resampling && info.channels <= 2 && onSixteenBitGrid (info.subFormat);
    DitherNoise noise;
    DitherNoise* dither = exact ? nullptr : &noise;

    // One frame of leeway; decoded frames are counted against this, so a header that understates
    // the length cannot get past the limit.
    const auto maxSourceFrames = (juce::int64) (limits.maxSeconds * info.sampleRate) + 1;
    // Room for one chunk's worth of output at the rate ratio plus a margin: a source at a quarter
    // of the output rate gives 4 × 16384 + 1024 frames.
    const size_t outCapacity = (size_t) std::ceil (chunkFrames * (double) WavFormat::sampleRate / info.sampleRate) + 1024;
    std::vector<float> decoded ((size_t) chunkFrames * (size_t) info.channels);
    std::vector<float> stereo ((size_t) chunkFrames * 2);
    std::vector<float> converted (outCapacity * 2);
    std::vector<juce::int16> shorts (outCapacity * 2);
    juce::int64 read = 0, written = 0;

    auto write = [&] (const float* frames, size_t count) -> bool
    {
        // A mono source stays mono: both sides get the same noise.
        for (size_t i = 0; i < count; ++i)
        {
            const float left = dither != nullptr ? dither->triangular() : 0.0f;
            // For a mono source the right side reuses the left's noise, so both sides stay
            // identical.
            const float right = dither == nullptr ? 0.0f : (info.channels == 1 ? left : dither->triangular());
            shorts[2 * i] = toShort (frames[2 * i], left);
            shorts[2 * i + 1] = toShort (frames[2 * i + 1], right);
        }

        // `written` is the frame position the block goes to, and grows only after a write
        // succeeds.
        if (! writer.writeSamples (written, shorts.data(), (int) count))
            return false;

        written += (juce::int64) count;
        return true;
    };

    auto writeFailure = [&]
    {
        const auto reason = writer.getFailureReason();
        return juce::Result::fail (quoted (destination) + " cannot be written: "
                                   + (reason.isNotEmpty() ? reason : out.describeWriteFailure()));
    };

    for (;;)
    {
        // Zero frames at the end; a read error also ends the loop and is looked at afterwards
        // through sf_error.
        const auto got = sf_readf_float (in.get(), decoded.data(), chunkFrames);

        if (got <= 0)
            break;

        read += got;

        if (read > maxSourceFrames)
            return failed ("it is longer than " + juce::String (juce::roundToInt (limits.maxSeconds / 60.0))
                           + " minutes");

        mixToStereo (decoded.data(), info.channels, stereo.data(), (int) got);

        if (resampler != nullptr)
        {
            size_t used = 0;

            // soxr may take only part of the input when its output fills, so the chunk is fed
            // again from where it stopped until all of it is used.
            while (used < (size_t) got)
            {
                size_t consumed = 0, produced = 0;

                if (soxr_process (resampler.get(), stereo.data() + used * 2, (size_t) got - used, &consumed,
                                  converted.data(), outCapacity, &produced)
                    != nullptr)
                    return failed ("its rate cannot be converted");

                used += consumed;

                if (produced > 0 && ! write (converted.data(), produced))
                    return writeFailure();
            }
        }
        else if (! write (stereo.data(), (size_t) got))
        {
            return writeFailure();
        }

        // Clamped because an MP3's header length is an estimate that decoding can pass; a false
        // answer from the callback cancels.
        if (progress && ! progress (juce::jlimit (0.0, 1.0, (double) read / (double) juce::jmax<juce::int64> (1, info.frames))))
            return juce::Result::fail (cancelled);
    }

    if (sf_error (in.get()) != SF_ERR_NO_ERROR)
        return failed (juce::String ("it cannot be decoded (") + sf_strerror (in.get()) + ")");

    // A lossless file whose header promises more than it holds was cut short; an MP3's length
    // without a LAME/Xing header is an estimate, and a few frames may differ.
    if (info.majorFormat != SF_FORMAT_MPEG && read < info.frames)
        return failed ("it is cut short (" + juce::String (read) + " of " + juce::String (info.frames) + " frames)");

    // Reached when the header promised frames for an MPEG file that then decoded none.
    if (read == 0)
        return failed ("it holds no sound");

    // Flushing the converter: null input tells soxr the input has ended.
    if (resampler != nullptr)
    {
        // The converter's tail, up to the exact length of the converted duration.
        const auto wanted = SourceInfo{ info.sampleRate, 2, read, 0, 0 }.framesAt (WavFormat::sampleRate);

        for (;;)
        {
            size_t produced = 0;

            if (soxr_process (resampler.get(), nullptr, 0, nullptr, converted.data(), outCapacity, &produced) != nullptr)
                return failed ("its rate cannot be converted");

            if (produced == 0)
                break;

            // Trims the tail to the length from the frames actually read, not the header's count.
            produced = (size_t) juce::jmin<juce::int64> ((juce::int64) produced, wanted - written);

            if (produced > 0 && ! write (converted.data(), produced))
                return writeFailure();

            if (written >= wanted)
                break;
        }

        // soxr may stop a frame short of the rounded length: the last frame is then silence.
        if (written < wanted)
        {
            // Silence; it still gets dither, as `exact` is false whenever the rate is converted.
            std::fill (converted.begin(), converted.end(), 0.0f);

            while (written < wanted)
                if (! write (converted.data(), (size_t) juce::jmin<juce::int64> ((juce::int64) outCapacity, wanted - written)))
                    return writeFailure();
        }
    }

    // Both the result of finishing and any failure flagged during earlier writes count.
    if (! writer.finish() || writer.hasFailed())
        return writeFailure();

    if (progress && ! progress (1.0))
        return juce::Result::fail (cancelled);

    // Only now does the take appear under its own name.
    if (const auto committed = out.commit(); committed.failed())
        return juce::Result::fail (quoted (destination) + " cannot be written: " + committed.getErrorMessage());

    return juce::Result::ok();
}

juce::Result AudioFileImport::readWhole (const juce::File& source, std::vector<float>& interleaved, SourceInfo& info,
                                         double maxSeconds)
{
    SF_INFO sf{};
    juce::String whyNot;
    const auto in = openSource (source, sf, whyNot);

    if (in == nullptr)
        return juce::Result::fail (whyNot);

    // Only the length limit is set here; the other limits keep their defaults.
    Limits limits;
    limits.maxSeconds = maxSeconds;

    if (const auto checked = checkInfo (sf, info, limits); checked.failed())
        return checked;

    const auto maxFrames = (juce::int64) (maxSeconds * info.sampleRate) + 1;
    interleaved.clear();
    // The smaller of header length and limit, as the header may overstate either.
    interleaved.reserve ((size_t) juce::jmin (info.frames, maxFrames) * (size_t) info.channels);
    std::vector<float> chunk ((size_t) chunkFrames * (size_t) info.channels);
    juce::int64 read = 0;

    for (;;)
    {
        const auto got = sf_readf_float (in.get(), chunk.data(), chunkFrames);

        if (got <= 0)
            break;

        read += got;

        if (read > maxFrames)
            return juce::Result::fail ("it is longer than " + clockText (maxSeconds));

        // The source's channels are kept as they are, with no mixing.
        interleaved.insert (interleaved.end(), chunk.begin(), chunk.begin() + got * info.channels);
    }

    if (sf_error (in.get()) != SF_ERR_NO_ERROR)
        return juce::Result::fail (juce::String ("it cannot be decoded (") + sf_strerror (in.get()) + ")");

    if (info.majorFormat != SF_FORMAT_MPEG && read < info.frames)
        return juce::Result::fail ("it is cut short (" + juce::String (read) + " of " + juce::String (info.frames)
                                   + " frames)");

    // The decoded count replaces the header's, which for MP3 was an estimate.
    info.frames = read;
    return read > 0 ? juce::Result::ok() : juce::Result::fail ("it holds no sound");
}

} // namespace K390
