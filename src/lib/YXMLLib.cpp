// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "YXMLLib.h"

#include "Utilities.h"

namespace
{
// Tag names compare case-insensitively; the first match in document order is returned.
juce::XmlElement* firstChildNamed (juce::XmlElement* parent, const juce::String& name)
{
    for (auto* child = parent->getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}

juce::XmlElement* nextSiblingNamed (juce::XmlElement* element, const juce::String& name)
{
    for (auto* sibling = element->getNextElement(); sibling != nullptr; sibling = sibling->getNextElement())
        if (sibling->getTagName().equalsIgnoreCase (name))
            return sibling;

    return nullptr;
}

bool meetsConditions (const juce::XmlElement& element, const juce::StringArray& pieces)
{
    // pieces[0] is the element name, and each further piece is a condition "attribute=value". A
    // condition without exactly one '=', or one naming an attribute the element lacks, is skipped
    // and does not rule the element out. Only a present attribute with a different value (compared
    // case-sensitively) rejects it.
    for (int i = 1; i < pieces.size(); ++i)
    {
        juce::StringArray condition;
        Utilities::SplitString (condition, pieces[i], '=');

        if (condition.size() != 2 || ! element.hasAttribute (condition[0]))
            continue;

        if (element.getStringAttribute (condition[0]) != condition[1])
            return false;
    }

    return true;
}
} // namespace

void YXMLLib::addTagAndText (juce::XmlElement* parent, const juce::String& tag, const juce::String& text)
{
    if (parent == nullptr)
        return;

    // The new child is owned by parent.
    auto* child = parent->createNewChildElement (tag);
    child->addTextElement (text);
}

void YXMLLib::addTagTextAndAttribute (juce::XmlElement* parent, const juce::String& tag, const juce::String& text,
                                      const juce::String& attributeName, int value)
{
    if (parent == nullptr)
        return;

    auto* child = parent->createNewChildElement (tag);
    child->addTextElement (text);
    child->setAttribute (attributeName, value);
}

YXMLLib::Appender::Appender (juce::XmlElement* parentToUse)
    : parent (parentToUse)
{
}

YXMLLib::Appender::~Appender() { flush(); }

juce::XmlElement* YXMLLib::Appender::add (const juce::String& tag)
{
    // The new elements stay owned here until flush(); they are not yet attached to the parent.
    children.push_back (std::make_unique<juce::XmlElement> (tag));
    return children.back().get();
}

void YXMLLib::Appender::addTagAndText (const juce::String& tag, const juce::String& text)
{
    add (tag)->addTextElement (text);
}

void YXMLLib::Appender::addTagTextAndAttribute (const juce::String& tag, const juce::String& text,
                                                const juce::String& attributeName, int value)
{
    auto* child = add (tag);
    child->addTextElement (text);
    child->setAttribute (attributeName, value);
}

void YXMLLib::Appender::flush()
{
    // Without a parent, the collected elements are deleted.
    if (parent == nullptr || children.empty())
    {
        children.clear();
        return;
    }

    // The existing children are taken off the front (constant time each), then everything is put
    // back by prepending from the last: the only constant-time insertion the framework offers.
    std::vector<juce::XmlElement*> all;
    all.reserve ((size_t) parent->getNumChildElements() + children.size());

    // Passing false detaches each child without deleting it; the raw pointers in all own them
    // until they are prepended again.
    while (auto* first = parent->getFirstChildElement())
    {
        parent->removeChildElement (first, false);
        all.push_back (first);
    }

    for (auto& child : children)
        all.push_back (child.release());

    children.clear();

    // Prepending from the last element leaves the parent with its old children in their order,
    // followed by the added ones in the order add() made them.
    for (auto child = all.rbegin(); child != all.rend(); ++child)
        parent->prependChildElement (*child);
}

juce::XmlElement* YXMLLib::search (juce::XmlElement* element, const juce::String& path)
{
    juce::StringArray pieces;
    // Each '/'-separated piece steps to the first child of that name, so "Song/Tempo" is the first
    // Tempo child of the first Song child. A missing element at any step answers null.
    Utilities::SplitString (pieces, path, '/');

    for (const auto& piece : pieces)
    {
        if (element == nullptr)
            return nullptr;

        element = firstChildNamed (element, piece);
    }

    return element;
}

int YXMLLib::searchGetInt (juce::XmlElement* element, const juce::String& path, int defaultValue)
{
    // A found element whose text has no leading digits gives 0, not defaultValue; defaultValue is
    // only for a missing element.
    if (auto* found = search (element, path))
        return parseLeadingInt (found->getAllSubText());

    return defaultValue;
}

juce::String YXMLLib::searchGetString (juce::XmlElement* element, const juce::String& path)
{
    if (auto* found = search (element, path))
        return found->getAllSubText();

    return {};
}

juce::XmlElement* YXMLLib::searchQuery (juce::XmlElement* element, const juce::String& query)
{
    juce::StringArray path;
    Utilities::SplitString (path, query, '/');

    for (const auto& step : path)
    {
        if (element == nullptr)
            return nullptr;

        juce::StringArray pieces;
        // Each step is a name followed by comma-separated conditions. "Patch,id=3/Name" takes the
        // first Patch child whose id is "3" (or that has no id), then its first Name child.
        // Siblings of that name are tried in order until one meets every condition.
        Utilities::SplitString (pieces, step, ',');
        const auto& name = pieces[0];

        auto* candidate = firstChildNamed (element, name);

        while (candidate != nullptr && ! meetsConditions (*candidate, pieces))
            candidate = nextSiblingNamed (candidate, name);

        element = candidate;
    }

    return element;
}

int YXMLLib::searchQueryGetInt (juce::XmlElement* element, const juce::String& query, int defaultValue)
{
    if (auto* found = searchQuery (element, query))
        return parseLeadingInt (found->getAllSubText());

    return defaultValue;
}

juce::String YXMLLib::searchQueryGetString (juce::XmlElement* element, const juce::String& query)
{
    if (auto* found = searchQuery (element, query))
        return found->getAllSubText();

    return {};
}

int YXMLLib::parseLeadingInt (const juce::String& text)
{
    auto p = text.getCharPointer();

    // Leading whitespace and one sign are skipped, and reading stops at the first non-digit. So "
    // -42abc" gives -42, and text without digits gives 0.
    while (p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    juce::int64 value = 0;
    // The magnitude is held at INT_MAX + 1 so it cannot overflow, and so that "-2147483648"
    // reaches INT_MIN. A positive value that large is clamped by the final jlimit, e.g.
    // "99999999999" gives 2147483647.
    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;

    while (p.isDigit())
    {
        value = value * 10 + (*p - '0');

        if (value > limit)
            value = limit;

        ++p;
    }

    if (negative)
        value = -value;

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), value);
}
