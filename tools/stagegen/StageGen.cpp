// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// qel-stagegen: builds the meshes of the jam's drummer and bassist from simple solids (prisms,
// balls, boxes, discs) posed by keyframes, in the stage's world coordinates (y up, the audience
// towards +z), and writes each as a ".yx" file into <output>/Drummer and <output>/Bassist. The
// build packs the two folders into Drummer.archived and Bassist.archived.
//
// Drummer strokes run 12 frames: the stick is up at frame 0, hits at frame 5 and is back up at
// frame 11 (the count-in click hits at frame 11). The bassist's body sways through 45 frames per
// bar of four beats; his fretting hand has five places on the neck.

#include "Solids.h"
#include "audio/StageCharacters.h"
#include "lib/StageModels.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

using namespace StageGen;

namespace
{
constexpr float pi = 3.14159265358979f;

//==============================================================================
// The drummer, in the kit's own coordinates (floor at 0, facing +z), placed at kitOrigin.
const V kitOrigin{ 0.1f, 0.13f, 0.15f };

const V rightShoulder{ -0.065f, 0.31f, -0.088f }, leftShoulder{ 0.065f, 0.31f, -0.088f };
constexpr float upperArm = 0.11f, foreArm = 0.11f, stickLength = 0.12f;

const V hiHatAt{ -0.13f, 0.0f, 0.03f };
constexpr float hiHatClosedY = 0.26f, hiHatOpenY = 0.285f, hiHatRadius = 0.048f;
const V cymbalAt{ -0.16f, 0.36f, 0.09f };
constexpr float cymbalRadius = 0.07f;

/** Where a stroke hits (hand and stick tip) and where its stick is up. */
struct Stroke
{
    V handHit, tipHit, handUp, tipUp;
    int hitFrame = 5;
};

Stroke strokeTo (V handHit, V tipHit)
{
    const V handUp = handHit + V{ 0.0f, 0.06f, -0.02f };
    return { handHit, tipHit, handUp, handUp + V{ 0.0f, 0.085f, 0.085f } };
}

/** How far the stick is up at frame k: 1 up, 0 on the drum. */
float lift (int k, int hitFrame)
{
    if (k <= hitFrame)
        return 0.5f + 0.5f * std::cos (pi * (float) k / (float) hitFrame);

    return 0.5f - 0.5f * std::cos (pi * (float) (k - hitFrame) / (float) (11 - hitFrame + 1));
}

void arm (Mesh& m, V shoulder, V hand, V tip, float outward)
{
    const V elbow = joint (shoulder, hand, upperArm, foreArm, V{ outward, -1.0f, -0.4f });
    prism (m, shoulder, elbow, 0.021f, 6, 0.018f);
    prism (m, elbow, hand, 0.017f, 6, 0.013f);
    ball (m, hand, 0.018f, 6, 4);
    const V stick = hand + (tip - hand).normalised() * stickLength;
    prism (m, hand - (stick - hand) * 0.12f, stick, 0.005f, 4, 0.0035f);
}

Mesh strokeFrame (const Stroke& s, int k, V shoulder, float outward)
{
    const float up = lift (k, s.hitFrame);
    Mesh m;
    arm (m, kitOrigin + shoulder, kitOrigin + lerp (s.handHit, s.handUp, up), kitOrigin + lerp (s.tipHit, s.tipUp, up),
         outward);
    return m;
}

/** A count-in click: from the arm's resting pose up to the sticks crossed above the head, where
    they meet at frame 11. */
Mesh countInFrame (const Stroke& rest, V clickHand, V clickTip, int k, V shoulder, float outward)
{
    const float t = 0.5f - 0.5f * std::cos (pi * (float) k / 11.0f);
    Mesh m;
    arm (m, kitOrigin + shoulder, kitOrigin + lerp (rest.handUp, clickHand, t),
         kitOrigin + lerp (rest.tipUp, clickTip, t), outward);
    return m;
}

Mesh drummerBody()
{
    Mesh m;
    const V o = kitOrigin;
    // Hips, the torso leaning a little forward, neck, head with its hair.
    box (m, o + V{ 0.0f, 0.175f, -0.1f }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, 0.05f, 0.02f, 0.035f);
    const V up = V{ 0.0f, 0.16f, 0.015f }.normalised();
    box (m, o + V{ 0.0f, 0.255f, -0.094f }, { 1, 0, 0 }, up, V{ 1, 0, 0 }.cross (up), 0.062f, 0.07f, 0.034f);
    prism (m, o + V{ 0.0f, 0.32f, -0.088f }, o + V{ 0.0f, 0.355f, -0.085f }, 0.016f, 6);
    return m;
}

Mesh drummerHead()
{
    Mesh m;
    const V o = kitOrigin;
    ball (m, o + V{ 0.0f, 0.39f, -0.08f }, 0.04f, 10, 6);
    ball (m, o + V{ 0.0f, 0.405f, -0.088f }, 0.038f, 8, 4);
    return m;
}

Mesh drummerLeg (float side)
{
    Mesh m;
    const V o = kitOrigin;
    const V hip = o + V{ 0.035f * side, 0.165f, -0.09f };
    const V foot = o + V{ 0.055f * side, 0.015f, 0.045f };
    const V knee = joint (hip, foot, 0.12f, 0.17f, V{ 0.2f * side, 1.0f, 1.0f });
    prism (m, hip, knee, 0.026f, 6, 0.022f);
    prism (m, knee, foot, 0.02f, 6, 0.017f);
    box (m, foot + V{ 0.0f, -0.005f, 0.015f }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, 0.016f, 0.008f, 0.032f);
    return m;
}

Mesh bassDrum()
{
    Mesh m;
    const V o = kitOrigin;
    prism (m, o + V{ 0.0f, 0.085f, 0.065f }, o + V{ 0.0f, 0.085f, 0.175f }, 0.085f, 16);
    // Its hoops and the two spurs it stands on.
    prism (m, o + V{ 0.0f, 0.085f, 0.172f }, o + V{ 0.0f, 0.085f, 0.182f }, 0.089f, 16);
    for (float side : { -1.0f, 1.0f })
        prism (m, o + V{ 0.06f * side, 0.05f, 0.14f }, o + V{ 0.1f * side, 0.0f, 0.17f }, 0.004f, 4);
    return m;
}

Mesh chair()
{
    Mesh m;
    const V o = kitOrigin;
    disc (m, o + V{ 0.0f, 0.14f, -0.1f }, { 0, 1, 0 }, 0.055f, 0.022f, 12);
    prism (m, o + V{ 0.0f, 0.0f, -0.1f }, o + V{ 0.0f, 0.13f, -0.1f }, 0.008f, 6);
    for (int i = 0; i < 3; ++i)
    {
        const float a = 2.0f * pi * (float) i / 3.0f + 0.5f;
        prism (m, o + V{ 0.0f, 0.03f, -0.1f }, o + V{ 0.06f * std::cos (a), 0.0f, -0.1f + 0.06f * std::sin (a) },
               0.005f, 4);
    }
    return m;
}

Mesh snare()
{
    Mesh m;
    const V o = kitOrigin;
    const V head = o + V{ 0.045f, 0.225f, 0.025f };
    prism (m, head - V{ 0.0f, 0.035f, 0.0f }, head, 0.05f, 14);
    prism (m, o + V{ 0.045f, 0.0f, 0.025f }, head - V{ 0.0f, 0.035f, 0.0f }, 0.005f, 4);
    // A floor tom beside it, on the drummer's left.
    const V tom = o + V{ 0.15f, 0.17f, 0.0f };
    prism (m, tom - V{ 0.0f, 0.12f, 0.0f }, tom, 0.055f, 14);
    return m;
}

Mesh hiHat (bool open)
{
    Mesh m;
    const V o = kitOrigin + hiHatAt;
    prism (m, o, o + V{ 0.0f, hiHatOpenY + 0.02f, 0.0f }, 0.004f, 4);
    for (int i = 0; i < 3; ++i)
    {
        const float a = 2.0f * pi * (float) i / 3.0f;
        prism (m, o + V{ 0.0f, 0.05f, 0.0f }, o + V{ 0.045f * std::cos (a), 0.0f, 0.045f * std::sin (a) }, 0.004f, 4);
    }
    disc (m, o + V{ 0.0f, hiHatClosedY - 0.006f, 0.0f }, { 0, 1, 0 }, hiHatRadius, 0.005f, 14);
    disc (m, o + V{ 0.0f, open ? hiHatOpenY : hiHatClosedY, 0.0f }, { 0, 1, 0 }, hiHatRadius, 0.005f, 14);
    return m;
}

/** The cymbal `i` frames after its stroke: it tips away from the stick and swings back. */
Mesh cymbalFrame (int i)
{
    Mesh m;
    const V o = kitOrigin;
    const V base = o + V{ cymbalAt.x - 0.02f, 0.0f, cymbalAt.z + 0.02f };
    prism (m, base, o + cymbalAt - V{ 0.0f, 0.008f, 0.0f }, 0.004f, 4);
    for (int leg = 0; leg < 3; ++leg)
    {
        const float a = 2.0f * pi * (float) leg / 3.0f + 0.3f;
        prism (m, base + V{ 0.0f, 0.05f, 0.0f }, base + V{ 0.05f * std::cos (a), 0.0f, 0.05f * std::sin (a) }, 0.004f,
               4);
    }

    const float swing = 22.0f * std::exp (-(float) i / 4.0f) * std::cos ((float) i * 1.1f);
    const V rest = V{ 0.18f, 1.0f, -0.25f }.normalised();
    const V normal = rotate (rest, V{ 1.0f, 0.0f, 0.2f }.normalised(), swing);
    disc (m, o + cymbalAt, normal, cymbalRadius, 0.005f, 16);
    return m;
}

//==============================================================================
// The bassist, standing at the bassist's stage centre, facing +z.
constexpr float bassistZ = 0.1f;

/** The bassist is modelled at a person's proportions, then scaled about his middle so that he
    fits his stage from head to feet. */
Mesh fitBassist (Mesh m)
{
    const V middle{ 0.0f, 0.5f, bassistZ };
    constexpr float scale = 0.86f;
    constexpr float lift = 0.012f;

    for (auto* floats : { &m.triangles, &m.quads })
        for (size_t i = 0; i + 2 < floats->size(); i += 3)
        {
            (*floats)[i] = middle.x + ((*floats)[i] - middle.x) * scale;
            (*floats)[i + 1] = middle.y + ((*floats)[i + 1] - middle.y) * scale + lift;
            (*floats)[i + 2] = middle.z + ((*floats)[i + 2] - middle.z) * scale;
        }

    return m;
}
const V neckNut{ 0.185f, 0.585f, 0.152f }, neckHeel{ 0.035f, 0.522f, 0.152f };
const V leftElbow{ 0.095f, 0.505f, 0.13f };

Mesh bassistBody (int frame)
{
    const float bar = 2.0f * pi * (float) frame / 45.0f;
    const float beat = 4.0f * bar;
    const float dip = 0.007f * (0.5f + 0.5f * std::cos (beat)); // deepest on each beat
    const float sway = 0.008f * std::sin (bar);
    const float nod = 0.01f * (0.5f + 0.5f * std::cos (beat));

    Mesh m;
    const float z = bassistZ;

    // Legs from fixed feet to the dipping hips.
    for (float side : { -1.0f, 1.0f })
    {
        const V foot{ 0.05f * side, 0.33f, z + 0.005f };
        const V hip{ 0.035f * side + sway * 0.5f, 0.49f - dip, z };
        const V knee = joint (hip, foot, 0.085f, 0.085f, V{ 0.1f * side, 0.0f, 1.0f });
        prism (m, hip, knee, 0.024f, 6, 0.02f);
        prism (m, knee, foot, 0.019f, 6, 0.016f);
        box (m, foot + V{ 0.0f, -0.006f, 0.016f }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, 0.015f, 0.007f, 0.03f);
    }

    // Torso, neck and the nodding head.
    const V hips{ sway * 0.5f, 0.495f - dip, z };
    const V shoulders{ sway, 0.6f - dip, z };
    const V up = (shoulders - hips).normalised();
    box (m, (hips + shoulders) * 0.5f, { 1, 0, 0 }, up, V{ 1, 0, 0 }.cross (up), 0.055f, 0.058f, 0.03f);
    prism (m, shoulders, shoulders + V{ 0.0f, 0.028f, 0.003f }, 0.014f, 6);
    const V head = shoulders + V{ 0.0f, 0.052f, nod };
    ball (m, head, 0.032f, 10, 6);
    ball (m, head + V{ 0.0f, 0.012f, -0.008f }, 0.031f, 8, 4);

    // The plucking arm, its hand over the strings, moving with the beat.
    const V rightShoulderB = shoulders + V{ -0.052f, -0.01f, 0.0f };
    const V pluck{ -0.012f + 0.006f * std::sin (2.0f * beat), 0.508f, 0.172f };
    const V rightElbowB = joint (rightShoulderB, pluck, 0.08f, 0.08f, V{ -1.0f, -0.3f, -0.3f });
    prism (m, rightShoulderB, rightElbowB, 0.019f, 6, 0.016f);
    prism (m, rightElbowB, pluck, 0.015f, 6, 0.012f);
    ball (m, pluck, 0.015f, 6, 4);

    // The fretting arm to its elbow (the forearm belongs to the hand meshes).
    prism (m, shoulders + V{ 0.052f, -0.01f, 0.0f }, leftElbow, 0.019f, 6, 0.016f);

    return fitBassist (m);
}

/** The bass: body, neck and head, slung across the hips. It stays still while the body sways. */
Mesh bass()
{
    Mesh m;
    const V along = (neckNut - neckHeel).normalised();
    const V across = V{ 0, 0, 1 }.cross (along);
    box (m, V{ -0.02f, 0.505f, 0.152f }, along, across, { 0, 0, 1 }, 0.058f, 0.038f, 0.012f);
    box (m, V{ -0.045f, 0.49f, 0.152f }, along, across, { 0, 0, 1 }, 0.03f, 0.045f, 0.012f);
    prism (m, neckHeel, neckNut, 0.0085f, 4);
    box (m, neckNut + along * 0.02f, along, across, { 0, 0, 1 }, 0.022f, 0.011f, 0.005f);
    return fitBassist (m);
}

/** Hand positions 0 (lowest notes, by the head of the neck) to 4 (highest, by the body); the
    bassist shows mesh BassistMotion::fretMesh[position] for each. */
Mesh bassistHand (int mesh)
{
    int position = 0;

    for (int p = 0; p < K390::BassistMotion::handPositions; ++p)
        if (K390::BassistMotion::fretMesh[p] == mesh)
            position = p;

    const V onNeck = lerp (neckNut, neckHeel, 0.12f + 0.17f * (float) position);
    const V hand = onNeck + V{ 0.0f, -0.012f, 0.006f };
    Mesh m;
    prism (m, leftElbow, hand, 0.015f, 6, 0.012f);
    ball (m, hand, 0.016f, 6, 4);
    // Fingers over the neck.
    box (m, onNeck + V{ 0.0f, 0.006f, 0.01f }, (neckNut - neckHeel).normalised(), { 0, 1, 0 }, { 0, 0, 1 }, 0.014f,
         0.006f, 0.006f);
    return fitBassist (m);
}

//==============================================================================
bool write (const juce::File& folder, const juce::String& name, const Mesh& mesh)
{
    const auto bytes = mesh.bytes();
    const auto file = folder.getChildFile (name);

    if (! file.replaceWithData (bytes.data(), bytes.size()))
    {
        std::fprintf (stderr, "qel-stagegen: cannot write %s\n", file.getFullPathName().toRawUTF8());
        return false;
    }

    return true;
}

/** Writes every frame of every part, each built by `build(part, frame)`. */
bool writeCharacter (const juce::File& folder, const std::vector<StageModels::Part>& parts,
                     const std::function<Mesh (int, int)>& build)
{
    if (! folder.createDirectory())
        return false;

    for (int p = 0; p < (int) parts.size(); ++p)
        for (int f = 0; f < (int) parts[(size_t) p].size(); ++f)
            if (! write (folder, parts[(size_t) p][(size_t) f], build (p, f)))
                return false;

    return true;
}

Mesh drummerMesh (int part, int frame)
{
    const Stroke hiHatClosed = strokeTo ({ -0.045f, 0.245f, -0.045f }, { -0.115f, hiHatClosedY + 0.01f, 0.0f });
    const Stroke hiHatOpen = strokeTo ({ -0.045f, 0.255f, -0.045f }, { -0.115f, hiHatOpenY + 0.01f, 0.0f });
    const Stroke cymbal = strokeTo ({ -0.06f, 0.3f, -0.02f }, { -0.12f, 0.37f, 0.06f });
    const Stroke snareStroke = strokeTo ({ 0.08f, 0.235f, -0.055f }, { 0.035f, 0.232f, 0.035f });
    const V rightClickHand{ -0.035f, 0.43f, -0.03f }, rightClickTip{ 0.06f, 0.5f, -0.01f };
    const V leftClickHand{ 0.035f, 0.43f, -0.03f }, leftClickTip{ -0.06f, 0.5f, -0.01f };
    const int k = frame % 12;

    switch (part)
    {
        case 0:
            switch (frame / 12)
            {
                case 0:
                    return strokeFrame (hiHatClosed, k, rightShoulder, -1.0f);
                case 1:
                    return strokeFrame (hiHatOpen, k, rightShoulder, -1.0f);
                case 2:
                    return strokeFrame (cymbal, k, rightShoulder, -1.0f);
                default:
                    return countInFrame (hiHatClosed, rightClickHand, rightClickTip, k, rightShoulder, -1.0f);
            }
        case 1:
            return frame < 12 ? strokeFrame (snareStroke, k, leftShoulder, 1.0f)
                              : countInFrame (snareStroke, leftClickHand, leftClickTip, k, leftShoulder, 1.0f);
        case 2:
            return cymbalFrame (frame);
        case 3:
            return hiHat (frame == 1);
        case 4:
            return bassDrum();
        case 5:
            return chair();
        case 6:
            return snare();
        case 7:
            return drummerBody();
        case 8:
            return drummerLeg (1.0f);
        case 9:
            return drummerLeg (-1.0f);
        default:
            return drummerHead();
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 2 && (juce::String (argv[1]) == "--help" || juce::String (argv[1]) == "-h"))
    {
        std::printf ("usage: qel-stagegen OUTPUT_FOLDER\n"
                     "Writes the drummer's and the bassist's meshes into OUTPUT_FOLDER/Drummer and "
                     "OUTPUT_FOLDER/Bassist.\n");
        return 0;
    }

    if (argc != 2)
    {
        std::fprintf (stderr, "qel-stagegen: expected one output folder (see --help)\n");
        return 2;
    }

    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    const bool done =
        writeCharacter (out.getChildFile ("Drummer"), StageModels::drummerParts(), drummerMesh)
        && writeCharacter (out.getChildFile ("Bassist"), StageModels::bassistParts(),
                           [] (int part, int frame) {
                               return part == 0 ? bassistBody (frame) : part == 1 ? bassistHand (frame) : bass();
                           });

    if (! done)
    {
        std::fprintf (stderr, "qel-stagegen: cannot write into %s\n", out.getFullPathName().toRawUTF8());
        return 1;
    }

    return 0;
}
