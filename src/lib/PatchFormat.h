// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

namespace K390
{

/** The names of the patch library's files and elements, in one place.

    A patch group file is an XML document whose root (written "PatchSet", not examined when read)
    holds, in this order:

        <Product>P4v</Product> <Version>1</Version> <Name>group name</Name>
        <Patches> <PatchData> ... </PatchData> x 100 </Patches>

    Each PatchData element holds "Name", "Tooltip", "Keywords" (written empty; when read it may
    hold "Keyword" elements) and then the patch's parameters as the Tool Set stores its edit
    buffer ("AssignTarget", "Module0" ... "Module8"). A single patch file has the root element
    "PatchData" holding "Product" followed by the elements of one PatchData element. The order
    file "OrderInf.xml" in the patch group folder lists the group files by name:

        <PatchListOrder><PatchList><Path>file name.xml</Path> ...</PatchList></PatchListOrder>
*/
namespace PatchFormat
{
constexpr const char* product = "P4v";
constexpr const char* version = "1";

constexpr const char* groupRoot = "PatchSet";
constexpr const char* productTag = "Product";
constexpr const char* versionTag = "Version";
constexpr const char* nameTag = "Name";
constexpr const char* patchesTag = "Patches";
constexpr const char* patchTag = "PatchData";
constexpr const char* tooltipTag = "Tooltip";
constexpr const char* keywordsTag = "Keywords";
constexpr const char* keywordTag = "Keyword";

constexpr const char* orderFileName = "OrderInf.xml";
constexpr const char* orderRoot = "PatchListOrder";
constexpr const char* orderListTag = "PatchList";
constexpr const char* orderPathTag = "Path";

/** Extensions of group files and single patch files. */
constexpr const char* groupExtension = "xml";
constexpr const char* patchExtension = "xmp";

/** Patches in a group: the pedal's memory. */
constexpr int patchesPerGroup = 100;

/** The largest group file read: ten times one of 100 patches with long names, tooltips and
    keywords (the factory group takes 220 KB). */
constexpr long long maxGroupFileSize = 2 * 1024 * 1024;

/** The pedal shows this many characters of a patch's name. */
constexpr int patchNameLength = 8;
} // namespace PatchFormat

} // namespace K390
