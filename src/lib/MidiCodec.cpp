// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "MidiCodec.h"

namespace K390
{
namespace
{
// Converts between an EditBuf, the pedal's packed patch image and its 7-bit MIDI transport form,
// and computes CRC-32 check values. Encode8to7 and Decode7to8 gather the top bit of each byte of a
// group of seven into a head byte. PackEditBuf and ExpandEditBuf walk the parameter fields module
// by module, parameter by parameter, with widths from PackedPatch::widthOf and a running bit
// offset, so both must visit the fields in the same order. The lookup table is built by
// makeCrcTable at compile time and read by CalcCRC32.
constexpr std::array<juce::uint32, 256> makeCrcTable()
{
    std::array<juce::uint32, 256> table {};

    for (juce::uint32 n = 0; n < 256; ++n)
    {
        juce::uint32 c = n;

        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;

        table[n] = c;
    }

    return table;
}

constexpr auto crcTable = makeCrcTable();
} // namespace

int Encode8to7 (int length, const juce::uint8* source, int offset, juce::uint8* destination)
{
    auto* out = destination + offset;
    int written = 0;

    for (int start = 0; start < length; start += 7)
    {
        const int group = juce::jmin (7, length - start);
        juce::uint8 head = 0;

        // Example: a group whose first byte is 0x85 and third byte is 0x90 sets bits 6 and 4,
        // giving head 0x50, and the data bytes become 0x05 and 0x10.
        for (int i = 0; i < group; ++i)
            if ((source[start + i] & 0x80) != 0)
                head |= (juce::uint8) (1 << (6 - i));

        out[written++] = head;

        for (int i = 0; i < group; ++i)
            out[written++] = source[start + i] & 0x7F;
    }

    return written;
}

int Decode7to8 (int length, const juce::uint8* source, juce::uint8* destination)
{
    int written = 0;
    juce::uint8 head = 0;

    for (int i = 0; i < length; ++i)
    {
        // Every eighth input byte is a head, and the seven bytes after it take its bits 6 down to
        // 0; a short final group just yields fewer bytes.
        const int place = i % 8;

        if (place == 0)
        {
            head = source[i];
            continue;
        }

        const juce::uint8 top = (head >> (7 - place)) & 1;
        destination[written++] = (juce::uint8) ((source[i] & 0x7F) | (top << 7));
    }

    return written;
}

void PackEditBuf (juce::uint8* buffer, const EditBuf* buf)
{
    std::fill (buffer, buffer + PackedPatch::size, (juce::uint8) 0);

    int offset = 0;

    for (int m = 0; m < EditBuf::numModules; ++m)
    {
        for (int p = 0; p < PackedPatch::packedParams; ++p)
        {
            const int width = PackedPatch::widthOf (m, p);
            const auto value = (juce::uint32) buf->getPrm (m, p);

            // Bits fill each byte from bit 0 upward; a field of width 0 writes nothing and leaves
            // offset where it was. Example: a 6-bit field at offset 5 covers bits 5-7 of byte 0
            // and bits 0-2 of byte 1.
            for (int bit = 0; bit < width; ++bit)
                if (((value >> bit) & 1) != 0)
                    buffer[(offset + bit) / 8] |= (juce::uint8) (1 << ((offset + bit) % 8));

            offset += width;
        }
    }

    const auto name = buf->getName();

    // Longer names are cut to nameLength characters; a shorter name leaves the zeroed bytes after
    // it as its end.
    for (int i = 0; i < juce::jmin (PackedPatch::nameLength, name.length()); ++i)
        buffer[PackedPatch::nameOffset + i] = PackedPatch::nameByte (name[i]);
}

void ExpandEditBuf (const juce::uint8* buffer, EditBuf* buf)
{
    int offset = 0;

    for (int m = 0; m < EditBuf::numModules; ++m)
    {
        for (int p = 0; p < PackedPatch::packedParams; ++p)
        {
            const int width = PackedPatch::widthOf (m, p);
            int value = 0;

            for (int bit = 0; bit < width; ++bit)
                if (((buffer[(offset + bit) / 8] >> ((offset + bit) % 8)) & 1) != 0)
                    value |= 1 << bit;

            buf->setPrm (m, p, value);
            offset += width;
        }
    }

    juce::String name;

    // Reading stops at the first 0 byte or after nameLength characters.
    for (int i = 0; i < PackedPatch::nameLength && buffer[PackedPatch::nameOffset + i] != 0; ++i)
        name += juce::String::charToString (PackedPatch::nameByte (buffer[PackedPatch::nameOffset + i]));

    buf->setName (name);
}

juce::uint32 CRCLib::CalcCRC32 (const juce::uint8* data, int length) noexcept
{
    if (data == nullptr)
        return 0;

    juce::uint32 c = 0xFFFFFFFFu;

    // The table index is the low byte of the running value XOR the data byte.
    for (int i = 0; i < length; ++i)
        c = crcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);

    return c ^ 0xFFFFFFFFu;
}

} // namespace K390
