// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "ItemPanel.h"
#include "PlayState.h"

#include <juce_core/juce_core.h>

namespace K390
{
class EngineOwner;

/** An object the audio engine asks for one block of stereo audio at a time: the rhythm machine
    or a recorder.

    Items are reference-counted; the audio engine's item collection and every snapshot of it hold
    references, so an item taken out of the collection lives until the last snapshot that holds it
    has been released (on the message thread).

    Threads and g_cLocateLock (Locate.h). A snapshot keeps an item alive; it does not keep its
    state still. Once an item has been published to the audio thread:
    - process(), StreamerStoppedOrLooped() and LocateHadJumped() run on the audio thread with
      g_cLocateLock held by the audio callback;
    - every call from another thread that changes what process() reads (SetPreCnt(),
      readSetting(), the transport commands) takes g_cLocateLock itself, inside the item, for the
      change: it does its slow work (reading files) first and holds the lock only to swap the new
      state in, so the audio thread never waits on a disk. Callers therefore do not hold
      g_cLocateLock around these calls;
    - prepare() is called only while no device runs (audioDeviceAboutToStart) or before the item
      is published, and the destructor runs on the message thread once no snapshot holds the
      item: neither needs g_cLocateLock, so slow set-up and teardown (plug-in instances) stay
      outside it.
    JamArray keeps to this for the calls it makes.
*/
class PlayableItem : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PlayableItem>;

    enum PlayableItemType
    {
        RhythmMachine = 0,
        RecorderItem = 1
    };

    /** A new item follows the shared transport. `owner` answers the direct calls the item makes
        (may be null: no recorder is then ever armed). */
    explicit PlayableItem (PlayableItemType type, EngineOwner* owner = nullptr);
    ~PlayableItem() override;

    PlayableItemType getItemType() const noexcept { return itemType; }

    //==============================================================================
    // Transport commands, forwarded to the state this item follows (message thread)
    virtual void SetPreCnt (int beats);
    virtual int GetPreCnt();
    virtual void Start();
    virtual void Stop();
    virtual void Zero();
    virtual void Skip (int samples);
    virtual void Jump (juce::uint32 position);
    void StopImmediately();

    /** Called whenever the device's rate or block size is known or changes (message thread). */
    virtual void prepare (double sampleRate, int blockSize) = 0;

    //==============================================================================
    // Audio thread, inside the block's lock (called by process())

    /** Writes `count` samples of playback for song positions from `position` on into out[0] and
        out[1] from index `offset`. */
    virtual void processPlay (juce::uint32 position, const float** in, float** out, int offset, int count) = 0;

    /** Writes `count` samples of count-in sound from index `offset`; `samplesSinceCountInBegan`
        counts from the start of the count-in. */
    virtual void processPreCnt (juce::uint32 samplesSinceCountInBegan, const float** in, float** out, int offset,
                                int count) = 0;

    /** Called for blocks in which the item neither counts in nor plays. */
    virtual void processIdle (const float** in, int offset, int count) { juce::ignoreUnused (in, offset, count); }

    /** Writes `n` samples of this item's sound into out[0] and out[1]: runs the followed state's
        block, the count-in and the playback, and the 10 ms fades of starts, stops, skips and loop
        wraps. Audio thread, inside g_cLocateLock. */
    virtual void process (const float** in, float** out, int n);

    /** The length of the item's song, in samples. */
    virtual juce::uint32 getSongLength() = 0;

    virtual void StreamerStoppedOrLooped() {}
    virtual void LocateHadJumped (juce::uint32 position) { juce::ignoreUnused (position); }

    /** Whether the item follows the shared transport (rather than its own or a parked state). */
    virtual bool followsSharedState() const { return currentState.load() == &sharedState(); }

    //==============================================================================
    // Which transport the item follows (message thread, under g_cLocateLock)

    /** true: follow the shared transport; false: follow the item's own state. */
    void SetSync (bool followShared);

    /** The state the item follows now. */
    PlayState* getCurrentState() const noexcept { return currentState.load(); }
    PlayState& getLocalState() noexcept { return localState; }
    PlayState& getDummyState() noexcept { return dummyState; }

    /** Clock minus the followed state's start clock: how far the count-in (or playing) has run. */
    juce::int64 GetPreCntLocate() const noexcept;

    /** Whether the last block's position lay beyond the song length. */
    bool isPastEnd() const noexcept { return pastEnd.load (std::memory_order_relaxed); }

    /** Reads the item's setting `file` (inside the Tool Set folder `folder`); false when it
        cannot. On a published item: slow work first, then g_cLocateLock for the swap (see the
        class comment). */
    virtual bool readSetting (const juce::String& file, const juce::String& folder) = 0;

    /** Writes the item's setting into the Tool Set folder `folder`; false when it has none to write
        or the write failed. */
    virtual bool writeSetting (const juce::String& folder)
    {
        juce::ignoreUnused (folder);
        return false;
    }

    /** The file name of the item's setting inside the Tool Set folder; empty when it has none. */
    virtual juce::String getSettingFileName() const { return {}; }

    /** Recorders: whether this one is recording or waiting to record. */
    virtual bool isRecOrRecWait() const { return false; }

    /** Recorders: ends a recording (or an armed state) at once, as a punch-out would, so that
        what was recorded is a region of the take and the setting is written. Throws a YException
        when the recording could not be kept whole (what could be kept is kept). Message thread. */
    virtual void finishRecording() {}

    /** Recorders: another recorder `exclusive` takes over recording; this one lets go of it. */
    virtual void recorderExcludingControl (PlayableItem* exclusive) { juce::ignoreUnused (exclusive); }

    /** Parks the item on its dummy state (stopped at 0, with the current tempo) while a song
        preview or a mixdown runs; exitDummyState() returns it to the state it followed. */
    virtual void enterDummyState();
    virtual void exitDummyState();

    /** Position in the engine's recorder list, kept equal to the array index. */
    void setIndex (int newIndex) noexcept { index = newIndex; }
    int getIndex() const noexcept { return index; }

    virtual void setName (const juce::String& newName) { name = newName; }
    const juce::String& getName() const noexcept { return name; }

    //==============================================================================
    // The item's panel in the jam section (message thread)

    /** The item's panel, made by `factory` on the first call and kept by the item until it is
        destroyed (its destructor tells the panel engineWillClose()). Null when none can be made. */
    ItemPanel* getUI (ItemPanelFactory& factory);

    /** The panel made by getUI(), or null when there is none yet. */
    ItemPanel* getPanel() const noexcept { return panel.get(); }

protected:
    EngineOwner* getOwner() const noexcept { return owner; }

private:
    static PlayState& sharedState() noexcept;
    void applyFades (PlayState& st, juce::uint32 t, juce::uint32 P, float** out, int d, int m) noexcept;

    const PlayableItemType itemType;
    EngineOwner* owner;
    PlayState localState{false};
    PlayState dummyState{false};
    std::atomic<PlayState*> currentState;
    PlayState* savedState = nullptr;
    std::atomic<bool> pastEnd{false};
    int index = 0;
    juce::String name;
    ItemPanel::Ptr panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayableItem)
};

} // namespace K390
