// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Patch group files and single patch files come from the user's folders, imports and downloads:
// reading one must never crash, and what was read must survive being written and read again.

#include "lib/PatchSet.h"
#include "lib/Utilities.h"
#include "lib/YXMLDocument.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{
bool samePatch (const K390::PatchData& a, const K390::PatchData& b)
{
    if (a.GetName() != b.GetName())
        return false;

    for (int m = 0; m < K390::EditBuf::numModules; ++m)
        for (int p = 0; p < K390::EditBuf::numParams; ++p)
            if (a.patch.getPrm (m, p) != b.patch.getPrm (m, p))
                return false;

    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    YXMLDocument document (Utilities::decodeText (data, size));
    auto* root = document.getRoot();

    // As a single patch file (the librarian's import of one patch).
    K390::PatchData single;

    if (single.ImportXML (root))
    {
        juce::XmlElement written (K390::PatchFormat::patchTag);
        single.ExportXML (&written);

        YXMLDocument again (written.toString());
        K390::PatchData back;

        if (! back.ImportXML (again.getRoot()) || ! samePatch (single, back))
            __builtin_trap();
    }

    // As a patch group file.
    auto group = std::make_unique<K390::PatchSet>();

    if (! group->ReadXML (root))
        return 0;

    if (group->count < 1 || group->count > K390::PatchSet::numPatches)
        __builtin_trap();

    for (int i = 0; i < K390::PatchSet::numPatches; ++i)
        if (group->getPatch (i).owner != group.get() || group->getPatch (i).index != i
            || group->getPatch (i).read != (i < group->count))
            __builtin_trap();

    juce::XmlElement written (K390::PatchFormat::groupRoot);
    group->WriteXML (&written);

    YXMLDocument again (written.toString());
    auto back = std::make_unique<K390::PatchSet>();

    if (! back->ReadXML (again.getRoot()) || back->count != K390::PatchSet::numPatches || back->name != group->name)
        __builtin_trap();

    for (int i = 0; i < K390::PatchSet::numPatches; ++i)
        if (! samePatch (group->getPatch (i), back->getPatch (i)))
            __builtin_trap();

    return 0;
}
