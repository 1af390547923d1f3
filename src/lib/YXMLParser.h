// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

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

    The tree is built in time linear in the document: each element's children are collected and
    attached once the element ends (the framework's addChildElement() walks every earlier sibling).
    A document holding more than its limits allow is refused as a whole.
*/
class YXMLParser
{
public:
    /** What one document may hold. The defaults are far beyond anything the application writes
        (its largest documents, patch groups, hold some twenty thousand nodes). */
    struct Limits
    {
        /** Elements open at once. */
        int maxDepth = 256;
        /** Elements, text nodes and attributes in the whole document. */
        int maxNodes = 500000;
        /** Attributes on one element (the framework's setAttribute() walks the earlier ones). */
        int maxAttributes = 256;
    };

    /** The root element of `text`, or null with `error` set. `limitReached`, when given, is set to
        whether the document was refused for exceeding `limits` rather than for its syntax. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error, const Limits& limits,
                                                    bool* limitReached = nullptr);

    /** parse() within the default limits. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error);
};
