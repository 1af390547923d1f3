// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/UserData.h"
#include "WaveFile.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace K390
{

/** One recorded region of a take: the timeline positions [start, end) in samples, the WAV file
    that holds it (a plain file name inside the recorder's data folder) and, once the take's
    readers are open, a reader of that file. Copies never copy the reader. */
class OneRecord
{
public:
    OneRecord() = default;
    OneRecord (juce::uint32 startPosition, juce::uint32 endPosition, const juce::String& name)
        : start (startPosition),
          end (endPosition),
          fileName (name)
    {
    }
    OneRecord (const OneRecord& other) : start (other.start), end (other.end), fileName (other.fileName) {}
    OneRecord& operator= (const OneRecord& other);
    virtual ~OneRecord() = default;

    /** Whether the region has a reader that can play. */
    bool canPlay() const noexcept { return reader != nullptr && reader->isPlayable(); }

    juce::uint32 start = 0;
    juce::uint32 end = 0;
    juce::String fileName;
    std::unique_ptr<WaveFile> reader;

    JUCE_LEAK_DETECTOR (OneRecord)
};

/** The regions of a recorder's take, newest first (index 0). A take plays its regions from the
    oldest to the newest, each newer one replacing the older audio where it has frames, with 10 ms
    fades around every region so that the older audio dips out and back in around it.

    Stored as "OneRecord" elements with the attribute "idx" = 0, 1, 2 ... and the children
    "StartPoint", "EndPoint" and "Filename".

    Threads. The take a recorder plays is read by the audio thread (processPlay) inside the
    block's g_cLocateLock. Its region list changes only on the message thread, and only by
    swapTakes() or addRegion(), which take g_cLocateLock for the swap itself: readers are opened
    before and closed after, outside the lock. Everything else reads on the message thread.
*/
class TakeStatus : public UserData
{
public:
    TakeStatus() = default;
    /** A copy of the regions without their readers. */
    TakeStatus (const TakeStatus& other);
    TakeStatus& operator= (const TakeStatus& other);

    bool ReadXML (juce::XmlElement* e) override;
    bool WriteXML (juce::XmlElement* e) override { return writeTo (e); }
    bool writeTo (juce::XmlElement* e) const;

    int size() const noexcept { return records.size(); }
    const OneRecord* operator[] (int index) const noexcept { return records[index]; }

    /** The take's length: the largest region end (0 when empty). Any thread. */
    juce::uint32 getLength() const noexcept { return length.load (std::memory_order_relaxed); }

    /** Opens a reader for every region from `folder`; a region whose file is missing or not
        playable keeps no reader (and is skipped in playback). Where `loaded` (may be null) has a
        reader of a file of the same name (the same file, or the one it was copied from), its
        samples are shared instead of reading the file again. */
    void openReaders (const juce::File& folder, const TakeStatus* loaded = nullptr);
    void closeReaders();

    /** Exchanges the regions (with their readers) of this take and `other` under g_cLocateLock. */
    void swapTakes (TakeStatus& other);

    /** Empties the take (under g_cLocateLock); the regions are deleted afterwards. */
    void clear();

    /** Adds a new newest region (with its reader) under g_cLocateLock. When `merged` is given, it
        replaces the two regions that were there: the take then holds `region` and `merged`.
        The replaced regions are deleted afterwards, outside the lock. */
    void addRegion (std::unique_ptr<OneRecord> region, std::unique_ptr<OneRecord> merged);

    /** Writes `count` samples of the take for positions from `position` on into out[0] and
        out[1] from index `offset` (on top of what is there: regions overwrite only the frames they
        have, and the fades scale the whole output). `fade` is the fade length in samples. Audio
        thread: no lock, no allocation. */
    void processPlay (juce::int64 position, float* const* out, int offset, int count, int fade) const noexcept;

    /** The file names of the regions. */
    juce::StringArray getFileNames() const;

    /** Upper bound on the regions read from one element (the XML cannot name more). */
    static constexpr int maxRegions = 1024;

private:
    void updateLength() noexcept;

    juce::OwnedArray<OneRecord> records;
    std::atomic<juce::uint32> length{ 0 };

    JUCE_LEAK_DETECTOR (TakeStatus)
};

} // namespace K390
