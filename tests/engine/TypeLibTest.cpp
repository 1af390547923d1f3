// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/DspMain.h"
#include "audio/FxChain.h"
#include "audio/TypeLib.h"
#include "lib/ArchiveWriter.h"
#include "lib/FlyWeight.h"
#include "support/ModuleFiles.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace K390;

namespace
{
// Builds a parameter record carrying only the given flags, integer range and small float step, in
// the form PrmPropLib reads; every other field is zero.
std::unique_ptr<Y_ParameterProperties> record (VstInt32 flags, int minimum = 0, int maximum = 0, float smallStep = 0.0f)
{
    auto r = std::make_unique<Y_ParameterProperties>();
    // Clears every byte first, so fields this helper never assigns, such as the float step and the
    // label, read as zero and each case depends only on its four arguments.
    std::memset (r.get(), 0, sizeof (Y_ParameterProperties));
    r->vst.flags = flags;
    r->vst.minInteger = minimum;
    r->vst.maxInteger = maximum;
    r->vst.smallStepFloat = smallStep;
    return r;
}

/** A private resources folder holding the fixture module as "Fixture.qel", and a fresh loader. */
struct FixtureModuleFolder
{
    // The copy runs in the body, after folders and loader are constructed; it gives the fixture
    // module the name "Fixture.qel", which the tests below pass to TypeLib as "Fixture".
    FixtureModuleFolder()
    {
        QelTest::fixtureModules().getChildFile ("Both.qel").copyFileTo (resources().getChildFile ("Fixture.qel"));
    }

    // TypeLib finds a module and its resource archive by name here: the tests place "Fixture.qel"
    // and later "Fixture.yrc" in this folder, then construct TypeLib ("Fixture", ...).
    juce::File resources() const { return folders.contents().getChildFile ("resources"); }

    // Declared before loader, so it is constructed first and destroyed last, outliving the loader.
    QelTest::TempFolders folders;
    QelTest::FreshDspLoader loader;
};

/** A wrapper with no module file behind it, as for an effect that runs on the pedal itself. */
struct PedalSideWrapper
{
    QelTest::TempFolders folders;
    QelTest::FreshDspLoader loader;
    // No "OnThePedal" file is copied anywhere, so hasModule answers false and the wrapper answers
    // the defaults checked in WrapperWithoutModuleAnswersDefaults; declared last, it is destroyed
    // before loader and folders.
    TypeLib lib { "OnThePedal", nullptr, true, false };
};

/** A control whose four steps show the texts 10, 20, 50 and 100. */
constexpr const char* tableCtrl = "<Ctrl><DspMax>3</DspMax><UsePrmTable>1</UsePrmTable><PrmName>Mode</PrmName>"
                                  "<PrmTable><String>10</String><String>20</String><String>50</String>"
                                  "<String>100</String></PrmTable></Ctrl>";

// juce::parseXML answers null for text that does not parse; every caller here dereferences the
// result, so each text must be well formed.
std::unique_ptr<juce::XmlElement> xml (const juce::String& text) { return juce::parseXML (text); }
} // namespace

//==============================================================================
TEST (PrmPropLib, StepsComeFromTheRecordsFlags)
{
    struct Case
    {
        const char* what;
        VstInt32 flags;
        int minimum, maximum;
        float smallStep;
        int steps;
    };

    // An integer range gives max minus min (9 - 2 = 7) and is checked before the float step (0 ...
    // 4 gives 4, not 1 / 0.1 = 10). A float step gives 1 / smallStep (1 / 0.01 = 100) and a switch
    // gives 1. 300 is the count whenever the record yields none: an empty integer range, a zero
    // small step or no flags.
    const Case cases[] = {
        { "integer range", kVstParameterUsesIntegerMinMax, 2, 9, 0.0f, 7 },
        { "integer range wins over a float step", kVstParameterUsesIntegerMinMax | kVstParameterUsesFloatStep, 0, 4, 0.1f, 4 },
        { "empty integer range", kVstParameterUsesIntegerMinMax, 3, 3, 0.0f, 300 },
        { "float step", kVstParameterUsesFloatStep, 0, 0, 0.01f, 100 },
        { "float step without a small step", kVstParameterUsesFloatStep, 0, 0, 0.0f, 300 },
        { "switch", kVstParameterIsSwitch, 0, 0, 0.0f, 1 },
        { "nothing said", 0, 0, 0, 0.0f, 300 },
    };

    for (const auto& c : cases)
    {
        // A fresh record and PrmPropLib for each case, so no case sees another's values.
        PrmPropLib p (record (c.flags, c.minimum, c.maximum, c.smallStep));
        EXPECT_EQ (p.steps, c.steps) << c.what;
    }
}

TEST (PrmPropLib, StepsAndValuesConvertBothWays)
{
    // toFloat divides the step by the step count, 5 / 10 = 0.5, and toStep maps back; steps below
    // 0 or above 10, and values above 1, are clamped to the ends of the range.
    PrmPropLib ten (record (kVstParameterUsesIntegerMinMax, 0, 10));
    EXPECT_FLOAT_EQ (ten.toFloat (5), 0.5f);
    EXPECT_EQ (ten.toStep (0.5f), 5);
    EXPECT_EQ (ten.toFloat (0), 0.0f);
    EXPECT_EQ (ten.toFloat (10), 1.0f);
    EXPECT_EQ (ten.toFloat (11), 1.0f);
    EXPECT_EQ (ten.toFloat (-1), 0.0f);
    EXPECT_EQ (ten.toStep (1.5f), 10);

    // Every step of several ranges, including the fallback count 300, must survive a trip to float
    // and back; ASSERT ends the whole test at the first step that does not.
    for (int m : { 1, 2, 10, 100, 300 })
    {
        PrmPropLib p (record (kVstParameterUsesIntegerMinMax, 0, m));

        for (int step = 0; step <= m; ++step)
            ASSERT_EQ (p.toStep (p.toFloat (step)), step) << "m " << m;
    }

    // A switch has one step, so any step of 1 or more gives 1.0, while 0.99 reads back as 0: only
    // the top value gives step 1.
    PrmPropLib toggle (record (kVstParameterIsSwitch));
    EXPECT_EQ (toggle.toFloat (0), 0.0f);
    EXPECT_EQ (toggle.toFloat (3), 1.0f);
    EXPECT_EQ (toggle.toStep (0.99f), 0);
    EXPECT_EQ (toggle.toStep (1.0f), 1);

    // Without a record, toFloat answers 0 for any step.
    PrmPropLib none;
    EXPECT_EQ (none.toFloat (3), 0.0f);
}

// The period is the sum of the last intervals, at most three, divided by three: 500 / 3 after two
// taps, 1000 / 3 after three, then 1500 / 3 = 500. At 2700 the last three intervals are 500, 500
// and 200, giving 400. The gap of 15001 before 17701 restarts the sequence, so that tap gives 0
// and the next one 500 / 3 again.
TEST (TapState, PeriodIsTheMeanOfTheLastThreeIntervals)
{
    TapState tap;
    const std::pair<double, double> taps[] = {
        { 1000.0, 0.0 },   { 1500.0, 500.0 / 3.0 }, { 2000.0, 1000.0 / 3.0 }, { 2500.0, 500.0 },
        { 2700.0, 400.0 }, { 17701.0, 0.0 },        { 18201.0, 500.0 / 3.0 },
    };

    for (const auto& [now, period] : taps)
        EXPECT_NEAR (tap.doTap (now), period, 1e-9) << "tap at " << now;
}

//==============================================================================
TEST (TypeLib, ReadsTheModulesParametersAndCachesOnlyWhatItIsAskedTo)
{
    // Made after the folder, so "Fixture.qel" already exists; the fixture module has four
    // parameters, so index 4 is the first outside.
    FixtureModuleFolder folder;
    TypeLib lib ("Fixture", nullptr, true, false);
    ASSERT_TRUE (lib.hasModule());
    ASSERT_EQ (lib.getPrmNum(), 4);

    // getPrmMaxInt follows the PrmPropLib step rules: 0 ... 10 gives 10, a float step with no
    // small step 300, a switch 1; index 4 answers 0.
    EXPECT_EQ (lib.getPrmMaxInt (0), 10);
    EXPECT_EQ (lib.getPrmMaxInt (1), 300) << "a float step without a small step";
    EXPECT_EQ (lib.getPrmMaxInt (2), 1);
    EXPECT_EQ (lib.getPrmMaxInt (3), 100);
    EXPECT_EQ (lib.getPrmMaxInt (4), 0);
    // The second argument true reads the cached step: the default 0.5 on 0 ... 10 gives step 5.
    // Parameter 2 is a switch whose default is on.
    EXPECT_EQ (lib.getPrm (0, true), 5) << "default 0.5";
    EXPECT_EQ (lib.getPrm (2, true), 1);

    // setPrmFloat writes the module only; reading with false converts the module's current value,
    // 0.3 on 0 ... 10, to step 3.
    lib.setPrmFloat (0, 0.3f, true);
    EXPECT_EQ (lib.getModule()->getParameter (0), 0.3f);
    EXPECT_EQ (lib.getPrm (0, true), 5) << "setPrmFloat leaves the cached value";
    EXPECT_EQ (lib.getPrm (0, false), 3);

    // With false, setPrm writes toFloat (8) to the module but leaves the cache at 5; with true it
    // updates both.
    lib.setPrm (0, 8, false);
    EXPECT_FLOAT_EQ (lib.getModule()->getParameter (0), lib.getPrmProp (0)->toFloat (8));
    EXPECT_EQ (lib.getPrm (0, true), 5);
    lib.setPrm (0, 2, true);
    EXPECT_EQ (lib.getPrm (0, true), 2);

    // initPrms puts both the module and the cache back to the defaults.
    lib.initPrms();
    EXPECT_EQ (lib.getPrm (0, true), 5);
    EXPECT_EQ (lib.getModule()->getParameter (0), 0.5f);

    // 4 equals getPrmNum, so all three indices are outside: setPrm ignores them and getPrm answers
    // 0.
    for (int outside : { -1, 4, 32 })
    {
        lib.setPrm (outside, 1, true);
        EXPECT_EQ (lib.getPrm (outside, true), 0);
    }
}

TEST (TypeLib, TextsComeFromTheModule)
{
    FixtureModuleFolder folder;
    TypeLib lib ("Fixture", nullptr, true, false);
    juce::String text;

    // Without a step, the text joins the parameter's name and the module's display of its current
    // value.
    EXPECT_TRUE (lib.getPrmDisp (0, text));
    EXPECT_EQ (text, "Level : 0.50");
    // With a step, only the module's display of that step's value: step 100 of 0 ... 100 is 1.0.
    EXPECT_TRUE (lib.getPrmDisp (3, 100, text));
    EXPECT_EQ (text, "1.00s");
    EXPECT_TRUE (lib.getPrmName (3, text));
    EXPECT_EQ (text, "Time");
    EXPECT_TRUE (lib.getPrmSuffix (3, text));
    EXPECT_EQ (text, "s");
    // text still held "s" from the call before, so a failing call empties it.
    EXPECT_FALSE (lib.getPrmDisp (9, text));
    EXPECT_TRUE (text.isEmpty());
}

TEST (TypeLib, WrapperWithoutModuleAnswersDefaults)
{
    PedalSideWrapper w;
    auto& lib = w.lib;
    EXPECT_FALSE (lib.hasModule());
    EXPECT_EQ (lib.getPrmNum(), 0);

    // Defaults without a module: one jack each way, two input signals, one output signal, both
    // starting at 0, and -1 for the dry input.
    const int counts[] = { lib.getNumOfInJacks(), lib.getNumOfOutJacks(), lib.getNumOfInSig (0), lib.getNumOfOutSig (0),
                           lib.getStartNumInSig (0), lib.getStartNumOutSig (0), lib.getDryInSigNum() };
    EXPECT_EQ (std::vector<int> (std::begin (counts), std::end (counts)), (std::vector<int> { 1, 1, 2, 1, 0, 0, -1 }));

    juce::String text;
    EXPECT_FALSE (lib.getPrmName (0, text));
    EXPECT_FALSE (lib.getPrmDisp (0, text));
    // Clearing has to work with no module behind the wrapper.
    lib.efx_buf_clear();
}

TEST (TypeLib, ParametersDescribedByThePanelDisplayWithOffsetUnitOrTexts)
{
    PedalSideWrapper w;
    auto& lib = w.lib;

    // DspMax 20 gives steps 0 ... 20, PrmOffset is added to the step when shown, PrmUnit follows
    // the number, and InitDspVal sets the cached step.
    auto plain = xml ("<Ctrl><DspMax>20</DspMax><PrmOffset>1</PrmOffset><PrmName>Rate</PrmName>"
                      "<PrmUnit>Hz</PrmUnit><InitDspVal>4</InitDspVal></Ctrl>");
    auto table = xml (tableCtrl);
    auto emptyTable = xml ("<Ctrl><DspMax>3</DspMax><UsePrmTable>1</UsePrmTable><PrmName>Empty</PrmName></Ctrl>");
    lib.describePrmFromCtrl (0, *plain);
    lib.describePrmFromCtrl (1, *table);
    lib.describePrmFromCtrl (2, *emptyTable);
    // Describing parameters 0 to 2 makes getPrmNum answer 8; index 3 lies inside that count with
    // no description.
    ASSERT_EQ (lib.getPrmNum(), 8);

    juce::String text;
    // Step 4 plus offset 1 shows as 5 with the unit; an explicit step 7 shows bare as 8, with
    // neither name nor unit.
    EXPECT_EQ (lib.getPrm (0, true), 4);
    EXPECT_TRUE (lib.getPrmDisp (0, text));
    EXPECT_EQ (text, "Rate : 5Hz");
    EXPECT_TRUE (lib.getPrmDisp (0, 7, text));
    EXPECT_EQ (text, "8");

    // Step 2 picks the third text, "50"; step 3 the last, "100".
    lib.setPrm (1, 2, true);
    EXPECT_TRUE (lib.getPrmDisp (1, text));
    EXPECT_EQ (text, "Mode : 50");
    EXPECT_TRUE (lib.getPrmDisp (1, 3, text));
    EXPECT_EQ (text, "100");

    // UsePrmTable is set but no PrmTable follows, so there is no text to pick, and table look-up
    // answers 0.
    EXPECT_FALSE (lib.getPrmDisp (2, text)) << "an empty text table is not indexed";
    EXPECT_FALSE (lib.getPrmDisp (2, 1, text));
    EXPECT_EQ (lib.getParameterFromTable (2, 0.5f), 0.0f);

    EXPECT_FALSE (lib.getPrmDisp (3, text)) << "no description";
}

TEST (TypeLib, TableLookUpPicksTheNearestStep)
{
    PedalSideWrapper w;
    auto& lib = w.lib;
    auto table = xml (tableCtrl);
    lib.describePrmFromCtrl (0, *table);
    const auto& p = *lib.getPrmProp (0);

    // Entries read as hundredths: 0.1, 0.2, 0.5, 1.0; at or above the last entry as written.
    const std::pair<float, int> cases[] = { { 0.05f, -1 }, { 0.12f, 0 }, { 0.16f, 1 }, { 0.3f, 1 },
                                            { 0.45f, 2 },  { 0.6f, 2 },  { 0.9f, 3 },  { 100.0f, 3 } };

    // Step -1 marks a value below the first entry; it expects 0.0, which is also the value of step
    // 0. Otherwise the nearest entry wins: 0.16 is 0.04 from 0.2 and 0.06 from 0.1, so step 1; 0.3
    // is nearer 0.2 than 0.5, so step 1 again.
    for (const auto& [x, step] : cases)
        EXPECT_FLOAT_EQ (lib.getParameterFromTable (0, x), step < 0 ? 0.0f : p.toFloat (step)) << "x " << x;

    // setTime goes through the same table and caches the chosen step: 0.16 is nearest 0.2, step 1.
    lib.setTime (0, 0.16);
    EXPECT_EQ (lib.getPrm (0, true), 1);

}

TEST (TypeLib, TapTempoSetsTheModulesTimeAndReadsItBack)
{
    FixtureModuleFolder folder;
    TypeLib lib ("Fixture", nullptr, true, false);
    auto* module = lib.getModule();

    // Parameter 3 is the time; true caches the resulting step. A single tap has no interval, so
    // the module gets 0.
    lib.doTap (3, true, 10000.0);
    EXPECT_EQ (module->getParameter (3), 0.0f) << "the first tap gives no period";

    // The expected value is the tap period divided by 1000 and halved: (500 / 3) / 1000 / 2.
    lib.doTap (3, true, 10500.0);
    EXPECT_NEAR (module->getParameter (3), (500.0 / 3.0) / 1000.0 / 2.0, 1e-6);
    // With false the module follows the new period, 1000 / 3, but the cache keeps the step written
    // by the previous tap.
    lib.doTap (3, false, 11000.0);
    EXPECT_NEAR (module->getParameter (3), (1000.0 / 3.0) / 1000.0 / 2.0, 1e-6);
    EXPECT_EQ (lib.getPrm (3, true), lib.getPrmProp (3)->toStep ((float) ((500.0 / 3.0) / 1000.0 / 2.0))) << "not cached";

    // setTime takes the same unit as the tap path, so 1.0 becomes 0.5 in the module, and with true
    // it caches the step.
    lib.setTime (3, 1.0);
    EXPECT_EQ (module->getParameter (3), 0.5f);
    EXPECT_EQ (lib.getPrm (3, true), lib.getPrmProp (3)->toStep (0.5f));
}

TEST (TypeLib, LinkedParametersFollowTheirSourceWithoutCascading)
{
    FixtureModuleFolder folder;
    TypeLib lib ("Fixture", nullptr, true, false);
    // Control 0 sets parameter 1 to step 5 and parameter -1 to 1; control 1 sets parameter 2 to 0.
    ASSERT_TRUE (lib.loadDescriptor (
        "<EfxType><Ctrls>"
        "<Ctrl index='0' prm='0'><SetWhenEdited><WillSet><Prm>1</Prm><To>5</To></WillSet>"
        "<WillSet><Prm>-1</Prm><To>1</To></WillSet></SetWhenEdited></Ctrl>"
        "<Ctrl index='1' prm='1'><SetWhenEdited><WillSet><Prm>2</Prm><To>0</To></WillSet></SetWhenEdited></Ctrl>"
        "</Ctrls></EfxType>"));
    // One linkage per WillSet, so 3, the rule aimed at -1 included; ReadCtrlInfo finds controls by
    // their index, and none has index 2.
    ASSERT_EQ (lib.getLinkages().size(), 3u);
    EXPECT_NE (lib.ReadCtrlInfo (1), nullptr);
    EXPECT_EQ (lib.ReadCtrlInfo (2), nullptr);

    auto* module = lib.getModule();
    // Parameter 1 is converted with the source's 0 ... 10 description, toFloat (5) = 0.5, and its
    // cached step comes from its own description of that value. Control 1's rule is not set off by
    // this indirect change, so parameter 2 keeps its default, on.
    lib.setPrm (0, 3, true);

    // The target takes the rule's value, 5, converted by the source's own description (0 ... 10).
    EXPECT_FLOAT_EQ (module->getParameter (1), lib.getPrmProp (0)->toFloat (5));
    EXPECT_EQ (lib.getPrm (1, true), lib.getPrmProp (1)->toStep (lib.getPrmProp (0)->toFloat (5)));
    EXPECT_EQ (module->getParameter (2), 1.0f) << "rules do not cascade";

    // Editing parameter 1 directly sets off its rule: parameter 2 drops to 0 in the module, but
    // the edit is not cached, so neither is the rule's target, which still reads step 1.
    lib.setPrm (1, 0, false);
    EXPECT_EQ (module->getParameter (2), 0.0f);
    EXPECT_EQ (lib.getPrm (2, true), 1) << "not cached";

    // The document is cut off, so it does not parse and the three loaded rules stay.
    EXPECT_FALSE (lib.loadDescriptor ("<EfxType><Ctrls>"));
    EXPECT_EQ (lib.getLinkages().size(), 3u) << "a document that does not parse changes nothing";
}

TEST (TypeLib, DescriptorAndImagesComeFromTheModulesResourceArchive)
{
    FixtureModuleFolder folder;
    const auto source = folder.folders.contents().getChildFile ("archive-source");
    ASSERT_TRUE (source.createDirectory());
    ASSERT_TRUE (source.getChildFile ("EfxType.xml").replaceWithText (
        "<?xml version=\"1.0\"?><EfxType><Total><Thumb>thumb</Thumb></Total><Ctrls>"
        "<Ctrl index='0' prm='0'><SetWhenEdited><WillSet><Prm>1</Prm><To>10</To></WillSet></SetWhenEdited></Ctrl>"
        "</Ctrls></EfxType>"));
    // The archive is named after the module and placed beside it, where TypeLib looks for the
    // descriptor.
    ASSERT_TRUE (ArchiveWriter().archive (source, folder.resources().getChildFile ("Fixture.yrc")));

    {
        // The last argument true reads the descriptor during construction, so its single rule is
        // loaded before any edit.
        TypeLib lib ("Fixture", nullptr, true, true);
        ASSERT_NE (lib.getDescriptor(), nullptr);
        EXPECT_EQ (lib.getLinkages().size(), 1u);
        // The descriptor names a thumbnail "thumb" the archive lacks and no background image; both
        // answer invalid images.
        EXPECT_FALSE (lib.getThumb().isValid()) << "the archive has no such image";
        EXPECT_FALSE (lib.getBkgdImg().isValid()) << "none named";
        // While the wrapper lives, the FlyWeight root holds one node named after the module, with
        // a count of 1.
        EXPECT_NE (FlyWeight::getInstance()->getRoot().findChildNode ("Fixture"), nullptr);
        EXPECT_EQ (FlyWeight::getInstance()->getRoot().findChildNode ("Fixture")->getCount(), 1);
    }

    // Destroying the wrapper removes that node.
    EXPECT_EQ (FlyWeight::getInstance()->getRoot().findChildNode ("Fixture"), nullptr) << "released with the wrapper";

    {
        // No module and no archive by this name: no descriptor, and initGUI reports failure.
        TypeLib missing ("NoDescriptor", nullptr, false, true);
        EXPECT_EQ (missing.getDescriptor(), nullptr);
        EXPECT_FALSE (missing.initGUI());
    }

    // Tears down the shared FlyWeight once every wrapper here is gone, so later tests start from a
    // new instance.
    FlyWeight::deleteInstance();
}

// The first parameter change looks for the resource archive; a failed look is remembered, and only
// initGUI looks again.
TEST (TypeLib, ParameterChangesLookForAMissingDescriptorOnlyOnce)
{
    FixtureModuleFolder folder;

    {
        TypeLib lib ("Fixture", nullptr, true, false);
        auto* module = lib.getModule();
        ASSERT_NE (module, nullptr);

        // Parameter 1 is set to 0 first so the later checks can tell the rule's value from its
        // current one.
        lib.setPrm (1, 0, true);
        lib.setPrm (0, 3, true); // no resource archive yet: no rules
        EXPECT_EQ (lib.getDescriptor(), nullptr);
        // Parameter 1 must differ from the value the rule will write, or the final check would
        // pass without the rule.
        ASSERT_NE (lib.getPrmProp (0)->toFloat (10), module->getParameter (1));

        // The archive appearing now is not read by later parameter changes...
        const auto source = folder.folders.contents().getChildFile ("archive-source");
        ASSERT_TRUE (source.createDirectory());
        ASSERT_TRUE (source.getChildFile ("EfxType.xml")
                         .replaceWithText ("<EfxType><Ctrls><Ctrl index='0' prm='0'><SetWhenEdited>"
                                           "<WillSet><Prm>1</Prm><To>10</To></WillSet>"
                                           "</SetWhenEdited></Ctrl></Ctrls></EfxType>"));
        ASSERT_TRUE (ArchiveWriter().archive (source, folder.resources().getChildFile ("Fixture.yrc")));

        // The archive now exists, yet this edit leaves both the descriptor and parameter 1 as they
        // were.
        const float before = module->getParameter (1);
        lib.setPrm (0, 4, true);
        EXPECT_EQ (lib.getDescriptor(), nullptr);
        EXPECT_EQ (module->getParameter (1), before);

        // ... but a request for the panel still is, and from then on the rules apply.
        EXPECT_TRUE (lib.initGUI());
        // initGUI has loaded the descriptor, so this edit applies the rule: step 10 of the
        // source's 0 ... 10 description, 1.0.
        lib.setPrm (0, 5, true);
        EXPECT_FLOAT_EQ (module->getParameter (1), lib.getPrmProp (0)->toFloat (10));
    }

    // After the wrapper, which releases its images there.
    FlyWeight::deleteInstance();
}

TEST (TypeLib, ModuleReportsWaitForTheMessageThread)
{
    FixtureModuleFolder folder;
    TypeLib lib ("Fixture", nullptr, true, false);
    float value = 0.0f;
    // Nothing is pending before any processing.
    EXPECT_FALSE (lib.takePendingCallback (value));

    double left[4] = { 1, 1, 1, 1 }, right[4] = { 1, 1, 1, 1 };
    double* channels[2] = { left, right };
    // The same arrays are input and output, so the block is processed in place; the fixture module
    // turns the last sample of 1 into 0.5 and queues a report.
    lib.processReplacing (channels, channels, 4);
    EXPECT_EQ (left[3], 0.5);

    // The queued report carries 440 and can be taken only once.
    EXPECT_TRUE (lib.takePendingCallback (value));
    EXPECT_EQ (value, 440.0f);
    EXPECT_FALSE (lib.takePendingCallback (value)) << "delivered once";

    // efx_buf_clear keeps the module's parameter 0 at the value it held before clearing.
    lib.getModule()->setParameter (0, 0.75f);
    lib.efx_buf_clear();
    EXPECT_EQ (lib.getModule()->getParameter (0), 0.75f) << "parameter 0 restored after clearing";
    // With a module the signal counts come from it: two output signals and dry input 1, where the
    // wrapper without a module answers 1 and -1.
    EXPECT_EQ (lib.getNumOfOutSig (0), 2);
    EXPECT_EQ (lib.getDryInSigNum(), 1);
}

//==============================================================================
namespace
{
// Counts calls so the chain tests can check that each panel is retained and released exactly once.
struct FakePanel : public FxChainPanel
{
    void retainCorrespondingDSP() override { ++retained; }
    void releaseCorrespondingDSP() override { ++released; }
    int retained = 0, released = 0;
};
} // namespace

TEST (FxChain, KeepsPanelsInOrderAndReleasesEachOnce)
{
    FakePanel a, b, c, d;
    FxChain chain;
    // An empty chain answers null for any index.
    EXPECT_EQ (chain[0], nullptr);

    // Each added panel is retained once, as the final loop shows for a and c.
    chain._addItemAndState (&a, new FxState());
    chain._addItemAndState (&b, new FxState());
    chain._addItemAndState (&c, new FxState());
    ASSERT_EQ (chain.size(), 3);
    EXPECT_EQ (chain[-1], nullptr);
    EXPECT_EQ (chain[3], nullptr);
    EXPECT_EQ (chain[1], &b);

    // A null panel and index 3, one past the end, are both refused: b stays, and d is neither
    // retained nor released.
    chain.set (1, nullptr, new FxState());
    chain.set (3, &d, new FxState());
    EXPECT_EQ (chain[1], &b);
    EXPECT_EQ (b.released, 0) << "a null panel or an index outside changes nothing";
    EXPECT_EQ (d.retained, 0);

    // Replacing releases the old panel and retains the new one.
    chain.set (1, &d, new FxState());
    EXPECT_EQ (chain[1], &d);
    EXPECT_EQ (b.released, 1);
    EXPECT_EQ (d.retained, 1);

    {
        // clear runs with the chain's lock held and releases each panel still in it: a, c and d.
        const juce::ScopedLock sl (chain.getLock());
        chain.clear();
    }

    EXPECT_EQ (chain.size(), 0);

    // b is left out here; it was released when replaced.
    for (auto* p : { &a, &c, &d })
    {
        EXPECT_EQ (p->retained, 1);
        EXPECT_EQ (p->released, 1);
    }
}

TEST (FxChain, StateTakesTheFirstTwoOfEachPanelList)
{
    PedalSideWrapper w;
    auto& lib = w.lib;
    // List 0 has three entries, list 1 one, list 2 none.
    lib.panelLists[0].addArray ({ 4, 5, 6 });
    lib.panelLists[1].add (7);

    // The state copies at most two entries of each list and leaves the rest 0: 4 and 5 from list
    // 0, 7 and 0 from list 1, 0 from the empty list 2.
    const FxState state (lib);
    EXPECT_EQ (state.values[0][0], 4);
    EXPECT_EQ (state.values[0][1], 5);
    EXPECT_EQ (state.values[1][0], 7);
    EXPECT_EQ (state.values[1][1], 0);
    EXPECT_EQ (state.values[2][0], 0);
}
