// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "YXMLDocument.h"

#include "Utilities.h"
#include "YXMLParser.h"

namespace
{
void logRefused (const juce::File& file, const juce::String& reason)
{
    juce::Logger::writeToLog ("Refused the document " + file.getFullPathName() + ": " + reason + ".");
}
} // namespace

YXMLDocument::YXMLDocument (const juce::String& sourceText)
    : text (sourceText)
{
}

YXMLDocument::YXMLDocument (const juce::File& file)
    : source (file)
{
    // For a refused or unreadable file, error holds the reason and text stays empty.
    text = Utilities::loadTextFile (file, maxFileSize, &error);

    if (error.isNotEmpty())
    {
        // Marking the document parsed keeps getRoot() from parsing the empty text, which would
        // replace the read error with a parse error; the root stays null.
        parsed = true;
        logRefused (file, error);
    }
}

juce::XmlElement* YXMLDocument::getRoot()
{
    if (! parsed)
    {
        parsed = true;

        bool limitReached = false;
        root = YXMLParser::parse (text, error, YXMLParser::Limits(), &limitReached);
        // The text is not needed after parsing and is freed. Later calls skip this block and
        // return the kept root.
        text.clear();

        // Only refusals for the parser's limits are logged here, and only for documents read from
        // a file; other syntax errors stay in error for the caller.
        if (limitReached && source != juce::File())
            logRefused (source, error);
    }

    return root.get();
}

juce::String YXMLDocument::getLastParseError()
{
    // Parsing first means the message is there even if getRoot() was never called.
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
