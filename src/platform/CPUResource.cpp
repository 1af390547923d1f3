// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "CPUResource.h"

#include <climits>
#include <cstdlib>
#include <fstream>

namespace K390
{

// This first measurement only fills `previous`; load stays 0 until the second call.
CPUResource::CPUResource (const juce::File& file) : statFile (file) { IntervalMPU(); }

void CPUResource::IntervalMPU()
{
    const auto current = parseStat (readStat());

    if (! current.has_value())
        return;

    // `previous` is replaced even when no load was measured, so counters that went backwards start
    // a fresh interval from this reading.
    if (previous.has_value())
        if (const auto measured = loadBetween (*previous, *current))
            load = *measured;

    previous = current;
}

juce::String CPUResource::readStat() const
{
    // The kernel's files report a size of 0, so they are read line by line rather than by size.
    std::ifstream in (statFile.getFullPathName().toStdString());
    std::string line;
    juce::String text;

    // An unreadable file yields empty text, which parseStat rejects.
    for (int i = 0; i < maxLines && std::getline (in, line); ++i)
        text << juce::String (line) << "\n";

    return text;
}

std::optional<CPUResource::Ticks> CPUResource::parseStat (const juce::String& text)
{
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        juce::StringArray words;
        // Splitting on spaces and tabs and dropping empties copes with runs of spaces between
        // fields.
        words.addTokens (line, " \t", {});
        words.removeEmptyStrings();

        // The exact word "cpu" skips the per-processor lines such as "cpu0".
        if (words.isEmpty() || words[0] != "cpu")
            continue;

        // Needs the word plus four counters; later columns are ignored.
        if (words.size() < 5)
            return std::nullopt;

        juce::uint64 values[4]{};

        for (int i = 0; i < 4; ++i)
        {
            const auto& word = words[i + 1];

            // At most 20 digits: anything longer does not fit 64 bits.
            if (! word.containsOnly ("0123456789") || word.length() > 20)
                return std::nullopt;

            const auto value = std::strtoull (word.toRawUTF8(), nullptr, 10);

            // strtoull answers ULLONG_MAX on overflow, so that value passes only when the text is
            // exactly that maximum.
            if (value == ULLONG_MAX && word != "18446744073709551615")
                return std::nullopt;

            values[i] = value;
        }

        return Ticks{ values[0], values[1], values[2], values[3] };
    }

    return std::nullopt;
}

std::optional<float> CPUResource::loadBetween (const Ticks& before, const Ticks& now)
{
    // Any of the three counters used going backwards voids the interval.
    if (now.user < before.user || now.system < before.system || now.idle < before.idle)
        return std::nullopt;

    const auto busy = (now.user - before.user) + (now.system - before.system);
    const auto idle = now.idle - before.idle;
    const auto all = busy + idle;

    // No tick passed, e.g. two readings of the same text: 0 instead of a division by zero.
    if (all == 0)
        return 0.0f;

    // Example: user +30, system +10, idle +60 gives 40 / 100 = 0.4.
    return juce::jlimit (0.0f, 1.0f, (float) ((double) busy / (double) all));
}

} // namespace K390
