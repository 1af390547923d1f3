// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Locate.h"

#include "lib/YXMLLib.h"

#include <atomic>

juce::CriticalSection g_cLocateLock;

namespace K390
{
namespace
{
std::atomic<LocateHoldProbe> holdProbe { nullptr };

/** Probed holds this thread is inside: only the outermost one is reported. */
thread_local int probedDepth = 0;
constexpr const char* tagStart = "StartPoint";
constexpr const char* tagEnd = "EndPoint";
constexpr const char* tagOn = "OnOff";

/** A stored sample position: decimal text of an unsigned 32-bit value; anything else reads as 0. */
juce::uint32 readPosition (juce::XmlElement* e, const char* tag)
{
    const auto text = YXMLLib::searchGetString (e, tag).trim();

    if (text.isEmpty() || !text.containsOnly ("0123456789"))
        return 0;

    const auto value = text.getLargeIntValue();
    return value > 0xffffffffLL ? 0xffffffffu : (juce::uint32) value;
}
} // namespace

void setLocateHoldProbe (LocateHoldProbe probe) noexcept { holdProbe.store (probe); }

LocateHold::LocateHold() noexcept
{
    g_cLocateLock.enter();

    if (holdProbe.load (std::memory_order_relaxed) != nullptr)
    {
        probed = true;

        if (probedDepth++ == 0)
            since = juce::Time::getHighResolutionTicks();
    }
}

LocateHold::~LocateHold()
{
    if (probed && --probedDepth == 0)
        if (auto probe = holdProbe.load (std::memory_order_relaxed))
            probe (juce::Time::getHighResolutionTicks() - since);

    g_cLocateLock.exit();
}

bool LocateRange::ReadXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    start = readPosition (e, tagStart);
    end = readPosition (e, tagEnd);
    on = YXMLLib::searchGetInt (e, tagOn, 0) != 0;
    return true;
}

bool LocateRange::WriteXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    YXMLLib::addTagAndText (e, tagStart, juce::String ((juce::int64) start));
    YXMLLib::addTagAndText (e, tagEnd, juce::String ((juce::int64) end));
    YXMLLib::addTagAndText (e, tagOn, on ? "1" : "0");
    return true;
}

} // namespace K390
