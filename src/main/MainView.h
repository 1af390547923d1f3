// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

namespace K390
{
class MidiRecvEv;

/** What the controller asks of the main component. The GUI library implements it; the engine
    only sees this interface. Message thread only, except midiReceived(). */
class MainView
{
public:
    virtual ~MainView() = default;

    /** For each section bit set (tab, project, jam, editor, pedal assign, in this order), the
        section updates from the model and redraws. */
    virtual void UpdateAndDraw (int updateState) = 0;

    /** Repaints the whole component when any of the low 16 bits is set, then each named section. */
    virtual void RepaintUI (int repaintState) = 0;

    /** A pitch from the tuner module, in Hz. */
    virtual void pitchDetected (float pitch) = 0;

    /** The effects editor refreshes its tool tip. */
    virtual void updateToolTip() = 0;

    /** A message from the pedal, after the controller has stored it into the Tool Set's edit
        buffer. Runs on the MIDI input thread: implementations update their own state and hand
        every change of components to the message thread. The controller keeps ownership. */
    virtual void midiReceived (const MidiRecvEv& ev) = 0;

    /** The download section starts over (after a patch group was deleted). */
    virtual void UpdateDLState() = 0;

    /** Nested requests to pause and resume the jam section's updates. */
    virtual void stopUpdatingJamSection() = 0;
    virtual void startUpdatingJamSection() = 0;

    /** The controller's command list changed (the demo list was rebuilt): the commands are
        registered again and the menus rebuilt. */
    virtual void commandsChanged() {}
};

} // namespace K390
