// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The instrument on the audio thread: it never allocates while processing, while another
// thread chooses programs and kits and reads its texts at the same time, and a sample-rate
// change or a restart asked for from elsewhere is taken on without allocating either.

#include "support/AllocationCounter.h"
#include "vst/VstSdk.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <dlfcn.h>
#include <thread>
#include <vector>

namespace
{
VstIntPtr hostCallback (AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    // Answers audioMasterVersion with 2400 and every other host request with 0.
    return opcode == audioMasterVersion ? 2400 : 0;
}

/** The plug-in's file opened directly, its entry point and one effect made through it. */
struct LoadedInstrument
{
    LoadedInstrument()
    {
        const auto path = juce::File (QEL_TEST_RESOURCES_DIR).getChildFile ("rhythmmachine.so").getFullPathName();
        // RTLD_NOW resolves all symbols at load time, so a missing one fails here rather than
        // mid-test. RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
        library = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (library != nullptr)
            entry = reinterpret_cast<AEffect* (*) (audioMasterCallback)> (dlsym (library, "VSTPluginMain"));
    }

    ~LoadedInstrument()
    {
        // The effect is closed before dlclose, because its code lives in the library.
        if (effect != nullptr)
            dispatch (effClose);

        if (library != nullptr)
            dlclose (library);
    }

    VstIntPtr dispatch (VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        // effect must already be set, since it is dereferenced without a check.
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    void* library = nullptr;
    AEffect* (*entry) (audioMasterCallback) = nullptr;
    AEffect* effect = nullptr;
};

/** A VstEvents list with room for a fixed number of MIDI events, filled before counting. */
struct EventList
{
    static constexpr int capacity = 16;

    // Lays out the VstEvents header with a fixed-size array, so get() can hand the whole struct
    // over as VstEvents.
    struct Layout
    {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[capacity];
    } list{};

    VstMidiEvent midi[capacity]{};

    void set (std::initializer_list<std::array<int, 4>> messages)
    {
        list.numEvents = 0;

        for (const auto& m : messages)
        {
            // Each message is {deltaFrames, status, data1, data2}, and each event points into the
            // midi array owned by this struct.
            auto& e = midi[list.numEvents];
            e = {};
            e.type = kVstMidiType;
            e.byteSize = sizeof (VstMidiEvent);
            e.deltaFrames = m[0];
            e.midiData[0] = (unsigned char) m[1];
            e.midiData[1] = (unsigned char) m[2];
            e.midiData[2] = (unsigned char) m[3];
            list.events[list.numEvents++] = reinterpret_cast<VstEvent*> (&e);
        }
    }

    VstEvents* get() { return reinterpret_cast<VstEvents*> (&list); }
};
} // namespace

TEST (InstrumentRealTime, ProcessingNeverAllocatesWhileAnotherThreadChoosesSounds)
{
    LoadedInstrument instrument;
    ASSERT_NE (instrument.entry, nullptr) << dlerror();

    {
        // Counting during construction shows that the counter sees allocations made inside the
        // plug-in. Without this, the final zero would prove nothing.
        QelTest::AllocationCounter::Scope construction;
        instrument.effect = instrument.entry (hostCallback);
        ASSERT_NE (instrument.effect, nullptr);
        ASSERT_GT (construction.allocations(), 0) << "the counter must see the plug-in's own allocations";
    }

    // Called outside a counting scope, and only the null result is checked.
    ASSERT_EQ (instrument.entry (nullptr), nullptr) << "no host, no instrument";

    // The order is open, sample rate, block size, then resume. All of these come before any
    // processing.
    instrument.dispatch (effOpen);
    instrument.dispatch (effSetSampleRate, 0, 0, nullptr, 44100.0f);
    instrument.dispatch (effSetBlockSize, 0, 1024);
    instrument.dispatch (effMainsChanged, 0, 1);

    std::atomic<bool> running{ true };
    std::thread chooser (
        [&]
        {
            char text[256];
            int i = 0;

            while (running.load())
            {
                // Every third iteration chooses kit 128 + (i/3) % 8, and the rest choose program
                // (i*7) % 12. For example, i = 0, 1, 2 and 3 give 128, 7, 2 and 129.
                const int index = (i % 3 == 0) ? 128 + (i / 3) % 8 : (i * 7) % 12;
                instrument.effect->setParameter (instrument.effect, index, 0.0f);
                instrument.effect->getParameter (instrument.effect, (i * 5) % instrument.effect->numParams);
                instrument.dispatch (effGetParamName, (i * 11) % instrument.effect->numParams, 0, text);
                ++i;
            }
        });

    std::vector<float> left (1024), right (1024);
    float* outputs[2] = { left.data(), right.data() };
    EventList events;
    juce::Random random (99);
    long allocations = 0;
    int sounding = 0;

    for (int blockIndex = 0; blockIndex < 600; ++blockIndex)
    {
        // Block indices 49, 99 and so on are 882-sample flush blocks. All other blocks have a
        // random length from 1 to 1024, within the 1024 set as block size.
        const int n = blockIndex % 50 == 49 ? 882 : 1 + random.nextInt (1024);
        const int when = random.nextInt (n);

        if (blockIndex % 50 == 49)
            events.set ({ { 0, 0xb9, 120, 0 }, { 0, 0xb0, 120, 0 } }); // the rhythm machine's flush
        else
            events.set ({ { when, 0x99, 27 + random.nextInt (55), 1 + random.nextInt (127) },
                          { when, 0x99, 42, 90 },
                          { when, 0x90, 23 + random.nextInt (30), 100 },
                          { n - 1, 0x80, 23 + random.nextInt (30), 0 } });

        // The suspend, rate change and resume happen outside the counting scope, so only later
        // processing is checked for allocations.
        if (blockIndex == 300)
        {
            // A new rate and a restart, asked for outside the audio thread.
            instrument.dispatch (effMainsChanged, 0, 0);
            instrument.dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
            instrument.dispatch (effMainsChanged, 0, 1);
        }

        {
            // Only event delivery and processing fall inside the scope.
            QelTest::AllocationCounter::Scope audioThread;
            instrument.dispatch (effProcessEvents, 0, 0, events.get());
            instrument.effect->processReplacing (instrument.effect, nullptr, outputs, n);
            allocations += audioThread.allocations();
        }

        for (int i = 0; i < n; ++i)
        {
            // Every sample must be finite. sounding counts nonzero left samples to show the
            // instrument was not silent throughout.
            ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]));
            sounding += left[(size_t) i] != 0.0f ? 1 : 0;
        }
    }

    // The chooser is stopped and joined before the results are checked, so it cannot outlive the
    // instrument.
    running.store (false);
    chooser.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (sounding, 0);
}
