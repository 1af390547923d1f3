#pragma once

#include "YXMLLib.h"

/** A parsed XML document, made from a text or from a file.

    Files are read with Utilities::loadTextFile(), so malformed UTF-8 never reaches the parser,
    and parsed with YXMLParser, which stays within its input however the document is made.

    The root element is parsed on first use and kept (owned) until the document is destroyed. The
    search functions apply YXMLLib's path access to the root.
*/
class YXMLDocument
{
public:
    explicit YXMLDocument (const juce::String& text);
    explicit YXMLDocument (const juce::File& file);

    /** The root element, or null when the document does not parse. */
    juce::XmlElement* getRoot();

    /** The parser's message when the document did not parse; empty otherwise. */
    juce::String getLastParseError();

    juce::XmlElement* search (const juce::String& path);
    juce::String searchGetString (const juce::String& path);
    int searchGetInt (const juce::String& path, int defaultValue);
    juce::XmlElement* searchQuery (const juce::String& query);
    juce::String searchQueryGetString (const juce::String& query);
    int searchQueryGetInt (const juce::String& query, int defaultValue);

private:
    juce::String text;
    std::unique_ptr<juce::XmlElement> root;
    juce::String error;
    bool parsed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (YXMLDocument)
};
