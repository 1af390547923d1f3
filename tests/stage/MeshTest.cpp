// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "lib/Object3DGL.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
/** A ".yx" block with the given counts followed by `floats` floats 0, 1, 2, ... */
juce::MemoryBlock yx (juce::int32 t, juce::int32 q, int floats, int spareBytes = 0)
{
    // The header is 8 bytes: the two counts t and q as 32-bit ints, written in that order.
    juce::MemoryOutputStream out;
    out.writeInt (t);
    out.writeInt (q);

    // Float i holds the value i, so a drawn vertex tells which float of the block it came from.
    for (int i = 0; i < floats; ++i)
        out.writeFloat ((float) i);

    // The 0x7f bytes trail the floats; fewer than four do not make a whole float.
    for (int i = 0; i < spareBytes; ++i)
        out.writeByte (0x7f);

    return out.getMemoryBlock();
}

/** Records every polygon a mesh sends. */
struct Recorder : PolygonSink
{
    // Each polygon is kept as its flat xyz list, so a triangle has 9 floats and a quad 12.
    std::vector<std::vector<float>> polygons;

    void polygon (const float* xyz, int numVertices) override { polygons.emplace_back (xyz, xyz + 3 * numVertices); }
};
} // namespace

// Each case loads into a fresh mesh; a rejected block must also leave it empty and make it send no
// polygons.
TEST (Mesh, BlocksAreAcceptedOnlyWhenTheyHoldWhatTheirCountsDeclare)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
        bool accepted;
    };

    // The counts are in floats: "one triangle" declares t = 9 and supplies 9 floats. The
    // short-header case keeps 7 of the 8 header bytes. In the wrapping case 0x40000000 +
    // 0x40000000 is 2^31, which does not fit a signed 32-bit int, and only 4 floats follow. The
    // spare case needs 9 + 16 = 25 floats and has 30 plus 5 bytes.
    const Case cases[] = {
        { "empty block", {}, false },
        { "shorter than the header", juce::MemoryBlock (yx (0, 0, 0).getData(), 7), false },
        { "header only, no polygons", yx (0, 0, 0), true },
        { "one triangle", yx (9, 0, 9), true },
        { "triangle section one float short", yx (9, 0, 8), false },
        { "quad section one float short", yx (0, 16, 15), false },
        { "negative triangle count", yx (-9, 0, 9), false },
        { "negative quad count", yx (0, -1, 0), false },
        { "huge counts that wrap in 32 bits", yx (0x40000000, 0x40000000, 4), false },
        { "largest counts", yx (0x7fffffff, 0x7fffffff, 4), false },
        { "spare floats after the sections", yx (9, 16, 30, 5), true },
    };

    for (const auto& c : cases)
    {
        Object3DGL mesh;
        EXPECT_EQ (mesh.openYxBin (c.data), c.accepted) << c.what;

        if (! c.accepted)
        {
            EXPECT_TRUE (mesh.isEmpty()) << c.what;
            Recorder r;
            mesh.show (r);
            EXPECT_TRUE (r.polygons.empty()) << c.what;
        }
    }
}

// The second block declares 18 triangle floats but holds only 9, so it fails, and the triangle
// from the first load must be gone.
TEST (Mesh, AFailedLoadEmptiesAMeshThatHeldPolygons)
{
    Object3DGL mesh;
    ASSERT_TRUE (mesh.openYxBin (yx (9, 0, 9)));
    EXPECT_FALSE (mesh.openYxBin (yx (18, 0, 9)));

    Recorder r;
    mesh.show (r);
    EXPECT_TRUE (r.polygons.empty());
}

// Worked quads: q = 11 gives 11 / 12 = 0, so none; q = 12 gives 0.75, so k = 0 only; q = 36 gives
// 2.25, so k = 0, 1, 2 and three quads. A triangle section of t = 17 still draws one triangle.
TEST (Mesh, PolygonCountsFollowTheSectionSizes)
{
    struct Case
    {
        juce::int32 t, q;
        int triangles, quads;
    };

    // Quads drawn: k < (q / 12) * 0.75, so a section of 16 n floats draws exactly n quads.
    const Case cases[] = {
        { 9, 0, 1, 0 },  { 0, 16, 0, 1 }, { 0, 64, 0, 4 }, { 0, 160, 0, 10 }, { 17, 0, 1, 0 },
        { 0, 11, 0, 0 }, { 0, 12, 0, 1 }, { 0, 24, 0, 2 }, { 0, 36, 0, 3 },   { 18, 32, 2, 2 },
    };

    for (const auto& c : cases)
    {
        Object3DGL mesh;
        // Exactly t + q floats, the least a block with these counts can hold.
        ASSERT_TRUE (mesh.openYxBin (yx (c.t, c.q, c.t + c.q)));

        Recorder r;
        mesh.show (r);
        ASSERT_EQ ((int) r.polygons.size(), c.triangles + c.quads) << "t " << c.t << " q " << c.q;

        // Triangles come first, at 9 floats each, then quads at 12.
        for (int i = 0; i < (int) r.polygons.size(); ++i)
            EXPECT_EQ (r.polygons[(size_t) i].size(), i < c.triangles ? 9u : 12u);
    }
}

TEST (Mesh, PolygonsCarryTheirOwnVerticesAndNeverTheUnreadTail)
{
    // Two triangles, then two quads written as q = 32: quad k at floats 12 k of the quad section.
    Object3DGL mesh;
    // 18 + 32 = 50 floats. The triangles are floats 0–8 and 9–17. The quad section starts at float
    // 18, so quad 1 starts at 18 + 12 = 30 and ends at 41.
    ASSERT_TRUE (mesh.openYxBin (yx (18, 32, 50)));

    Recorder r;
    mesh.show (r);
    ASSERT_EQ (r.polygons.size(), 4u);
    EXPECT_EQ (r.polygons[0].front(), 0.0f);
    EXPECT_EQ (r.polygons[1].front(), 9.0f);
    EXPECT_EQ (r.polygons[1].back(), 17.0f);
    EXPECT_EQ (r.polygons[2].front(), 18.0f);
    EXPECT_EQ (r.polygons[3].front(), 30.0f);
    EXPECT_EQ (r.polygons[3].back(), 41.0f); // floats 42..49 are loaded but never drawn
}

TEST (Mesh, FilesAreReadFromDiskAndMissingOnesLeaveTheMeshEmpty)
{
    // A temporary file with the .yx suffix, deleted at the end of the test.
    const auto file = juce::File::createTempFile (".yx");
    const auto data = yx (0, 16, 16);
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

    Object3DGL mesh;
    EXPECT_TRUE (mesh.openYx (file.getFullPathName()));
    // q = 16 gives one quad.
    EXPECT_EQ (mesh.getNumQuads(), 1);

    // The failed open of a missing sibling file must also empty the mesh, which held a quad.
    EXPECT_FALSE (mesh.openYx (file.getSiblingFile ("missing.yx").getFullPathName()));
    EXPECT_TRUE (mesh.isEmpty());
    file.deleteFile();
}
