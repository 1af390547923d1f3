// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "JamArray.h"

#include "Locate.h"

#include "lib/AppSetting.h"
#include "lib/Project.h"
#include "lib/EngineOwner.h"
#include "Synchronizer.h"

namespace K390
{

JamArray::JamArray (EngineOwner* ownerToUse) : owner (ownerToUse)
{
    recorders.ensureStorageAllocated (8);
}

// The source's lock makes the rhythm machine and recorder list a consistent pair; the factory,
// rate and block size keep their defaults of 512 samples and 44100.
JamArray::JamArray (const JamArray& other) : juce::ReferenceCountedObject()
{
    const juce::ScopedLock sl (other.lock);
    owner = other.owner;
    rhythmItem = other.rhythmItem;
    recorders = other.recorders;
}

void JamArray::setItemFactory (ItemFactory newFactory)
{
    const juce::ScopedLock sl (lock);
    factory = std::move (newFactory);
}

void JamArray::prepare (double newSampleRate, int newBlockSize)
{
    const juce::ScopedLock sl (lock);

    if (rhythmItem != nullptr)
        rhythmItem->prepare (newSampleRate, newBlockSize);

    for (auto* r : recorders)
        r->prepare (newSampleRate, newBlockSize);

    // Stored after the items are prepared, so items made later through makeItem() get the same
    // values.
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
}

juce::String JamArray::getToolSetFolder() const
{
    if (owner == nullptr)
        return {};

    AppSetting* settings = nullptr;
    // The settings come through the owner's direct call; if no settings are answered, the folder
    // is empty.
    owner->DirectCall (EngineOwner::GetAppSetting, 0, 0, 0, &settings);
    return settings != nullptr ? settings->CurrentProject : juce::String();
}

juce::String JamArray::resolvePath (const juce::String& file) const
{
    // An empty or absolute name is returned unchanged; "take.wav" becomes the Tool Set folder,
    // then the separator, then "take.wav".
    if (file.isEmpty() || juce::File::isAbsolutePath (file))
        return file;

    return getToolSetFolder() + juce::File::getSeparatorString() + file;
}

bool JamArray::addItem (PlayableItem::PlayableItemType type, const juce::String& file)
{
    const juce::ScopedLock sl (lock);
    const auto path = resolvePath (file);
    const auto folder = getToolSetFolder();

    switch (type)
    {
        case PlayableItem::RhythmMachine:
        {
            // Refused while a rhythm machine exists or when there is no factory.
            if (rhythmItem != nullptr || factory == nullptr)
                return false;

            auto item = factory (type);

            if (item == nullptr)
                return false;

            rhythmItem = item;
            // Prepared before its setting is read, so reading sees the current rate and block
            // size.
            rhythmItem->prepare (sampleRate, blockSize);

            // When the setting cannot be read, the new machine is dropped; the call answers true
            // in either case.
            if (! rhythmItem->readSetting (path, folder))
                rhythmItem = nullptr;

            return true;
        }

        case PlayableItem::RecorderItem:
        {
            if (factory == nullptr)
                return false;

            auto item = factory (type);

            if (item == nullptr)
                return false;

            // The recorder's index is its position, and its name counts from 1, so a third
            // recorder becomes "Recorder 3"; the result of readSetting is ignored, so the recorder
            // stays even if reading fails.
            recorders.add (item);
            item->setIndex (recorders.size() - 1);
            item->prepare (sampleRate, blockSize);
            item->readSetting (path, folder);
            item->setName ("Recorder " + juce::String (recorders.size()));
            return true;
        }

        default:
            // An unknown type asserts in debug builds and answers false.
            jassertfalse;
            return false;
    }
}

bool JamArray::removeItem (PlayableItem::PlayableItemType type, int index)
{
    const juce::ScopedLock sl (lock);

    switch (type)
    {
        case PlayableItem::RhythmMachine:
            if (rhythmItem == nullptr)
                return false;

            rhythmItem = nullptr;
            return true;

        case PlayableItem::RecorderItem:
            if (! juce::isPositiveAndBelow (index, recorders.size()))
                return false;

            // Later recorders move down one place, for example index 2 becomes 1, and renumbering
            // makes their indices match again; names given when they were added stay as they are.
            recorders.remove (index);
            renumberRecorders();
            return true;

        default:
            jassertfalse;
            return false;
    }
}

PlayableItem::Ptr JamArray::swapRhythmItem (PlayableItem::Ptr item)
{
    const juce::ScopedLock sl (lock);
    // After the swap, the parameter holds the item that was replaced, which is returned.
    std::swap (rhythmItem, item);
    return item;
}

PlayableItem::Ptr JamArray::makeItem (PlayableItem::PlayableItemType type)
{
    if (factory == nullptr)
        return nullptr;

    auto item = factory (type);

    if (item != nullptr)
        item->prepare (sampleRate, blockSize);

    return item;
}

void JamArray::update (const Project& toolSet)
{
    // The whole update runs under the lock, so the collection is never seen half changed by a
    // snapshot copy.
    const juce::ScopedLock sl (lock);
    const auto folder = getToolSetFolder();

    // A Tool Set starts with the transport at zero and no loop.
    Synchronizer::getInstance()->getState().Reset();

    // An empty song file list drops the rhythm machine; otherwise an existing one is reused and
    // reads the first song file.
    if (toolSet.SongFile.isEmpty())
    {
        rhythmItem = nullptr;
    }
    else
    {
        if (rhythmItem == nullptr)
            rhythmItem = makeItem (PlayableItem::RhythmMachine);

        if (rhythmItem != nullptr && ! rhythmItem->readSetting (resolvePath (toolSet.SongFile[0]), folder))
            rhythmItem = nullptr;
    }

    if (rhythmItem != nullptr)
        rhythmItem->SetPreCnt (toolSet.PreCount); // swaps its count-in in under g_cLocateLock itself

    for (int i = 0; i < toolSet.RecorderFile.size(); ++i)
    {
        // Grows the list up to position i; if the factory fails, the loop stops and position i
        // stays absent.
        while (recorders.size() < i + 1)
        {
            auto item = makeItem (PlayableItem::RecorderItem);

            if (item == nullptr)
                break;

            recorders.add (item);
            item->setName ("Recorder " + juce::String (recorders.size()));
        }

        // Indexing past the end answers null, so a recorder that could not be made is skipped.
        if (auto* recorder = recorders[i].get())
            recorder->readSetting (resolvePath (toolSet.RecorderFile[i]), folder);
    }

    // Recorders beyond the file count are dropped, so three recorders with two files leaves two.
    recorders.removeRange (toolSet.RecorderFile.size(), recorders.size());
    // Recorders added by the loop above got no index, so every index is set here.
    renumberRecorders();
}

void JamArray::renumberRecorders()
{
    for (int i = 0; i < recorders.size(); ++i)
        recorders.getUnchecked (i)->setIndex (i);
}

} // namespace K390
