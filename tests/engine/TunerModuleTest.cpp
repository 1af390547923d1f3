// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The tuner's pitch detector, the module "Tuner.qel" as the build makes it: what it reads from
// stiff plucked strings, when it reports, and how the audio engine feeds it.

#include "audio/DspMain.h"
#include "audio/FxInstance.h"
#include "support/FakeOwner.h"
#include "support/ModuleFiles.h"
#include "support/SyntheticStrings.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace K390;
using QelTest::StringNote;

namespace
{
/** One report, and the sample count fed when it came. */
struct Report
{
    // Total samples fed at the moment the report came; `feed` raises it before each block is
    // processed, so a report made during a block carries the count at that block's end (block 256:
    // 256, 512, …).
    juce::int64 sample;
    // The value the module passed to `CallBack`; the tests read 0 as "no pitch found".
    float hz;
};

// Hooked to the module through `setListner`; each callback is stamped with the current `fed` and
// kept in order, so `feed` can slice out the reports a call produced.
struct Recorder : Y_VstListner
{
    void CallBack (float value) override { reports.push_back ({ fed, value }); }

    juce::int64 fed = 0;
    std::vector<Report> reports;
};

/** The built module, created through the host as the application does. */
struct TunerModule
{
    // `instance` is declared before `module`, so it is built first and `create` gets a constructed
    // object; reordering the fields would break that. `create` may answer null, which the tests
    // check with `ASSERT_NE` before use.
    explicit TunerModule (double rate = 44100.0)
        : instance (QelTest::builtResources().getChildFile ("Tuner.qel").getFullPathName()),
          module (FxInstance::create (&instance))
    {
        // Block size, rate and listener are set only on a module that was created; a null module
        // is left for the test to reject.
        if (module != nullptr)
        {
            module->setBlockSize (512);
            module->setSampleRate ((float) rate);
            module->setListner (&recorder);
        }
    }

    ~TunerModule()
    {
        // The recorder is unhooked before disposal. `dispose` is called even when `create`
        // answered null.
        if (module != nullptr)
            module->setListner (nullptr);

        FxInstance::dispose (module);
    }

    /** Feeds `samples` (mono, on both channels) in blocks of `block`; answers the new reports. */
    std::vector<Report> feed (const std::vector<double>& samples, int block = 256)
    {
        // Index of the first report this call can add, so only the new reports are answered and
        // earlier ones stay in the recorder.
        const auto first = recorder.reports.size();
        // Buffers are sized once per call; a short last block uses only its first `n` samples.
        std::vector<double> left ((size_t) block), right ((size_t) block);
        // The same pointers serve as input and output, so the module overwrites the buffers; each
        // block is copied in afresh, so nothing carries over.
        double* channels[2] = { left.data(), right.data() };

        for (size_t i = 0; i < samples.size(); i += (size_t) block)
        {
            // Chunks the input: 1000 samples in blocks of 256 give 256, 256, 256 and 232.
            const int n = (int) std::min ((size_t) block, samples.size() - i);
            std::copy_n (samples.begin() + (long) i, n, left.begin());
            std::copy_n (samples.begin() + (long) i, n, right.begin());
            // Raised before processing, so reports from this block are stamped with the count
            // after it.
            recorder.fed += n;
            module->processDoubleReplacing (channels, channels, n);
        }

        // Copies only the reports added since `first`.
        return { recorder.reports.begin() + (long) first, recorder.reports.end() };
    }

    FxInstance instance;
    Y_TypeBase* module;
    Recorder recorder;
};

// Length is `seconds * rate` truncated: 0.5 s at 44100 Hz gives 22050 samples. With `level` 0 or
// `hz` 0 and phase 0 it is silence.
std::vector<double> sine (double hz, double rate, double seconds, double level = 0.5, double phase = 0.0)
{
    std::vector<double> out ((size_t) (seconds * rate));

    for (size_t i = 0; i < out.size(); ++i)
        out[i] = level * std::sin (2.0 * M_PI * hz * (double) i / rate + phase);

    return out;
}

// `a` is taken by value, so the caller's vector is untouched; `b` is appended after it.
std::vector<double> joined (std::vector<double> a, const std::vector<double>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// For an even count the upper middle value is taken (index size/2). An empty list gives 1e9, so a
// case with no readings fails its median check instead of passing.
double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 1.0e9 : v[v.size() / 2];
}
} // namespace

//==============================================================================
TEST (TunerModule, ReadsTheFundamentalOfStiffPluckedStrings)
{
    struct Case
    {
        const char* what;
        double hz, inharmonicity, rate, snrDb;
        StringNote::Spectrum spectrum;
        // Time from the note's start to the first reading within 3 cents.
        double settleMs;    // a reading within 3 cents by then
        double medianCents; // the median error at most
    };

    const auto plucked = StringNote::Spectrum::plucked;
    const auto sawtooth = StringNote::Spectrum::sawtooth;

    // Stiff strings: with these inharmonicities the tenth partial of a bass string sits 26 cents
    // sharp of ten times the fundamental; a detector weighing all partials reads sharp.
    const Case cases[] = {
        { "bass low B", 30.87, 3.0e-4, 44100.0, INFINITY, plucked, 200.0, 1.0 },
        { "bass low B in noise", 30.87, 3.0e-4, 44100.0, 20.0, plucked, 200.0, 1.0 },
        { "bass E, sawtooth, 7 cents sharp", 41.2 * 1.00405, 3.0e-4, 44100.0, 20.0, sawtooth, 200.0, 0.5 },
        { "guitar low E, 23 cents flat", 82.41 * 0.98680, 1.5e-4, 44100.0, INFINITY, plucked, 100.0, 0.5 },
        { "guitar low E in noise", 82.41, 1.5e-4, 44100.0, 20.0, plucked, 100.0, 0.5 },
        { "guitar G at 48 kHz", 196.0, 1.0e-4, 48000.0, 20.0, plucked, 100.0, 0.5 },
        { "guitar high E at 96 kHz", 329.63, 5.0e-5, 96000.0, INFINITY, sawtooth, 100.0, 0.5 },
        { "a high fret at 22 kHz", 1244.5, 5.0e-5, 22050.0, 20.0, plucked, 100.0, 0.5 },
    };

    for (const auto& k : cases)
    {
        // A fresh module per case, so no detector state carries from one case to the next.
        TunerModule tuner (k.rate);
        ASSERT_NE (tuner.module, nullptr);

        StringNote note;
        note.hz = k.hz;
        note.inharmonicity = k.inharmonicity;
        note.snrDb = k.snrDb;
        note.spectrum = k.spectrum;
        // Seconds of lead-in before the note; report times below are measured from this point.
        const double before = 0.2;
        const auto reports = tuner.feed (note.render (k.rate, 1.0, before));

        std::vector<double> errors;
        double settledMs = -1.0;
        int gross = 0;

        for (const auto& r : reports)
        {
            // Report time after the lead-in: sample 13230 at 44100 Hz gives 1000 × (0.3 − 0.2) =
            // 100 ms.
            const double ms = 1000.0 * ((double) r.sample / k.rate - before);

            // Zero reports and anything from the lead-in are left out of the error statistics.
            if (r.hz <= 0.0f || ms < 0.0)
                continue;

            const double cents = QelTest::centsBetween (k.hz, r.hz);
            errors.push_back (std::abs (cents));
            gross += std::abs (cents) > 50.0 ? 1 : 0;

            // Settling is the first reading within 3 cents; later readings need not stay inside
            // that bound.
            if (settledMs < 0.0 && std::abs (cents) <= 3.0)
                settledMs = ms;
        }

        EXPECT_GT (errors.size(), 50u) << k.what;
        EXPECT_LE (median (errors), k.medianCents) << k.what;
        EXPECT_EQ (gross, 0) << k.what << ": no reading off by an octave or more than half a semitone";
        // A case that never settled keeps −1 and fails here.
        EXPECT_GE (settledMs, 0.0) << k.what;
        EXPECT_LE (settledMs, k.settleMs) << k.what;
    }
}

TEST (TunerModule, ReportsZeroForSilenceAndInputBelowTheGate)
{
    TunerModule tuner;
    ASSERT_NE (tuner.module, nullptr);

    for (const double level : { 0.0, 0.0005 }) // silence, and about -69 dBFS
    {
        const auto reports = tuner.feed (sine (110.0, 44100.0, 0.5, level));
        // Reports keep coming without a pitch; 0.5 s of silence still yields at least 20 of them.
        EXPECT_GE (reports.size(), 20u) << level;
        EXPECT_TRUE (std::all_of (reports.begin(), reports.end(), [] (const Report& r) { return r.hz == 0.0f; }))
            << level;
    }

    // A note that dies away ends in zeros.
    StringNote note;
    // A 0.3 s decay in a 4 s render: the first report must hold a pitch and the last must be zero.
    note.decaySeconds = 0.3;
    const auto reports = tuner.feed (note.render (44100.0, 4.0));
    ASSERT_FALSE (reports.empty());
    EXPECT_GT (reports.front().hz, 0.0f);
    EXPECT_EQ (reports.back().hz, 0.0f);
}

TEST (TunerModule, ReportsTheSameWhateverTheBlockLength)
{
    StringNote note;
    note.hz = 110.0;
    note.snrDb = 30.0;
    const auto input = note.render (44100.0, 0.6, 0.1);

    std::vector<Report> first;

    // The first size, 512, sets the reference; 1 and 333 split the detector's work at odd points,
    // and 4096 hands it many samples at once.
    for (const int block : { 512, 1, 64, 333, 4096 })
    {
        TunerModule tuner;
        ASSERT_NE (tuner.module, nullptr);
        const auto reports = tuner.feed (input, block);

        std::vector<float> values;

        // Only frequencies are compared; stamps depend on where blocks end and differ between
        // sizes.
        for (const auto& r : reports)
            values.push_back (r.hz);

        // The first pass stores the reference and is not compared with itself.
        if (first.empty())
        {
            first = reports;
            ASSERT_GT (first.size(), 40u);
            continue;
        }

        std::vector<float> expected;

        for (const auto& r : first)
            expected.push_back (r.hz);

        EXPECT_EQ (values, expected) << "blocks of " << block;
    }
}

TEST (TunerModule, ReportsEveryTenToTwentyFiveMilliseconds)
{
    for (const double rate : { 22050.0, 44100.0, 96000.0 })
    {
        TunerModule tuner (rate);
        ASSERT_NE (tuner.module, nullptr);
        // 0.2 s of zeros, then a 220 Hz note, fed one sample at a time so each stamp is the exact
        // sample count of its report.
        const auto reports = tuner.feed (joined (sine (0.0, rate, 0.2, 0.0), sine (220.0, rate, 0.5)), 1);

        ASSERT_GT (reports.size(), 20u) << rate;

        // Silence is reported as steadily as a note; between them, while the note's first
        // milliseconds cannot be read yet, there is a gap.
        for (size_t i = 1; i < reports.size(); ++i)
        {
            // Interval in seconds: 441 samples at 44100 Hz is 0.010.
            const double interval = (double) (reports[i].sample - reports[i - 1].sample) / rate;
            // Only the step from a zero report to the first pitched one may stretch to 0.1 s;
            // every other gap must lie in 10–25 ms.
            const bool noteBegins = reports[i - 1].hz == 0.0f && reports[i].hz > 0.0f;
            EXPECT_GE (interval, 0.010) << rate;
            EXPECT_LE (interval, noteBegins ? 0.1 : 0.025) << rate;
        }
    }
}

TEST (TunerModule, SwitchedOnAgainItStartsAfresh)
{
    // The same pitch before and after a pause in the feed, but the sound does not continue where
    // it stopped: without a fresh start the detector joins the two halves and reads them wrong.
    const double rate = 44100.0;
    const auto before = sine (110.0, rate, 0.4);
    // Same pitch and level, but starting at phase 2.0 rad, so it does not continue the wave where
    // `before` ended.
    const auto after = sine (110.0, rate, 0.4, 0.5, 2.0);

    // Each run builds its own module, so the two runs share no detector state.
    auto worstAfter = [&] (bool switchOffAndOn)
    {
        TunerModule tuner;
        tuner.feed (before);

        if (switchOffAndOn)
        {
            // Parameter 0 is the on/off switch; 0.0 switches it off and 1.0 on again.
            tuner.module->setParameter (0, 0.0f);
            // The same input fed while switched off must yield no reports.
            EXPECT_TRUE (tuner.feed (before).empty()) << "switched off, it reports nothing";
            tuner.module->setParameter (0, 1.0f);
        }

        double worst = 0.0;

        for (const auto& r : tuner.feed (after))
            worst = std::max (worst, std::abs (QelTest::centsBetween (110.0, r.hz)));

        return worst;
    };

    // Without the switch the worst error after the pause exceeds 5 cents, so the second check
    // really tests the restart.
    EXPECT_GT (worstAfter (false), 5.0) << "the fixture shows the fault";
    EXPECT_LT (worstAfter (true), 1.0);
}

TEST (TunerModule, DescribesItsSwitch)
{
    TunerModule tuner;
    ASSERT_NE (tuner.module, nullptr);
    // One parameter, and it starts at 1.0, switched on.
    EXPECT_EQ (tuner.module->getAeffect()->numParams, 1);
    EXPECT_EQ (tuner.module->getParameter (0), 1.0f);

    // Zero-filled so the answers are terminated strings; 65 bytes leave room for the names.
    char name[65] = {}, display[65] = {};
    tuner.module->dispatcher (effGetParamName, 0, 0, name, 0.0f);
    // Asks for the text of the value 0.0, not of the current value.
    tuner.module->getParameterDisplayOf (0, 0.0f, display);
    EXPECT_STREQ (name, "On/Off");
    EXPECT_STREQ (display, "off");
}

//==============================================================================
namespace
{
/** A stopped device that only describes itself: rate and block size. */
class DescribedDevice : public juce::AudioIODevice
{
public:
    // `start` does nothing and `isPlaying` is false; the tests call the engine's callbacks
    // themselves with the device's rate and block size.
    DescribedDevice (double r, int b) : juce::AudioIODevice ("Described", "test"), rate (r), block (b) {}

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return { "L", "R" }; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    // Bits 0 and 1 set: two active channels.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double rate;
    int block;
};
} // namespace

TEST (TunerFeed, TheDetectorWorksAtTheRateTheDeviceStartsWith)
{
    QelTest::TempFolders folders;
    QelTest::FreshDspLoader loader;
    // Copies the built module into the temporary resources folder, where the engine is to find it.
    QelTest::installModule (QelTest::builtResources(), "Tuner.qel", folders.contents().getChildFile ("resources"));

    QelTest::FakeOwner owner;
    // Set before the engine is made; in the next test a hidden tuner gets its switch turned off.
    owner.tunerVisible = true;
    DspMain dsp (&owner);
    ASSERT_TRUE (dsp.getTuner().hasModule());

    // The engine was made at 44.1 kHz; the device runs at 48 kHz, then 32 kHz.
    for (const double rate : { 48000.0, 32000.0 })
    {
        DescribedDevice device (rate, 480);
        // Announces the new rate; the detector must work at it and not at the 44.1 kHz the engine
        // was made with.
        dsp.audioDeviceAboutToStart (&device);

        const auto input = sine (196.0, rate, 0.5);
        float pitch = 0.0f;

        std::thread (
            [&]
            {
                std::vector<float> left ((size_t) 480), right ((size_t) 480), outLeft ((size_t) 480),
                    outRight ((size_t) 480);
                const float* in[2] = { left.data(), right.data() };
                float* out[2] = { outLeft.data(), outRight.data() };

                // Only whole blocks are fed: 24000 samples at 48 kHz are 50 blocks, while at 32
                // kHz 160 of 16000 samples are left over.
                for (size_t i = 0; i + 480 <= input.size(); i += 480)
                {
                    for (size_t s = 0; s < 480; ++s)
                        left[s] = right[s] = (float) input[i + s];

                    // The callbacks run on a separate thread, joined before the result is read.
                    dsp.audioDeviceIOCallbackWithContext (in, 2, out, 2, 480, {});
                }
            })
            .join();

        // True only if a report is waiting; its frequency is written into `pitch`.
        ASSERT_TRUE (dsp.getTuner().takePendingCallback (pitch)) << rate;
        EXPECT_NEAR (QelTest::centsBetween (196.0, pitch), 0.0, 1.0) << rate;
        // Stopped before the next rate is announced on the same engine.
        dsp.audioDeviceStopped();
    }
}

TEST (TunerFeed, TheDetectorStartsAfreshWhenTheTunerIsShownAgain)
{
    QelTest::TempFolders folders;
    QelTest::FreshDspLoader loader;
    QelTest::installModule (QelTest::builtResources(), "Tuner.qel", folders.contents().getChildFile ("resources"));

    QelTest::FakeOwner owner;
    DspMain dsp (&owner);
    auto& tuner = dsp.getTuner();
    ASSERT_TRUE (tuner.hasModule());

    DescribedDevice device (44100.0, 512);
    dsp.audioDeviceAboutToStart (&device);

    // Each call starts the 110 Hz wave again at sample 0, so consecutive blocks do not join into
    // one continuous tone.
    const auto block = [&dsp] (double phase)
    {
        std::vector<float> left (512), right (512), outLeft (512), outRight (512);

        for (size_t s = 0; s < 512; ++s)
            left[s] = right[s] = (float) (0.5 * std::sin (2.0 * M_PI * 110.0 * (double) s / 44100.0 + phase));

        const float* in[2] = { left.data(), right.data() };
        float* out[2] = { outLeft.data(), outRight.data() };
        dsp.audioDeviceIOCallbackWithContext (in, 2, out, 2, 512, {});
    };

    std::thread (
        [&]
        {
            owner.tunerVisible = true;
            block (0.0);
            EXPECT_EQ (tuner.getModule()->getParameter (TypeLibTuner::onOffParameter), 1.0f) << "on while fed";

            owner.tunerVisible = false;
            block (0.0);
            // Hiding the tuner turns the module's switch off during the next callback.
            EXPECT_EQ (tuner.getModule()->getParameter (TypeLibTuner::onOffParameter), 0.0f) << "off while hidden";

            owner.tunerVisible = true;
            block (0.0);
            // Shown again, the switch goes back to 1.0; switching it on again is what gives a
            // fresh start in `SwitchedOnAgainItStartsAfresh`.
            EXPECT_EQ (tuner.getModule()->getParameter (TypeLibTuner::onOffParameter), 1.0f);
        })
        .join();

    // Stops the device before `dsp` and the device go out of scope.
    dsp.audioDeviceStopped();
}
