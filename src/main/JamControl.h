// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/PlayableItem.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace K390
{
class DspMain;
class InstController;
class Recorder;

/** The jam: the audio engine with its playable items (at most one rhythm machine, up to
    maxRecorders recorders), the shared transport, recordings and the song preview. Items follow
    the Tool Set's lists: adding or removing one changes them, and an item added to a Tool Set
    that has a folder writes its setting there at once.

    Message thread, except the calls the audio thread makes through the controller's direct calls
    (stoppedOrLooped, isRecordingOrWaiting), which neither lock nor allocate. Owned by the
    controller.
*/
class JamControl
{
public:
    explicit JamControl (InstController& controller);
    ~JamControl();

    /** The audio engine; exists for the controller's whole life. */
    DspMain& getDsp() noexcept { return *dsp; }

    /** Adds an item of `type` at the end; false when refused (a second rhythm machine, the most
        recorders already there). */
    bool addItem (PlayableItem::PlayableItemType type);

    /** Removes item `index` of `type`; false when there was none. */
    bool removeItem (PlayableItem::PlayableItemType type, int index);

    /** Removes the rhythm machine and every recorder (also from the Tool Set's lists). */
    void clearItems();

    /** A recorder panel's close button: removes recorder `index` from the jam, after asking
        whether its takes may go to the trash when it holds any (they go there at the next save).
        True when it was removed. */
    bool closeRecorder (int index);

    /** A recorder panel's Rec button: arms (`on`) or disarms `recorder`. A recording is kept in
        the Tool Set's folder, so in a Tool Set never saved the user is first asked to save it (the
        Save As dialog); declined, nothing is armed and the user is told how to record. Errors of
        arming are shown. Answers whether the recorder is armed or recording afterwards. */
    bool recPressed (Recorder& recorder, bool on);

    /** Ends every recording at once, so that it is in its take and setting before anything else
        of a quit happens. A recording that could not be kept whole is told in an error message
        box when `inDialogs`, else on stderr (it is in the log either way). */
    void finishAllRecordings (bool inDialogs);

    /** A recorder's recording ended on the audio thread: it is finished here, unless the recorder
        has left the jam meanwhile. */
    void punchOutEnded (Recorder* recorder);

    /** Reads the song file `path` into the rhythm machine; the Tool Set keeps its copy as the
        rhythm machine's setting file. */
    bool readSong (const juce::String& path);

    /** Reads one pattern into the rhythm machine (the pattern preview). */
    bool readPattern (const juce::String& path);

    /** The song preview: between enter and exit almost every command is disabled. */
    void enterSongPreview();
    void exitSongPreview();
    bool isSongPreviewActive() const noexcept { return songPreview.load(); }

    /** Whether `recorder` has a take, or a take in its history, on disk. */
    static bool holdsTake (const Recorder& recorder);

    /** What the user is told when Rec found no saved Tool Set and none was saved. */
    static constexpr const char* notRecordedText =
        "Nothing was recorded. To record, save the Tool Set first (File > Save As), then press Rec again.";

private:
    InstController& controller;
    std::unique_ptr<DspMain> dsp;
    std::atomic<bool> songPreview { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JamControl)
};

} // namespace K390
