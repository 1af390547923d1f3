// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// A recorder's setting file is outside input: whatever it holds, reading it must not crash, and
// its practice part (trainer, named loops) comes back the same after being written and read again.

#include "audio/RecorderStatus.h"
#include "lib/Utilities.h"
#include "lib/YXMLDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    YXMLDocument document (Utilities::decodeText (data, size));
    auto* root = document.getRoot();

    if (root == nullptr)
        return 0;

    K390::RecorderStatus status;
    status.New();
    status.ReadXML (root);

    juce::XmlElement written (K390::RecorderStatus::rootTag);
    status.practice.writeTo (written);
    K390::RecorderPractice back;
    back.readFrom (written);

    if (! (back.trainer == status.practice.trainer) || back.loops != status.practice.loops)
        std::abort();

    return 0;
}
