// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/StageCharacters.h"
#include "audio/StageView.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace K390;

namespace
{
constexpr double rate = 44100.0;
constexpr int tempo = 120;
constexpr juce::int64 samplesPerFrame = 1470; // 44100 / 30

/** The rhythm machine as the characters see it: a transport and a list of notes. */
struct StubMachine
{
    StageTransport transport;
    StageNotes notes;

    StubMachine()
    {
        transport.machineOn = true;
        transport.running = true;
        transport.songLength = 20 * (juce::int64) rate;
        transport.tempo = tempo;
    }

    /** A note on at `beat` (and its note off half a beat later). */
    void note (double beat, int channel, int number, int velocity = 100, bool countIn = false)
    {
        auto& list = countIn ? notes.countIn : notes.song;
        list.push_back ({ (float) (beat * 60.0), channel, number, velocity, true });
        list.push_back ({ (float) ((beat + 0.5) * 60.0), channel, number, 0, false });
    }

    /** Runs the drummer from frame 0 to `last`, the transport advancing one frame's samples per
        frame, and calls `seen` with every frame. */
    template <typename Seen>
    void runDrummer (DrummerMotion& d, juce::int64 last, Seen seen)
    {
        for (juce::int64 f = 0; f <= last; ++f)
        {
            transport.position = f * samplesPerFrame;
            d.update (f, transport, &notes);
            seen (f);
        }
    }
};
} // namespace

TEST (StageFrameClock, FramesFollowTheTimeAndLatePollsSkipFrames)
{
    struct Poll
    {
        juce::int64 atMs;
        bool due;
        juce::int64 frame, counterAfter;
    };

    // Started at 1000 ms; a frame is due once more than 33 ms passed in the current period.
    const Poll polls[] = {
        { 1004, false, 0, 0 }, { 1033, false, 0, 0 }, { 1034, true, 0, 1 },  { 1066, false, 0, 1 },
        { 1067, true, 1, 2 },  { 1168, true, 2, 5 },  { 1172, false, 0, 5 }, { 1200, true, 5, 6 },
    };

    StageFrameClock clock;
    clock.start (1000);

    for (const auto& p : polls)
    {
        juce::int64 frame = -1;
        EXPECT_EQ (clock.poll (p.atMs, frame), p.due) << p.atMs;

        if (p.due)
        {
            EXPECT_EQ (frame, p.frame) << p.atMs;
        }

        EXPECT_EQ (clock.getCounter(), p.counterAfter) << p.atMs;
    }
}

TEST (StageFrameClock, AThreadDelayedBy100MsAdvancesTheCounterByThree)
{
    StageFrameClock clock;
    clock.start (0);
    juce::int64 frame = 0;
    ASSERT_TRUE (clock.poll (100, frame));
    EXPECT_EQ (clock.getCounter(), 3);
}

TEST (StageDrag, FourPixelsTurnOneDegreeAndRotationsWrap)
{
    struct Case
    {
        int pressX, pressY, x, y, fromX, fromY;
        int expectX, expectY;
    };

    const Case cases[] = {
        { 10, 10, 50, 10, 0, 0, 0, 10 },     // 40 pixels right: 10 degrees about y
        { 10, 10, 10, 30, 0, 0, 5, 0 },      // 20 pixels down: 5 degrees about x
        { 10, 10, 13, 13, 7, 8, 7, 8 },      // less than four pixels: no turn
        { 0, 0, 80, 0, 0, 355, 0, 15 },      // past 360 wraps
        { 100, 100, 60, 100, 0, 5, 0, 355 }, // below 0 wraps
        { 0, 0, 0, -2000, 20, 0, 240, 0 },   // a long drag wraps more than once
    };

    for (const auto& c : cases)
    {
        const auto [rx, ry] = StageDrag::rotationAfter (c.pressX, c.pressY, c.x, c.y, c.fromX, c.fromY);
        EXPECT_EQ (rx, c.expectX) << c.x << "," << c.y;
        EXPECT_EQ (ry, c.expectY) << c.x << "," << c.y;
    }
}

TEST (StageCamera, TheCentreLandsInTheMiddleOfTheViewWhateverTheTurn)
{
    for (float turn : { 0.0f, 30.0f, 135.0f, 300.0f })
    {
        StageCamera camera;
        camera.centre[0] = 0.1f;
        camera.centre[1] = 0.3f;
        camera.centre[2] = 0.2f;
        camera.distance = 0.95f;
        camera.rotateX = turn / 3.0f;
        camera.rotateY = turn;

        const auto m = StageCamera::projection (92, 75) * camera.modelView();
        const auto centre = m.project (0.1f, 0.3f, 0.2f);
        EXPECT_NEAR (centre[0], 0.0f, 1.0e-5f) << turn;
        EXPECT_NEAR (centre[1], 0.0f, 1.0e-5f) << turn;
        EXPECT_GT (centre[2], -1.0f);
        EXPECT_LT (centre[2], 1.0f);
    }

    // Unturned, a point above and to the right of the centre appears up and to the right, and a
    // quarter turn about y brings a point in front of the centre (towards the eye) to the right.
    StageCamera camera;
    const auto m = StageCamera::projection (92, 75) * camera.modelView();
    const auto upRight = m.project (0.05f, 0.05f, 0.0f);
    EXPECT_GT (upRight[0], 0.0f);
    EXPECT_GT (upRight[1], 0.0f);

    camera.rotateY = 90.0f;
    const auto turned = (StageCamera::projection (92, 75) * camera.modelView()).project (0.0f, 0.0f, 0.05f);
    EXPECT_GT (turned[0], 0.01f);
}

TEST (Drummer, SnareStrokesRunTwelveFramesAndHitOnTheNote)
{
    for (int velocity : { 19, 20, 127 })
    {
        StubMachine m;
        m.note (2.0, 9, 38, velocity); // one second in: frame 30

        DrummerMotion d;
        m.runDrummer (d, 45,
                      [&] (juce::int64 f)
                      {
                          const bool moves = velocity >= DrummerMotion::minVelocity && f >= 25 && f <= 36;
                          EXPECT_EQ (d.meshOf (DrummerMotion::leftArm), moves ? (int) (f - 25) : 0)
                              << "velocity " << velocity << " frame " << f;
                          EXPECT_EQ (d.meshOf (DrummerMotion::rightArm), 0);
                      });
    }
}

TEST (Drummer, NotesChooseTheArmTheStrokeTheCymbalAndTheHiHat)
{
    StubMachine m;
    m.note (1.0, 9, 46); // frame 15: open hi-hat, right arm stroke 1
    m.note (3.0, 9, 42); // frame 45: closed hi-hat, right arm stroke 0
    m.note (5.0, 9, 49); // frame 75: cymbal, right arm stroke 2
    m.note (7.0, 0, 38); // the bass channel: ignored
    m.note (7.0, 9, 36); // bass drum: moves nothing

    DrummerMotion d;
    m.runDrummer (d, 120,
                  [&] (juce::int64 f)
                  {
                      const int hat = d.meshOf (DrummerMotion::hiHat);
                      const int arm = d.meshOf (DrummerMotion::rightArm);
                      const int cymbal = d.meshOf (DrummerMotion::cymbal);

                      EXPECT_EQ (hat, f >= 10 && f < 40 ? 1 : 0) << f;
                      EXPECT_EQ (cymbal, f >= 75 && f < 85 ? (int) (f - 75) : 0) << f;

                      const std::pair<juce::int64, int> hits[] = { { 15, 12 + 5 }, { 45, 0 + 5 }, { 75, 24 + 5 } };

                      for (const auto& [at, mesh] : hits)
                      {
                          if (f == at)
                          {
                              EXPECT_EQ (arm, mesh) << f;
                          }
                      }

                      EXPECT_EQ (d.meshOf (DrummerMotion::leftArm), 0) << f;
                  });
}

TEST (Drummer, TheCountInStrikesWithBothArmsElevenFramesAhead)
{
    StubMachine m;
    m.transport.countingIn = true;
    m.note (1.0, 9, 31, 100, true); // half a second into the count-in: frame 15

    DrummerMotion d;

    for (juce::int64 f = 0; f <= 20; ++f)
    {
        m.transport.countInPosition = f * samplesPerFrame;
        d.update (f, m.transport, &m.notes);

        // A stroke shows once it is planned no more than 6 frames ahead; it hits at its frame 11.
        if (f >= 9 && f <= 15)
        {
            EXPECT_EQ (d.meshOf (DrummerMotion::leftArm), 12 + (int) (f + 11 - 15)) << f;
            EXPECT_EQ (d.meshOf (DrummerMotion::rightArm), 36 + (int) (f + 11 - 15)) << f;
        }
    }
}

TEST (Drummer, ALocateBackPlaysTheStrokesAgainAndStoppingHoldsStill)
{
    StubMachine m;
    m.note (2.0, 9, 38);
    DrummerMotion d;
    m.runDrummer (d, 40, [] (juce::int64) {});
    EXPECT_EQ (d.meshOf (DrummerMotion::leftArm), 0);

    // Back to the start of the song: the note is scanned again.
    for (juce::int64 f = 41, p = 0; f <= 80; ++f, p += samplesPerFrame)
    {
        m.transport.position = p;
        d.update (f, m.transport, &m.notes);

        if (f == 41 + 30)
        {
            EXPECT_EQ (d.meshOf (DrummerMotion::leftArm), 5);
        }
    }

    m.transport.running = false;
    d.update (81, m.transport, &m.notes);
    EXPECT_FALSE (d.isInSync());
}

TEST (Drummer, NoSongNoNotesOrNoTempoMoveNothingAndNeverFail)
{
    StubMachine m;
    m.note (0.5, 9, 38);

    DrummerMotion d;
    m.transport.tempo = 0;
    m.runDrummer (d, 40, [&] (juce::int64) { EXPECT_GE (d.meshOf (DrummerMotion::leftArm), 0); });

    DrummerMotion withoutNotes;
    m.transport.tempo = tempo;
    m.transport.position = 0;
    withoutNotes.update (0, m.transport, nullptr);
    withoutNotes.update (1, m.transport, nullptr);
    EXPECT_EQ (withoutNotes.meshOf (DrummerMotion::leftArm), 0);

    DrummerMotion withoutSong;
    m.transport.songLength = 0;
    m.runDrummer (withoutSong, 40, [&] (juce::int64) { EXPECT_EQ (withoutSong.meshOf (DrummerMotion::leftArm), 0); });
}

TEST (Bassist, TheHandFollowsThePitchOfTheBassNotes)
{
    struct Case
    {
        int note, position, mesh;
    };

    const Case cases[] = { { 10, 0, 3 }, { 23, 0, 3 }, { 24, 0, 3 }, { 27, 1, 2 }, { 30, 2, 0 },
                           { 33, 3, 1 }, { 36, 4, 4 }, { 40, 4, 4 }, { 90, 4, 4 } };

    StubMachine m;

    for (int i = 0; i < (int) std::size (cases); ++i)
        m.note (i + 1.0, 0, cases[i].note);

    m.note (0.5, 9, 60); // a drum note: the hand ignores it

    BassistMotion b;
    juce::int64 ms = 0;

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        // Just after note i: one beat is half a second at 120 BPM.
        m.transport.position = (juce::int64) ((i + 1.0) * rate / 2.0) + 10;
        b.update (ms += 33, m.transport, &m.notes);

        if (i == 0)
            b.update (ms += 33, m.transport, &m.notes); // the first frame only takes the start

        EXPECT_EQ (b.getHandPosition(), cases[i].position) << "note " << cases[i].note;
        EXPECT_EQ (b.meshOf (BassistMotion::hand), cases[i].mesh) << "note " << cases[i].note;
    }
}

TEST (Bassist, TheBodySwaysFourBeatsAndStoppingFreezesIt)
{
    StubMachine m;
    BassistMotion b;

    m.transport.position = 0;
    b.update (10000, m.transport, &m.notes); // starts in sync at 10 000 ms

    // At 120 BPM, 45 frames take 2 seconds.
    const std::pair<juce::int64, int> at[] = { { 10000, 0 },  { 10500, 11 }, { 11000, 22 },
                                               { 11999, 44 }, { 12000, 0 },  { 13000, 22 } };

    for (const auto& [ms, frame] : at)
    {
        m.transport.position += samplesPerFrame;
        b.update (ms, m.transport, &m.notes);
        EXPECT_EQ (b.meshOf (BassistMotion::body), frame) << ms;
    }

    m.transport.running = false;
    b.update (13100, m.transport, &m.notes);
    b.update (20000, m.transport, &m.notes);
    EXPECT_EQ (b.meshOf (BassistMotion::body), 22);

    // Started again later: continues from frame 22.
    m.transport.running = true;
    b.update (30000, m.transport, &m.notes);
    m.transport.position += samplesPerFrame;
    b.update (30500, m.transport, &m.notes);
    EXPECT_EQ (b.meshOf (BassistMotion::body), 33);
}
