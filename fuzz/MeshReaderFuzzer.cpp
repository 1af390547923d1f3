// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Mesh files come from the resource archives, which a user can replace: whatever a ".yx" block
// holds, reading it must not crash or read outside the block, and a mesh either holds what its
// counts declare or nothing at all.

#include "lib/Object3DGL.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
/** Counts the polygons and touches every vertex, so a read outside the mesh is seen. */
struct Counter : PolygonSink
{
    int polygons = 0;
    float sum = 0.0f;

    void polygon (const float* xyz, int numVertices) override
    {
        ++polygons;

        for (int i = 0; i < 3 * numVertices; ++i)
            sum += xyz[i];
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSupport::silenceLog();

    Object3DGL mesh;
    const bool loaded = mesh.openYxBin (data, size);

    Counter counter;
    mesh.show (counter);

    if (! loaded && counter.polygons != 0)
        std::abort(); // a refused block must leave the mesh empty

    // Every polygon drawn lies inside the block.
    const auto drawnBytes = (uint64_t) Object3DGL::headerSize
                            + 4ull
                                  * ((uint64_t) mesh.getNumTriangles() * Object3DGL::floatsPerTriangle
                                     + (uint64_t) mesh.getNumQuads() * Object3DGL::floatsPerQuad);

    if (loaded && drawnBytes > size)
        std::abort();

    return 0;
}
