#pragma once

#include "IIRFilter.h"
#include "lfoTriangle.h"

#include <array>
#include <vector>

/** A two-tap delay-line pitch shifter for a pair of channels.

    The input runs through a one-second ring buffer per channel. Two read taps move through it at
    `ratio` times the input's speed, so each reads the input shifted by `cents`; each tap is
    restarted (its delay set back by about one window) while its weight is zero, and a triangle
    oscillator crossfades between them with equal-power weights. The output passes a 20 Hz DC
    blocker. When the shift changes, each tap keeps moving at the old ratio while it reads input
    that came in before the change, so that a change of speed never bends the pitch of what is
    already in the delay line.

    A restarted tap is placed where the input, delayed by its new delay, lines up with what the
    other tap reads (the lag of best correlation within one period of 40 Hz past the window), so
    that the crossfade adds two waves in phase instead of sweeping the phase between them: the
    output holds the shifted pitch throughout instead of drifting by a fraction of a cycle on
    every crossfade.

    Parameters (normalised, taking effect at the next block): 1 pitch p (cents = 2400 p - 1200),
    2 fine f (cents = 11 |2 f - 1|, see fineCentsPerUnit). Both channels share the oscillator and
    the taps' delays, so they stay aligned with each other.

    prepare() allocates; processing never does.
*/
class PitchShifter
{
public:
    /** Sizes the buffers for `sampleRate` and empties them. */
    void prepare (double sampleRate);

    /** Index 1: pitch p; index 2: fine f. Other indexes have no effect. */
    void setParameter (int index, double value) noexcept;

    /** Empties the ring buffers, the oscillator and the DC blockers; the taps start over. */
    void presume() noexcept;

    /** Shifts `n` samples of both channels in place. */
    void process (double* left, double* right, int n) noexcept;

    double getRatio() const noexcept { return ratio; }
    double getDelay (int tap) const noexcept { return delay[tap]; }

    /** The fine correction in cents per unit of |2 f - 1|. The taps read at exactly the
        pitch ratio, and with aligned restarts the output holds that pitch, so none is needed. */
    static constexpr double fineCentsPerUnit = 0.0;

    /** Window W (seconds), shortest delay m (seconds), and the range searched past the window when
        a tap restarts (seconds: one period of 40 Hz). */
    static constexpr double windowSeconds = 0.1;
    static constexpr double minDelaySeconds = 0.005;
    static constexpr double alignSearchSeconds = 0.025;
    static constexpr double alignWindowSeconds = 0.023;

private:
    /** Takes the parameters of this block; true when the ratio may have changed. */
    bool updateShift() noexcept;
    /** Keeps the new ratio with the position of the first input sample it applies to. */
    void noteRatio() noexcept;
    /** The ratio meant for the input sample at `position` (counted from the last presume()). */
    double ratioAt (long long position) const noexcept;
    void restartTap (int tap) noexcept;
    double alignedDelay (double otherDelay) noexcept;
    double read (const std::vector<double>& ring, double delay) const noexcept;
    double monoAt (int index) const noexcept;

    double rate = 0.0;
    int ringSize = 0;
    std::vector<double> ring[2];
    int writeIndex = 0;

    double window = 0.0;
    double minDelay = 0.0;
    int searchLags = 0;
    int searchWindow = 0;
    std::vector<double> scratch;

    double pitch = 0.5, fine = 0.5;
    double seenPitch = -1.0, seenFine = -1.0;
    double cents = 0.0, fineCents = 0.0, ratio = 1.0, lfoRate = 0.0;

    /** Where the ratio changed, oldest first, for the samples still in the delay line. */
    struct RatioChange
    {
        long long from;
        double ratio;
    };

    static constexpr int maxChanges = 16;
    std::array<RatioChange, maxChanges> changes{};
    int changeCount = 0;
    long long written = 0;

    lfoTriangle lfo;
    double delay[2] = { 0.0, 0.0 };
    IIRFilter dcBlock[2];
};
