// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The settings file is outside input: whatever it holds, reading it must not crash.

#include "lib/AppSetting.h"
#include "lib/Utilities.h"
#include "lib/YXMLDocument.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Files reach the parser through the application's text decoding, as here.
    YXMLDocument document (Utilities::decodeText (data, size));

    K390::AppSetting settings;
    settings.ReadXML (document.getRoot());

    // The path and query helpers over the same tree, with paths taken from the document itself.
    if (auto* root = document.getRoot())
        for (auto* child : root->getChildIterator())
        {
            YXMLLib::searchQueryGetInt (root, child->getTagName() + "," + child->getAllSubText(), 0);
            YXMLLib::searchGetString (root, child->getAllSubText());
        }

    return 0;
}
