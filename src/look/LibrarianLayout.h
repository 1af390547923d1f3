// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "MainLayout.h"

/** Where everything of the librarian page, its choosers and the store dialog stands, in each
    one's own coordinates. The picture generator draws to the same table. */
namespace LibrarianLayout
{
using MainLayout::Box;

/** The page (placed by the tab section at MainLayout::tabPage). */
constexpr Box page{ 0, 0, 300, 313 };

constexpr Box groupTable{ 30, 23, 242, 80 };
constexpr Box patchTable{ 30, 164, 242, 96 };

constexpr int buttonWidth = 65;
constexpr int buttonHeight = 32;
constexpr int groupButtonY = 111;
constexpr int patchButtonY = 269;
constexpr int buttonX[4] = { 22, 87, 152, 217 };

constexpr int rowHeight = 16;
constexpr int groupColumnWidth = 242;
constexpr int groupColumnWidthWithBar = 226;
/** The group list without a library. */
constexpr int groupRowsWithoutLibrary = 20;
constexpr int patchRows = 5;
constexpr int patchColumns = 20;
constexpr int patchColumnWidth = 121;
constexpr int patchNameLength = 8;

/** The two-button choosers: background size, and the two buttons' places. */
constexpr int chooserWidth = 210;
constexpr int chooserHeight = 88;
constexpr int chooserButtonX = 62;
constexpr int chooserFirstButtonY = 21;
constexpr int chooserSecondButtonY = 50;
constexpr int chooserButtonWidth = 132;
constexpr int chooserButtonHeight = 26;

/** The store dialog. */
constexpr Box storeAs{ 0, 0, 290, 310 };
constexpr Box storeAsGroupTable{ 25, 36, 242, 80 };
constexpr Box storeAsPatchTable{ 25, 157, 242, 96 };
constexpr Box storeAsStoreButton{ 201, 265, 87, 44 };
constexpr Box storeAsCancelButton{ 126, 265, 87, 44 };
} // namespace LibrarianLayout
