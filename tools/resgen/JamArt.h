// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "Artwork.h"

/** The jam section's embedded pictures: the add strip and the panel buttons ("ResGlobal"), the
    rhythm panel with its drummer and bassist stills and the chord viewer ("ResRhythmer"), and
    the recorder panel ("ResRecorder"). The sizes are the ones the panels lay out with. */
namespace JamArt
{
Artwork::ImageSet globalImages();
Artwork::ImageSet rhythmerImages();
Artwork::ImageSet recorderImages();

constexpr int panelWidth = 378;
constexpr int rhythmPanelHeight = 125;
constexpr int recorderPanelHeight = 91;
constexpr int foldedHeight = 20;
constexpr int adderWidth = 374, adderHeight = 49;
/** The add strip in its rhythm-and-recorder mode: the rhythm half ends at x = 183 and the recorder
    half begins at x = 189. */
constexpr int adderSplitLeft = 183, adderSplitRight = 189;
constexpr int stillWidth = 92, stillHeight = 75;
constexpr int viewerSize = 600;
} // namespace JamArt
