// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The pictures embedded in the program (ResImages.h) as the screens load them. */
namespace EmbeddedPictures
{
/** The picture at `data` (`size` bytes), shared through the framework's image cache. In a scaled
    window (K390::PictureScale::get() above 1) it carries its sharp twin, read from the resource
    archive of twins the first time the picture is loaded; without that archive the picture is
    drawn as it is. Message thread. */
juce::Image get (const char* data, int size);

/** Sets `drawable` to show `picture` at the picture's own size: its sharp twin, when it has one,
    so that a drawable button stays crisp in a scaled window. */
void show (juce::DrawableImage& drawable, const juce::Image& picture);
} // namespace EmbeddedPictures
