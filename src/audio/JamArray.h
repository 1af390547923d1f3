// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "PlayableItem.h"

#include <functional>

namespace K390
{
class EngineOwner;
class Project;

/** The playable items of the jam: at most one rhythm machine and any number of recorders.

    The audio engine owns the live collection and changes it only under its lock, on the message
    thread. Where both are needed, this lock is taken before g_cLocateLock, never after it. The audio thread never takes that lock: it works on copies (snapshots) that the engine
    publishes after each change. Copying takes the source's lock and copies the owner and the item
    references; block size, sample rate and the item factory are not part of a copy.
*/
class JamArray : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<JamArray>;

    /** Makes the item objects for addItem(). Without a factory no item can be added. */
    using ItemFactory = std::function<PlayableItem::Ptr (PlayableItem::PlayableItemType)>;

    explicit JamArray (EngineOwner* owner);
    JamArray (const JamArray& other);
    JamArray& operator= (const JamArray&) = delete;

    juce::CriticalSection& getLock() noexcept { return lock; }

    void setItemFactory (ItemFactory newFactory);

    /** prepare() on every item, then remembers the rate and block size for items added later. */
    void prepare (double sampleRate, int blockSize);

    /** Adds a rhythm machine (type 0; refused while one exists) or a recorder (type 1) and reads
        its setting from `file` (made absolute against the current Tool Set folder). A rhythm
        machine whose setting cannot be read is dropped again; a recorder stays and is named
        "Recorder <n>". Answers whether an item was made. */
    bool addItem (PlayableItem::PlayableItemType type, const juce::String& file);

    /** Drops the rhythm machine (type 0) or the recorder at `index` (type 1), renumbering the rest. */
    bool removeItem (PlayableItem::PlayableItemType type, int index);

    /** Brings the items in line with a Tool Set that was just loaded or created: a rhythm machine
        exactly when it has a song file, one recorder per recorder file, each reading its setting. */
    void update (const Project& toolSet);

    PlayableItem* getRhythmItem() const noexcept { return rhythmItem.get(); }

    /** Puts `item` (may be null) in place of the rhythm machine; answers the one it replaces. Song
        preview parks the Tool Set's rhythm machine this way. */
    PlayableItem::Ptr swapRhythmItem (PlayableItem::Ptr item);

    /** A new item of `type` from the factory, prepared with the stored rate and block size. */
    PlayableItem::Ptr createItem (PlayableItem::PlayableItemType type) { return makeItem (type); }
    int getNumRecorders() const noexcept { return recorders.size(); }
    PlayableItem* getRecorder (int i) const noexcept { return recorders[i].get(); }

    /** `file` made absolute against the current Tool Set folder when it is not empty and relative. */
    juce::String resolvePath (const juce::String& file) const;

    /** The current Tool Set folder (the settings' CurrentProject), empty without an owner. */
    juce::String getToolSetFolder() const;

    int getBlockSize() const noexcept { return blockSize; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    void renumberRecorders();
    PlayableItem::Ptr makeItem (PlayableItem::PlayableItemType type);

    juce::CriticalSection lock;
    EngineOwner* owner;
    PlayableItem::Ptr rhythmItem;
    juce::ReferenceCountedArray<PlayableItem> recorders;
    int blockSize = 512;
    double sampleRate = 44100.0;
    ItemFactory factory;

    JUCE_LEAK_DETECTOR (JamArray)
};

} // namespace K390
