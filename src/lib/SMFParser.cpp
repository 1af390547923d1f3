// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SMFParser.h"

#include "Interruption.h"
#include "Utilities.h"
#include "YException.h"

namespace
{
/** The layout of the two chunk headers a pattern file starts with. */
struct SmfLayout
{
    static constexpr int headerId = 0;  // "MThd"
    static constexpr int format = 8;    // 16-bit big-endian, must be 0
    static constexpr int division = 12; // 16-bit big-endian ticks per quarter note
    static constexpr int trackId = 14;  // "MTrk"
    static constexpr int firstEvent = 22;
    static constexpr int maxQuantityBytes = 4; // a variable-length number has at most 4 bytes
    static constexpr int metaEndOfTrack = 0x2f;
};

/** Reading position over the loaded bytes; every read checks the end. */
struct Reader
{
    const SMFLoader& data;
    int pos;

    bool atEnd() const noexcept { return pos >= data.getFileSize(); }

    bool byte (int& out) noexcept
    {
        out = data.MessageOut (pos);

        if (out < 0)
            return false;

        ++pos;
        return true;
    }

    bool peek (int& out) const noexcept
    {
        out = data.MessageOut (pos);
        return out >= 0;
    }

    bool skip (juce::uint32 n) noexcept
    {
        if ((juce::int64) pos + n > data.getFileSize())
            return false;

        pos += (int) n;
        return true;
    }

    /** A variable-length number: 0 when it runs past the data, -1 when it is too long. */
    int quantity (juce::uint32& out) noexcept
    {
        out = 0;

        for (int i = 0; i < SmfLayout::maxQuantityBytes; ++i)
        {
            int b = 0;

            if (! byte (b))
                return 0;

            out = (out << 7) | (juce::uint32) (b & 0x7f);

            if ((b & 0x80) == 0)
                return 1;
        }

        return -1;
    }
};

bool matches (const SMFLoader& data, int offset, const char* id)
{
    for (int i = 0; i < 4; ++i)
        if (data.MessageOut (offset + i) != (int) (juce::uint8) id[i])
            return false;

    return true;
}

/** Writes `message` to the application's log, as every error object does when it is made. */
void logError (const juce::String& message) { const YException logged (message); }

int word (const SMFLoader& data, int offset) { return (data.MessageOut (offset) << 8) | data.MessageOut (offset + 1); }
} // namespace

//==============================================================================
int SMFLoader::ReadFile (const juce::String& path)
{
    bytes.clear();
    refusal.clear();
    const juce::File file (path);

    if (! file.exists())
        return 0;

    juce::MemoryBlock block;

    if (const auto read = Utilities::readRegularFile (file, maxFileSize, block); read.failed())
    {
        refusal = read.getErrorMessage();
        return 0;
    }

    return setData (block.getData(), block.getSize());
}

int SMFLoader::setData (const void* data, size_t size)
{
    bytes.clear();
    refusal.clear();

    if (size > (size_t) maxFileSize)
    {
        refusal = "larger than " + juce::String (maxFileSize) + " bytes";
        return 0;
    }

    const auto* p = static_cast<const juce::uint8*> (data);
    bytes.assign (p, p + size);
    return (int) bytes.size();
}

int SMFLoader::MessageOut (int pos) const noexcept
{
    return juce::isPositiveAndBelow (pos, (int) bytes.size()) ? bytes[(size_t) pos] : -1;
}

//==============================================================================
SMFParser::SMFParser() : loader (std::make_unique<SMFLoader>()) {}

SMFParser::~SMFParser() = default;

void SMFParser::loadSMF (const juce::String& path)
{
    filePath = path;
    const int size = loader->ReadFile (path);
    juce::ignoreUnused (size);
}

void SMFParser::loadData (const void* data, size_t size)
{
    filePath.clear();
    loader->setData (data, size);
}

bool SMFParser::fail (const char* message, const juce::String& reason)
{
    lastError = message;
    lastReason = reason;

    // One line that says which file it was and why it was refused.
    juce::String line (message);

    if (filePath.isNotEmpty())
        line << ": " << filePath;

    if (reason.isNotEmpty())
        line << " (" << reason << ")";

    logError (line);
    return false;
}

bool SMFParser::executeParse (juce::OwnedArray<Note>& notes)
{
    lastError.clear();
    lastReason.clear();
    const auto& data = *loader;

    if (data.getRefusal().isNotEmpty())
        return fail (errorLoading, data.getRefusal());

    if (data.getFileSize() < SmfLayout::firstEvent || ! matches (data, SmfLayout::headerId, "MThd")
        || ! matches (data, SmfLayout::trackId, "MTrk"))
        return fail (errorChunkHeader);

    if (word (data, SmfLayout::format) != 0)
        return fail (errorFormat);

    // Ticks per quarter note; 0 would divide by zero and a set top bit means SMPTE frames.
    const int division = word (data, SmfLayout::division);

    if (division == 0 || (division & 0x8000) != 0)
        return fail (errorDivision);

    const float secondsFactor = 60.0f / (float) division;
    const auto lastTick = (juce::uint64) maxBeats * (juce::uint64) division;
    Reader r{ data, SmfLayout::firstEvent };
    juce::uint64 ticks = 0, chordTick = 0;
    int status = 0, read = 0, atOnce = 0;

    while (! r.atEnd())
    {
        juce::uint32 delta = 0;
        const int q = r.quantity (delta);

        if (q < 0)
            return fail (errorData);

        if (q == 0)
            break;

        // Times stay below the longest pattern, so they neither wrap nor lose their precision.
        ticks += delta;

        if (ticks > lastTick)
            return fail (errorLimit, "an event later than " + juce::String (maxBeats) + " quarter notes");

        int next = 0;

        if (! r.peek (next))
            break;

        if ((next & 0x80) != 0)
        {
            status = next;
            ++r.pos;
        }

        const int kind = status & 0xf0;

        if (kind == 0x80 || kind == 0x90)
        {
            int key = 0, velocity = 0;

            if (! r.byte (key) || ! r.byte (velocity))
                break;

            if (++read > maxNotes)
                return fail (errorLimit, "more than " + juce::String (maxNotes) + " notes");

            atOnce = (read > 1 && ticks == chordTick) ? atOnce + 1 : 1;
            chordTick = ticks;

            if (atOnce > maxNotesAtOnce)
                return fail (errorLimit, "more than " + juce::String (maxNotesAtOnce) + " notes at one time");

            // A long file is given up at once when the program is asked to quit.
            if ((read & 1023) == 0 && K390::Interruption::requested())
                return fail (errorLoading, "interrupted");

            notes.add (new Note (secondsFactor * (float) ticks, status & 0x0f, key & 0x7f,
                                 kind == 0x90 ? NoteOn : NoteOff, velocity & 0x7f, 0));
        }
        else if (kind == 0xa0 || kind == 0xb0 || kind == 0xe0)
        {
            if (! r.skip (2))
                break;
        }
        else if (kind == 0xc0 || kind == 0xd0)
        {
            if (! r.skip (1))
                break;
        }
        else if (status == 0xf0 || status == 0xf7)
        {
            juce::uint32 length = 0;
            const int ql = r.quantity (length);

            if (ql < 0)
                return fail (errorData);

            if (ql == 0 || ! r.skip (length))
                break;
        }
        else if (status == 0xff)
        {
            int type = 0;

            if (! r.byte (type))
                break;

            if (type == SmfLayout::metaEndOfTrack && data.MessageOut (r.pos) == 0)
            {
                notes.add (new Note (secondsFactor * (float) ticks, Note::endMarkerChannel, 0, NoteOff, 0, 0));
                return true;
            }

            juce::uint32 length = 0;
            const int ql = r.quantity (length);

            if (ql < 0)
                return fail (errorData);

            if (ql == 0 || ! r.skip (length))
                break;
        }
        // Any other status (system common and real-time, or none yet) has no data bytes here.
    }

    return fail (errorEndOfTrack);
}
