// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/DspMain.h"
#include "audio/PlayableItem.h"
#include "audio/Synchronizer.h"
#include "lib/EngineOwner.h"

#include <atomic>
#include <vector>

namespace QelTest
{

/** An owner that answers the transport's direct calls: counts stops, loops and jumps, and says
    whether a recorder is armed. Posted messages are dropped. */
class TransportOwner : public K390::EngineOwner
{
public:
    int DirectCall (int code, int, int, int, void*) override
    {
        switch (code)
        {
            case PreProcStoppedOrLooped:
                ++stopped;
                return -1;
            case PostProcStoppedOrLooped:
                ++looped;
                return -1;
            case LocateHadJumped:
                ++jumped;
                return -1;
            case IsRecordingOrWaiting:
                return armed ? 1 : 0;
            default:
                return 0;
        }
    }

    void RequestMessage (K390::InstContMesBase* m) override
    {
        delete m;
        ++posted;
    }

    std::atomic<bool> armed{false};
    std::atomic<int> stopped{0}, looped{0}, jumped{0}, posted{0};
};

/** A playable item that plays a constant 1.0 and a count-in of 0.5, and remembers each call. */
class ToneItem : public K390::PlayableItem
{
public:
    struct Call
    {
        juce::uint32 position;
        int offset, count;
        juce::uint32 clock;
    };

    explicit ToneItem (K390::EngineOwner* owner = nullptr)
        : PlayableItem (RhythmMachine, owner)
    {
    }

    void prepare (double, int) override {}
    void processPlay (juce::uint32 position, const float**, float** out, int offset, int count) override
    {
        plays.push_back ({position, offset, count, K390::Synchronizer::getInstance()->getClock()});

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (out[ch] + offset, 1.0f, count);
    }
    void processPreCnt (juce::uint32 since, const float**, float** out, int offset, int count) override
    {
        countIns.push_back ({since, offset, count, K390::Synchronizer::getInstance()->getClock()});

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (out[ch] + offset, 0.5f, count);
    }
    juce::uint32 getSongLength() override { return songLength; }
    bool readSetting (const juce::String&, const juce::String&) override { return true; }

    juce::uint32 songLength = 0xffffffffu;
    std::vector<Call> plays, countIns;
};

/** The shared transport as the audio callback drives it, without a device: blocks run by hand
    under the transport lock, the device marked as running, and the shared state fresh. */
struct TransportRig
{
    TransportRig()
    {
        K390::DspMain::s_isConnected = true;
        K390::DspMain::s_sampleRate = 44100.0;
        shared().Reset();
        shared().SetSpeed (0);
        shared().setTempo (120);
        shared().setPreCnt (0);
        shared().setCountInEnabled (true);
        shared().setController (&owner);
    }

    ~TransportRig()
    {
        shared().setController (nullptr);
        shared().Reset();
        K390::DspMain::s_isConnected = false;
    }

    static K390::PlayState& shared() { return K390::Synchronizer::getInstance()->getState(); }
    static juce::uint32 clock() { return K390::Synchronizer::getInstance()->getClock(); }

    /** One block of `n` samples through `item`, then the clock moves on; answers the left
        channel. */
    std::vector<float> block (K390::PlayableItem& item, int n)
    {
        std::vector<float> left ((size_t) n), right ((size_t) n);
        float* out[2] = {left.data(), right.data()};
        std::vector<float> silence ((size_t) n, 0.0f);
        const float* in[2] = {silence.data(), silence.data()};

        const juce::ScopedLock sl (g_cLocateLock);
        item.process (in, out, n);
        K390::Synchronizer::getInstance()->Forward (n);
        return left;
    }

    /** Blocks of `n` samples until `total` samples have run; answers the left channel. */
    std::vector<float> run (K390::PlayableItem& item, int total, int n)
    {
        std::vector<float> all;

        for (int done = 0; done < total; done += n)
        {
            const auto b = block (item, juce::jmin (n, total - done));
            all.insert (all.end(), b.begin(), b.end());
        }

        return all;
    }

    TransportOwner owner;
};

} // namespace QelTest
