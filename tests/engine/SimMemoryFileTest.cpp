// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "sim/FactoryPatches.h"
#include "sim/SimMemoryFile.h"
#include "sim/SimPedal.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

using namespace K390;
using namespace K390::Sim;

namespace
{
// Builds a default patch changed only in its name and in module 6 parameters 0 and 3, so a stored
// slot can be recognised after a round trip by its name and the value passed as delayTime.
EditBuf patchNamed (const juce::String& name, int delayTime)
{
    EditBuf p;
    p.setName (name);
    p.setPrm (6, 0, 1);
    p.setPrm (6, 3, delayTime);
    return p;
}

// True only when the memory has exactly 100 slots and each slot equals the factory patch at the
// same index. A resized or edited memory fails at its first difference.
bool isFactoryMemory (const SimPedalMidi& midi)
{
    if (midi.getMemorySize() != 100)
        return false;

    for (int i = 0; i < 100; ++i)
        if (midi.getStoredPatch (i) != factoryPatches()[(size_t) i].buf)
            return false;

    return true;
}
} // namespace

TEST (SimMemoryFile, WhatIsStoredInThePedalIsThereAfterARestart)
{
    // Each block below builds a fresh SimPedal on the same file, so the only thing carried from
    // one block to the next is what the memory file holds.
    QelTest::ScratchFolder scratch;
    const auto file = (scratch / "state").getChildFile (SimMemoryFile::fileName);

    {
        SimPedal pedal (SimPedal::AudioClock::stepped);
        // useMemoryFile returns an empty string on success. Passing false keeps whatever the file
        // holds instead of resetting it.
        EXPECT_EQ (pedal.getMidi().useMemoryFile (file, false), "") << "a missing file is no problem";
        EXPECT_TRUE (file.existsAsFile()) << "the factory memory is written at once";
        // No save call follows and the pedal is destroyed at the end of the block, so storing the
        // slot must reach the file by itself.
        pedal.getMidi().setStoredPatch (4, patchNamed ("Kept", 123));
    }

    {
        SimPedal pedal (SimPedal::AudioClock::stepped);
        EXPECT_EQ (pedal.getMidi().useMemoryFile (file, false), "");
        EXPECT_EQ (pedal.getMidi().getStoredPatch (4), patchNamed ("Kept", 123));
        // Slot 5 was never touched, so reading the file back gives the factory patch there.
        EXPECT_EQ (pedal.getMidi().getStoredPatch (5), factoryPatches()[5].buf);

        // The memory size is kept in the file as well: the next pedal reads 3 back.
        pedal.getMidi().setMemorySize (3);
    }

    {
        SimPedal pedal (SimPedal::AudioClock::stepped);
        pedal.getMidi().useMemoryFile (file, false);
        EXPECT_EQ (pedal.getMidi().getMemorySize(), 3);
    }

    // The reset brings the factory memory back, also into the file.
    {
        SimPedal pedal (SimPedal::AudioClock::stepped);
        // Passing true resets to the factory memory although the file holds a 3-slot memory. The
        // last pedal, which does not reset, also sees the factory memory, which shows the reset
        // reached the file.
        EXPECT_EQ (pedal.getMidi().useMemoryFile (file, true), "");
        EXPECT_TRUE (isFactoryMemory (pedal.getMidi()));
    }

    SimPedal pedal (SimPedal::AudioClock::stepped);
    pedal.getMidi().useMemoryFile (file, false);
    EXPECT_TRUE (isFactoryMemory (pedal.getMidi()));
}

TEST (SimMemoryFile, AFileThatCannotBeReadIsReplacedWholeByTheFactoryMemory)
{
    // A readable patch is placed before each bad one, so the cases show that a file is rejected as
    // a whole even when some of its patches read fine.
    const juce::String good = "<Patch><Name>Good</Name><Module6><Prm3>200</Prm3></Module6></Patch>";

    struct Case
    {
        const char* what;
        juce::String text;
        const char* reason;
    };

    const Case cases[] = {
        { "not XML", "garbage <<<", "" },
        { "another document", "<Song><SongName>x</SongName></Song>", "not a memory file" },
        { "no patches", "<SimulatedPedalMemory/>", "holds no patches" },
        { "a value beyond its field",
          "<SimulatedPedalMemory><Patches>" + good
              + "<Patch><Name>Bad</Name><Module6><Prm3>512</Prm3></Module6></Patch></Patches></SimulatedPedalMemory>",
          "module 6 parameter 3" },
        { "a value that does not travel",
          "<SimulatedPedalMemory><Patches>" + good
              + "<Patch><Name>Bad</Name><Module1><Prm6>1</Prm6></Module1></Patch></Patches></SimulatedPedalMemory>",
          "module 1 parameter 6" },
        { "a long name",
          "<SimulatedPedalMemory><Patches>" + good
              + "<Patch><Name>NineChars</Name></Patch></Patches></SimulatedPedalMemory>",
          "longer than 8" },
        { "a stranger among the patches",
          "<SimulatedPedalMemory><Patches>" + good + "<Song/></Patches></SimulatedPedalMemory>", "among the patches" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QelTest::ScratchFolder scratch;
        const auto file = scratch / SimMemoryFile::fileName;
        file.replaceWithText (c.text);

        SimPedal pedal (SimPedal::AudioClock::stepped);
        const auto problem = pedal.getMidi().useMemoryFile (file, false);

        EXPECT_TRUE (problem.contains ("cannot be read")) << problem;
        EXPECT_TRUE (problem.contains (c.reason)) << problem;
        EXPECT_TRUE (isFactoryMemory (pedal.getMidi())) << "never half-read";
        // The unreadable text is kept unchanged in a sibling file named with ".bad" appended
        // before the factory memory overwrites the original.
        EXPECT_EQ ((scratch / (juce::String (SimMemoryFile::fileName) + ".bad")).loadFileAsString(), c.text);

        std::vector<EditBuf> back;
        // Reading the file directly, not through the pedal, shows that the replacement happened on
        // disk.
        EXPECT_EQ (SimMemoryFile::read (file, back), "") << "the file now holds the factory memory";
        EXPECT_EQ (back.size(), 100u);
    }
}
