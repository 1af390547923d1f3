// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <array>
#include <vector>

namespace StageGen
{
/** A point or direction in the stage's world (y up, the audience towards +z). */
struct V
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    V operator+ (V o) const { return { x + o.x, y + o.y, z + o.z }; }
    V operator- (V o) const { return { x - o.x, y - o.y, z - o.z }; }
    V operator* (float s) const { return { x * s, y * s, z * s }; }
    float dot (V o) const { return x * o.x + y * o.y + z * o.z; }
    V cross (V o) const { return { y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x }; }
    float length() const;
    V normalised() const;
};

V lerp (V a, V b, float t);

/** A mesh being built: triangles and quads, written as a ".yx" file. */
struct Mesh
{
    std::vector<float> triangles, quads;

    void triangle (V a, V b, V c);
    void quad (V a, V b, V c, V d);

    /** The ".yx" bytes: the quad section is written with 16 floats per quad (the 12 drawn, then
        four zeros per quad at the end of the section, which the reader never draws). */
    std::vector<unsigned char> bytes() const;
};

/** A closed prism of `sides` sides around the segment a-b (a limb, a stick, a drum shell, a
    pole). `radiusB` is the radius at b (a taper); 0 means the same as at a. */
void prism (Mesh& m, V a, V b, float radius, int sides, float radiusB = 0.0f);

/** A low-poly ball. */
void ball (Mesh& m, V centre, float radius, int slices = 8, int stacks = 5);

/** A box with the given centre, half sizes along its axes u, v, w (unit vectors). */
void box (Mesh& m, V centre, V u, V v, V w, float hu, float hv, float hw);

/** A disc of `sides` sides, a thin prism along `normal`. */
void disc (Mesh& m, V centre, V normal, float radius, float thickness, int sides);

/** The elbow (or knee) of a two-bone limb from `root` to `end`, bones of lengths `a` and `b`,
    bending towards `pole`. */
V joint (V root, V end, float a, float b, V pole);

/** `v` turned by `degrees` about the axis through the origin along unit vector `axis`. */
V rotate (V v, V axis, float degrees);
} // namespace StageGen
