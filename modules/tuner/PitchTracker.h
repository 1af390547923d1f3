// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

/** Finds the fundamental frequency of one plucked string (guitar or bass) in a stream of samples.

    Every hop (about 11.6 ms) it gives one reading: the frequency of the fundamental in Hz, 0 when
    the input is below the level gate (silence), or nothing when the input is loud enough but no
    pitch can be trusted yet (the first milliseconds of a note, noise).

    How: a level gate with hysteresis, and an onset detector that starts a new note where the
    level jumps. For each note a YIN-style difference function on a decimated copy of the signal
    (about 11 kHz) gives the period: the first dip below a threshold wins, and a dip is only taken
    once lags of four times its length have been seen, so early in a note the period of one of
    its first partials is not mistaken for the fundamental's. That estimate is then refined on
    the full-rate signal by following the phase of the fundamental alone: its complex amplitude
    under two Hann windows (at least four periods long, half the note's span once it has lasted)
    a whole number of periods apart, and the phase it gained between them. The windows start
    close together and move apart in steps until they span the note (at most 0.3 s), so the
    phase never wraps. Measuring the first partial by itself keeps stiff strings, whose upper
    partials sit sharp of the harmonic series, from pulling the reading sharp; the whole-period
    spacing cancels what leaks in from the other partials, and the long windows keep out most of
    another string still ringing.

    Range: 25 Hz to 1.4 kHz. Sample rates from 8 kHz to 192 kHz.

    Threads: prepare() allocates and must not run while process() does; process() never
    allocates, locks or waits, and accepts any number of samples per call.
*/
class PitchTracker
{
public:
    PitchTracker();

    static constexpr double lowestHz = 25.0;
    static constexpr double highestHz = 1400.0;

    /** Gate levels (RMS, full scale 1.0): a note opens the gate above the first and keeps it
        open down to the second. About -54 and -60 dBFS. */
    static constexpr double gateOpenRms = 0.002;
    static constexpr double gateCloseRms = 0.001;

    /** What one hop yields. */
    struct Reading
    {
        enum Kind
        {
            none,    // loud enough, but no pitch to trust yet
            silence, // below the gate
            pitch
        };

        Kind kind = none;
        double hz = 0.0;
    };

    /** Sizes the buffers for `sampleRate` and forgets everything heard. Allocates. */
    void prepare (double sampleRate);

    /** Forgets everything heard (no allocation). */
    void reset() noexcept;

    /** Adds `n` samples (the mean of `left` and `right`; `right` may be null) and calls
        `onReading (const Reading&)` for every hop completed inside them, in order. Nothing
        happens before prepare(). */
    template <typename OnReading>
    void process (const double* left, const double* right, int n, OnReading&& onReading) noexcept
    {
        if (! prepared())
            return;

        for (int i = 0; i < n;)
        {
            const int count = std::min (n - i, untilChunkEnd);
            write (left + i, right != nullptr ? right + i : nullptr, count);
            i += count;

            if (untilChunkEnd == 0 && endChunk())
                onReading (analyse());
        }
    }

    /** Samples between two readings at the prepared rate (0 before prepare()). */
    int getHopLength() const noexcept { return chunkLength * chunksPerHop; }

    double getSampleRate() const noexcept { return rate; }

private:
    bool prepared() const noexcept { return chunkLength > 0; }
    void write (const double* left, const double* right, int n) noexcept;
    bool endChunk() noexcept;
    Reading analyse() noexcept;

    /** The period in decimated samples of the newest `span` decimated samples, 0 if none. */
    double coarsePeriod (int span) noexcept;

    /** The fundamental's frequency near `hz` over the newest `span` full-rate samples. */
    bool refine (double hz, int span, double& refined) noexcept;

    /** Complex amplitude of the frequency `omega` (radians per sample) under a Hann window of
        `length` samples starting `start` samples into the analysis copy; phase measured from
        sample 0 of the copy. */
    void demodulate (double omega, int start, int length, double& re, double& im) const noexcept;

    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;

        double run (double x) noexcept
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    double rate = 0.0;
    int decimation = 1;
    double decimatedRate = 0.0;
    std::array<Biquad, 2> antiAlias;

    // The newest input at the full rate and decimated, as rings of a power-of-two size.
    std::vector<double> full, decimated;
    int fullMask = 0, decimatedMask = 0;
    std::int64_t fullWritten = 0, decimatedWritten = 0;
    int untilDecimatedSample = 1;

    // Linear copies for the analysis, and the difference function.
    std::vector<double> fullCopy, decimatedCopy, difference;

    // Level: mean square per chunk (a quarter of a hop), in a ring of chunk energies.
    int chunkLength = 0;
    static constexpr int chunksPerHop = 4;
    int untilChunkEnd = 0;
    int chunkInHop = 0;
    double chunkSum = 0.0;
    static constexpr int energyRing = 64;
    std::array<double, energyRing> chunkEnergy{};
    std::int64_t chunksDone = 0;

    // The current note.
    bool gateOpen = false;
    std::int64_t noteStart = 0; // full-rate sample index where the note began
    std::int64_t lastOnsetChunk = -1000;
    double lastHz = 0.0; // the last pitch read in this note, 0 for none

    int maxSpan = 0; // full-rate samples a reading looks back at most
    int maxDecimatedSpan = 0;
    int longestLag = 0, shortestLag = 0; // decimated periods of the range's ends
};
