// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TakeStatus.h"

#include "Locate.h"
#include "lib/Project.h"
#include "lib/Utilities.h"
#include "lib/YXMLLib.h"

namespace K390
{
namespace
{
// The names writeTo produces and ReadXML looks up; idx carries a region's place in the list, 0
// being the newest.
constexpr const char* tagRecord = "OneRecord";
constexpr const char* tagStart = "StartPoint";
constexpr const char* tagEnd = "EndPoint";
constexpr const char* tagFile = "Filename";
constexpr const char* attributeIndex = "idx";

/** A stored position: unsigned decimal text; larger values are held at the 32-bit maximum and
    anything else reads as 0. */
juce::uint32 readPosition (juce::XmlElement* e, const char* tag)
{
    const auto text = YXMLLib::searchGetString (e, tag).trim();

    // Only digits are accepted after trimming, so "-5", "+5", "1e3" and empty text all read as 0.
    if (text.isEmpty() || ! text.containsOnly ("0123456789"))
        return 0;

    // Eleven or more digits already exceed 4294967295 and are clamped without parsing; ten digits
    // are parsed as 64-bit, so "4294967296" clamps to 4294967295.
    if (text.length() > 10)
        return 0xffffffffu;

    const auto value = text.getLargeIntValue();
    return value > 0xffffffffLL ? 0xffffffffu : (juce::uint32) value;
}
} // namespace

// Positions and name come from `other`, but this record drops its own reader instead of sharing
// one, so it needs openReaders before it plays.
OneRecord& OneRecord::operator= (const OneRecord& other)
{
    if (this != &other)
    {
        start = other.start;
        end = other.end;
        fileName = other.fileName;
        reader.reset();
    }

    return *this;
}

//==============================================================================
TakeStatus::TakeStatus (const TakeStatus& other) : UserData() { *this = other; }

// Each region is rebuilt through OneRecord's copy constructor, so the copy holds no readers, and
// clear() deletes the old regions along with their readers.
TakeStatus& TakeStatus::operator= (const TakeStatus& other)
{
    if (this == &other)
        return *this;

    records.clear();

    for (auto* r : other.records)
        records.add (new OneRecord (*r));

    updateLength();
    return *this;
}

void TakeStatus::updateLength() noexcept
{
    // The length is the largest end: regions [0,100) and [50,80) give 100; a relaxed store
    // suffices because readers need only the value.
    juce::uint32 longest = 0;

    for (auto* r : records)
        longest = juce::jmax (longest, r->end);

    length.store (longest, std::memory_order_relaxed);
}

bool TakeStatus::ReadXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    records.clear();

    // Regions are looked up by their idx attribute, so there are at most as many as there are
    // elements of that name.
    int elements = 0;

    for (auto* child : e->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tagRecord))
            ++elements;

    // Indices are tried from 0 and the loop stops at the first missing one: with idx 0, 1 and 3
    // present, elements is 3, idx 2 is missing and idx 3 is never read.
    for (int i = 0; i < juce::jmin (elements, maxRegions); ++i)
    {
        auto* element =
            YXMLLib::searchQuery (e, juce::String (tagRecord) + "," + attributeIndex + "=" + juce::String (i));

        if (element == nullptr)
            break;

        const auto name = YXMLLib::searchGetString (element, tagFile);

        // A region names a file inside the recorder's own folder, nothing else.
        if (! Project::isPlainFileName (name))
        {
            juce::Logger::writeToLog ("Skipped a recorded region whose file is not a plain file name: " + name);
            continue;
        }

        records.add (new OneRecord (readPosition (element, tagStart), readPosition (element, tagEnd), name));
    }

    updateLength();
    return true;
}

bool TakeStatus::writeTo (juce::XmlElement* e) const
{
    if (e == nullptr)
        return false;

    // Children are appended to what `e` already holds; idx is the list index, so ReadXML restores
    // the same newest-first order.
    for (int i = 0; i < records.size(); ++i)
    {
        auto* r = records.getUnchecked (i);
        auto* element = new juce::XmlElement (tagRecord);
        element->setAttribute (attributeIndex, i);
        YXMLLib::addTagAndText (element, tagStart, juce::String ((juce::int64) r->start));
        YXMLLib::addTagAndText (element, tagEnd, juce::String ((juce::int64) r->end));
        YXMLLib::addTagAndText (element, tagFile, r->fileName);
        e->addChildElement (element);
    }

    return true;
}

juce::StringArray TakeStatus::getFileNames() const
{
    juce::StringArray names;

    for (auto* r : records)
        names.add (r->fileName);

    return names;
}

//==============================================================================
void TakeStatus::openReaders (const juce::File& folder, const TakeStatus* loaded)
{
    for (auto* r : records)
    {
        // The old reader goes first, so a region whose file is now missing or unplayable ends with
        // no reader rather than a stale one.
        r->reader.reset();

        if (! Project::isPlainFileName (r->fileName))
            continue;

        const auto path = folder.getChildFile (r->fileName);

        if (! path.existsAsFile())
            continue;

        // The same file (or its copy in a folder the take moved to) is read once.
        if (loaded != nullptr)
        {
            for (auto* other : loaded->records)
            {
                // Matching is by file name alone, and the first region of `loaded` with that name
                // and a reader wins.
                if (other->fileName == r->fileName && other->reader != nullptr)
                {
                    r->reader = WaveFile::shareReader (*other->reader);
                    break;
                }
            }
        }

        if (r->reader == nullptr)
            r->reader = std::make_unique<WaveFile> (path);

        if (r->reader != nullptr && ! r->reader->isPlayable())
        {
            juce::Logger::writeToLog ("A recorded region cannot be played: "
                                      + folder.getChildFile (r->fileName).getFullPathName());
            r->reader.reset();
        }
    }
}

void TakeStatus::closeReaders()
{
    for (auto* r : records)
        r->reader.reset();
}

void TakeStatus::swapTakes (TakeStatus& other)
{
    const LocateHold sl;
    records.swapWith (other.records);
    updateLength();
    other.updateLength();
}

void TakeStatus::clear()
{
    // The old regions end up in `empty`, which deletes them when it goes out of scope, after
    // swapTakes has released the lock.
    TakeStatus empty;
    swapTakes (empty);
}

void TakeStatus::addRegion (std::unique_ptr<OneRecord> region, std::unique_ptr<OneRecord> merged)
{
    // Deleted after the lock is released.
    juce::OwnedArray<OneRecord> replaced;

    {
        const LocateHold sl;
        records.insert (0, region.release());

        if (merged != nullptr)
        {
            // Everything after index 0 is moved out: from [R, A, B], B and then A go to
            // `replaced`, and appending the merged M leaves [R, M].
            while (records.size() > 1)
                replaced.add (records.removeAndReturn (records.size() - 1));

            records.add (merged.release());
        }

        updateLength();
    }
}

//==============================================================================
void TakeStatus::processPlay (juce::int64 position, float* const* out, int offset, int count, int fade) const noexcept
{
    const juce::int64 blockEnd = position + count;

    // From the oldest region to the newest, so that newer ones replace older audio.
    for (int i = records.size(); --i >= 0;)
    {
        const auto* r = records.getUnchecked (i);

        // A region without a playable reader adds neither audio nor fades, so older audio plays
        // through it unbroken.
        if (! r->canPlay())
            continue;

        const juce::int64 start = r->start;
        const juce::int64 end = r->end;

        // Regions whose audio and fades lie wholly outside this block.
        if (end + fade <= position || start - fade >= blockEnd)
            continue;

        // The region's frames, limited to [start, end).
        const juce::int64 from = juce::jmax (position, start);
        const juce::int64 to = juce::jmin (blockEnd, end);

        // The region's first frame in this block lands at offset + (from - position): with
        // position 1000, count 512, start 1200 and end past 1512, file frames 0 to 311 go to index
        // offset + 200 on.
        if (from < to)
            r->reader->processPlay (from - start, out, offset + (int) (from - position), (int) (to - from));

        for (int ch = 0; ch < 2; ++ch)
        {
            float* samples = out[ch] + offset;
            // Following the argument order MergeFade gives IPExec, these fade the whole block in
            // from start and from end and out towards each, over `fade` samples, so audio already
            // written dips out and back in at both edges.
            Utilities::IPExec (true, fade, position, start, count, samples);
            Utilities::IPExec (true, fade, position, end, count, samples);
            Utilities::IPExec (false, fade, position, end - fade, count, samples);
            Utilities::IPExec (false, fade, position, start - fade, count, samples);
        }
    }
}

} // namespace K390
