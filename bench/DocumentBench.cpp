// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Start-up with oversized documents: the whole controller (headless, simulated pedal) started with
// a settings file or a Tool Set document far larger than any the application writes, the way a
// damaged or hostile file would reach it.
//
//     qel-bench-documents
//
// For each case it prints the start-up time in milliseconds, the peak memory of the process during
// that start-up and what became of the document (read, or refused with the reason from the log),
// then the time to write a Tool Set of many recorder files. Documents are read in time linear in
// their size and refused beyond the parser's limits; a Tool Set opens at most
// InstController::maxRecorders recorders however many it names.

#include "lib/Project.h"
#include "lib/Utilities.h"
#include "lib/YXMLDocument.h"
#include "lib/YXMLParser.h"
#include "support/AppRig.h"

#include <cstdio>
#include <functional>

namespace
{
/** A settings document holding `siblings` extra empty elements beside its fields. */
juce::MemoryBlock settingsWithSiblings (int siblings, const juce::String& toolSet)
{
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Setting><MasterLv>42</MasterLv><CurrentProject>" << toolSet
         << "</CurrentProject>";

    for (int i = 0; i < siblings; ++i)
        text << "<Padding/>";

    text << "</Setting>\n";
    return text.getMemoryBlock();
}

/** A Tool Set document with `recorders` recorder files, named as the recorders name them or, to
    stay within the size limit, by their number alone. */
juce::MemoryBlock toolSetWithRecorders (int recorders, bool shortNames = false)
{
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project><Name>Big</Name><VersionInfo>P4v</VersionInfo>";

    for (int i = 0; i < recorders; ++i)
        text << "<RecorderFile idx=\"" << i << "\">" << (shortNames ? "" : "RecorderSetting") << i
             << (shortNames ? "" : ".xml") << "</RecorderFile>";

    text << "</Project>\n";
    return text.getMemoryBlock();
}

struct Case
{
    const char* what;
    std::function<void (QelTest::AppRig&)> prepare;
};

/** Starts a new peak of the process's resident memory (Linux: /proc/self/clear_refs). */
void resetPeakMemory()
{
    // Written in place: the framework's file writing goes through a temporary file.
    if (auto* f = std::fopen ("/proc/self/clear_refs", "w"))
    {
        std::fputs ("5", f);
        std::fclose (f);
    }
}

/** The peak resident memory since resetPeakMemory(), in MB (VmHWM). */
double peakMemoryMB()
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/self/status").loadFileAsString());

    for (const auto& line : lines)
        if (line.startsWith ("VmHWM:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() / 1024.0;

    return 0.0;
}

/** The log lines written by this start-up that tell what became of a document. */
juce::String outcome (const juce::String& log)
{
    juce::StringArray lines, told;
    lines.addLines (log);

    for (const auto& line : lines)
    {
        if (line.startsWith ("Refused the document "))
            told.add ("refused (" + line.fromFirstOccurrenceOf (": ", false, false).trimCharactersAtEnd (".") + ")");
        else if (line.startsWith ("The Tool Set ") && line.contains (" recorders; only the first "))
            told.add ("bounded ("
                      + line.fromFirstOccurrenceOf (" names ", false, false).upToFirstOccurrenceOf (";", false, false)
                      + ")");
        else if (line.startsWith ("Failed reading"))
            told.add ("\"" + line + "\"");
    }

    return told.isEmpty() ? juce::String ("read") : told.joinIntoString ("; ");
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto writeSettings = [] (QelTest::AppRig& rig, const juce::MemoryBlock& data)
    { rig.settingFile().replaceWithData (data.getData(), data.getSize()); };

    const auto toolSetFolder = [] (QelTest::AppRig& rig)
    { return rig.folders.userFolder ("toolsets").getChildFile ("Big"); };

    const auto writeToolSet = [&] (QelTest::AppRig& rig, const juce::MemoryBlock& data)
    {
        const auto folder = toolSetFolder (rig);
        folder.createDirectory();
        K390::Project::documentOf (folder).replaceWithData (data.getData(), data.getSize());
        writeSettings (rig, settingsWithSiblings (0, folder.getFullPathName()));
    };

    const int maxNodes = YXMLParser::Limits().maxNodes;

    const Case cases[] = {
        { "ordinary settings and Tool Set",
          [&] (QelTest::AppRig& rig) { writeToolSet (rig, toolSetWithRecorders (2)); } },
        { "settings, 200,000 sibling elements",
          [&] (QelTest::AppRig& rig) { writeSettings (rig, settingsWithSiblings (200000, {})); } },
        { "settings, more siblings than the limit",
          [&] (QelTest::AppRig& rig) { writeSettings (rig, settingsWithSiblings (maxNodes, {})); } },
        { "settings, a link to /dev/zero",
          [&] (QelTest::AppRig& rig) { juce::File ("/dev/zero").createSymbolicLink (rig.settingFile(), true); } },
        { "Tool Set, 5,000 recorders",
          [&] (QelTest::AppRig& rig) { writeToolSet (rig, toolSetWithRecorders (5000)); } },
        { "Tool Set, 20,000 recorders",
          [&] (QelTest::AppRig& rig) { writeToolSet (rig, toolSetWithRecorders (20000)); } },
        { "Tool Set, 100,000 recorder files",
          [&] (QelTest::AppRig& rig) { writeToolSet (rig, toolSetWithRecorders (100000)); } },
        { "Tool Set, 170,000 recorder files",
          [&] (QelTest::AppRig& rig) { writeToolSet (rig, toolSetWithRecorders (170000, true)); } },
        { "Tool Set, 250,000 recorder files",
          [&] (QelTest::AppRig& rig) { writeToolSet (rig, toolSetWithRecorders (250000)); } },
        { "Tool Set, a link to /dev/zero",
          [&] (QelTest::AppRig& rig)
          {
              writeToolSet (rig, toolSetWithRecorders (0));
              const auto document = K390::Project::documentOf (toolSetFolder (rig));
              document.deleteFile();
              juce::File ("/dev/zero").createSymbolicLink (document, true);
          } },
    };

    std::printf ("Start-up of the controller with oversized documents (limit: %d nodes, %d bytes)\n", maxNodes,
                 (int) YXMLDocument::maxFileSize);
    std::printf ("%-40s %10s %8s  %s\n", "case", "start ms", "peak MB", "document");

    for (const auto& c : cases)
    {
        QelTest::AppRig rig;
        rig.folders.createUserFolders();
        c.prepare (rig);

        resetPeakMemory();
        const auto t0 = juce::Time::getHighResolutionTicks();
        auto& controller = rig.start();
        const double ms = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - t0) * 1000.0;
        const double peak = peakMemoryMB();

        const auto recorders = controller.getProject().RecorderFile.size();
        std::printf ("%-40s %10.1f %8.0f  %s (recorder files: %d)\n", c.what, ms, peak,
                     outcome (rig.logText()).toRawUTF8(), recorders);
        rig.stop();
    }

    // Writing: a Tool Set of many recorder files, built and written as "Save" does.
    K390::Project big;
    big.RecorderFile.clear();

    for (int i = 0; i < 100000; ++i)
        big.RecorderFile.add ("RecorderSetting" + juce::String (i) + ".xml");

    const auto file = juce::File::createTempFile ("qel-bench-documents.xml");
    const auto t0 = juce::Time::getHighResolutionTicks();
    juce::XmlElement root (K390::Project::rootTag);
    big.WriteXML (&root);
    const bool written = Utilities::writeXmlAtomically (file, root);
    const double ms = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - t0) * 1000.0;
    std::printf ("%-40s %10.1f  %s\n", "writing a Tool Set of 100,000 recorders", ms, written ? "written" : "FAILED");
    file.deleteFile();

    return written ? 0 : 1;
}
