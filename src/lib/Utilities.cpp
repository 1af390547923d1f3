// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Utilities.h"

#include "AppInfo.h"
#include "ArchiveReader.h"
#include "FlyWeight.h"
#include "OutputFile.h"
#include "Denormal.h"
#include "PictureScale.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Utilities
{
void SplitString (juce::StringArray& array, const juce::String& text, juce::juce_wchar character)
{
    // start is the index just past the last separator found, and each pass adds the piece from
    // there up to the next separator. For "a,,b" split on ',' the pieces are "a", "" and "b"; for
    // "a," they are "a" and "", because a trailing separator gives a final empty piece.
    int start = 0;

    for (;;)
    {
        const int found = text.indexOfChar (start, character);

        // No separator is left, so the rest of the text is the last piece. It is empty when the
        // text ended with the separator.
        if (found < 0)
        {
            array.add (text.substring (start));
            return;
        }

        array.add (text.substring (start, found));
        start = found + 1;
    }
}

namespace
{
/** Length of the well-formed UTF-8 sequence starting at `p` (at most `left` bytes), or 0. */
size_t validSequenceLength (const juce::uint8* p, size_t left)
{
    const auto lead = p[0];

    if (lead == 0) // a NUL would end the text early; it is replaced like any malformed byte
        return 0;

    if (lead < 0x80)
        return 1;

    // The lead byte fixes the length. For some leads the allowed range of the second byte is
    // narrowed, so that overlong forms, surrogates and code points above U+10FFFF count as
    // malformed. Leads 0x80 to 0xc1 (continuation bytes and overlong two-byte leads) and leads
    // from 0xf5 up fall to the final else.
    size_t length;
    juce::uint8 low = 0x80, high = 0xbf; // allowed range of the second byte

    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        // For example, E0 80 80 would encode U+0000 in three bytes. With low raised to 0xa0, its
        // second byte fails the check below.
        if (lead == 0xe0) low = 0xa0;  // no overlong forms
        if (lead == 0xed) high = 0x9f; // no surrogates
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f; // nothing beyond U+10FFFF
    }
    else
        return 0;

    // A sequence cut off by the end of the data is malformed as a whole. Its lead is then
    // replaced, and the following bytes are judged on their own.
    if (left < length || p[1] < low || p[1] > high)
        return 0;

    // The third and fourth bytes only need to be continuation bytes; the narrowed range applies to
    // the second byte alone.
    for (size_t i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xbf)
            return 0;

    return length;
}
} // namespace

juce::String decodeUtf8 (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    // The stream starts with room for size + 16 bytes. Each replaced byte adds two more bytes than
    // it takes, so mostly malformed input grows the stream beyond that.
    juce::MemoryOutputStream clean (size + 16);

    for (size_t i = 0; i < size;)
    {
        if (const auto length = validSequenceLength (bytes + i, size - i); length > 0)
        {
            clean.write (bytes + i, length);
            i += length;
        }
        else
        {
            // These are the UTF-8 bytes of U+FFFD. Only the one offending byte is skipped, so the
            // next byte gets its own chance to start a sequence. E.g. C3 28: C3 needs a
            // continuation byte and 0x28 is not one, so the output is U+FFFD followed by "(".
            clean.write ("\xef\xbf\xbd", 3);
            ++i;
        }
    }

    return juce::String::fromUTF8 (static_cast<const char*> (clean.getData()), (int) clean.getDataSize());
}

bool isValidUtf8 (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    // Stops at the first byte that starts no well-formed sequence; empty data (size 0) answers
    // true.
    for (size_t i = 0; i < size;)
    {
        const auto length = validSequenceLength (bytes + i, size - i);

        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

juce::String decodeText (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    // FF FE and FE FF are the two UTF-16 byte-order marks, which JUCE's createStringFromData
    // recognises. The size is capped at the largest int because that function takes an int length.
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return juce::String::createStringFromData (data,
                                                   (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    // EF BB BF is the UTF-8 byte-order mark. It is skipped here so it does not appear in the text,
    // whereas decodeUtf8() alone would keep it.
    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        return decodeUtf8 (bytes + 3, size - 3);

    return decodeUtf8 (bytes, size);
}

juce::Result readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    data.reset();

    // Without O_NONBLOCK, opening a pipe would wait for a writer; the kind of file is checked on
    // what was opened, so it cannot change between the check and the read.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    // errno is read right after the failed open, before any other call can change it. O_CLOEXEC
    // keeps the descriptor out of processes started while it is open.
    if (fd < 0)
        return juce::Result::fail ("cannot open it (" + juce::String (std::strerror (errno)) + ")");

    struct stat info;
    juce::Result result = juce::Result::ok();

    // Type and size come from fstat on the descriptor just opened. A folder, pipe or device fails
    // S_ISREG and is never read, and a file already over maxBytes is refused without reading any
    // of it.
    if (::fstat (fd, &info) != 0 || !S_ISREG (info.st_mode))
        result = juce::Result::fail ("not a regular file");
    else if ((juce::int64) info.st_size > maxBytes)
        result = juce::Result::fail ("larger than " + juce::String (maxBytes) + " bytes");

    if (result.wasOk())
    {
        // Read one byte more than allowed, so a file that grew since fstat() is refused too.
        data.setSize ((size_t) info.st_size + 1);
        size_t filled = 0;

        for (;;)
        {
            // When the buffer is full and already holds more than maxBytes, the loop stops.
            // Otherwise the buffer grows to double plus 4096, but never past maxBytes + 1.
            // Example: maxBytes 10 and fstat size 4 give a 5-byte buffer. If the file has grown to
            // 12 bytes, the buffer fills, grows to min(11, 4106) = 11, fills again, and 11 > 10
            // ends the loop with the size failure.
            if (filled == data.getSize())
            {
                if ((juce::int64) filled > maxBytes)
                    break;

                data.setSize (juce::jmin ((size_t) maxBytes + 1, filled * 2 + 4096));
            }

            const auto got = ::read (fd, static_cast<char*> (data.getData()) + filled, data.getSize() - filled);

            // A read interrupted by a signal before it transferred anything is retried.
            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
            {
                result = juce::Result::fail ("cannot read it (" + juce::String (std::strerror (errno)) + ")");
                break;
            }

            // A return of 0 is end of file, the normal end of the loop.
            if (got == 0)
                break;

            filled += (size_t) got;
        }

        if (result.wasOk() && (juce::int64) filled > maxBytes)
            result = juce::Result::fail ("larger than " + juce::String (maxBytes) + " bytes");

        // On success the block is trimmed to the bytes actually read; on any failure it is left
        // empty, so callers never see partial content.
        data.setSize (result.wasOk() ? filled : 0);
    }

    ::close (fd);
    // The descriptor has been closed on every path that opened it, whether the result is success
    // or failure.
    return result;
}

juce::String loadTextFile (const juce::File& file, juce::int64 maxBytes, juce::String* error)
{
    juce::MemoryBlock data;
    const auto read = readRegularFile (file, maxBytes, data);

    // The message is written even on success, where it is empty, so a string reused across calls
    // is cleared.
    if (error != nullptr)
        *error = read.getErrorMessage();

    if (read.failed())
        return {};

    return decodeText (data.getData(), data.getSize());
}

bool writeFileAtomically (const juce::File& file, const juce::String& text)
{
    // JUCE's writeText is called with asUTF16 false, no byte-order mark and no line-ending
    // conversion, so the text goes out as UTF-8 exactly as it is.
    return writeFileAtomically (file, [&text] (juce::OutputStream& out) { return out.writeText (text, false, false, nullptr); });
}

bool writeFileAtomically (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write,
                          size_t bufferSize)
{
    // Only the success flag of OutputFile::write is passed on; the reason it gives is dropped
    // here.
    return K390::OutputFile::write (file, write, bufferSize).wasOk();
}

bool writeXmlAtomically (const juce::File& file, const juce::XmlElement& root)
{
    juce::XmlElement::TextFormat format;
    // customEncoding puts UTF-8 into the XML declaration, and newLineChars gives "\n" line breaks
    // on every platform.
    format.customEncoding = "UTF-8";
    format.newLineChars = "\n";
    return writeFileAtomically (file, root.toString (format));
}

juce::Image getImage (const juce::String& group, const juce::String& name)
{
    static const juce::String common ("Common:");
    juce::String groupName (group), imageName (name);

    // E.g. "Common:Close" asked for in any group becomes "Close.png" in group "Common", while
    // "knob.jpg" keeps its name and group.
    if (name.startsWith (common))
    {
        groupName = "Common";
        imageName = name.substring (common.length());
    }

    if (! imageName.containsChar ('.'))
        imageName << ".png";

    auto* cache = FlyWeight::getInstance();
    jassert (cache != nullptr);

    // In builds where jassert does nothing, a missing cache gives a null image rather than a null
    // dereference.
    if (cache == nullptr)
        return {};

    {
        const juce::ScopedLock sl (cache->getLock());

        // This first lookup runs under the lock; a hit returns without touching the archive.
        if (auto cached = cache->getNode (groupName)->getObj (imageName); cached.isValid())
            return cached;
    }

    // Read outside the lock; the node is looked up again afterwards, as it may have been
    // released meanwhile.
    const auto image = ArchiveReader::createImage (AppInfo::getImgPathOf (groupName, imageName));

    // A failed read caches nothing, so a later call for the same image tries the archive again.
    if (! image.isValid())
        return {};

    // In a scaled window the picture carries its sharp twin, drawn at twice its size.
    if (K390::PictureScale::get() > 1)
        K390::PictureScale::pair (image, ArchiveReader::createImage (AppInfo::getImgPathOf (
                                             groupName, K390::PictureScale::sharpName (imageName))));

    const juce::ScopedLock sl (cache->getLock());
    auto* node = cache->getNode (groupName);

    // Another thread may have read and cached the same image meanwhile. The cached one is
    // returned, so every caller shares one image and this copy is dropped.
    if (auto cached = node->getObj (imageName); cached.isValid())
        return cached;

    node->addObj (imageName, image);
    return image;
}

namespace
{
/** The position of `value` in the range between `a` and `b`, 0 at the lower end, 1 at the upper. */
double proportion (double value, double a, double b) { return (value - juce::jmin (a, b)) / std::abs (b - a); }

double toOutputRange (double f, double outA, double outB)
{
    return juce::jmin (outA, outB) + f * std::abs (outB - outA);
}

/** The curve of `type` raised to `exponent`, from the input range to the output range. */
double mapCurve (int type, double exponent, double value, double rangeA, double rangeB, double outA, double outB)
{
    // Example: CURVE_POWER, exponent 2, value 5 in 0..10, output 0..100. Then x = 0.5, f = 0.25
    // and the result is 25; CURVE_INVERTED_POWER gives f = 0.75 and 75. The reversed range 10..0
    // gives the same x, since proportion() measures from the lower end.
    if (type == CURVE_LINEAR)
        return value;

    // Equal rangeA and rangeB would divide by zero in proportion(), so that case answers 0 before
    // proportion() is called.
    if ((type != CURVE_POWER && type != CURVE_INVERTED_POWER) || rangeA == rangeB)
        return 0.0;

    const double x = proportion (value, rangeA, rangeB);
    const double f = type == CURVE_POWER ? std::pow (x, exponent) : 1.0 - std::pow (1.0 - x, exponent);
    return toOutputRange (f, outA, outB);
}
} // namespace

double ToCurve (int type, double power, double value, double rangeA, double rangeB, double outA, double outB)
{
    return mapCurve (type, power, value, rangeA, rangeB, outA, outB);
}

double FromCurve (int type, double power, double value, double rangeA, double rangeB, double outA, double outB)
{
    // The reciprocal power is passed. With power 2, value 5 in 0..10 onto 0..100, x = 0.5 and
    // 0.5^0.5 ≈ 0.707, giving about 70.7 where ToCurve gives 25.
    return mapCurve (type, 1.0 / power, value, rangeA, rangeB, outA, outB);
}

juce::int64 SnappedSamplePos (juce::int64 position, int tempo, double sampleRate)
{
    // Example: tempo 120 at 48000 Hz is 0.5 s × 48000 = 24000 samples per beat. Position 50000
    // gives trunc(2.083) = 2 beats, so 48000; position -30000 gives trunc(-1.25) = -1 beat, so
    // -24000.
    const double beatSeconds = tempo != 0 ? 60.0 / tempo : 0.5;
    const double samplesPerBeat = beatSeconds * (sampleRate != 0.0 ? sampleRate : 44100.0);
    return (juce::int64) (std::trunc ((double) position / samplesPerBeat) * samplesPerBeat);
}

namespace
{
/** Calls `apply (k, gain)` for each index of the block inside the fade, with the fade-in gain. */
template <typename Apply>
void forEachFadeIndex (int length, juce::int64 blockStart, juce::int64 fadeStart, int count, Apply&& apply)
{
    // offset is where the fade starts relative to the block, negative when it began in an earlier
    // block. Example: length 100, blockStart 1000, fadeStart 950, count 64 give offset -50, so
    // indices 0..49 are touched with gains 0.50 to 0.99. The fade's last sample gets (length - 1)
    // / length, never exactly 1.
    const juce::int64 offset = fadeStart - blockStart;
    const juce::int64 end = juce::jmin ((juce::int64) count, offset + length);

    for (juce::int64 k = juce::jmax ((juce::int64) 0, offset); k < end; ++k)
        apply ((int) k, (float) (k - offset) / (float) length);
}
} // namespace

void IPExec (bool fadeIn, int length, juce::int64 blockStart, juce::int64 fadeStart, int count, float* samples)
{
    forEachFadeIndex (length, blockStart, fadeStart, count,
                      [=] (int k, float rise)
                      {
                          // A fade-out uses 1 - rise, so its gain runs from 1 down to 1 / length.
                          samples[k] *= fadeIn ? rise : 1.0f - rise;
                          K390::kill_denormal_by_quantization (samples[k]);
                      });
}

void IPExecToStream (bool fadeIn, int length, juce::int64 blockStart, juce::int64 fadeStart, int count, short* samples)
{
    forEachFadeIndex (length, blockStart, fadeStart, count,
                      [=] (int k, float rise)
                      {
                          float gain = rise;

                          if (! fadeIn)
                          {
                              gain = 1.0f - rise;
                              K390::kill_denormal_by_quantization (gain);
                          }

                          // Frame k is the left and right pair at 2k and 2k + 1. The float product
                          // is cast back to short, which truncates toward zero.
                          samples[2 * k] = (short) (samples[2 * k] * gain);
                          samples[2 * k + 1] = (short) (samples[2 * k + 1] * gain);
                      });
}

juce::String AppGetUserName()
{
    struct passwd entry;
    struct passwd* found = nullptr;
    // The 4096 bytes hold the strings of the passwd entry. A failing call, including one whose
    // strings do not fit, or a missing entry falls back to JUCE's logon name.
    char buffer[4096];

    if (::getpwuid_r (::getuid(), &entry, buffer, sizeof (buffer), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr)
        return juce::String::fromUTF8 (found->pw_name);

    return juce::SystemStats::getLogonName();
}
} // namespace Utilities
