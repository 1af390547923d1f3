#pragma once

#include <juce_core/juce_core.h>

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
    static void addTagAndText (juce::XmlElement* parent, const juce::String& tag, const juce::String& text);
    static void addTagTextAndAttribute (juce::XmlElement* parent, const juce::String& tag, const juce::String& text,
                                        const juce::String& attributeName, int value);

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
