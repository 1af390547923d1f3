// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "MainLayout.h"

/** Where everything of the search page and of its list cells stands, in each one's own
    coordinates. The picture generator draws to the same table. */
namespace SearchLayout
{
using MainLayout::Box;

/** The page (placed by the tab section at MainLayout::tabPage). */
constexpr Box page{ 0, 0, 300, 313 };

constexpr Box freeWordFrame{ 95, 16, 118, 15 };
constexpr Box freeWordEditor{ 115, 16, 96, 14 };
constexpr Box clearButton{ 220, 14, 53, 23 };
constexpr Box wordList{ 30, 32, 241, 81 };
constexpr Box patchLoadButton{ 93, 118, 41, 14 };
constexpr Box rhythmLoadButton{ 221, 118, 41, 14 };
constexpr Box patchList{ 30, 138, 115, 155 };
constexpr Box rhythmList{ 158, 138, 115, 155 };

/** The keyword grid: at most four rows, columns side by side. */
constexpr int wordRows = 4;
constexpr int wordColumnWidth = 120;
constexpr int wordRowHeight = 16;

/** The result lists: one column, the cell heights of patches and songs. */
constexpr int resultColumnWidth = 99;
constexpr int patchRowHeight = 48;
constexpr int rhythmRowHeight = 32;

/** The free-word editor takes at most this many characters. */
constexpr int freeWordLength = 24;

/** In a cell: the circle behind the list number (both lists). */
constexpr Box numberCircle{ 4, 1, 30, 13 };
/** In a song cell: the tempo sign, the play (or stop) button, which is also the area a press
    starts or stops the preview in, and the playing animation below it. */
constexpr Box tempoSign{ 47, 2, 10, 11 };
constexpr Box playArea{ 76, 1, 18, 19 };
constexpr Box playingBars{ 76, 20, 18, 10 };
/** In a patch cell: the chart's background. */
constexpr Box chartBackground{ 50, 1, 46, 46 };
} // namespace SearchLayout
