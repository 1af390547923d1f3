// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Cursors.h"

#include "ResImages.h"
#include "gui/component/EmbeddedPictures.h"
#include "lib/PictureScale.h"

namespace
{
struct CursorPicture
{
    const char* data;
    int size;
    int hotX, hotY;
};

/** The pictures of types 1 to 6, in type order. */
const CursorPicture pictures[] = {
    { ResCursor::orenojack_png, ResCursor::orenojack_pngSize, 2, 2 },
    { ResCursor::orenokobushi_png, ResCursor::orenokobushi_pngSize, 12, 12 },
    { ResCursor::orenote_png, ResCursor::orenote_pngSize, 12, 12 },
    { ResCursor::orenotsumami_png, ResCursor::orenotsumami_pngSize, 6, 0 },
    { ResCursor::nodrag_png, ResCursor::nodrag_pngSize, 0, 0 },
    { ResCursor::typechg_cur_png, ResCursor::typechg_cur_pngSize, 10, 10 },
};

bool isDrawn (int type) { return type >= YCURSOR_JACK && type <= YCURSOR_TYPECHANGE; }
} // namespace

JUCE_IMPLEMENT_SINGLETON (YCursors)

YCursors::YCursors()
{
    for (int type = YCURSOR_JACK; type <= YCURSOR_TYPECHANGE; ++type)
    {
        auto image = getPicture (type);
        auto hotSpot = getHotSpot (type);

        // The framework shows a cursor pixel for pixel on this platform: in a scaled window the
        // sharp twin, twice the size, keeps the cursor as large as the window's other pictures.
        if (const auto twin = K390::PictureScale::sharpOf (image); twin.isValid())
        {
            hotSpot = hotSpot * (twin.getWidth() / image.getWidth());
            image = twin;
        }

        cursors[type] = juce::MouseCursor (image, hotSpot.x, hotSpot.y);

        if (type != YCURSOR_TYPECHANGE)
            secondary[type] = juce::MouseCursor (image, hotSpot.x, hotSpot.y);
    }

    secondary[YCURSOR_TYPECHANGE] = secondary[YCURSOR_STANDARD];
}

YCursors::~YCursors() { clearSingletonInstance(); }

const juce::MouseCursor& YCursors::getCursor (int type) const { return cursors[isDrawn (type) ? type : YCURSOR_STANDARD]; }

const juce::MouseCursor& YCursors::getCursorSecondary (int type) const
{
    return secondary[isDrawn (type) ? type : YCURSOR_STANDARD];
}

juce::Image YCursors::getPicture (int type)
{
    if (! isDrawn (type))
        return {};

    const auto& picture = pictures[type - 1];
    return EmbeddedPictures::get (picture.data, picture.size);
}

juce::Point<int> YCursors::getHotSpot (int type)
{
    if (! isDrawn (type))
        return {};

    return { pictures[type - 1].hotX, pictures[type - 1].hotY };
}
