// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** Path-based access to XML elements.

    A path is a text of element names separated by "/", split at every "/" with empty pieces kept
    (so "a//b" finds nothing). Element names are compared without regard to letter case. In a
    query, each piece may carry conditions after commas, "attribute=value": the first child of
    that name whose attributes meet every condition is taken (a malformed condition, or one whose
    attribute the element lacks, counts as met).
*/
class YXMLLib
{
public:
    /** Appends `tag` holding `text` to `parent`. Each call walks `parent`'s existing children: a
        writer of many siblings uses an Appender instead. */
    static void addTagAndText (juce::XmlElement* parent, const juce::String& tag, const juce::String& text);
    static void addTagTextAndAttribute (juce::XmlElement* parent, const juce::String& tag, const juce::String& text,
                                        const juce::String& attributeName, int value);

    /** Appends children to one element in time linear in their number.

        The framework's addChildElement() walks every earlier sibling, so adding n children one by
        one takes n² steps. An Appender collects the children it makes and attaches them, after the
        element's existing children and in the order made, in one pass when flush() is called or
        when it is destroyed. Not for use across threads.
    */
    class Appender
    {
    public:
        /** `parent` may be null: then nothing is appended. */
        explicit Appender (juce::XmlElement* parent);
        ~Appender();

        /** A new child element `tag` (attached at the next flush). */
        juce::XmlElement* add (const juce::String& tag);
        void addTagAndText (const juce::String& tag, const juce::String& text);
        void addTagTextAndAttribute (const juce::String& tag, const juce::String& text,
                                     const juce::String& attributeName, int value);

        /** Attaches what was made so far. */
        void flush();

    private:
        juce::XmlElement* parent;
        std::vector<std::unique_ptr<juce::XmlElement>> children;

        JUCE_DECLARE_NON_COPYABLE (Appender)
    };

    static juce::XmlElement* search (juce::XmlElement* element, const juce::String& path);
    static int searchGetInt (juce::XmlElement* element, const juce::String& path, int defaultValue);
    static juce::String searchGetString (juce::XmlElement* element, const juce::String& path);

    static juce::XmlElement* searchQuery (juce::XmlElement* element, const juce::String& query);
    static int searchQueryGetInt (juce::XmlElement* element, const juce::String& query, int defaultValue);
    static juce::String searchQueryGetString (juce::XmlElement* element, const juce::String& query);

    /** The integer at the start of `text` (optional white space and sign, then digits); 0 when
        there is none. Values beyond the int range saturate instead of overflowing. */
    static int parseLeadingInt (const juce::String& text);
};
