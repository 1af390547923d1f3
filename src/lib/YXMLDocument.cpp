#include "YXMLDocument.h"

#include "Utilities.h"
#include "YXMLParser.h"

YXMLDocument::YXMLDocument (const juce::String& source) : text (source) {}

YXMLDocument::YXMLDocument (const juce::File& file) : text (Utilities::loadTextFile (file)) {}

juce::XmlElement* YXMLDocument::getRoot()
{
    if (! parsed)
    {
        parsed = true;

        root = YXMLParser::parse (text, error);
        text.clear();
    }

    return root.get();
}

juce::String YXMLDocument::getLastParseError()
{
    getRoot();
    return error;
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
