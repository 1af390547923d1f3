// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "YXMLLib.h"

/** A parsed XML document, made from a text or from a file.

    Files are read with Utilities::loadTextFile(), so malformed UTF-8 never reaches the parser: only
    regular files (a link is followed to one) of at most maxFileSize bytes are read, anything else is
    refused at once. The text is parsed with YXMLParser, which stays within its input however the
    document is made and refuses documents beyond its limits. A document from a file that is refused
    for its kind, its size or those limits says so in the log, with the file's path; other parse
    errors are left to the caller to report.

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

    /** The parser's message when the document did not parse (or why the file was not read); empty
        otherwise. */
    juce::String getLastParseError();

    juce::XmlElement* search (const juce::String& path);
    juce::String searchGetString (const juce::String& path);
    int searchGetInt (const juce::String& path, int defaultValue);
    juce::XmlElement* searchQuery (const juce::String& query);
    juce::String searchQueryGetString (const juce::String& query);
    int searchQueryGetInt (const juce::String& query, int defaultValue);

    /** The largest document file read, far beyond any the application writes. */
    static constexpr juce::int64 maxFileSize = 8 * 1024 * 1024;

private:
    juce::String text;
    juce::File source;
    std::unique_ptr<juce::XmlElement> root;
    juce::String error;
    bool parsed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (YXMLDocument)
};
