// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/** The application's embedded pictures, drawn in code. */
namespace Artwork
{
struct ImageItem
{
    juce::String name; // e.g. "version.png"; becomes the identifier "version_png"
    int width, height;
    std::function<juce::Image()> draw;
};

struct ImageSet
{
    juce::String ns; // the C++ namespace of the set, e.g. "ResGlobal"
    std::vector<ImageItem> images;
};

std::vector<ImageSet> getImageSets();
} // namespace Artwork
