// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Characters.h"
#include "audio/Rhythmer.h"
#include "lib/AppInfo.h"
#include "lib/AppSetting.h"

namespace K390
{
namespace
{
// The function-local static exists before any use. It holds a default File until
// setResourceFolder() replaces it.
juce::File& resourceFolderOverride()
{
    static juce::File folder;
    return folder;
}

/** Colours of the drummer's parts: arms, cymbal, hi-hat, bass drum, chair, snare and tom, body,
    legs, head (the shirt, shells and metal of his still picture). */
const juce::uint32 drummerColours[] = { 0xffd9a77f, 0xffd9a77f, 0xffe8c66a, 0xffe0bd62, 0xffc0433a, 0xff8a8f99,
                                        0xffb9bec7, 0xff5f8fd0, 0xff6c7a93, 0xff6c7a93, 0xffd9a77f };

/** The bassist's body, his fretting hand and his bass. */
const juce::uint32 bassistColours[] = { 0xffa070b8, 0xffd9a77f, 0xffe0a24a };
} // namespace

//==============================================================================
void StageCharacter::setResourceFolder (const juce::File& folder) { resourceFolderOverride() = folder; }

juce::File StageCharacter::getResourceFolder()
{
    // A folder given to setResourceFolder() wins; otherwise the installed resource path is used.
    return resourceFolderOverride() != juce::File() ? resourceFolderOverride()
                                                    : juce::File (AppInfo::getResourcePath());
}

StageCharacter::StageCharacter (const juce::String& name, Rhythmer* rhythmer, AppSetting* s, bool withGL,
                                const char* archive, const std::vector<StageModels::Part>& parts,
                                int AppSetting::*rotationX, int AppSetting::*rotationY)
    : PlayerProxy (withGL),
      source (rhythmer),
      settings (s),
      settingX (rotationX),
      settingY (rotationY)
{
    setName (name);

    // Meshes are read only when the proxy has a view; a still-picture stage keeps an empty object
    // table.
    if (getPlayer() != nullptr)
    {
        const auto folder = getResourceFolder().getChildFile (archive);
        int missing = 0;

        for (const auto& part : parts)
        {
            // Each part gets one list of frame pointers, and a mesh's position in that list is the
            // frame number preRenderProc() later selects.
            auto& frames = objects.emplace_back();

            for (const auto& file : part)
            {
                // The meshes vector owns each mesh. The raw pointers kept in the frames stay valid
                // when the vector grows, because only the owning pointers move.
                auto& mesh = meshes.emplace_back (std::make_unique<Object3DGL>());

                // An unreadable file still keeps its slot, so the frame numbers of later files in
                // the part do not shift.
                if (! mesh->openYx (folder.getChildFile (file).getFullPathName()))
                    ++missing;

                frames.push_back (mesh.get());
            }
        }

        if (missing > 0)
            juce::Logger::writeToLog ("Stage " + name + ": " + juce::String (missing) + " meshes of "
                                      + folder.getFullPathName() + " cannot be read; they stay empty");

        // The table is handed to the view only once complete, so the view's thread never sees a
        // half-built one.
        setObjArray (&objects);
    }

    if (settings != nullptr)
        setRotation ((float) (settings->*settingX), (float) (settings->*settingY));

    // Every 250 ms the timer has the source read the rhythm machine again.
    startTimer (250);
}

StageCharacter::~StageCharacter()
{
    // The timer and the view stop first, so neither the refresh nor the view's thread touches the
    // source or the meshes while they are destroyed.
    stopTimer();
    stopRendering();

    if (settings != nullptr)
    {
        float x = 0.0f, y = 0.0f;
        getRotation (x, y);
        // The cast truncates, so a rotation of 12.7 is saved as 12.
        settings->*settingX = (int) x;
        settings->*settingY = (int) y;
    }
}

void StageCharacter::start()
{
    running = true;
    restart();
}

void StageCharacter::stop()
{
    running = false;
    suspend();
}

//==============================================================================
Drummer::Drummer (Rhythmer* rhythmer, AppSetting* settings, bool withGL, const juce::Image& still)
    : StageCharacter ("Drummer", rhythmer, settings, withGL, StageModels::drummerArchive, StageModels::drummerParts(),
                      &AppSetting::DrummerX, &AppSetting::DrummerY)
{
    setDummyImage (still);
    setCenter (0.1f, 0.3f, 0.2f);
    setDistance (0.95f);
    setYOffset (0.1f);

    // Each colour goes to the part of the same index; indices outside the view's part range are
    // ignored further down.
    for (int i = 0; i < (int) std::size (drummerColours); ++i)
        setPartColour (i, juce::Colour (drummerColours[i]));
}

// Stopping here, before motion is destroyed, keeps the view's thread from calling preRenderProc()
// on a half-destroyed Drummer.
Drummer::~Drummer() { stopRendering(); }

void Drummer::preRenderProc (juce::int64 frame)
{
    // The notes are held in a local for the whole call, so motion reads one list throughout.
    const auto notes = source.notes();
    motion.update (frame, source.read(), notes.get());
    setSync (motion.isInSync());

    // Each moving part shows the mesh frame motion picked for it at this frame number.
    for (int part = 0; part < DrummerMotion::numMovingParts; ++part)
        setFrame (part, motion.meshOf ((DrummerMotion::Part) part));
}

//==============================================================================
Bassist::Bassist (Rhythmer* rhythmer, AppSetting* settings, bool withGL, const juce::Image& still)
    : StageCharacter ("Bassist", rhythmer, settings, withGL, StageModels::bassistArchive, StageModels::bassistParts(),
                      &AppSetting::BassistX, &AppSetting::BassistY)
{
    setDummyImage (still);
    setCenter (0.0f, 0.5f, 0.1f);

    for (int i = 0; i < (int) std::size (bassistColours); ++i)
        setPartColour (i, juce::Colour (bassistColours[i]));
}

Bassist::~Bassist() { stopRendering(); }

void Bassist::preRenderProc (juce::int64)
{
    const auto notes = source.notes();
    // The bassist's motion runs on the millisecond counter; the view's frame number is ignored.
    motion.update ((juce::int64) juce::Time::getMillisecondCounterHiRes(), source.read(), notes.get());
    setSync (motion.isInSync());
    setFrame (BassistMotion::body, motion.meshOf (BassistMotion::body));
    setFrame (BassistMotion::hand, motion.meshOf (BassistMotion::hand));
    // The bass (part 2) has one frame.
}

} // namespace K390
