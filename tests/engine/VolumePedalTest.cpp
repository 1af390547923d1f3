// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/DspMain.h"
#include "audio/FxInstance.h"
#include "main/InstController.h"
#include "sim/SimAudioDevice.h"
#include "support/AppRig.h"
#include "support/FakeItem.h"
#include "support/ModuleFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace K390;

namespace
{
/** The volume module built into the staged resources folder, created through the host. */
struct VolumeModule
{
    // instance is declared before module and so initialised first, which matters because module is
    // created from &instance.
    VolumeModule()
        : instance (QelTest::builtResources().getChildFile ("Dadori_Rovur.qel").getFullPathName()),
          module (FxInstance::create (&instance))
    {
    }

    // The module is disposed in the body, before instance is destroyed.
    ~VolumeModule() { FxInstance::dispose (module); }

    /** Runs one block of `n` samples of `level` on both channels in place; answers the left. */
    std::vector<double> run (int n, double level = 1.0)
    {
        // Both channels start at level and the same arrays serve as input and output; the check
        // that left equals right requires both channels to get the same gain.
        std::vector<double> left ((size_t) n, level), right ((size_t) n, level);
        double* channels[2] = { left.data(), right.data() };
        module->processDoubleReplacing (channels, channels, n);
        EXPECT_EQ (left, right);
        return left;
    }

    // Runs one full block after setting the volume, so the first block's ramp from silence is over
    // and later blocks start from the steady gain.
    void prepare (double volume = 1.0, int block = 512)
    {
        module->setSampleRate (44100.0f);
        module->setBlockSize (block);
        module->setParameter (1, (float) volume);
        run (block);
    }

    juce::String display (int index, float value)
    {
        // A zeroed buffer, so an index that writes nothing answers an empty string, as index 5
        // does below.
        char text[65] = {};
        module->getParameterDisplayOf (index, value, text);
        return text;
    }

    juce::String text (VstInt32 opcode, int index)
    {
        char buffer[65] = {};
        // Sends the opcode with the index and the buffer as pointer argument; used for names,
        // labels and display texts.
        module->dispatcher (opcode, index, 0, buffer, 0.0f);
        return buffer;
    }

    FxInstance instance;
    // Created in the constructor from instance and disposed in the destructor.
    Y_TypeBase* module;
};
} // namespace

TEST (VolumePedal, IdentifiesItselfAsTheContractSays)
{
    VolumeModule v;
    ASSERT_NE (v.module, nullptr);
    auto* e = v.module->getAeffect();

    EXPECT_EQ (e->uniqueID, 0x564F4C4D);
    // Three parameters, 16 programs, stereo in and out, and double-precision processing, which run
    // relies on.
    EXPECT_EQ (e->numParams, 3);
    EXPECT_EQ (e->numPrograms, 16);
    EXPECT_EQ (e->numInputs, 2);
    EXPECT_EQ (e->numOutputs, 2);
    EXPECT_NE (e->flags & effFlagsCanDoubleReplacing, 0);
    EXPECT_EQ (v.module->getHeaderVersion(), 1);
    EXPECT_EQ (v.text (effGetEffectName, 0), "VolumePedal");
    EXPECT_EQ (v.text (effGetProductString, 0), "VolumePedal");
    EXPECT_EQ (v.module->dispatcher (effGetVendorVersion, 0, 0, nullptr, 0.0f), 1000);
    EXPECT_EQ (v.module->dispatcher (effGetPlugCategory, 0, 0, nullptr, 0.0f), kPlugCategEffect);

    const int counts[] = { v.module->getNumOfInJacks(),   v.module->getNumOfOutJacks(),  v.module->getNumOfInSig (0),
                           v.module->getNumOfOutSig (0),  v.module->getStartNumInSig (0), v.module->getStartNumOutSig (0),
                           v.module->getDryInSigNum() };
    // Unlike the wrapper without a module, two output signals.
    EXPECT_EQ (std::vector<int> (std::begin (counts), std::end (counts)), (std::vector<int> { 1, 1, 2, 2, 0, 0, -1 }));
}

TEST (VolumePedal, DescribesItsParameters)
{
    VolumeModule v;
    // One allocation per record, as the host makes them.
    std::unique_ptr<Y_ParameterProperties> records[4];

    for (auto& r : records)
    {
        r = std::make_unique<Y_ParameterProperties>();
        // 0xAB in every byte, so any field the module leaves alone stays distinguishable from the
        // zeros it writes.
        std::memset (r.get(), 0xAB, sizeof (Y_ParameterProperties));
    }

    // Only indices 0 to 2 are described; the call answers false for 3.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (v.module->getParameterProperties (i, records[i]->asVst()), i < 3) << i;

    auto p = [&records] (int i) -> const Y_ParameterProperties& { return *records[i]; };

    EXPECT_EQ (p (0).vst.flags, kVstParameterIsSwitch);
    // A float step of 0.01 with a zero small step, which by the PrmPropLib rules gives 300 steps,
    // not 100.
    EXPECT_EQ (p (1).vst.flags, kVstParameterUsesFloatStep);
    EXPECT_EQ (p (1).vst.stepFloat, 0.01f);
    EXPECT_EQ (p (1).vst.smallStepFloat, 0.0f);
    // Integer range 0 ... 2: three types.
    EXPECT_EQ (p (2).vst.flags, kVstParameterUsesIntegerMinMax);
    EXPECT_EQ (p (2).vst.minInteger, 0);
    EXPECT_EQ (p (2).vst.maxInteger, 2);
    EXPECT_EQ (p (2).vst.stepInteger, 1);

    // All three records get extra[0] = 1, extra[1] = 0 and an empty label.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (p (i).extra[0], 1);
        EXPECT_EQ (p (i).extra[1], 0);
        EXPECT_EQ (p (i).vst.label[0], 0);
    }

    // Record 3 still holds the fill pattern.
    EXPECT_EQ (p (3).extra[0], 0xAB) << "an index outside leaves the record untouched";

    EXPECT_EQ (v.text (effGetParamName, 0), "On/Off");
    EXPECT_EQ (v.text (effGetParamName, 1), "Volume");
    EXPECT_EQ (v.text (effGetParamName, 2), "Type");
    EXPECT_EQ (v.text (effGetParamLabel, 1), "dB");
    EXPECT_EQ (v.text (effGetParamLabel, 0), "");
    // Reading parameter 3, outside, answers 0.
    EXPECT_EQ (v.module->getParameter (3), 0.0f);
}

TEST (VolumePedal, DisplayTexts)
{
    VolumeModule v;
    // The volume text is the squared volume in dB: 0.5 gives 0.25, 20 log10 0.25 = -12.0412, and
    // 0.1 gives 0.01, -40; 0 shows as -Inf. The switch reads on only at 1.0. 0.33 shares the type
    // text of 0.0 and 0.66 that of 0.5. Index 5 is outside and leaves the buffer empty.
    const struct
    {
        int index;
        float value;
        const char* text;
    } cases[] = {
        { 0, 1.0f, "on" },  { 0, 0.999f, "off" }, { 0, 0.0f, "off" },           { 1, 0.5f, "-12.0412" },
        { 1, 0.0f, "-Inf" }, { 1, 1.0f, "0.000000" }, { 1, 0.1f, "-40.0000" },  { 2, 0.0f, "1" },
        { 2, 0.33f, "1" },  { 2, 0.5f, "2" },      { 2, 0.66f, "2" },           { 2, 1.0f, "3" },
        { 5, 1.0f, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (v.display (c.index, c.value), c.text) << c.index << " at " << c.value;

    // effGetParamDisplay shows the current value, so after setting 0.5 it gives the same text as
    // display (1, 0.5); parameter 0 is still at its default, on.
    v.module->setParameter (1, 0.5f);
    EXPECT_EQ (v.text (effGetParamDisplay, 1), "-12.0412") << "the current value";
    EXPECT_EQ (v.text (effGetParamDisplay, 0), "on");
}

TEST (VolumePedal, ProgramsKeepValuesAndNames)
{
    VolumeModule v;
    char name[64] = {};

    // The program number passed as value counts from 0 and the default names count from 1, so
    // program 3 is "Init 4".
    v.module->dispatcher (effSetProgram, 0, 3, nullptr, 0.0f);
    v.module->getProgramName (name);
    EXPECT_STREQ (name, "Init 4");

    v.module->setParameter (1, 0.25f);
    char lead[] = "Lead";
    // setProgramName renames the current program, 3.
    v.module->setProgramName (lead);
    v.module->getProgramName (name);
    EXPECT_STREQ (name, "Lead");

    // Program 0 keeps its default volume 1.0; returning to program 3 brings back the 0.25 set
    // while it was current, with parameter 2 at its default 0.5.
    v.module->setProgram (0);
    EXPECT_EQ (v.module->getParameter (1), 1.0f);
    v.module->setProgram (3);
    EXPECT_EQ (v.module->getParameter (1), 0.25f) << "program values are kept";
    EXPECT_EQ (v.module->getParameter (2), 0.5f);

    // Names can also be read by index; 16 and -1 lie outside the 16 programs and answer false.
    EXPECT_TRUE (v.module->getProgramNameIndexed (0, 3, name));
    EXPECT_STREQ (name, "Lead");
    EXPECT_TRUE (v.module->getProgramNameIndexed (0, 15, name));
    EXPECT_STREQ (name, "Init");
    EXPECT_FALSE (v.module->getProgramNameIndexed (0, 16, name));
    EXPECT_FALSE (v.module->getProgramNameIndexed (0, -1, name));
}

TEST (VolumePedal, FirstBlockRampsUpFromSilenceToTheSquaredVolume)
{
    VolumeModule v;
    v.module->setSampleRate (44100.0f);
    v.module->setParameter (1, 0.5f);
    // With no block processed yet, the first block ramps the gain from 0 to the squared volume,
    // 0.5^2 = 0.25, in equal steps over n - 1 intervals: 0.25 * i / 4 for five samples.
    const auto out = v.run (5);
    const double expected[] = { 0.0, 0.0625, 0.125, 0.1875, 0.25 };

    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ (out[(size_t) i], expected[i]) << i;

    // From then on the gain holds at 0.25, so an input of 0.5 gives 0.125 throughout.
    const auto steady = v.run (64, 0.5);
    EXPECT_DOUBLE_EQ (steady.front(), 0.125);
    EXPECT_DOUBLE_EQ (steady.back(), 0.125);
}

TEST (VolumePedal, VolumeChangeRampsLinearlyAcrossTheNextBlock)
{
    VolumeModule v;
    v.prepare (1.0);
    v.module->setParameter (1, 0.0f);
    // A volume change moves the gain from the old to the new value across the whole next block:
    // 512 samples give 511 steps, the first sample at 1.0 and the last exactly 0.
    const auto out = v.run (512);

    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR (out[(size_t) i], 1.0 - i / 511.0, 1e-12) << i;

    EXPECT_EQ (out.front(), 1.0);
    EXPECT_EQ (out.back(), 0.0);
}

TEST (VolumePedal, OneSampleBlockPlaysThePreviousGain)
{
    VolumeModule v;
    v.prepare (1.0);
    v.module->setParameter (1, 0.5f);
    // With one sample, n - 1 is 0 and the only sample keeps the old gain 1.0; the change still
    // completes, since the next block plays 0.5^2 = 0.25 flat.
    EXPECT_EQ (v.run (1)[0], 1.0);

    const auto next = v.run (4);
    EXPECT_EQ (next, std::vector<double> (4, 0.25));
}

TEST (VolumePedal, SwitchingOffFadesOutWithTheVolumeThenInWithout)
{
    VolumeModule v;
    // The gain before switching off is 0.5^2 = 0.25.
    v.prepare (0.5);

    v.module->setParameter (0, 0.0f);
    std::vector<double> out;

    // In blocks of 256, so that the fade runs across block boundaries.
    for (int b = 0; b < 7; ++b)
    {
        const auto block = v.run (256);
        out.insert (out.end(), block.begin(), block.end());
    }

    // Switching off fades the processed signal from 0.25 down to 0 over 705 samples, then fades
    // the bypassed signal in from 0 over the next 705; seven blocks of 256 give 1792 samples, so
    // the plain bypass from 1410 on is seen too.
    for (int i = 0; i < 705; ++i)
        ASSERT_NEAR (out[(size_t) i], 0.25 * (705 - i) / 705.0, 1e-12) << "fade-out " << i;

    for (int i = 0; i < 705; ++i)
        ASSERT_NEAR (out[(size_t) (705 + i)], i / 705.0, 1e-12) << "fade-in " << i;

    for (size_t i = 1410; i < out.size(); ++i)
        ASSERT_EQ (out[i], 1.0) << "bypassed " << i;

    // And back on: fade out bypassed, fade in with the volume.
    v.module->setParameter (0, 1.0f);
    // Switching back on reverses the order: the bypassed 1.0 fades out, reaching 1 / 705 at sample
    // 704 and 0 at 705, then the volume fades in, 0.25 * 704 / 705 at 1409 and a steady 0.25 from
    // 1410.
    const auto back = v.run (1500);
    EXPECT_NEAR (back[0], 1.0, 1e-12);
    EXPECT_NEAR (back[704], 1.0 / 705.0, 1e-12);
    EXPECT_EQ (back[705], 0.0);
    EXPECT_NEAR (back[1409], 0.25 * 704.0 / 705.0, 1e-12);
    EXPECT_EQ (back[1410], 0.25);
}

TEST (VolumePedal, SettingTheSameRateAgainKeepsTheState)
{
    VolumeModule v;
    v.prepare (0.5);
    // The same rate again keeps the gain at 0.25; a different rate restarts the ramp from silence,
    // so the first sample is 0.
    v.module->setSampleRate (44100.0f);
    EXPECT_EQ (v.run (8)[0], 0.25) << "no new ramp from silence";

    v.module->setSampleRate (48000.0f);
    EXPECT_EQ (v.run (8)[0], 0.0) << "a new rate starts from silence";
}

//==============================================================================
TEST (MasterVolume, HalfLevelGivesAQuarterOfTheSignalThroughTheModule)
{
    QelTest::TempFolders folders;
    // The volume module is installed in the temporary resources folder before the loader is made,
    // and DspMain's volume pedal is expected to find it there.
    QelTest::installModule (QelTest::builtResources(), "Dadori_Rovur.qel", folders.contents().getChildFile ("resources"));
    const QelTest::FreshDspLoader loader;

    Sim::SimPedal pedal (Sim::SimPedal::AudioClock::stepped);
    Sim::SimAudioIODevice device (pedal, "USB Audio CODEC ");
    device.open (3, 3, 44100.0, 256);
    DspMain dsp (nullptr);
    ASSERT_TRUE (dsp.getVolumePedal().hasModule());
    dsp.audioDeviceAboutToStart (&device);

    // Items come from FakeItem at level 1.0, which, as the checks below show, plays 1 on the left
    // channel and -1 on the right.
    dsp.setItemFactory ([] (PlayableItem::PlayableItemType type) { return PlayableItem::Ptr (new QelTest::FakeItem (type, 1.0f)); });
    dsp.addItem (PlayableItem::RhythmMachine);
    // A master of 0.5 becomes a gain of 0.5^2 = 0.25, shown as -12.0412 dB, the module's own text
    // for 0.5.
    dsp.setMaster (0.5f);

    juce::AudioBuffer<float> in (2, 256), out (2, 256);
    in.clear();

    // Three blocks, so the first block's ramp from silence is over before the output is read.
    for (int block = 0; block < 3; ++block)
        dsp.audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, 256, {});

    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.25f);
    EXPECT_FLOAT_EQ (out.getSample (1, 255), -0.25f) << "the item plays the right channel inverted";
    EXPECT_EQ (dsp.getMasterdB(), "Volume : -12.0412dB");

    // A block larger than the stage's buffers is processed in pieces, at the same gain.
    const int large = dsp.getVolumePedal().getCapacity() * 2 + 17;
    juce::AudioBuffer<float> bigIn (2, large), bigOut (2, large);
    bigIn.clear();
    dsp.audioDeviceIOCallbackWithContext (bigIn.getArrayOfReadPointers(), 2, bigOut.getArrayOfWritePointers(), 2, large, {});
    EXPECT_FLOAT_EQ (bigOut.getSample (0, large - 1), 0.25f);
    EXPECT_FLOAT_EQ (bigOut.getSample (1, large / 2), -0.25f);
}

TEST (MasterVolume, TheControllersMasterLevelDrivesTheModule)
{
    QelTest::AppRig rig;
    QelTest::installModule (QelTest::builtResources(), "Dadori_Rovur.qel", rig.folders.contents().getChildFile ("resources"));
    const QelTest::FreshDspLoader loader;
    rig.folders.createUserFolders();
    auto& controller = rig.start();
    auto* dsp = controller.getDspMain();
    ASSERT_TRUE (dsp->getVolumePedal().hasModule());

    using IC = InstController;
    // SetMasterLevel answers -1 here, and a level of 50 gives the same dB text and 0.25 gain as
    // setMaster (0.5) above.
    EXPECT_EQ (rig.call (IC::SetMasterLevel, 50), -1);
    EXPECT_EQ (rig.call (IC::GetMasterLevel), 50);

    juce::String db;
    // GetMasterDb writes its text into the string passed as pointer.
    EXPECT_EQ (rig.call (IC::GetMasterDb, 0, &db), -1);
    EXPECT_EQ (db, "Volume : -12.0412dB");

    dsp->setItemFactory ([] (PlayableItem::PlayableItemType type) { return PlayableItem::Ptr (new QelTest::FakeItem (type, 1.0f)); });
    dsp->addItem (PlayableItem::RhythmMachine);
    // step must answer at least 4 before the pedal's last output is read.
    ASSERT_GE (rig.step (4), 4);
    const auto output = rig.pedal.getLastOutput();
    ASSERT_GT (output.getNumSamples(), 0);
    EXPECT_FLOAT_EQ (output.getSample (0, 0), 0.25f);
    EXPECT_FLOAT_EQ (output.getSample (1, output.getNumSamples() - 1), -0.25f);
}

TEST (ModuleReports, OnlyTheTunersReportsArePumpedAndOnlyWhileItIsFed)
{
    using IC = InstController;
    QelTest::AppRig rig;
    // The fixture module reports from every processing call; here it stands in for the tuner.
    const auto resources = rig.folders.contents().getChildFile ("resources");
    // The fixture module is installed and renamed "Tuner.qel", the name the tuner wrapper is
    // loaded from.
    QelTest::installModule (QelTest::fixtureModules(), "Both.qel", resources)
        .moveFileTo (resources.getChildFile ("Tuner.qel"));
    QelTest::installModule (QelTest::builtResources(), "Dadori_Rovur.qel", resources);
    const QelTest::FreshDspLoader loader;
    rig.folders.createUserFolders();
    auto& controller = rig.start();
    auto& tuner = controller.getDspMain()->getTuner();
    ASSERT_TRUE (tuner.hasModule());
    ASSERT_TRUE (controller.getDspMain()->getVolumePedal().hasModule());
    // The volume pedal has a module too, yet its reports are never delivered.
    EXPECT_FALSE (controller.getDspMain()->getVolumePedal().isDeliveringReports()) << "nobody reads its reports";

    // Tuner on screen, window minimised (paused), restored, tuner hidden.
    const struct
    {
        bool visible, paused, pumped;
    } steps[] = { { false, false, false },
                  { true, false, true },
                  { true, true, false },
                  { true, false, true },
                  { false, false, false } };

    // Reports are delivered only while the tuner is visible and not paused; IsTunerVisible answers
    // nonzero in exactly those states, so it reflects the pause as well as visibility.
    for (const auto& s : steps)
    {
        controller.setTunerVisible (s.visible);
        controller.setTunerPaused (s.paused);
        EXPECT_EQ (tuner.isDeliveringReports(), s.pumped) << "visible " << s.visible << ", paused " << s.paused;
        EXPECT_EQ (rig.call (IC::IsTunerVisible) != 0, s.pumped) << "the audio thread feeds it exactly then";
    }
}

TEST (ModuleReports, AReportFromTheAudioThreadReachesTheMainViewAsAPitch)
{
    QelTest::AppRig rig;
    // The fixture module reports 440 Hz from every processing call; here it stands in for the tuner.
    QelTest::installModule (QelTest::fixtureModules(), "Both.qel", rig.folders.contents().getChildFile ("resources"))
        .moveFileTo (rig.folders.contents().getChildFile ("resources").getChildFile ("Tuner.qel"));
    const QelTest::FreshDspLoader loader;
    rig.folders.createUserFolders();
    auto& controller = rig.start();
    auto& tuner = controller.getDspMain()->getTuner();
    ASSERT_TRUE (tuner.hasModule());
    // Delivery is switched on before the audio thread runs.
    controller.setTunerVisible (true); // its reports are delivered while the tuner is on screen

    // Processing runs on a thread of its own, as audio would; it is joined before waiting, so the
    // report is already queued and only its delivery is awaited.
    std::thread audio ([&tuner]
    {
        double left[8] = {}, right[8] = {};
        double* channels[2] = { left, right };
        tuner.processReplacing (channels, channels, 8);
    });
    audio.join();

    // Searches the calls recorded by the fake main view for a pitch call of 440.
    auto pitchArrived = [&rig]
    {
        for (const auto& call : rig.ui.view->calls)
            if (call.what == "pitch" && call.pitch == 440.0f)
                return true;

        return false;
    };

    // waitFor polls pitchArrived up to a limit of 2000, within which the report must pass from the
    // audio thread to the view.
    EXPECT_TRUE (QelTest::AppRig::waitFor (pitchArrived, 2000));
}
