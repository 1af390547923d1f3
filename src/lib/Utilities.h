// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** Small helpers shared across the application. */
namespace Utilities
{
/** The skin image `name` of the image group `group`, from the image cache; read from the
    group's resource archive (AppInfo::getImgPathOf) and cached on a miss. A name starting with
    "Common:" is looked up in the group "Common" instead, without that prefix; a name without a
    '.' gets ".png" appended. A null image when it cannot be read or decoded (nothing is cached
    then, so the next call tries again). Any thread. */
juce::Image getImage (const juce::String& group, const juce::String& name);

/** Curve shapes of ToCurve and FromCurve. */
enum CURVE_TYPE
{
    CURVE_POWER = 0,         // x^p
    CURVE_LINEAR = 1,        // no mapping: the value is answered unchanged
    CURVE_INVERTED_POWER = 2 // 1 - (1 - x)^p
};

/** Maps `value` from the range between `rangeA` and `rangeB` onto the curve `type` of power
    `power`, then onto the range from min(outA, outB) up to max(outA, outB). CURVE_LINEAR answers
    `value` itself; an unknown type, or an empty input range, answers 0. */
double ToCurve (int type, double power, double value, double rangeA, double rangeB, double outA, double outB);

/** The inverse curve of ToCurve (the power's root); same rules for CURVE_LINEAR, unknown types
    and empty ranges. */
double FromCurve (int type, double power, double value, double rangeA, double rangeB, double outA, double outB);

/** `position` rounded toward zero to a whole beat at `tempo` beats per minute (0: beats of half
    a second) and `sampleRate` (0: 44100). Synchronizer::snapToBeat() snaps to the transport's
    beat. */
juce::int64 SnappedSamplePos (juce::int64 position, int tempo, double sampleRate);

/** A linear fade of `length` samples starting at the absolute sample `fadeStart`, applied to the
    part of it that falls in one channel's block of `count` samples starting at `blockStart`
    (the fade may have begun in an earlier block). Samples outside the fade are not touched.
    Audio thread: no allocation. */
void IPExec (bool fadeIn, int length, juce::int64 blockStart, juce::int64 fadeStart, int count, float* samples);

/** IPExec over `count` interleaved stereo frames of 16-bit samples. */
void IPExecToStream (bool fadeIn, int length, juce::int64 blockStart, juce::int64 fadeStart, int count, short* samples);

/** The login user's name from the system's user database (the environment's when that has none). */
juce::String AppGetUserName();

/** Always false: kept for callers written for an older system. */
inline bool isVista() { return false; }

/** Appends to `array` the pieces of `text` between occurrences of `character`, left to right,
    empty pieces included. A text without the character gives one piece (possibly empty). */
void SplitString (juce::StringArray& array, const juce::String& text, juce::juce_wchar character);

/** Text from bytes read from outside (files, downloads): UTF-8, with a byte-order mark dropped and
    every malformed sequence (and every NUL) replaced by U+FFFD, so that no parser ever sees invalid UTF-8. Data
    starting with a UTF-16 byte-order mark is read as UTF-16. */
juce::String decodeText (const void* data, size_t size);

/** Bytes that are UTF-8 and nothing else (names, not documents): every malformed sequence (and
    every NUL) becomes U+FFFD; a leading byte-order mark is kept as the character it is. */
juce::String decodeUtf8 (const void* data, size_t size);

/** True when `size` bytes are well-formed UTF-8 without NUL: exactly the bytes that decodeUtf8()
    turns into a text whose UTF-8 form is the same bytes. */
bool isValidUtf8 (const void* data, size_t size);

/** Reads the whole of `file` into `data`, when it is a regular file (a symbolic link is followed to
    one) of at most `maxBytes`. Anything else (a folder, a pipe, a device such as /dev/zero, a larger
    file) is refused at once, without waiting on it or reading it; the result then says why. */
juce::Result readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);

/** The whole content of a text file read with readRegularFile(), decoded as decodeText() does;
    empty when it is refused or cannot be read (with the reason in `error` when given). */
juce::String loadTextFile (const juce::File& file, juce::int64 maxBytes, juce::String* error = nullptr);

/** Writes `text` to `file` through a temporary sibling that is renamed into place, so a failed
    write leaves the old file as it was. Answers false (and leaves no temporary behind) on failure,
    also when something other than a regular file is at `file` (a folder, a pipe, a device: it is
    left alone). K390::OutputFile::write() does the same and says why. */
bool writeFileAtomically (const juce::File& file, const juce::String& text);

/** Writes `file` through a temporary sibling as above, the content coming from `write`, which
    answers false when it could not produce it (nothing is replaced then). `bufferSize` is the
    output stream's buffer. */
bool writeFileAtomically (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write,
                          size_t bufferSize = 16384);

/** As writeFileAtomically, for an XML document with the standard declaration in UTF-8. */
bool writeXmlAtomically (const juce::File& file, const juce::XmlElement& root);
} // namespace Utilities
