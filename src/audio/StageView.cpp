// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "StageView.h"

#include <cmath>

namespace K390
{

// A frame is due only once strictly more than one period has passed. With periodStart 0: a poll at
// 33 returns false; at 34, frame is 0, periods is 33 / 33 = 1, periodStart becomes 33 and counter
// 1. A late poll at 100 gives periods 99 / 33 = 3, so periodStart is 99 and counter is 3, and the
// skipped frames are never shown. Subtracting 1 keeps the new periodStart strictly below nowMs.
bool StageFrameClock::poll (juce::int64 nowMs, juce::int64& frame) noexcept
{
    const auto elapsed = nowMs - periodStart;

    if (elapsed <= periodMs)
        return false;

    frame = counter;
    // `frame` gets the counter from before the advance, so the first poll after start() shows
    // frame 0.
    const auto periods = (elapsed - 1) / periodMs;
    periodStart += periods * periodMs;
    counter += periods;
    return true;
}

//==============================================================================
StageMatrix StageMatrix::translation (float x, float y, float z)
{
    // The translation sits in the fourth column, elements 12 to 14, as column-major order puts it.
    StageMatrix r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

StageMatrix StageMatrix::rotation (float degrees, float x, float y, float z)
{
    // Converts degrees to radians. The matrix below is the axis-angle rotation written column by
    // column. An axis that is not of unit length also scales the result.
    const float a = degrees * juce::MathConstants<float>::pi / 180.0f;
    const float c = std::cos (a), s = std::sin (a), t = 1.0f - c;
    StageMatrix r;
    r.m = { t * x * x + c,
            t * x * y + s * z,
            t * x * z - s * y,
            0.0f,
            t * x * y - s * z,
            t * y * y + c,
            t * y * z + s * x,
            0.0f,
            t * x * z + s * y,
            t * y * z - s * x,
            t * z * z + c,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            1.0f };
    return r;
}

StageMatrix StageMatrix::lookAt (const float eye[3], const float target[3], const float up[3])
{
    // A zero-length vector comes back unchanged, so a degenerate eye, target or up never divides
    // by zero.
    auto normalised = [] (std::array<float, 3> v)
    {
        const float length = std::sqrt (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return length > 0.0f ? std::array<float, 3>{ v[0] / length, v[1] / length, v[2] / length } : v;
    };
    auto cross = [] (const std::array<float, 3>& a, const std::array<float, 3>& b) {
        return std::array<float, 3>{ a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] };
    };

    // f points from the eye to the target, and s = f × up. u = s × f is an up vector made exactly
    // perpendicular to both.
    const auto f = normalised ({ target[0] - eye[0], target[1] - eye[1], target[2] - eye[2] });
    const auto s = normalised (cross (f, { up[0], up[1], up[2] }));
    const auto u = cross (s, f);

    StageMatrix r;
    // s, u and -f form the rows of the rotation, so the camera looks down -z. The translation by
    // -eye on the right is applied to points first.
    r.m = { s[0], u[0], -f[0], 0.0f, s[1], u[1], -f[1], 0.0f, s[2], u[2], -f[2], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f };
    return r * translation (-eye[0], -eye[1], -eye[2]);
}

StageMatrix StageMatrix::perspective (float fovYDegrees, float aspect, float nearPlane, float farPlane)
{
    // The angle is halved by dividing by 360 instead of 180. For the 10 degree view, f = 1 /
    // tan(5°), about 11.43.
    const float f = 1.0f / std::tan (fovYDegrees * juce::MathConstants<float>::pi / 360.0f);
    StageMatrix r;
    r.m = { f / aspect,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            f,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            (farPlane + nearPlane) / (nearPlane - farPlane),
            -1.0f,
            0.0f,
            0.0f,
            2.0f * farPlane * nearPlane / (nearPlane - farPlane),
            0.0f };
    return r;
}

// Computes this * o. Element [column * 4 + row] is the sum over k of this[row, k] * o[k, column],
// so `o` acts on a point first.
StageMatrix StageMatrix::operator* (const StageMatrix& o) const
{
    StageMatrix r;

    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;

            for (int k = 0; k < 4; ++k)
                sum += m[(size_t) (k * 4 + row)] * o.m[(size_t) (column * 4 + k)];

            r.m[(size_t) (column * 4 + row)] = sum;
        }

    return r;
}

std::array<float, 3> StageMatrix::project (float x, float y, float z) const
{
    float out[4];

    for (int row = 0; row < 4; ++row)
        out[row] = m[(size_t) row] * x + m[(size_t) (4 + row)] * y + m[(size_t) (8 + row)] * z + m[(size_t) (12 + row)];

    // A w of 0 is treated as 1, which returns the coordinates undivided instead of dividing by
    // zero.
    const float w = out[3] != 0.0f ? out[3] : 1.0f;
    return { out[0] / w, out[1] / w, out[2] / w };
}

//==============================================================================
StageMatrix StageCamera::projection (int width, int height)
{
    // Width and height are raised to at least 1, so an empty view gets an aspect of 1 instead of a
    // division by zero.
    return StageMatrix::perspective (fieldOfView, (float) juce::jmax (1, width) / (float) juce::jmax (1, height),
                                     nearPlane, farPlane);
}

StageMatrix StageCamera::modelView() const
{
    const float eye[3]{ 0.0f, yOffset + 1.0f, distance + 2.0f };
    const float target[3]{ 0.0f, yOffset, 0.0f };
    const float up[3]{ 0.0f, 1.0f, 0.0f };

    // The rightmost factor acts first: points move by minus the centre, turn about y, then about
    // x, then pass through the view.
    return StageMatrix::lookAt (eye, target, up) * StageMatrix::rotation (rotateX, 1.0f, 0.0f, 0.0f)
           * StageMatrix::rotation (rotateY, 0.0f, 1.0f, 0.0f)
           * StageMatrix::translation (-centre[0], -centre[1], -centre[2]);
}

//==============================================================================
std::pair<int, int> StageDrag::rotationAfter (int pressX, int pressY, int x, int y, int rotationX,
                                              int rotationY) noexcept
{
    // The vertical drag feeds x and the horizontal drag feeds y. Integer division truncates, so
    // under 4 pixels turns nothing. From y 100 to 109 with rotationX 358: 9 / 4 = 2, 358 + 2 =
    // 360, which wraps to 0.
    return { wrap ((y - pressY) / pixelsPerDegree + rotationX), wrap ((x - pressX) / pixelsPerDegree + rotationY) };
}

} // namespace K390
