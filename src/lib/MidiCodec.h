// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/EditBuf.h"

#include <array>

namespace K390
{

/** The numbers of the pedal's system-exclusive protocol.

    Every message of the pedal's own is F0 52 <device> 4B <function> ... F7; the identity request
    and reply are the universal ones (F0 7E ...). Outgoing messages carry device number 00;
    incoming ones may carry any.
*/
namespace P4vSysEx
{
constexpr juce::uint8 maker = 0x52;
constexpr juce::uint8 model = 0x4B;
constexpr juce::uint8 universalNonRealTime = 0x7E;
constexpr juce::uint8 generalInformation = 0x06;
constexpr juce::uint8 identityRequest = 0x01;
constexpr juce::uint8 identityReply = 0x02;

/** The byte after the model: what the message is. */
enum Function : juce::uint8
{
    response = 0x00,
    endOfData = 0x04,
    startAllDump = 0x05,
    patchCount = 0x06,
    patchCountRequest = 0x07,
    storedPatch = 0x08,
    onePatchRequest = 0x09,
    editBuffer = 0x28,
    editBufferRequest = 0x29,
    parameterChange = 0x31,
    editorModeOn = 0x50,
    editorModeOff = 0x51
};

/** Bypass is control change 75 on channel 1: 127 on, 0 off. */
constexpr int bypassController = 75;

/** Where the version characters sit in an identity reply body, and how many there are. */
constexpr int versionOffset = 9;
constexpr int versionLength = 4;

/** Body lengths (without F0 and F7) the decoder needs before it reads a message of each kind. */
constexpr int identityReplyBodySize = 13;
constexpr int responseBodySize = 5;
constexpr int patchCountBodySize = 6;
constexpr int parameterChangeBodySize = 8;
constexpr int editBufferBodySize = 31;
constexpr int storedPatchBodySize = 40;

/** The response code the application itself produces when a stored patch fails its check. */
constexpr int checkFailedCode = 8;
} // namespace P4vSysEx

/** The 23-byte image of an edit buffer as the pedal stores it, and the 7-bit transport form.

    Bytes 0-13 hold 105 bits of parameters, one field per (module, parameter) with the widths of
    fieldWidths, packed from bit 0 of byte 0 upwards; bytes 14-21 the first 8 characters of the name
    (0 past its end); byte 22 is 0.
*/
namespace PackedPatch
{
constexpr int size = 23;
constexpr int nameOffset = 14;
constexpr int nameLength = 8;
constexpr int packedParams = 5; // parameters 0-4 of each module travel; 5-7 never do

/** Field widths in bits, module 0 parameters 0-4 first, then module 1, and so on (the pedal's
    "bit_tbl"). A width of 0: the parameter does not exist on the pedal. */
constexpr std::array<int, EditBuf::numModules * packedParams> fieldWidths = {
    0, 0, 6, 0, 0,  // 0: patch (level)
    1, 4, 4, 0, 0,  // 1
    1, 5, 0, 5, 0,  // 2
    1, 0, 6, 6, 6,  // 3
    1, 0, 6, 0, 0,  // 4
    1, 4, 4, 11, 0, // 5
    1, 3, 4, 9, 0,  // 6
    1, 3, 4, 5, 0,  // 7
    0, 0, 3, 0, 0,  // 8: expression pedal assignment
};

/** Width of the field of (module, param); 0 for parameters that do not travel. */
constexpr int widthOf (int module, int param) noexcept
{
    return (module >= 0 && module < EditBuf::numModules && param >= 0 && param < packedParams)
               ? fieldWidths[(size_t) (module * packedParams + param)]
               : 0;
}

/** First bit of the field of (module, param). */
constexpr int offsetOf (int module, int param) noexcept
{
    int offset = 0;

    for (int i = 0; i < module * packedParams + param; ++i)
        offset += fieldWidths[(size_t) i];

    return offset;
}

constexpr int totalBits = offsetOf (EditBuf::numModules, 0);
static_assert (totalBits == 105);

/** `value` reduced to the bits its field holds (0 for parameters that do not travel). */
constexpr int maskToField (int module, int param, int value) noexcept
{
    const int width = widthOf (module, param);
    return width == 0 ? 0 : (value & ((1 << width) - 1));
}

/** The character a name character becomes on the pedal: printable ASCII as it is, anything
    else '?'. */
constexpr juce::uint8 nameByte (juce::juce_wchar c) noexcept
{
    return (c >= 0x20 && c < 0x7F) ? (juce::uint8) c : (juce::uint8) '?';
}
} // namespace PackedPatch

/** Writes the 7-bit form of `length` bytes from `source` to `destination`, starting at
    destination[offset]. Each group of up to 7 bytes becomes a head byte carrying the groups' top bits
    (bit 6 for the first byte) followed by the bytes' low 7 bits. Answers the number of bytes
    written (encodedSize (length)). */
int Encode8to7 (int length, const juce::uint8* source, int offset, juce::uint8* destination);

/** The inverse of Encode8to7: decodes `length` encoded bytes into `destination`; answers the number
    of bytes written (decodedSize (length)). */
int Decode7to8 (int length, const juce::uint8* source, juce::uint8* destination);

constexpr int encodedSize (int length) noexcept { return length + (length + 6) / 7; }

constexpr int decodedSize (int encodedLength) noexcept
{
    const int rest = encodedLength % 8;
    return (encodedLength / 8) * 7 + (rest > 0 ? rest - 1 : 0);
}

/** Fills the 23-byte image `buffer` from `buf` (which it zeroes first). The caller holds `buf`'s
    lock when another thread may write it. */
void PackEditBuf (juce::uint8* buffer, const EditBuf* buf);

/** Sets parameters 0-4 of every module and the name of `buf` from the 23-byte image. Characters of
    the name outside printable ASCII read as '?'. */
void ExpandEditBuf (const juce::uint8* buffer, EditBuf* buf);

/** The check value of stored patches. */
class CRCLib
{
public:
    /** CRC-32 of IEEE 802.3 (reflected polynomial EDB88320, start FFFFFFFF, result complemented);
        0 for a null pointer. Any thread (the table is built at compile time). */
    static juce::uint32 CalcCRC32 (const juce::uint8* data, int length) noexcept;
};

} // namespace K390
