// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/PlayableItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{

/** Told which kind of item the user asked the add strip for. */
class JamItemAdderListener
{
public:
    virtual ~JamItemAdderListener() = default;
    virtual void jamItemAdded (PlayableItem::PlayableItemType type) = 0;
};

/** The strip below the jam's panels with which the user adds a rhythm machine or a recorder.

    Mode 1 (the jam has no rhythm machine) offers both: a press left of x = 184 asks for a rhythm
    machine, one from x = 189 on for a recorder, the gap between asks for nothing. Mode 0 offers
    only a recorder, anywhere on the strip. Message thread only.
*/
class JamItemAdder : public juce::Component
{
public:
    enum Mode
    {
        RecorderOnly = 0,
        RhythmAndRecorder = 1
    };

    static constexpr int rhythmUpTo = 183, recorderFrom = 189;

    /** `listener` (not owned) must outlive the strip. */
    explicit JamItemAdder (JamItemAdderListener* listener);

    void setMode (int newMode);
    int getMode() const noexcept { return mode; }

    /** Which item a press at `x` asks for in `mode`: 0 rhythm machine, 1 recorder, -1 none. */
    static int typeAt (int mode, int x) noexcept;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The strip's top within the section's unscrolled column. */
    int layoutTop = 0;

private:
    int mode = RhythmAndRecorder;
    int hoverType = -1;
    juce::Image recorderImage, bothImage;
    JamItemAdderListener* listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JamItemAdder)
};

} // namespace K390
