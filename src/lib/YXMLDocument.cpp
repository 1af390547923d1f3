#include "YXMLDocument.h"

#include "Utilities.h"

juce::String YXMLDocument::withoutInnerProcessingInstructions (const juce::String& text)
{
    if (! text.contains ("<?"))
        return text;

    // Skip the prolog: white space, the XML declaration, comments and a document type.
    auto p = text.getCharPointer();

    for (;;)
    {
        p.incrementToEndOfWhitespace();
        int skip = -1;

        if (p.compareUpTo (juce::CharPointer_ASCII ("<?"), 2) == 0)
            skip = (int) p.indexOf (juce::CharPointer_ASCII ("?>")) + 2;
        else if (p.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0)
            skip = (int) p.indexOf (juce::CharPointer_ASCII ("-->")) + 3;
        else if (p.compareUpTo (juce::CharPointer_ASCII ("<!"), 2) == 0)
            skip = (int) p.indexOf ((juce::juce_wchar) '>') + 1;

        if (skip <= 0)
            break;

        p += skip;
    }

    const auto prologLength = (int) text.getCharPointer().lengthUpTo (p); // characters, not bytes
    juce::String result = text.substring (0, prologLength);
    auto rest = text.substring (prologLength);

    for (;;)
    {
        const int start = rest.indexOf ("<?");
        const int end = start >= 0 ? rest.indexOf (start + 2, "?>") : -1;

        if (end < 0)
            break;

        result += rest.substring (0, start);
        rest = rest.substring (end + 2);
    }

    return result + rest;
}

YXMLDocument::YXMLDocument (const juce::String& text) : document (withoutInnerProcessingInstructions (text)) {}

YXMLDocument::YXMLDocument (const juce::File& file)
    : document (withoutInnerProcessingInstructions (Utilities::loadTextFile (file)))
{
}

juce::XmlElement* YXMLDocument::getRoot()
{
    if (! parsed)
    {
        parsed = true;
        root = document.getDocumentElement();
    }

    return root.get();
}

juce::String YXMLDocument::getLastParseError()
{
    getRoot();
    return document.getLastParseError();
}

juce::XmlElement* YXMLDocument::search (const juce::String& path) { return YXMLLib::search (getRoot(), path); }

juce::String YXMLDocument::searchGetString (const juce::String& path)
{
    return YXMLLib::searchGetString (getRoot(), path);
}

int YXMLDocument::searchGetInt (const juce::String& path, int defaultValue)
{
    return YXMLLib::searchGetInt (getRoot(), path, defaultValue);
}

juce::XmlElement* YXMLDocument::searchQuery (const juce::String& query)
{
    return YXMLLib::searchQuery (getRoot(), query);
}

juce::String YXMLDocument::searchQueryGetString (const juce::String& query)
{
    return YXMLLib::searchQueryGetString (getRoot(), query);
}

int YXMLDocument::searchQueryGetInt (const juce::String& query, int defaultValue)
{
    return YXMLLib::searchQueryGetInt (getRoot(), query, defaultValue);
}
