// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace K390
{

/** The frame clock of a stage: one frame per 33 ms, polled often by the stage's thread.

    A poll renders when more than one period has passed since the start of the current period;
    the counter then moves on by every whole period that passed, so a late poll skips frames
    instead of rendering them in a burst, and the counter always follows the time. Not thread
    safe: owned by the one thread that polls it.
*/
class StageFrameClock
{
public:
    static constexpr int periodMs = 33;

    /** Starts counting from frame 0 at `nowMs`. */
    void start (juce::int64 nowMs) noexcept
    {
        periodStart = nowMs;
        counter = 0;
    }

    /** True when a frame is due at `nowMs`: `frame` is then the counter the frame shows, and the
        counter and the period's start have moved on. */
    bool poll (juce::int64 nowMs, juce::int64& frame) noexcept;

    juce::int64 getCounter() const noexcept { return counter; }

private:
    juce::int64 periodStart = 0, counter = 0;
};

/** A 4 x 4 matrix in OpenGL's column-major order (element [column * 4 + row]). */
struct StageMatrix
{
    std::array<float, 16> m{ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

    static StageMatrix translation (float x, float y, float z);

    /** A rotation by `degrees` about the axis (x, y, z), which must have length 1. */
    static StageMatrix rotation (float degrees, float x, float y, float z);

    /** The camera at `eye` looking at `target`, `up` pointing up. */
    static StageMatrix lookAt (const float eye[3], const float target[3], const float up[3]);

    /** A perspective projection: vertical field of view in degrees, width / height, near and far
        planes. */
    static StageMatrix perspective (float fovYDegrees, float aspect, float nearPlane, float farPlane);

    StageMatrix operator* (const StageMatrix& other) const;

    /** The point (x, y, z, 1) transformed, divided by its w. */
    std::array<float, 3> project (float x, float y, float z) const;
};

/** Where a stage's camera stands: it looks at a fixed centre from a distance, and the user turns
    the scene about the x axis (tilt) and the y axis (turn) by dragging. A plain value; the stage
    guards its copy. */
struct StageCamera
{
    float centre[3]{ 0.0f, 0.0f, 0.0f };
    float rotateX = 0.0f, rotateY = 0.0f; // degrees
    float distance = 0.0f, yOffset = 0.0f;

    /** The stage's projection: a 10 degree vertical field of view, planes at 1 and 500. */
    static constexpr float fieldOfView = 10.0f, nearPlane = 1.0f, farPlane = 500.0f;

    static StageMatrix projection (int width, int height);

    /** Eye at (0, yOffset + 1, distance + 2) looking at (0, yOffset, 0), then the scene turned by
        rotateX about x and rotateY about y, then moved by minus the centre. */
    StageMatrix modelView() const;
};

/** The view's rotation while the mouse drags over a stage: four pixels of drag turn the view by
    one degree, a vertical drag tilts (x axis), a horizontal drag turns (y axis); both wrap into
    0..359. */
struct StageDrag
{
    static constexpr int pixelsPerDegree = 4;

    /** The rotation (x, y) in degrees after dragging from (pressX, pressY) to (x, y), starting from
        the rotation (rotationX, rotationY). */
    static std::pair<int, int> rotationAfter (int pressX, int pressY, int x, int y, int rotationX,
                                              int rotationY) noexcept;

    static int wrap (int degrees) noexcept { return ((degrees % 360) + 360) % 360; }
};

} // namespace K390
