// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Tool Set documents come from the user's disk and from imported packages: reading one must never
// crash, and whatever was read must survive being written and read again unchanged.

#include "lib/Project.h"
#include "lib/Utilities.h"
#include "lib/YXMLDocument.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    YXMLDocument document (Utilities::decodeText (data, size));
    K390::Project project;

    if (! project.ReadXML (document.getRoot()))
        return 0;

    juce::XmlElement root (K390::Project::rootTag);
    project.WriteXML (&root);

    YXMLDocument again (root.toString());
    K390::Project back;

    if (! back.ReadXML (again.getRoot()) || back.Name != project.Name || back.editBuf != project.editBuf
        || back.RecorderFile != project.RecorderFile || back.PreCount != project.PreCount)
        __builtin_trap();

    return 0;
}
