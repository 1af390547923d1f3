// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Solids.h"

#include <cmath>
#include <cstring>

namespace StageGen
{
namespace
{
// Builds simple low-poly solids into a Mesh and turns the mesh into bytes. The solid builders
// (prism, ball, box, disc) only call Mesh::triangle and Mesh::quad, which append each corner's x,
// y and z to the triangles or quads float list. bytes() then writes two counts and both lists as
// little-endian floats. joint places the middle point of a two-bone limb, and rotate turns a
// vector about an axis.
constexpr float pi = 3.14159265358979f;

/** Two unit vectors perpendicular to `axis` and to each other. */
std::array<V, 2> basisAround (V axis)
{
    // When the axis is almost along y, crossing it with y would give a near-zero vector, so x is
    // used instead; e.g. axis (0,1,0) gives u = (0,0,-1).
    const V helper = std::abs (axis.y) < 0.9f ? V{ 0.0f, 1.0f, 0.0f } : V{ 1.0f, 0.0f, 0.0f };
    const V u = axis.cross (helper).normalised();
    return { u, axis.cross (u).normalised() };
}

void put (std::vector<float>& into, V v)
{
    into.push_back (v.x);
    into.push_back (v.y);
    into.push_back (v.z);
}

void putLittleEndian (std::vector<unsigned char>& out, unsigned int bits)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((unsigned char) (bits >> (8 * i)));
}
} // namespace

float V::length() const { return std::sqrt (dot (*this)); }

V V::normalised() const
{
    const float l = length();
    // A zero-length vector comes back unchanged instead of being divided by zero.
    return l > 0.0f ? *this * (1.0f / l) : *this;
}

V lerp (V a, V b, float t) { return a + (b - a) * t; }

void Mesh::triangle (V a, V b, V c)
{
    put (triangles, a);
    put (triangles, b);
    put (triangles, c);
}

void Mesh::quad (V a, V b, V c, V d)
{
    put (quads, a);
    put (quads, b);
    put (quads, c);
    put (quads, d);
}

std::vector<unsigned char> Mesh::bytes() const
{
    // Each quad holds 4 corners of 3 floats, so 12 floats.
    const auto numQuads = quads.size() / 12;
    std::vector<unsigned char> out;
    // This count is in floats, not triangles: 9 per triangle.
    putLittleEndian (out, (unsigned int) triangles.size());
    // The quad count is 16 floats per quad, matching the 12 floats written at 506 plus the 4 zeros
    // per quad written at 507; e.g. 2 quads give 32.
    putLittleEndian (out, (unsigned int) (16 * numQuads));

    auto floats = [&out] (const std::vector<float>& values)
    {
        for (float f : values)
        {
            unsigned int bits;
            // Copying the float's bits into an integer lets putLittleEndian write its IEEE bytes
            // in a fixed order on any host.
            std::memcpy (&bits, &f, sizeof (bits));
            putLittleEndian (out, bits);
        }
    };

    floats (triangles);
    floats (quads);
    floats (std::vector<float> (4 * numQuads, 0.0f));
    return out;
}

void prism (Mesh& m, V a, V b, float radius, int sides, float radiusB)
{
    if (radiusB <= 0.0f)
        radiusB = radius;

    const V axis = (b - a).normalised();
    const auto [u, v] = basisAround (axis);

    auto ring = [&] (V centre, float r, int i)
    {
        // For i = sides the angle is 2π, the same point as i = 0, so the last side closes the
        // ring.
        const float angle = 2.0f * pi * (float) i / (float) sides;
        return centre + u * (r * std::cos (angle)) + v * (r * std::sin (angle));
    };

    for (int i = 0; i < sides; ++i)
    {
        const V a0 = ring (a, radius, i), a1 = ring (a, radius, i + 1);
        const V b0 = ring (b, radiusB, i), b1 = ring (b, radiusB, i + 1);
        m.quad (a0, a1, b1, b0);
        // Each side also adds one fan triangle to each end cap, with the corners in opposite order
        // at a and at b.
        m.triangle (a, a1, a0);
        m.triangle (b, b0, b1);
    }
}

void ball (Mesh& m, V centre, float radius, int slices, int stacks)
{
    auto at = [&] (int slice, int stack)
    {
        const float theta = pi * (float) stack / (float) stacks;
        const float phi = 2.0f * pi * (float) slice / (float) slices;
        return centre
               + V{ radius * std::sin (theta) * std::cos (phi), radius * std::cos (theta),
                    radius * std::sin (theta) * std::sin (phi) };
    };

    for (int stack = 0; stack < stacks; ++stack)
        for (int slice = 0; slice < slices; ++slice)
        {
            // Stack 0 and the last stack meet at a single pole point, so they are drawn as
            // triangles rather than quads that would collapse.
            if (stack == 0)
                m.triangle (at (slice, 0), at (slice + 1, 1), at (slice, 1));
            else if (stack == stacks - 1)
                m.triangle (at (slice, stack), at (slice + 1, stack), at (slice, stacks));
            else
                m.quad (at (slice, stack), at (slice + 1, stack), at (slice + 1, stack + 1), at (slice, stack + 1));
        }
}

void box (Mesh& m, V c, V u, V v, V w, float hu, float hv, float hw)
{
    auto corner = [&] (int su, int sv, int sw)
    { return c + u * (hu * (float) su) + v * (hv * (float) sv) + w * (hw * (float) sw); };

    // Each face keeps one axis at a fixed sign: +w, -w, +v, -v, +u, then -u.
    m.quad (corner (-1, -1, 1), corner (1, -1, 1), corner (1, 1, 1), corner (-1, 1, 1));
    m.quad (corner (1, -1, -1), corner (-1, -1, -1), corner (-1, 1, -1), corner (1, 1, -1));
    m.quad (corner (-1, 1, 1), corner (1, 1, 1), corner (1, 1, -1), corner (-1, 1, -1));
    m.quad (corner (-1, -1, -1), corner (1, -1, -1), corner (1, -1, 1), corner (-1, -1, 1));
    m.quad (corner (1, -1, 1), corner (1, -1, -1), corner (1, 1, -1), corner (1, 1, 1));
    m.quad (corner (-1, -1, -1), corner (-1, -1, 1), corner (-1, 1, 1), corner (-1, 1, -1));
}

void disc (Mesh& m, V centre, V normal, float radius, float thickness, int sides)
{
    const V n = normal.normalised();
    prism (m, centre - n * (thickness * 0.5f), centre + n * (thickness * 0.5f), radius, sides);
}

V joint (V root, V end, float a, float b, V pole)
{
    const V toEnd = end - root;
    // Clamping d keeps it from being zero and stops the limb from fully straightening, so h stays
    // above zero.
    const float d = std::fmin (std::fmax (toEnd.length(), 1.0e-4f), (a + b) * 0.999f);
    const V dir = toEnd.normalised();
    // This is the elbow's distance along dir, from the law of cosines. With a = b = 0.11 and d =
    // 0.2, along = 0.1 and h ≈ 0.046.
    const float along = (a * a - b * b + d * d) / (2.0f * d);
    const float h = std::sqrt (std::fmax (0.0f, a * a - along * along));
    // Only the part of pole across the limb is kept. If pole lies along dir, side is zero and the
    // elbow falls on the line.
    const V side = (pole - dir * pole.dot (dir)).normalised();
    return root + dir * along + side * h;
}

V rotate (V v, V axis, float degrees)
{
    const float r = degrees * pi / 180.0f, c = std::cos (r), s = std::sin (r);
    return v * c + axis.cross (v) * s + axis * (axis.dot (v) * (1.0f - c));
}
} // namespace StageGen
