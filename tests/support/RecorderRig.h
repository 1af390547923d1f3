// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/DspMain.h"
#include "audio/Locate.h"
#include "audio/Recorder.h"
#include "audio/Synchronizer.h"
#include "lib/EngineOwner.h"
#include "support/ModuleFiles.h"
#include "support/ScratchFolder.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <vector>

namespace QelTest
{

/** An owner for one recorder on the shared transport, as the controller would be: a stop or loop
    of the transport reaches the recorder, the count-in asks whether it is armed, and punch-out
    messages are counted (and run at once when `runPunchOuts` is set). */
class RecorderOwner : public K390::EngineOwner
{
public:
    int DirectCall (int code, int, int, int, void*) override
    {
        switch (code)
        {
            case PreProcStoppedOrLooped:
            case PostProcStoppedOrLooped:
                if (recorder != nullptr)
                    recorder->StreamerStoppedOrLooped();
                return -1;
            case IsRecordingOrWaiting:
                return recorder != nullptr && recorder->isRecOrRecWait() ? 1 : 0;
            default:
                return -1;
        }
    }

    void RequestMessage (K390::InstContMesBase* m) override
    {
        std::unique_ptr<K390::InstContMesBase> message (m);

        if (m != nullptr && m->type == K390::MesPunchOut)
        {
            ++punchOuts;

            if (runPunchOuts)
                static_cast<K390::InstContMesPunchOut*> (m)->getRecorder()->PunchOut();
        }
    }

    K390::Recorder* recorder = nullptr;
    std::atomic<int> punchOuts{ 0 };
    bool runPunchOuts = true;
};

/** One recorder on the shared transport, driven block by block as the audio callback drives it,
    with a data folder of its own, a known round-trip latency and level 100 (unity gain). The
    input is a ramp of the sample clock that the 16-bit files keep exactly: frame value
    inputAt(clock) / 32768 on the left, its negative on the right. */
struct RecorderRig
{
    explicit RecorderRig (int inputLatency = 100, int outputLatency = 28)
    {
        K390::DspMain::s_isConnected = true;
        K390::DspMain::s_sampleRate = 44100.0;
        K390::DspMain::s_inLatencyInSample = inputLatency;
        K390::DspMain::s_outLatencyInSample = outputLatency;
        shared().Reset();
        shared().SetSpeed (0);
        shared().setPreCnt (0);
        shared().setController (&owner);

        recorder = new K390::Recorder (&owner);
        owner.recorder = recorder.get();
        recorder->prepare (44100.0, 256);
        recorder->writeSetting (folder.get().getFullPathName());
        recorder->setLevel (100);

        // The level stage ramps up from silence in its first block.
        block (256);
    }

    ~RecorderRig()
    {
        owner.recorder = nullptr;
        recorder = nullptr;
        shared().setController (nullptr);
        shared().Reset();
        K390::DspMain::s_isConnected = false;
        K390::DspMain::s_inLatencyInSample = 0;
        K390::DspMain::s_outLatencyInSample = 0;
    }

    static K390::PlayState& shared() { return K390::Synchronizer::getInstance()->getState(); }
    static juce::uint32 clock() { return K390::Synchronizer::getInstance()->getClock(); }

    /** The input's 16-bit value at clock `c`: never 0, so that silence tells itself apart. */
    static int inputAt (juce::int64 c) { return (int) (c % 16000) + 1; }

    int latency() const { return K390::DspMain::s_inLatencyInSample + K390::DspMain::s_outLatencyInSample; }

    /** One block of `n` samples through the recorder, then the clock moves on. Appends the
        output (left) to `played`, and the song position each sample had to `positions` (-1 when
        it did not play on the shared transport). */
    void block (int n)
    {
        std::vector<float> inL ((size_t) n), inR ((size_t) n), outL ((size_t) n), outR ((size_t) n);
        const auto c = clock();

        for (int i = 0; i < n; ++i)
        {
            inL[(size_t) i] = (float) inputAt (c + (juce::uint32) i) / 32768.0f;
            inR[(size_t) i] = -inL[(size_t) i];
        }

        const float* in[2] = { inL.data(), inR.data() };
        float* out[2] = { outL.data(), outR.data() };

        const juce::ScopedLock sl (g_cLocateLock);
        recorder->process (in, out, n);

        // On the shared transport the position moves on only with the clock below; an item on its
        // own transport has moved it already (its positions are not kept).
        auto* st = recorder->getCurrentState();
        const bool playing = st == &shared() && st->getState() == K390::PlayState::Playing;
        const auto first = (juce::int64) st->getPosition();
        K390::Synchronizer::getInstance()->Forward (n);

        for (int i = 0; i < n; ++i)
        {
            positions.push_back (playing ? first + i : -1);
            played.push_back (outL[(size_t) i]);
        }
    }

    /** Blocks of `n` until the followed transport's position reaches `position`. */
    void runTo (juce::int64 position, int n = 256)
    {
        for (int guard = 0; guard < 100000 && (juce::int64) recorder->getCurrentState()->getPosition() < position;
             ++guard)
            block (n);
    }

    /** Starts the followed transport from zero, and answers the clock of its first sample. */
    juce::uint32 startFromZero()
    {
        auto* st = recorder->getCurrentState();
        st->StopImmediately();
        st->Jump (0);
        st->Start();
        played.clear();
        positions.clear();
        return clock();
    }

    void stop() { recorder->getCurrentState()->StopImmediately(); }

    /** Lets the message thread's timers run (the recorder turns an ended recording into a
        punch-out message there). */
    static void pump (int ms = 60) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** The output sample played at song position `p` in the last run (NaN when none). */
    float playedAt (juce::int64 p) const
    {
        for (size_t i = 0; i < positions.size(); ++i)
            if (positions[i] == p)
                return played[i];

        return std::nanf ("");
    }

    FreshDspLoader loader;
    ScratchFolder folder;
    RecorderOwner owner;
    K390::Recorder::Ptr recorder;
    std::vector<float> played;
    std::vector<juce::int64> positions;
};

} // namespace QelTest
