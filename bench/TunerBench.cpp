// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The tuner's pitch detector (the module "Tuner.qel" as the application loads it) against
// aubio's yin, yinfft and mcomb, on the same synthetic notes of stiff strings:
//
//     qel-bench-tuner [--quick]
//
// Every string of every tuning mode (19 distinct notes from the bass's low B to the guitar's
// high E), in tune and 7 and 23 cents sharp and flat, as a plucked string heard through a
// pickup and as a sawtooth, clean and with white noise at 20 dB SNR: 380 notes of one second
// after 0.2 s of silence, at 44.1 kHz, fed in blocks of 512 samples. The strings are stiff (their
// partials run sharp of the harmonic series: inharmonicity 3e-4 below 60 Hz down to 4e-5 on the
// high strings) and their partials decay, the upper ones faster. The truth is the frequency of
// the first partial. --quick runs the in-tune notes only.
//
// For each detector and condition it prints: the median error of all readings of notes above
// 40 Hz and of the low B; the mean error of the notes below 60 Hz (a detector weighing all
// partials reads sharp there); octave errors (readings an octave or more off) and all gross
// errors (more than 50 cents off) as a share of the readings; the time from the note's onset
// to its first reading within 3 cents (median and worst, guitar notes from 60 Hz and bass notes
// below), and how many notes never got there; and the cost of one block as a fraction of its
// time budget (mean, 99.9th percentile and worst). The cost is the processor time of the thread
// running the block, so time the system spent on other processes (this machine is shared) is
// not counted. Goals for the tuner: 0.5 cent above 40 Hz, 1 cent at the low B, octave errors
// under 1 %, 100 ms on guitar and 200 ms on bass.
//
// aubio reads 2048-sample windows, 4096 for notes below 50 Hz (its yin needs two periods), with
// a 512-sample hop.

#include "audio/FxInstance.h"
#include "lib/AppInfo.h"
#include "support/SyntheticStrings.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <map>

using QelTest::StringNote;

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 512;
constexpr double before = 0.2, noteSeconds = 1.0;
constexpr double settleCents = 3.0;

/** One reading: seconds from the note's onset to the end of the block it came in, and Hz. */
struct Reading
{
    double seconds;
    double hz;
};

/** Processor time used by the calling thread so far, in seconds. */
double threadSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

struct Run
{
    std::vector<Reading> readings;
    std::vector<double> blockSeconds;
};

//==============================================================================
struct Collector : Y_VstListner
{
    void CallBack (float value) override
    {
        if (value > 0.0f)
            values.push_back (value);
    }

    std::vector<float> values;
};

Run runModule (const juce::String& path, const std::vector<double>& signal)
{
    K390::FxInstance instance (path);
    auto* module = K390::FxInstance::create (&instance);
    Run run;

    if (module == nullptr)
        return run;

    Collector collector;
    module->setBlockSize (block);
    module->setSampleRate ((float) rate);
    module->setListner (&collector);

    std::vector<double> left ((size_t) block), right ((size_t) block);
    double* io[2] = { left.data(), right.data() };

    for (size_t i = 0; i + block <= signal.size(); i += block)
    {
        std::copy_n (signal.begin() + (long) i, block, left.begin());
        std::copy_n (signal.begin() + (long) i, block, right.begin());
        collector.values.clear();

        const double start = threadSeconds();
        module->processDoubleReplacing (io, io, block);
        run.blockSeconds.push_back (threadSeconds() - start);

        for (const float hz : collector.values)
            run.readings.push_back ({ (double) (i + block) / rate - before, hz });
    }

    module->setListner (nullptr);
    K390::FxInstance::dispose (module);
    return run;
}

Run runAubio (const char* method, double lowestHz, const std::vector<double>& signal)
{
    const uint_t window = lowestHz < 50.0 ? 4096 : 2048;
    auto* pitch = new_aubio_pitch (method, window, block, (uint_t) rate);
    aubio_pitch_set_unit (pitch, "Hz");
    auto* in = new_fvec (block);
    auto* out = new_fvec (1);
    Run run;

    for (size_t i = 0; i + block <= signal.size(); i += block)
    {
        for (int s = 0; s < block; ++s)
            in->data[s] = (smpl_t) signal[i + (size_t) s];

        const double start = threadSeconds();
        aubio_pitch_do (pitch, in, out);
        run.blockSeconds.push_back (threadSeconds() - start);

        if (out->data[0] > 0.0f)
            run.readings.push_back ({ (double) (i + block) / rate - before, out->data[0] });
    }

    del_fvec (out);
    del_fvec (in);
    del_aubio_pitch (pitch);
    return run;
}

//==============================================================================
/** Everything one detector read under one condition. */
struct Tally
{
    std::vector<double> errorsAbove40, errorsLowB, signedBelow60;
    std::vector<double> settleGuitar, settleBass;
    int readings = 0, octave = 0, gross = 0, neverSettled = 0;
    std::vector<double> blockSeconds;

    void add (double truth, const Run& run)
    {
        double settled = -1.0;

        for (const auto& r : run.readings)
        {
            if (r.seconds < 0.0)
                continue;

            const double cents = QelTest::centsBetween (truth, r.hz);
            const double octaves = std::round (cents / 1200.0);
            ++readings;
            gross += std::abs (cents) > 50.0 ? 1 : 0;
            octave += octaves != 0.0 && std::abs (cents - 1200.0 * octaves) <= 100.0 ? 1 : 0;

            if (truth > 40.0)
                errorsAbove40.push_back (std::abs (cents));

            if (truth < 33.0)
                errorsLowB.push_back (std::abs (cents));

            if (truth < 60.0 && std::abs (cents) <= 50.0)
                signedBelow60.push_back (cents);

            if (settled < 0.0 && std::abs (cents) <= settleCents)
                settled = r.seconds;
        }

        if (settled < 0.0)
            ++neverSettled;
        else
            (truth >= 60.0 ? settleGuitar : settleBass).push_back (1000.0 * settled);

        blockSeconds.insert (blockSeconds.end(), run.blockSeconds.begin(), run.blockSeconds.end());
    }
};

double median (std::vector<double> v)
{
    if (v.empty())
        return NAN;

    std::nth_element (v.begin(), v.begin() + (long) v.size() / 2, v.end());
    return v[v.size() / 2];
}

double mean (const std::vector<double>& v)
{
    double sum = 0.0;

    for (double x : v)
        sum += x;

    return v.empty() ? NAN : sum / (double) v.size();
}

double worst (const std::vector<double>& v) { return v.empty() ? NAN : *std::max_element (v.begin(), v.end()); }

/** The value that `share` of `v` lie below (0.999: all but the rarest, such as a preempted
    block). */
double percentile (std::vector<double> v, double share)
{
    if (v.empty())
        return NAN;

    const auto at = (size_t) std::min ((double) v.size() - 1.0, share * (double) v.size());
    std::nth_element (v.begin(), v.begin() + (long) at, v.end());
    return v[at];
}

void printTally (const char* name, const Tally& t)
{
    const double budget = block / rate;
    const double shareOf = t.readings > 0 ? 100.0 / t.readings : 0.0;
    std::printf ("%-12s %7.3f %7.3f %+7.2f %6.2f %6.2f   %4.0f / %4.0f   %4.0f / %4.0f %5d   %6.4f / %6.4f\n", name,
                 median (t.errorsAbove40), median (t.errorsLowB), mean (t.signedBelow60), t.octave * shareOf,
                 t.gross * shareOf, median (t.settleGuitar), worst (t.settleGuitar), median (t.settleBass),
                 worst (t.settleBass), t.neverSettled, mean (t.blockSeconds) / budget,
                 percentile (t.blockSeconds, 0.999) / budget);
}

/** Stiffness of a string by its pitch: wound bass strings most, plain high strings least. */
double inharmonicityOf (double hz)
{
    if (hz < 60.0)
        return 3.0e-4;

    if (hz < 130.0)
        return 1.5e-4;

    if (hz < 250.0)
        return 8.0e-5;

    return 4.0e-5;
}

/** Every string of every tuning mode, as semitones from A4, with the modes it belongs to. */
std::map<int, juce::String> stringsOfEveryMode()
{
    struct Mode
    {
        const char* name;
        std::vector<int> midi;
    };

    const Mode modes[] = {
        { "Guitar", { 64, 59, 55, 50, 45, 40, 35 } }, { "Bass", { 43, 38, 33, 28, 23 } },
        { "Drop D", { 64, 59, 55, 50, 45, 38 } },     { "Open A", { 64, 61, 57, 52, 45, 40 } },
        { "Open G", { 62, 59, 55, 50, 43, 38 } },     { "Open E", { 64, 59, 56, 52, 47, 40 } },
        { "Open D", { 62, 57, 54, 50, 45, 38 } },     { "DADGAD", { 62, 57, 55, 50, 45, 38 } },
    };

    std::map<int, juce::String> strings;

    for (const auto& m : modes)
        for (int midi : m.midi)
            strings[midi - 69] += juce::String (strings[midi - 69].isEmpty() ? "" : ", ") + m.name;

    return strings;
}

juce::String noteName (int semitonesFromA4)
{
    static const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int midi = semitonesFromA4 + 69;
    return juce::String (names[midi % 12]) + juce::String (midi / 12 - 1);
}
} // namespace

int main (int argc, char** argv)
{
    const bool quick = argc > 1 && juce::String (argv[1]) == "--quick";
    const auto modulePath = AppInfo::getFullPathOfDsp ("Tuner");

    {
        K390::FxInstance probe (modulePath);

        if (auto* module = K390::FxInstance::create (&probe))
            K390::FxInstance::dispose (module);
        else
        {
            std::fprintf (stderr, "The tuner module could not be loaded from %s\n", modulePath.toRawUTF8());
            return 1;
        }
    }

    const auto strings = stringsOfEveryMode();
    const std::vector<double> detunings =
        quick ? std::vector<double>{ 0.0 } : std::vector<double>{ 0.0, 7.0, -7.0, 23.0, -23.0 };
    const char* const methods[] = { "Tuner.qel", "aubio yin", "aubio yinfft", "aubio mcomb" };

    std::printf (
        "Tuner pitch detection: %d strings x %d tunings x 2 spectra, clean and at 20 dB SNR, 44.1 kHz, blocks of %d\n",
        (int) strings.size(), (int) detunings.size(), block);

    for (const bool noisy : { false, true })
    {
        std::map<juce::String, Tally> tallies;
        std::map<int, Tally> perString;
        std::uint32_t seed = 1;

        for (const auto& [semitone, modes] : strings)
        {
            for (const double detune : detunings)
            {
                for (const auto spectrum : { StringNote::Spectrum::plucked, StringNote::Spectrum::sawtooth })
                {
                    StringNote note;
                    note.hz = QelTest::semitoneHz (semitone + detune / 100.0);
                    note.inharmonicity = inharmonicityOf (note.hz);
                    note.decaySeconds = note.hz < 60.0 ? 1.5 : 1.0;
                    note.spectrum = spectrum;
                    note.snrDb = noisy ? 20.0 : INFINITY;
                    note.seed = seed++;
                    const auto signal = note.render (rate, noteSeconds, before);

                    const auto ours = runModule (modulePath, signal);
                    tallies[methods[0]].add (note.hz, ours);
                    perString[semitone].add (note.hz, ours);
                    tallies[methods[1]].add (note.hz, runAubio ("yin", note.hz, signal));
                    tallies[methods[2]].add (note.hz, runAubio ("yinfft", note.hz, signal));
                    tallies[methods[3]].add (note.hz, runAubio ("mcomb", note.hz, signal));
                }
            }
        }

        std::printf ("\n%s\n", noisy ? "With white noise at 20 dB SNR" : "Clean");
        std::printf ("%-12s %7s %7s %7s %6s %6s   %11s   %11s %5s   %15s\n", "", "median", "median", "mean", "octave",
                     "gross", "settle", "settle", "never", "cost per block");
        std::printf ("%-12s %7s %7s %7s %6s %6s   %11s   %11s %5s   %15s\n", "detector", ">40 Hz", "low B", "<60 Hz",
                     "%", "%", "guitar ms", "bass ms", "", "mean / 99.9 %");

        for (const char* m : methods)
            printTally (m, tallies[m]);

        std::printf ("\nTuner.qel by string (%s): median error in cents, time to within 3 cents (median / worst)\n",
                     noisy ? "20 dB SNR" : "clean");

        for (const auto& [semitone, tally] : perString)
        {
            auto all = tally.settleGuitar;
            all.insert (all.end(), tally.settleBass.begin(), tally.settleBass.end());
            std::printf ("  %-4s %8.2f Hz  %6.3f  %4.0f / %4.0f ms  %s\n", noteName (semitone).toRawUTF8(),
                         QelTest::semitoneHz (semitone),
                         median (tally.errorsAbove40.empty() ? tally.errorsLowB : tally.errorsAbove40), median (all),
                         worst (all), strings.at (semitone).toRawUTF8());
        }
    }

    // The cost of the module alone at the usual block sizes, on a low E with noise.
    std::printf ("\nTuner.qel processor time per block at 44.1 kHz (fraction of the block's time budget)\n");
    std::printf ("%8s %10s %10s %10s\n", "frames", "mean", "99.9 %", "worst");

    StringNote note;
    note.snrDb = 20.0;
    const auto signal = note.render (rate, 10.0, 0.0);

    for (const int frames : { 64, 256, 512 })
    {
        K390::FxInstance instance (modulePath);
        auto* module = K390::FxInstance::create (&instance);
        module->setBlockSize (frames);
        module->setSampleRate ((float) rate);
        std::vector<double> left ((size_t) frames), right ((size_t) frames), seconds;
        double* io[2] = { left.data(), right.data() };

        for (size_t i = 0; i + (size_t) frames <= signal.size(); i += (size_t) frames)
        {
            std::copy_n (signal.begin() + (long) i, frames, left.begin());
            std::copy_n (signal.begin() + (long) i, frames, right.begin());
            const double start = threadSeconds();
            module->processDoubleReplacing (io, io, frames);
            seconds.push_back (threadSeconds() - start);
        }

        K390::FxInstance::dispose (module);
        const double budget = frames / rate;
        std::printf ("%8d %10.4f %10.4f %10.4f\n", frames, mean (seconds) / budget,
                     percentile (seconds, 0.999) / budget, worst (seconds) / budget);
    }

    return 0;
}
