// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "EmbeddedPictures.h"

#include "lib/AppInfo.h"
#include "lib/ArchiveReader.h"
#include "lib/PictureScale.h"

#include "ResImages.h"

#include <unordered_map>

namespace EmbeddedPictures
{
namespace
{
/** The file name of the picture at `data` ("<Set>_<name>"), or null. */
const char* nameOf (const char* data)
{
    // The map is built once, on the first call. It is keyed by address, so only the exact data
    // pointers listed in ResImageIndex are found.
    static const auto names = []
    {
        std::unordered_map<const char*, const char*> map;

        for (const auto& entry : ResImageIndex::entries)
            map.emplace (entry.data, entry.name);

        return map;
    }();

    const auto found = names.find (data);
    return found != names.end() ? found->second : nullptr;
}
} // namespace

juce::Image get (const char* data, int size)
{
    auto picture = juce::ImageCache::getFromMemory (data, size);

    // The twin is read only when the window is scaled and the picture has none yet. Pictures from
    // the cache are shared, so a twin paired once is seen by later calls and the archive is not
    // read again.
    if (K390::PictureScale::get() > 1 && picture.isValid() && ! K390::PictureScale::sharpOf (picture).isValid())
        if (const auto* name = nameOf (data))
            K390::PictureScale::pair (
                picture, ArchiveReader::createImage (AppInfo::getImgPathOf (ResImageIndex::sharpArchive, name)));

    return picture;
}
void show (juce::DrawableImage& drawable, const juce::Image& picture)
{
    if (const auto twin = K390::PictureScale::sharpOf (picture); twin.isValid())
    {
        drawable.setImage (twin);
        // The twin is fitted to the original's bounds. For example, a 40×20 twin of a 20×10
        // picture is shown in a 20×10 box, drawn at double resolution.
        drawable.setBoundingBox (picture.getBounds().toFloat());
    }
    else
    {
        drawable.setImage (picture);
    }
}
} // namespace EmbeddedPictures
