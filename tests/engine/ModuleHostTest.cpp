// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/DspLoader.h"
#include "audio/DspMain.h"
#include "audio/FxInstance.h"
#include "audio/VstHost.h"
#include "support/ModuleCounters.h"
#include "support/ModuleFiles.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <thread>

#include <cstring>

using namespace K390;
using QelTest::fixtureModules;
using QelTest::ModuleCounters;

namespace
{
VstIntPtr hostAnsweringVersion0 (AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 0 : 1;
}

/** Waits until the loader's scan has finished. */
bool scanFinished (DspLoader& loader)
{
    // Polls every 10 ms, at most 500 times (about five seconds), while the thread has not yet
    // started or is still running; checking hasStarted as well keeps a scan that has not begun
    // from reading as finished.
    for (int i = 0; i < 500 && (! loader.hasStarted() || loader.isThreadRunning()); ++i)
        juce::Thread::sleep (10);

    // True only when the thread has stopped within the limit; a scan still running after five
    // seconds makes the caller's ASSERT fail instead of hanging the test.
    return ! loader.isThreadRunning();
}
} // namespace

TEST (ModuleContract, EntryPointsAreLookedUpAndFaultyModulesAreAbsent)
{
    // One fixture module file, whether the instance should find an entry point in it, and whether
    // create should then yield a module object.
    struct Case
    {
        const char* file;
        bool hasEntry;
        bool createsModule;
    };

    // Modules exporting both entry names, or either one alone, load; one with no entry has none;
    // one with the wrong magic and one that throws have an entry but give no module.
    const Case cases[] = {
        { "Both.qel", true, true },
        { "OnlyGetinterface.qel", true, true },
        { "OnlyYTypeIF.qel", true, true },
        { "NoEntry.qel", false, false },
        { "WrongMagic.qel", true, false },
        { "Throws.qel", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto path = fixtureModules().getChildFile (c.file);
        ASSERT_TRUE (path.existsAsFile());
        // The counters read the fixture's own construct and destroy counts and look up its
        // symbols, so each case can tell whether create built an object.
        const ModuleCounters counters (path);
        ASSERT_TRUE (counters.isValid());

        FxInstance instance (path.getFullPathName());
        EXPECT_EQ (instance.getEntry() != nullptr, c.hasEntry);
        // The name is the file name without extension only when an entry was found; a module
        // without one gets an empty name.
        EXPECT_EQ (instance.getName(), c.hasEntry ? path.getFileNameWithoutExtension() : juce::String());

        const int before = counters.constructed();
        // The construction count is taken first, so a fixture that built an object the host then
        // rejected can be told from one that built nothing.
        auto* module = FxInstance::create (&instance);
        EXPECT_EQ (module != nullptr, c.createsModule);

        // An entry that built an object but gave no module leaves that effect open; it is found
        // through the fixture's fixture_last_effect symbol and closed with its own dispatcher.
        if (c.hasEntry && ! c.createsModule && counters.constructed() > before)
        {
            // The host left it alone; close it here so that it does not outlive the test.
            auto* effect = *static_cast<AEffect**> (counters.symbol ("fixture_last_effect"));
            effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
        }

        if (module != nullptr)
        {
            // A module that loads correctly reports header version 1 and costs exactly one
            // construction.
            EXPECT_EQ (module->getHeaderVersion(), 1);
            EXPECT_EQ (counters.constructed(), before + 1);
            const int destroyedBefore = counters.destroyed();
            // dispose is expected to delete the object through effClose, seen as the destroyed
            // count rising by one.
            FxInstance::dispose (module);
            EXPECT_EQ (counters.destroyed(), destroyedBefore + 1) << "effClose deletes the module object";
        }
    }

    // Null in, null out: create with no instance gives no module, and dispose of null does
    // nothing.
    EXPECT_EQ (FxInstance::create (nullptr), nullptr);
    FxInstance::dispose (nullptr);
}

// The entry is called directly with the real host callback, so the wrong-magic record exists;
// dispose must leave it alone, and only an explicit effClose deletes it.
TEST (ModuleContract, ARecordWithTheWrongMagicIsNeverClosedByTheHost)
{
    const auto path = fixtureModules().getChildFile ("WrongMagic.qel");
    const ModuleCounters counters (path);
    auto entry = reinterpret_cast<Y_EntryProc> (counters.symbol ("getinterface"));
    ASSERT_NE (entry, nullptr);

    // The interface record returned by the entry belongs to the caller and is released here by the
    // unique_ptr.
    std::unique_ptr<Y_TypeIF> intf (entry (audioMaster));
    ASSERT_NE (intf->effect, nullptr);
    // The module is reached through the effect's object pointer, cast first to AudioEffect and
    // then to Y_TypeBase, the type dispose takes.
    auto* module = static_cast<Y_TypeBase*> (static_cast<AudioEffect*> (intf->effect->object));

    const int destroyedBefore = counters.destroyed();
    FxInstance::dispose (module);
    EXPECT_EQ (counters.destroyed(), destroyedBefore);

    intf->effect->dispatcher (intf->effect, effClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ (counters.destroyed(), destroyedBefore + 1);
}

// For both entry names, a host answering version 0 still gets an interface record, but with no
// effect and no construction; a null host callback also gets no effect.
TEST (ModuleContract, AHostAnsweringVersion0GetsNoEffect)
{
    const auto path = fixtureModules().getChildFile ("Both.qel");
    const ModuleCounters counters (path);

    for (auto* name : { "getinterface", "YTypeIF" })
    {
        auto entry = reinterpret_cast<Y_EntryProc> (counters.symbol (name));
        ASSERT_NE (entry, nullptr) << name;
        const int before = counters.constructed();

        std::unique_ptr<Y_TypeIF> intf (entry (hostAnsweringVersion0));
        ASSERT_NE (intf, nullptr);
        EXPECT_EQ (intf->effect, nullptr);
        EXPECT_EQ (counters.constructed(), before);

        std::unique_ptr<Y_TypeIF> none (entry (nullptr));
        EXPECT_EQ (none->effect, nullptr);
    }
}

// Only names ending in .vst or .qel are taken as modules: the same file copied as .so or without
// an extension gets no entry and an empty name.
TEST (ModuleContract, AFileNotNamedAsAModuleIsNotLoaded)
{
    QelTest::TempFolders folders;
    const auto dir = folders.contents().getChildFile ("resources");
    const auto source = fixtureModules().getChildFile ("Both.qel");

    struct Case
    {
        const char* name;
        bool accepted;
    };

    for (auto c : { Case { "Plugin.vst", true }, Case { "Plugin.qel", true }, Case { "Plugin.so", false }, Case { "Plugin", false } })
    {
        SCOPED_TRACE (c.name);
        const auto copy = dir.getChildFile (c.name);
        ASSERT_TRUE (source.copyFileTo (copy));
        FxInstance instance (copy.getFullPathName());
        EXPECT_EQ (instance.getEntry() != nullptr, c.accepted);
        EXPECT_EQ (instance.getName(), c.accepted ? juce::String ("Plugin") : juce::String());
    }
}

// Only the two module copies are scanned and notes.txt is skipped; each instance is named by its
// file name without extension.
TEST (DspLoader, ScansModulesOnlyAndLoadsUnknownNamesAsEntrylessInstances)
{
    QelTest::TempFolders folders;
    const auto resources = folders.contents().getChildFile ("resources");
    ASSERT_TRUE (fixtureModules().getChildFile ("Both.qel").copyFileTo (resources.getChildFile ("Alpha.qel")));
    ASSERT_TRUE (fixtureModules().getChildFile ("OnlyYTypeIF.qel").copyFileTo (resources.getChildFile ("Beta.qel")));
    ASSERT_TRUE (resources.getChildFile ("notes.txt").replaceWithText ("not a module"));

    const QelTest::FreshDspLoader fresh;
    auto* loader = DspLoader::getInstance();
    ASSERT_NE (loader, nullptr);
    EXPECT_EQ (loader->getThreadName(), "Dsp Module Loading Thread");
    ASSERT_TRUE (scanFinished (*loader));

    juce::StringArray names;

    for (int i = 0; i < loader->getNumInstances(); ++i)
        names.add (loader->getInstanceAt (i)->getName());

    // Sorted before comparing, so the check does not depend on the order in which the scan found
    // the files.
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "Alpha", "Beta" }));

    // A scanned name is served from the existing instance, so the count stays at 2.
    auto* module = loader->create ("Beta");
    ASSERT_NE (module, nullptr);
    EXPECT_EQ (loader->getNumInstances(), 2) << "a known name is not loaded again";
    FxInstance::dispose (module);

    // An unknown name returns null but still appends an entryless instance each time: the count
    // goes 3 then 4, the new one at index 2 then 3, so a repeated miss is not reused.
    for (int attempt = 1; attempt <= 2; ++attempt)
    {
        EXPECT_EQ (loader->create ("Missing"), nullptr);
        ASSERT_EQ (loader->getNumInstances(), 2 + attempt);
        EXPECT_EQ (loader->getInstanceAt (1 + attempt)->getEntry(), nullptr);
    }

    // Lookup is case sensitive: "alpha" does not match the scanned "Alpha" and gives null.
    EXPECT_EQ (loader->create ("alpha"), nullptr) << "names compare with case";
}

TEST (DspLoader, AModuleObjectKeepsItsCodeLoadedAfterTheLoaderIsGone)
{
    QelTest::TempFolders folders;
    const auto resources = folders.contents().getChildFile ("resources");
    ASSERT_TRUE (fixtureModules().getChildFile ("Both.qel").copyFileTo (resources.getChildFile ("Kept.qel")));

    const QelTest::FreshDspLoader fresh;
    std::shared_ptr<void> library;
    // The second argument hands the caller a shared holder of the loaded library, which keeps the
    // code mapped after deleteInstance destroys the loader.
    auto* module = DspLoader::getInstance()->create ("Kept", &library);
    ASSERT_NE (module, nullptr);
    ASSERT_NE (library, nullptr);

    DspLoader::deleteInstance();

    // Still callable: the shared object stays mapped while the holder keeps it.
    module->setParameter (0, 0.75f);
    EXPECT_EQ (module->getParameter (0), 0.75f);
    // The module is disposed before the holder is reset, so its code is still loaded while
    // effClose runs.
    FxInstance::dispose (module);
    library.reset();
}

TEST (VstHost, AnswersTheHostOpcodes)
{
    // The global rate and block size are saved here and restored at the end, so other tests see
    // their own values.
    const auto savedRate = DspMain::s_sampleRate.load();
    const auto savedBlock = DspMain::s_blockSize.load();
    // A fractional rate shows how answers are derived: the integer sample-rate opcodes give 48000,
    // while the time record keeps 48000.7.
    DspMain::s_sampleRate = 48000.7;
    DspMain::s_blockSize = 333;

    struct Case
    {
        VstInt32 opcode;
        VstIntPtr answer;
    };

    // Version 9216, automation state 1 and vendor version 1; an opcode outside the list, such as
    // 12345, answers 0.
    const Case cases[] = { { audioMasterVersion, 9216 },
                           { audioMasterCurrentId, 0 },
                           { audioMasterGetNumAutomatableParameters, 0 },
                           { audioMasterGetSampleRate, 48000 },
                           { audioMasterSetOutputSampleRate, 48000 },
                           { audioMasterGetBlockSize, 333 },
                           { audioMasterGetAutomationState, 1 },
                           { audioMasterGetVendorVersion, 1 },
                           { audioMasterAutomate, 0 },
                           { audioMasterIdle, 0 },
                           { 12345, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (audioMaster (nullptr, c.opcode, 0, 0, nullptr, 0.0f), c.answer) << "opcode " << c.opcode;

    for (auto opcode : { audioMasterGetVendorString, audioMasterGetProductString })
    {
        // The buffer is filled with 'x' first, so STREQ passes only if the host wrote the
        // terminating NUL itself; a null buffer still answers 0.
        char text[64];
        std::memset (text, 'x', sizeof (text));
        EXPECT_EQ (audioMaster (nullptr, opcode, 0, 0, text, 0.0f), 0);
        EXPECT_STREQ (text, "Qel Tools");
        EXPECT_EQ (audioMaster (nullptr, opcode, 0, 0, nullptr, 0.0f), 0);
    }

    // The record carries the transport's position, tempo and time signature (flags 0x600), and
    // each thread has a record of its own, so a query elsewhere never rewrites the one in use.
    DspMain::s_posInf.bpm = 96.0;
    DspMain::s_posInf.timeInSeconds = 2.0;
    // The answer is a pointer to the host's time record; samplePos is seconds times rate, 2.0 ×
    // 48000.7 = 96001.4.
    auto* time = reinterpret_cast<VstTimeInfo*> (audioMaster (nullptr, audioMasterGetTime, 0, 0, nullptr, 0.0f));
    ASSERT_NE (time, nullptr);
    EXPECT_EQ (time->sampleRate, 48000.7);
    EXPECT_EQ (time->samplePos, 2.0 * 48000.7);
    EXPECT_EQ (time->tempo, 96.0);
    EXPECT_EQ (time->flags, 0x600);

    DspMain::s_posInf.bpm = 150.0;
    VstTimeInfo* elsewhere = nullptr;
    // Asked from another thread after the tempo changed to 150, the host hands back a different
    // record, and this thread's still reads 96.
    std::thread ([&elsewhere] { elsewhere = reinterpret_cast<VstTimeInfo*> (audioMaster (nullptr, audioMasterGetTime, 0, 0, nullptr, 0.0f)); }).join();
    EXPECT_NE (elsewhere, time);
    EXPECT_EQ (time->tempo, 96.0) << "this thread's record is untouched";
    DspMain::s_posInf.bpm = 0.0;
    DspMain::s_posInf.timeInSeconds = 0.0;

    DspMain::s_sampleRate = savedRate;
    DspMain::s_blockSize = savedBlock;
}

// Each of the eight listed capability strings answers 1.
TEST (VstHost, CanDoAnswersOneForItsListOnly)
{
    for (auto* text : { "supplyIdle", "sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "receiveVstEvents",
                        "receiveVstMidiEvent", "supportShell", "shellCategory" })
        EXPECT_EQ (audioMaster (nullptr, audioMasterCanDo, 0, 0, const_cast<char*> (text), 0.0f), 1) << text;

    // Matching is exact and case sensitive: a longer string, an empty one, a different case or an
    // unlisted capability answers 0.
    for (auto* text : { "sendVstTimeInfoX", "", "SendVstEvents", "sizeWindow" })
        EXPECT_EQ (audioMaster (nullptr, audioMasterCanDo, 0, 0, const_cast<char*> (text), 0.0f), 0) << text;

    // A null text pointer answers 0 rather than being compared.
    EXPECT_EQ (audioMaster (nullptr, audioMasterCanDo, 0, 0, nullptr, 0.0f), 0);
}
