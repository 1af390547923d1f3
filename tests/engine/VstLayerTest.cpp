// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "support/ModuleFiles.h"
#include "vst/AudioEffectX.h"
#include "vst/YTypeIF.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
/** Counts its own destruction and which virtuals the dispatcher reached. */
class ProbeEffect : public AudioEffectX
{
public:
    // The base gets a null host callback, so getMasterVersion reads 0 further down, and the 4 and
    // 2 come back as numPrograms and numParams in the AEffect record.
    ProbeEffect (int& destroyedCount) : AudioEffectX (nullptr, 4, 2), destroyed (destroyedCount) {}
    // Counts into a counter the test owns, because after effClose the object is gone and only this
    // counter can show it was destroyed.
    ~ProbeEffect() override { ++destroyed; }

    void processReplacing (float**, float**, VstInt32) override {}
    // Counts each call that reaches this override, so the test can tell a program number the
    // dispatcher turned away from one it passed on.
    void setProgram (VstInt32 p) override { curProgram = p; ++programSets; }
    // Index 1 answers "Depth" and every other index "Rate", so a name coming back through the
    // dispatcher shows which index arrived.
    void getParameterName (VstInt32 index, char* text) override { vst_strncpy (text, index == 1 ? "Depth" : "Rate", 8); }
    void getParameterDisplay (VstInt32, char* text) override { float2string (0.5f, text, 8); }
    void getParameterLabel (VstInt32, char* text) override { vst_strncpy (text, "%", 8); }
    // The flags are set for every index, but only index 0 returns true, which the dispatcher
    // should report as 1 and 0 respectively.
    bool getParameterProperties (VstInt32 index, VstParameterProperties* p) override
    {
        p->flags = kVstParameterIsSwitch;
        return index == 0;
    }
    VstInt32 getVendorVersion() override { return 7; }
    void close() override { ++closes; }

    // A reference rather than a count of its own, since the object is deleted before the count is
    // read.
    int& destroyed;
    int programSets = 0;
    int closes = 0;
};

// The 65-byte buffer starts zeroed, so it holds an empty string when the effect writes nothing,
// and whatever it does hold is returned as a juce::String.
juce::String dispatchText (AEffect* e, VstInt32 opcode, VstInt32 index)
{
    char text[65] = {};
    e->dispatcher (e, opcode, index, 0, text, 0.0f);
    return text;
}
} // namespace

// Fixes the byte sizes of the records and the numbers of the constants and opcodes, so a changed
// field or enum shows up here instead of as a mismatch with the other side of the exchange.
TEST (VstLayer, RecordsHaveTheExchangedSizes)
{
    EXPECT_EQ (sizeof (VstParameterProperties), 152u);
    EXPECT_EQ (sizeof (Y_ParameterProperties), 154u);
    EXPECT_EQ (sizeof (VstTimeInfo), 88u);
    // Eight bytes of head followed by room for eight speaker records.
    EXPECT_EQ (sizeof (VstSpeakerArrangement), 8u + 8u * sizeof (VstSpeakerProperties));
    EXPECT_EQ (kEffectMagic, 0x56737450);
    EXPECT_EQ (effGetParameterProperties, 56);
    EXPECT_EQ (audioMasterGetAutomationState, 24);
    EXPECT_EQ (audioMasterSetOutputSampleRate, 30);
}

// Each text must fit eight characters: -2.25 gives "-2.25000" with the sign counted, 1234567 keeps
// only its point, and magnitudes as large as the last two cases become "Huge!".
TEST (VstLayer, NumbersBecomeTextsOfEightCharacters)
{
    const struct
    {
        float value;
        const char* text;
    } cases[] = {
        { 0.0f, "0.000000" },   { 1.5f, "1.500000" },   { -2.25f, "-2.25000" }, { 123.5f, "123.5000" },
        { 1234567.0f, "1234567." }, { 100000000.0f, "Huge!" }, { -10000000.0f, "Huge!" },
    };

    for (const auto& c : cases)
    {
        char text[16] = {};
        AudioEffect::float2string (c.value, text, 8);
        EXPECT_STREQ (text, c.text) << c.value;
    }

    // A gain of 0 has no finite decibel value and gives "-oo", while a gain of 1 is 0 dB.
    char db[16] = {};
    AudioEffect::dB2string (0.0f, db, 8);
    EXPECT_STREQ (db, "-oo");
    AudioEffect::dB2string (1.0f, db, 8);
    EXPECT_STREQ (db, "0.000000");

    // At most 3 characters are copied and a terminator follows them, so the 4-byte buffer ends up
    // holding "lon".
    char shortText[4] = {};
    AudioEffect::vst_strncpy (shortText, "longer", 3);
    EXPECT_STREQ (shortText, "lon");
    AudioEffect::int2string (-42, db, 8);
    EXPECT_STREQ (db, "-42");
}

// Every call goes through the C dispatcher, the way a host reaches the effect, instead of calling
// the C++ object directly.
TEST (VstLayer, DispatcherReachesTheVirtualsAndCloseDeletesTheObject)
{
    int destroyed = 0;
    auto* probe = new ProbeEffect (destroyed);
    // The AEffect record is the C face of the object, and its object field points back at the
    // probe.
    AEffect* e = probe->getAeffect();

    EXPECT_EQ (e->magic, kEffectMagic);
    EXPECT_EQ (e->object, probe);
    EXPECT_EQ (e->numPrograms, 4);
    EXPECT_EQ (e->numParams, 2);

    EXPECT_EQ (dispatchText (e, effGetParamName, 1), "Depth");
    EXPECT_EQ (dispatchText (e, effGetParamDisplay, 0), "0.500000");
    EXPECT_EQ (dispatchText (e, effGetParamLabel, 0), "%");
    EXPECT_EQ (e->dispatcher (e, effGetVendorVersion, 0, 0, nullptr, 0.0f), 7);

    // The program number goes in the value argument: 2 lies within the 4 programs, whereas 9 is
    // out of range and must not reach setProgram, so effGetProgram still answers 2 and programSets
    // stays at 1.
    e->dispatcher (e, effSetProgram, 0, 2, nullptr, 0.0f);
    e->dispatcher (e, effSetProgram, 0, 9, nullptr, 0.0f);
    EXPECT_EQ (e->dispatcher (e, effGetProgram, 0, 0, nullptr, 0.0f), 2);
    EXPECT_EQ (probe->programSets, 1) << "a program outside the range is ignored";

    // The sample rate arrives in the float argument and the block size in the value argument.
    e->dispatcher (e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    e->dispatcher (e, effSetBlockSize, 0, 333, nullptr, 0.0f);
    EXPECT_EQ (probe->getSampleRate(), 48000.0f);
    EXPECT_EQ (probe->getBlockSize(), 333);

    // Zeroed first so that the flags checked below can only have come from getParameterProperties.
    VstParameterProperties p {};
    EXPECT_EQ (e->dispatcher (e, effGetParameterProperties, 0, 0, &p, 0.0f), 1);
    EXPECT_EQ (p.flags, kVstParameterIsSwitch);
    EXPECT_EQ (e->dispatcher (e, effGetParameterProperties, 1, 0, &p, 0.0f), 0);
    EXPECT_EQ (probe->getMasterVersion(), 0) << "no host";

    // effClose answers 1 and deletes the object itself, which is why probe is never deleted here
    // and must not be used after this line.
    EXPECT_EQ (e->dispatcher (e, effClose, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ (destroyed, 1);
}

// Loads a module built on this layer through the framework's own VST host, checking that a real
// host finds it, builds it and runs its audio.
TEST (VstLayer, TheFrameworksVst2HostLoadsAnEffectBuiltOnThisLayer)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::AudioPluginFormat* vst = nullptr;

    // If several formats carried the name "VST", the last one found would be used.
    for (int i = 0; i < formats.getNumFormats(); ++i)
        if (formats.getFormat (i)->getName() == "VST")
            vst = formats.getFormat (i);

    ASSERT_NE (vst, nullptr);

    juce::OwnedArray<juce::PluginDescription> found;
    vst->findAllTypesForFile (found, QelTest::fixtureModules().getChildFile ("HalfGain.so").getFullPathName());
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "HalfGain");
    EXPECT_EQ (found[0]->numInputChannels, 2);

    juce::String error;
    auto plugin = formats.createPluginInstance (*found[0], 44100.0, 64, error);
    ASSERT_NE (plugin, nullptr) << error;

    plugin->setPlayConfigDetails (2, 2, 44100.0, 64);
    plugin->prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    // Two nonzero samples placed at different frames and channels; HalfGain must return each at
    // half its size, 0.8 as 0.4 and -0.4 as -0.2.
    buffer.setSample (0, 10, 0.8f);
    buffer.setSample (1, 20, -0.4f);
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 0.4f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 20), -0.2f);
    plugin->releaseResources();
}
