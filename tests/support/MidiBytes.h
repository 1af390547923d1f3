// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace QelTest
{

/** The default patch ("No Name") as the pedal sees it: the 7-bit encoded image (27 bytes), and
    the check value of a stored copy. Worked out independently of the code under test. */
constexpr const char* defaultPatchEncoded =
    "18 27 00 00 12 24 09 00 00 00 03 00 31 00 12 00 00 4E 6F 20 4E 61 6D 65 00 00 00";
constexpr const char* defaultPatchCheck = "03 1F 61 36 04";

/** "F0 52 00 4B 50 F7" for a message's bytes. */
inline juce::String hex (const juce::uint8* data, int size)
{
    juce::StringArray bytes;

    for (int i = 0; i < size; ++i)
        bytes.add (juce::String::toHexString ((int) data[i]).paddedLeft ('0', 2).toUpperCase());

    return bytes.joinIntoString (" ");
}

inline juce::String hex (const juce::MidiMessage& m) { return hex (m.getRawData(), m.getRawDataSize()); }

/** The bytes of a text like "52 00 4B 31". */
inline std::vector<juce::uint8> bytes (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " ", {});
    tokens.removeEmptyStrings();

    std::vector<juce::uint8> out;

    for (const auto& t : tokens)
        out.push_back ((juce::uint8) t.getHexValue32());

    return out;
}

/** A system-exclusive message from its body in hexadecimal (without F0 and F7). */
inline juce::MidiMessage sysEx (const juce::String& body)
{
    const auto b = bytes (body);
    return juce::MidiMessage::createSysExMessage (b.data(), (int) b.size());
}

} // namespace QelTest
