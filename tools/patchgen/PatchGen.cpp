// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Writes the preset patch groups from their tables, and the order file that lists them:
//
//     qel-patchgen OUTPUT_FOLDER TABLE...
//
// Each TABLE (in the format of resources/factory/FactoryPatches.txt, with a "group:" line naming
// the group) becomes "<group name>.xml" in OUTPUT_FOLDER, holding the table's patches (at most
// 100) with their keywords and a tooltip naming their effects; "OrderInf.xml" lists the groups in
// the order of the arguments. Every patch must be valid for the module catalogue (PatchRules) and
// every group's names distinct: a table that is not stops the build with the line at fault. The
// output is deterministic.

#include "PatchRules.h"
#include "lib/PatchSet.h"
#include "lib/Utilities.h"
#include "lib/YXMLLib.h"
#include "sim/FactoryPatches.h"

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "qel-patchgen: " << message << std::endl;
    return 1;
}

/** A group's file name is its name: printable ASCII without a path separator. */
bool isFileNameSafe (const juce::String& name)
{
    for (auto c : name)
        if (c < 0x20 || c > 0x7e || c == '/' || c == '\\')
            return false;

    return name.isNotEmpty() && ! name.startsWithChar ('.');
}

/** The group element of `patches`: what PatchSet writes, with only the table's patches and their
    keywords (a group written by the library carries none, which makes it a user group). */
juce::String groupFile (const juce::String& name, const std::vector<K390::Sim::FactoryPatch>& patches,
                        juce::XmlElement& root)
{
    namespace F = K390::PatchFormat;
    YXMLLib::Appender appender (&root);
    appender.addTagAndText (F::productTag, F::product);
    appender.addTagAndText (F::versionTag, F::version);
    appender.addTagAndText (F::nameTag, name);
    YXMLLib::Appender list (appender.add (F::patchesTag));
    juce::StringArray names;

    for (const auto& source : patches)
    {
        const auto patchName = source.buf.getName();

        if (const auto problem = PatchRules::check (source.buf); problem.isNotEmpty())
            return patchName + ": " + problem;

        if (names.contains (patchName))
            return "two patches are named " + patchName;

        names.add (patchName);

        K390::PatchData patch;
        patch.patch = source.buf;
        patch.setTooltip (PatchRules::describe (source.buf));

        auto* element = list.add (F::patchTag);
        patch.WriteXML (element);

        auto* keywords = element->getChildByName (F::keywordsTag);
        jassert (keywords != nullptr);
        YXMLLib::Appender words (keywords);

        for (const auto& k : source.keywords)
            words.addTagAndText (F::keywordTag, k);
    }

    return {};
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: qel-patchgen OUTPUT_FOLDER TABLE..." << std::endl;
        return 2;
    }

    namespace F = K390::PatchFormat;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto out = cwd.getChildFile (juce::CharPointer_UTF8 (argv[1]));

    if (! out.createDirectory())
        return fail ("cannot create " + out.getFullPathName());

    juce::StringArray fileNames;

    for (int a = 2; a < argc; ++a)
    {
        const auto table = cwd.getChildFile (juce::CharPointer_UTF8 (argv[a]));
        std::vector<K390::Sim::FactoryPatch> patches;
        juce::String name;

        if (! table.existsAsFile())
            return fail (table.getFullPathName() + ": no such file");

        if (const auto error = K390::Sim::parseFactoryPatchTable (table.loadFileAsString(), patches, &name);
            error.isNotEmpty())
            return fail (table.getFileName() + ": " + error);

        if (! isFileNameSafe (name))
            return fail (table.getFileName() + ": the \"group:\" line needs a name of printable characters, no '/'");

        if (patches.empty() || patches.size() > (size_t) K390::PatchSet::numPatches)
            return fail (table.getFileName() + ": a group holds 1 to 100 patches");

        const auto fileName = name + "." + F::groupExtension;

        if (fileNames.contains (fileName, true) || fileName.equalsIgnoreCase (F::orderFileName))
            return fail (table.getFileName() + ": another group is named " + name);

        juce::XmlElement root (F::groupRoot);

        if (const auto problem = groupFile (name, patches, root); problem.isNotEmpty())
            return fail (table.getFileName() + ": " + problem);

        if (! Utilities::writeXmlAtomically (out.getChildFile (fileName), root))
            return fail ("cannot write " + out.getChildFile (fileName).getFullPathName());

        fileNames.add (fileName);
    }

    // The order file lists the groups as given.
    juce::XmlElement root (F::orderRoot);
    YXMLLib::Appender list (root.createNewChildElement (F::orderListTag));

    for (const auto& fileName : fileNames)
        list.addTagAndText (F::orderPathTag, fileName);

    list.flush();

    if (! Utilities::writeXmlAtomically (out.getChildFile (F::orderFileName), root))
        return fail ("cannot write the order file");

    return 0;
}
