#pragma once

#include "YXMLLib.h"

/** A parsed XML document, made from a text or from a file.

    Files are read with Utilities::loadTextFile(), so malformed UTF-8 never reaches the parser.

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

    /** The text with every processing instruction ("<?...?>") after the prolog removed. The
        framework's parser loops forever on a processing instruction followed by text inside an
        element, and none of the application's formats uses them, so they are dropped first. */
    static juce::String withoutInnerProcessingInstructions (const juce::String& text);

private:
    juce::XmlDocument document;
    std::unique_ptr<juce::XmlElement> root;
    bool parsed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (YXMLDocument)
};
