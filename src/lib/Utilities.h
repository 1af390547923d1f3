#pragma once

#include <juce_core/juce_core.h>

/** Small helpers shared across the application. */
namespace Utilities
{
/** Appends to `array` the pieces of `text` between occurrences of `character`, left to right,
    empty pieces included. A text without the character gives one piece (possibly empty). */
void SplitString (juce::StringArray& array, const juce::String& text, juce::juce_wchar character);

/** Writes `text` to `file` through a temporary sibling that is renamed into place, so a failed
    write leaves the old file as it was. Answers false (and leaves no temporary behind) on failure. */
bool writeFileAtomically (const juce::File& file, const juce::String& text);

/** As writeFileAtomically, for an XML document with the standard declaration in UTF-8. */
bool writeXmlAtomically (const juce::File& file, const juce::XmlElement& root);
} // namespace Utilities
