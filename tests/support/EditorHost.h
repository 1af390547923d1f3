// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "AppRig.h"
#include "gui/floor/SectionEditor.h"
#include "lib/InstContMes.h"

namespace QelTest
{

/** Hands the controller's calls for the effects editor on to it, as the main component does:
    the editor's update bit, its repaint bit, tool-tip refreshes and pedal messages. Registered
    with the rig's main view for the life of the object. */
class EditorHost : public K390::MainView
{
public:
    EditorHost (AppRig& r, SectionEditor& e)
        : rig (r),
          editor (e)
    {
        rig.ui.view->forward = this;
    }
    ~EditorHost() override { rig.ui.view->forward = nullptr; }

    void UpdateAndDraw (int s) override
    {
        if ((s & K390::UpdateEditor) != 0)
            editor.UpdateAndDrawReq();
    }

    void RepaintUI (int s) override
    {
        if ((s & K390::RepaintEditor) != 0)
            editor.repaint();
    }

    void updateToolTip() override { editor.updateTooltip(); }
    void midiReceived (const K390::MidiRecvEv& ev) override { editor.midiReceived (ev); }
    void pitchDetected (float) override {}
    void UpdateDLState() override {}
    void stopUpdatingJamSection() override {}
    void startUpdatingJamSection() override {}

private:
    AppRig& rig;
    SectionEditor& editor;
};

} // namespace QelTest
