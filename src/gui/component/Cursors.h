// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The mouse cursors of the floor. */
enum YCURSOR_TYPE
{
    YCURSOR_STANDARD = 0,
    YCURSOR_JACK = 1,
    YCURSOR_HANDCLOSE = 2,
    YCURSOR_HANDOPEN = 3,
    YCURSOR_HANDPOINT = 4,
    YCURSOR_NODRAG = 5,
    YCURSOR_TYPECHANGE = 6
};

/** The set of mouse cursors, made once from the embedded pictures.

    Every cursor but the type-change one has a "secondary" twin: a separate cursor object made
    from the same picture. Message thread only.
*/
class YCursors
{
public:
    YCursors();
    ~YCursors();

    JUCE_DECLARE_SINGLETON (YCursors, false)

    /** The cursor of `type`; the standard arrow for YCURSOR_STANDARD and any unknown value. */
    const juce::MouseCursor& getCursor (int type) const;

    /** The twin of getCursor (type); the standard twin for YCURSOR_TYPECHANGE, which has none. */
    const juce::MouseCursor& getCursorSecondary (int type) const;

    const juce::MouseCursor& getCurStandard() const { return getCursor (YCURSOR_STANDARD); }
    const juce::MouseCursor& getCurJack() const { return getCursor (YCURSOR_JACK); }
    const juce::MouseCursor& getCurHandClose() const { return getCursor (YCURSOR_HANDCLOSE); }
    const juce::MouseCursor& getCurHandOpen() const { return getCursor (YCURSOR_HANDOPEN); }
    const juce::MouseCursor& getCurHandPoint() const { return getCursor (YCURSOR_HANDPOINT); }
    const juce::MouseCursor& getCurTypeChange() const { return getCursor (YCURSOR_TYPECHANGE); }
    const juce::MouseCursor& getCurNoDrag() const { return getCursor (YCURSOR_NODRAG); }

    /** The picture and hot spot of a drawn cursor (types 1 to 6); a null image otherwise. */
    static juce::Image getPicture (int type);
    static juce::Point<int> getHotSpot (int type);

private:
    static constexpr int numTypes = 7;
    juce::MouseCursor cursors[numTypes];
    juce::MouseCursor secondary[numTypes];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (YCursors)
};
