// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Object3DGL.h"
#include "ArchiveReader.h"

#include <cstring>

namespace
{
// The four bytes are read as an unsigned little-endian value and then cast to signed. A count with
// its top bit set therefore turns negative and is refused.
juce::int32 readInt32 (const juce::uint8* p) noexcept { return (juce::int32) juce::ByteOrder::littleEndianInt (p); }

void readFloats (const juce::uint8* p, juce::int64 count, std::vector<float>& into)
{
    into.resize ((size_t) count);

    for (juce::int64 i = 0; i < count; ++i)
    {
        // Each float is copied bit for bit out of its little-endian integer, which avoids reading
        // an unaligned float in place.
        const auto bits = juce::ByteOrder::littleEndianInt (p + 4 * i);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        into[(size_t) i] = value;
    }
}
} // namespace

bool Object3DGL::openYxBin (const void* data, size_t size)
{
    // Emptied first, so every refusal below leaves the mesh empty.
    triangles.clear();
    quads.clear();

    if (data == nullptr || size < (size_t) headerSize)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    const juce::int64 t = readInt32 (bytes);
    const juce::int64 q = readInt32 (bytes + 4);

    if (t < 0 || q < 0)
        return false;

    // Both counts are below 2^31, so the sum in 64 bits cannot overflow.
    if ((juce::uint64) size < (juce::uint64) (headerSize + 4 * (t + q)))
        return false;

    // The quad section starts after the triangle floats. For example, t = 18 and q = 24 put it at
    // byte 8 + 72 = 80, and the size check required 8 + 168 = 176 bytes.
    readFloats (bytes + headerSize, t, triangles);
    readFloats (bytes + headerSize + 4 * t, q, quads);
    return true;
}

bool Object3DGL::openYx (const juce::String& path)
{
    juce::MemoryBlock data;
    int size = 0;

    if (! ArchiveReader::getBinary (path, data, size) || size <= 0)
    {
        triangles.clear();
        quads.clear();
        juce::Logger::writeToLog ("Mesh " + path + ": cannot be read");
        return false;
    }

    // The smaller of the reported size and the block's real size is used, so the reader never goes
    // past the block.
    if (! openYxBin (data.getData(), juce::jmin ((size_t) size, data.getSize())))
    {
        juce::Logger::writeToLog ("Mesh " + path + ": shorter than the counts it declares");
        return false;
    }

    return true;
}

int Object3DGL::getNumQuads() const noexcept
{
    // Quads drawn while k < (q / 12) * 0.75 (integer division first): the ceiling of 3 (q / 12) / 4.
    const auto records = (juce::int64) (quads.size() / floatsPerQuad);
    // For q = 48 there are 4 records, giving (12 + 3) / 4 = 3 quads; q = 50 also gives 4 records
    // and so 3 quads.
    return (int) ((3 * records + 3) / 4);
}

void Object3DGL::show (PolygonSink& sink) const
{
    const int numTriangles = getNumTriangles();

    for (int i = 0; i < numTriangles; ++i)
        sink.polygon (triangles.data() + (size_t) i * floatsPerTriangle, 3);

    const int numQuads = getNumQuads();

    // Quad k starts at float 12k; records past numQuads are never sent to the sink.
    for (int k = 0; k < numQuads; ++k)
        sink.polygon (quads.data() + (size_t) k * floatsPerQuad, 4);
}
