// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The generated models as the characters read them: every mesh of both characters resolves in the
// staged archives and holds polygons, the strokes hit on their frame, and the fretting hand's
// meshes lie along the neck in the order the hand positions pick them.

#include "audio/StageCharacters.h"
#include "lib/Object3DGL.h"
#include "lib/StageModels.h"

#include <gtest/gtest.h>

#include <limits>

using namespace K390;

namespace
{
const juce::File resources (QEL_TEST_RESOURCES_DIR);

/** Collects the vertices a mesh draws. */
struct Vertices : PolygonSink
{
    std::vector<std::array<float, 3>> points;

    void polygon (const float* xyz, int n) override
    {
        for (int i = 0; i < n; ++i)
            points.push_back ({ xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2] });
    }
};

Vertices load (const char* archive, const juce::String& name)
{
    Object3DGL mesh;
    EXPECT_TRUE (mesh.openYx (resources.getChildFile (archive).getChildFile (name).getFullPathName())) << name;
    Vertices v;
    mesh.show (v);
    return v;
}
} // namespace

TEST (StageModels, EveryMeshOfBothCharactersResolvesAndHoldsPolygons)
{
    struct Character
    {
        const char* archive;
        std::vector<StageModels::Part> parts;
        std::vector<size_t> frames;
    };

    const Character characters[] = {
        { StageModels::drummerArchive, StageModels::drummerParts(), { 48, 24, 10, 2, 1, 1, 1, 1, 1, 1, 1 } },
        { StageModels::bassistArchive, StageModels::bassistParts(), { 45, 5, 1 } },
    };

    for (const auto& c : characters)
    {
        ASSERT_EQ (c.parts.size(), c.frames.size()) << c.archive;

        for (size_t p = 0; p < c.parts.size(); ++p)
        {
            ASSERT_EQ (c.parts[p].size(), c.frames[p]) << c.archive << " part " << p;

            for (const auto& name : c.parts[p])
                EXPECT_GT (load (c.archive, name).points.size(), 8u) << c.archive << "/" << name;
        }
    }

    // A few names as the characters spell them, looked up without regard to case.
    for (const char* name : { "drumo_move(snear)_5.yx", "cymbal_move_14.yx", "HIHAT_OPEN.yx", "drumo_RightLeg.yx" })
        EXPECT_FALSE (load (StageModels::drummerArchive, name).points.empty()) << name;

    for (const char* name : { "lumo_move_44.yx", "lumo_lefthand4.yx" })
        EXPECT_FALSE (load (StageModels::bassistArchive, name).points.empty()) << name;
}

TEST (StageModels, SticksReachTheirDrumsOnFrameFive)
{
    // Each 12-frame stroke starts with the stick up and brings it down onto the drum at frame 5:
    // the arm with its stick is lowest (on average over its vertices) there.
    const auto drummer = StageModels::drummerParts();

    for (int part : { 0, 1 })
        for (int stroke = 0; stroke < (part == 0 ? 3 : 1); ++stroke)
        {
            int lowestFrame = -1;
            float lowest = std::numeric_limits<float>::max();

            for (int k = 0; k < 12; ++k)
            {
                const auto v = load (StageModels::drummerArchive, drummer[(size_t) part][(size_t) (stroke * 12 + k)]);
                float top = 0.0f;

                for (const auto& p : v.points)
                    top += p[1] / (float) v.points.size();

                if (top < lowest - 1.0e-4f)
                {
                    lowest = top;
                    lowestFrame = k;
                }
            }

            EXPECT_EQ (lowestFrame, 5) << "part " << part << " stroke " << stroke;
        }
}

TEST (StageModels, TheFrettingHandMovesTowardsTheBodyAsNotesRise)
{
    // The neck runs from the body (left) to its head (right, +x): position 0, the lowest notes,
    // lies nearest the head.
    const auto hands = StageModels::bassistParts()[1];
    float previous = std::numeric_limits<float>::max();

    for (int position = 0; position < BassistMotion::handPositions; ++position)
    {
        const auto v = load (StageModels::bassistArchive, hands[(size_t) BassistMotion::fretMesh[position]]);
        ASSERT_FALSE (v.points.empty());

        float right = -std::numeric_limits<float>::max();

        for (const auto& p : v.points)
            right = std::max (right, p[0]);

        EXPECT_LT (right, previous) << "position " << position;
        previous = right;
    }
}
