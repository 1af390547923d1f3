// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "Player.h"
#include "audio/StageCharacters.h"
#include "lib/StageModels.h"

#include <memory>
#include <vector>

namespace K390
{
class AppSetting;
class Rhythmer;

/** What the drummer and the bassist share: their meshes, loaded from the character's archive in
    the resources folder (a mesh that cannot be read is an empty mesh), the notes and transport of
    the rhythm machine, and the view's rotation kept in two settings.

    Message thread, except preRenderProc() (the view's thread). The destructor stops the view
    before the meshes go, and writes the rotation back into the settings.
*/
class StageCharacter : public PlayerProxy, private juce::Timer
{
public:
    ~StageCharacter() override;

    /** Starts and stops frame production (the rhythm panel's refresh and the machine's switch). */
    void start();
    void stop();
    bool isRunning() const noexcept { return running; }

    /** The rhythm machine loaded another song or count-in: the characters read its notes again. */
    void songChanged() { source.refresh (true); }

    /** The meshes as loaded (empty when the stage has no view). */
    const StageObjects& getObjects() const noexcept { return objects; }

    /** Where the meshes come from, by default the installed resources. Message thread, before
        characters are made. */
    static void setResourceFolder (const juce::File& folder);
    static juce::File getResourceFolder();

protected:
    /** `settings` may be null (no rotation kept); `withGL` makes an OpenGL view. */
    StageCharacter (const juce::String& name, Rhythmer* rhythmer, AppSetting* settings, bool withGL,
                    const char* archive, const std::vector<StageModels::Part>& parts, int AppSetting::*rotationX,
                    int AppSetting::*rotationY);

    RhythmerStageSource source;

private:
    void timerCallback() override { source.refresh(); }

    AppSetting* settings;
    int AppSetting::*settingX;
    int AppSetting::*settingY;
    std::vector<std::unique_ptr<Object3DGL>> meshes;
    StageObjects objects;
    bool running = false;
};

/** The drummer at his kit: arms on the drum notes, the cymbal's swing and the hi-hat. */
class Drummer : public StageCharacter
{
public:
    Drummer (Rhythmer* rhythmer, AppSetting* settings, bool withGL, const juce::Image& still);
    ~Drummer() override;

    void preRenderProc (juce::int64 frame) override;

private:
    DrummerMotion motion;
};

/** The bassist: his body sways with the tempo and his fretting hand follows the bass notes. */
class Bassist : public StageCharacter
{
public:
    Bassist (Rhythmer* rhythmer, AppSetting* settings, bool withGL, const juce::Image& still);
    ~Bassist() override;

    void preRenderProc (juce::int64 frame) override;

private:
    BassistMotion motion;
};

} // namespace K390
