// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SimMemoryFile.h"

#include "lib/MidiCodec.h"
#include "lib/OutputFile.h"
#include "lib/Utilities.h"
#include "lib/YXMLDocument.h"

#include <cstdlib>

namespace K390::Sim::SimMemoryFile
{
namespace
{
/** Why `patch` cannot be stored in the pedal, or an empty text. */
juce::String checkPatch (const EditBuf& patch)
{
    const auto& name = patch.getName();

    // The limit matches the pedal's stored name length.
    if (name.length() > PackedPatch::nameLength)
        return "the name \"" + name + "\" is longer than " + juce::String (PackedPatch::nameLength) + " characters";

    for (auto c : name)
        if (PackedPatch::nameByte (c) != (juce::uint8) c)
            return "the name \"" + name + "\" holds a character the pedal cannot show";

    for (int m = 0; m < EditBuf::numModules; ++m)
        for (int p = 0; p < EditBuf::numParams; ++p)
            if (const int v = patch.getPrm (m, p); v < 0 || v != PackedPatch::maskToField (m, p, v))
                return "module " + juce::String (m) + " parameter " + juce::String (p) + " of \"" + name + "\" holds "
                       + juce::String (v) + ", which the pedal cannot store";

    return {};
}
} // namespace

juce::File stateFolder()
{
    // XDG_STATE_HOME is used only when absolute. When unset or relative, the folder falls back to
    // ~/.local/state/qel-tools.
    if (const char* state = std::getenv ("XDG_STATE_HOME"); state != nullptr && juce::File::isAbsolutePath (state))
        return juce::File (state).getChildFile ("qel-tools");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/state/qel-tools");
}

juce::File defaultLocation() { return stateFolder().getChildFile (fileName); }

juce::String read (const juce::File& file, std::vector<EditBuf>& memory)
{
    YXMLDocument document (file);
    auto* root = document.getRoot();

    // With no root, the parser's error is reported, or a generic message when it gave none.
    if (root == nullptr)
    {
        const auto error = document.getLastParseError();
        return error.isNotEmpty() ? error : juce::String ("it is not an XML document");
    }

    // The root tag is compared ignoring case.
    if (! root->getTagName().equalsIgnoreCase (rootTag))
        return "it is not a memory file of the simulated pedal";

    auto* patches = YXMLLib::search (root, patchesTag);

    if (patches == nullptr)
        return "it holds no patches";

    // Patches go into a local list and are moved into `memory` only on success, so any error
    // leaves `memory` unchanged.
    std::vector<EditBuf> read;

    for (auto* e : patches->getChildIterator())
    {
        if (! e->getTagName().equalsIgnoreCase (patchTag))
            return "it holds an element \"" + e->getTagName() + "\" among the patches";

        // The count is checked before adding, so exactly maxPatches patches are accepted.
        if ((int) read.size() == maxPatches)
            return "it holds more than " + juce::String (maxPatches) + " patches";

        EditBuf patch;
        patch.ReadXML (e);
        // The name comes from the name child element and is set after ReadXML().
        patch.setName (YXMLLib::searchGetString (e, nameTag));

        if (const auto problem = checkPatch (patch); problem.isNotEmpty())
            return problem;

        read.push_back (patch);
    }

    memory = std::move (read);
    return {};
}

bool write (const juce::File& file, const std::vector<EditBuf>& memory)
{
    juce::XmlElement root (rootTag);

    {
        YXMLLib::Appender top (&root);
        top.addTagAndText (versionTag, version);
        YXMLLib::Appender list (top.add (patchesTag));

        for (auto patch : memory)
        {
            auto* e = list.add (patchTag);
            YXMLLib::addTagAndText (e, nameTag, patch.getName());
            patch.WriteXML (e);
        }
    }

    // The parent folder is created first. If that fails, nothing is written and the result is
    // false.
    return file.getParentDirectory().createDirectory() && Utilities::writeXmlAtomically (file, root);
}

int removeStaleTemporaries (const juce::File& file)
{
    // For a file "memory.xml" the prefix is ".memory.xml" followed by OutputFile::temporaryInfix.
    const auto prefix = "." + file.getFileName() + OutputFile::temporaryInfix;
    int removed = 0;

    for (const auto& entry :
         juce::RangedDirectoryIterator (file.getParentDirectory(), false, prefix + "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        const auto suffix = name.substring (prefix.length());

        // startsWith() re-checks the prefix exactly. Only names ending in exactly 16 lowercase hex
        // digits, and not symbolic links, are deleted, and only successful deletions are counted.
        if (name.startsWith (prefix) && suffix.length() == 16 && suffix.containsOnly ("0123456789abcdef")
            && ! entry.getFile().isSymbolicLink() && entry.getFile().deleteFile())
            ++removed;
    }

    return removed;
}

} // namespace K390::Sim::SimMemoryFile
