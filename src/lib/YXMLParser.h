#pragma once

#include <juce_core/juce_core.h>

/** A strict, bounded XML parser for the application's documents, building juce::XmlElement trees.

    Every document the application reads comes from outside (the user's disk, packages,
    downloads), so the parser checks every step against the end of its input, never recurses
    (nesting deeper than a limit is an error rather than a stack overflow), and decodes character
    references into valid characters only.

    It reads elements, attributes (single or double quotes), text, CDATA sections and the five
    predefined entities plus numeric references; the XML declaration, processing instructions,
    comments and a document type declaration are skipped (no entities are ever loaded or expanded
    from it). Text that is only white space is dropped, as the framework's own parser does.
*/
class YXMLParser
{
public:
    /** The root element of `text`, or null with `error` set. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error, int maxDepth = 256);
};
