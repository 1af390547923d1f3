// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

/** Receives the polygons of a mesh: the OpenGL drawer of the stage, or a recorder in tests. */
class PolygonSink
{
public:
    virtual ~PolygonSink() = default;

    /** One polygon of `numVertices` vertices, `xyz` holding x, y, z of each in turn. */
    virtual void polygon (const float* xyz, int numVertices) = 0;
};

/** One mesh of the stage's characters, read from a ".yx" file: a bare list of triangle and quad
    vertex positions with no header, normals, colours or texture data.

    Layout (little-endian): a signed 32-bit count t of floats in the triangle section, a signed
    32-bit count q of floats in the quad section, then t floats (9 per triangle) and q floats.
    Quad k occupies floats 12k .. 12k + 11 of the quad section; the number of quads drawn is
    (q / 12) * 0.75 rounded up, so a section written with q = 16 n draws exactly n quads and its
    last 4 n floats are never read.

    Mesh files are outside input: the counts are checked in 64-bit arithmetic against the block
    before anything is copied, and a mesh that fails to load stays empty (it draws nothing).

    A loaded mesh is not changed again while it is drawn: the characters load theirs on the message
    thread before their stage starts and delete them after it stopped. show() only reads.
*/
class Object3DGL
{
public:
    /** The floats of one triangle, of one quad record, and the fixed header in bytes. */
    static constexpr int floatsPerTriangle = 9;
    static constexpr int floatsPerQuad = 12;
    static constexpr int headerSize = 8;

    Object3DGL() = default;
    virtual ~Object3DGL() = default;

    /** Copies both sections out of `data`, a whole ".yx" file. False, leaving the mesh empty, when
        the block is shorter than its header, a count is negative, or the block is shorter than the
        counts declare. Spare bytes after the quad section are ignored. */
    bool openYxBin (const void* data, size_t size);
    bool openYxBin (const juce::MemoryBlock& data) { return openYxBin (data.getData(), data.getSize()); }

    /** Reads `path` through the archive reader (a path into an archive, or a plain file) and
        calls openYxBin. False when it cannot be read or is refused; the log names the file. */
    bool openYx (const juce::String& path);

    /** Sends every polygon to `sink`: the triangles, then the quads. */
    void show (PolygonSink& sink) const;

    /** How many polygons show() sends. */
    int getNumTriangles() const noexcept { return (int) (triangles.size() / floatsPerTriangle); }
    int getNumQuads() const noexcept;
    bool isEmpty() const noexcept { return triangles.empty() && quads.empty(); }

    /** The process-wide flag telling that OpenGL was found usable: set once by the first stage
        whose context came up (any thread), read by every stage. */
    static void InitGLExt() noexcept { glInitialised.store (true); }
    static bool IsGLInit() noexcept { return glInitialised.load(); }

private:
    std::vector<float> triangles, quads;

    static inline std::atomic<bool> glInitialised{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Object3DGL)
};
