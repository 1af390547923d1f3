#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Small helpers shared across the application. */
namespace Utilities
{
/** Appends to `array` the pieces of `text` between occurrences of `character`, left to right,
    empty pieces included. A text without the character gives one piece (possibly empty). */
void SplitString (juce::StringArray& array, const juce::String& text, juce::juce_wchar character);

/** Text from bytes read from outside (files, downloads): UTF-8, with a byte-order mark dropped and
    every malformed sequence (and every NUL) replaced by U+FFFD, so that no parser ever sees invalid UTF-8. Data
    starting with a UTF-16 byte-order mark is read as UTF-16. */
juce::String decodeText (const void* data, size_t size);

/** The whole content of a text file, decoded as decodeText() does; empty when it cannot be read. */
juce::String loadTextFile (const juce::File& file);

/** Writes `text` to `file` through a temporary sibling that is renamed into place, so a failed
    write leaves the old file as it was. Answers false (and leaves no temporary behind) on failure. */
bool writeFileAtomically (const juce::File& file, const juce::String& text);

/** Writes `file` through a temporary sibling as above, the content coming from `write`, which
    answers false when it could not produce it (nothing is replaced then). `bufferSize` is the
    output stream's buffer. */
bool writeFileAtomically (const juce::File& file, const std::function<bool (juce::OutputStream&)>& write,
                          size_t bufferSize = 16384);

/** As writeFileAtomically, for an XML document with the standard declaration in UTF-8. */
bool writeXmlAtomically (const juce::File& file, const juce::XmlElement& root);
} // namespace Utilities
