// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

namespace K390
{

/** Base of every record stored as XML.

    A record never creates its own root element: the caller creates it, lets the record fill it
    with WriteXML() and writes the document; ReadXML() reads the record back from the children of
    such an element. Missing elements give the access functions' defaults (see YXMLLib).
*/
class UserData
{
public:
    virtual ~UserData() = default;

    /** Fills the record from the children of `e`; false when `e` is null or the content is not
        acceptable. */
    virtual bool ReadXML (juce::XmlElement* e) = 0;

    /** Appends the record's child elements to `e`; false when `e` is null. */
    virtual bool WriteXML (juce::XmlElement* e) = 0;
};

} // namespace K390
