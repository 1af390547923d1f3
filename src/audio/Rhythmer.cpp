// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Rhythmer.h"

#include "lib/AppInfo.h"
#include "lib/EngineOwner.h"
#include "Synchronizer.h"

#include <cstring>
#include <map>

namespace K390
{
namespace
{
constexpr int midiEventBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + 3; // time, size, 3 bytes
constexpr int midiRoom = Rhythmer::maxEventsPerBlock * midiEventBytes; // what one block may carry, preallocated
constexpr int maxScannedPerBlock = 4 * Rhythmer::maxEventsPerBlock;

/** Loading an instrument asks it for its description once per file and process. */
juce::CriticalSection descriptionLock;
std::map<juce::String, juce::PluginDescription>& descriptions()
{
    static std::map<juce::String, juce::PluginDescription> map;
    return map;
}

/** Appends a three-byte event at the end of `midi`, whose events are all at or before `offset`;
    false when the room prepared for the block is full (nothing is added). Linear where
    MidiBuffer::addEvent() would search the whole buffer for the place of every event, and never
    allocates: the buffer's storage is reserved in advance. */
bool appendInOrder (juce::MidiBuffer& midi, const juce::uint8 (&bytes)[3], int offset) noexcept
{
    auto& data = midi.data;
    const int at = data.size();

    // The constructor reserved midiRoom bytes, and clearing a buffer keeps its storage.
    if (at + midiEventBytes > midiRoom)
        return false;

    data.insertMultiple (at, 0, midiEventBytes);
    auto* d = data.begin() + at;
    juce::writeUnaligned<juce::int32> (d, offset);
    juce::writeUnaligned<juce::uint16> (d + sizeof (juce::int32), (juce::uint16) 3);
    std::memcpy (d + sizeof (juce::int32) + sizeof (juce::uint16), bytes, 3);
    return true;
}
} // namespace

//==============================================================================
juce::File Rhythmer::getDefaultInstrument()
{
    return juce::File (AppInfo::getResourcePath()).getChildFile (instrumentName).withFileExtension (instrumentSuffix);
}

juce::File Rhythmer::getPreviewFolder()
{
    return AppInfo::getPreviewFolder();
}

Rhythmer::Rhythmer (EngineOwner* ownerToUse, const juce::File& instrument)
    : PlayableItem (RhythmMachine, ownerToUse)
{
    drumInstance = createInstance (instrument);
    bassInstance = createInstance (instrument);
    flushLeft.assign ((size_t) flushLength, 0.0f);
    flushRight.assign ((size_t) flushLength, 0.0f);
    drumMidi.ensureSize (midiRoom);
    bassMidi.ensureSize (midiRoom);
    bassLevel = std::make_unique<TypeLibVolumePdl> (ownerToUse);
    drumLevel = std::make_unique<TypeLibVolumePdl> (ownerToUse);
}

Rhythmer::~Rhythmer()
{
    // Nothing reaches an item that is being destroyed (the last snapshot holding it has been
    // released), so the instances are torn down without holding the audio thread out.
    for (auto* instance : {drumInstance.get(), bassInstance.get()})
        if (instance != nullptr)
            instance->releaseResources();
}

std::unique_ptr<juce::AudioPluginInstance> Rhythmer::createInstance (const juce::File& instrument)
{
    if (!instrument.existsAsFile())
        return nullptr;

    juce::VSTPluginFormat format;
    juce::PluginDescription description;

    {
        const juce::ScopedLock sl (descriptionLock);
        const auto key = instrument.getFullPathName();
        auto found = descriptions().find (key);

        if (found == descriptions().end())
        {
            juce::OwnedArray<juce::PluginDescription> types;
            format.findAllTypesForFile (types, key);

            if (types.isEmpty())
                return nullptr;

            found = descriptions().emplace (key, *types[0]).first;
        }

        description = found->second;
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (description, rhythmSampleRate, 512, error);

    if (instance != nullptr)
        instance->setPlayConfigDetails (0, 2, rhythmSampleRate, 512);

    return instance;
}

//==============================================================================
void Rhythmer::prepare (double sampleRate, int blockSize)
{
    blockSize = juce::jmax (1, blockSize);

    // No lock: prepare() runs before the item is published or while no device runs (see
    // PlayableItem), so no block can drive the instances meanwhile.
    if (capacity < blockSize)
    {
        for (auto* b : { &bassLeft, &bassRight, &drumLeft, &drumRight })
            b->assign ((size_t) blockSize, 0.0f);

        capacity = blockSize;
    }

    for (auto* instance : { drumInstance.get(), bassInstance.get() })
    {
        if (instance != nullptr)
        {
            instance->setPlayConfigDetails (0, 2, sampleRate, capacity);
            instance->prepareToPlay (sampleRate, capacity);
        }
    }

    for (auto* level : {bassLevel.get(), drumLevel.get()})
    {
        level->setSampleRate (sampleRate);
        level->setBlockSize (capacity);
    }
}

int Rhythmer::usableTempo() const noexcept { return getCurrentState()->getUsableTempo(); }

juce::uint32 Rhythmer::samplePosition (float pointPlay, int tempo) noexcept
{
    const int bpm = juce::jlimit (PlayState::minTempo, PlayState::maxTempo, tempo);
    // In double and multiplied first: a whole number of beats lands on its exact sample (dividing
    // in float first put 8 bars at 144 BPM one sample early).
    const double samples = (double) pointPlay * rhythmSampleRate / (double) bpm;

    if (!(samples > 0.0))
        return 0;

    return samples >= 4294967295.0 ? 0xffffffffu : (juce::uint32) samples;
}

std::vector<Rhythmer::TimedEvent> Rhythmer::buildTimeline (const juce::OwnedArray<Note>& notes, int tempo) const
{
    std::vector<TimedEvent> events;
    events.reserve ((size_t) notes.size());

    for (auto* n : notes)
    {
        const int channel = n->getTimbreType();
        const bool on = n->getNoteType() == NoteOn;
        const int kind = on ? 0x90 : 0x80;
        events.push_back ({samplePosition (n->getPointPlay(), tempo), (juce::uint8) (kind | (channel & 0x0f)),
                           (juce::uint8) juce::jlimit (0, 127, n->getNoteNumber()),
                           (juce::uint8) juce::jlimit (0, 127, n->getVelocity()), channel == drumChannel,
                           channel == bassChannel});
    }

    return events;
}

void Rhythmer::install (std::vector<TimedEvent>&& newTimeline, juce::uint32 length)
{
    {
        const LocateHold sl;
        timeline.swap (newTimeline);
        songLength.store (length);
        nextNoteIndex = 0;
        seekNeeded = true;
    }

    // The old time line is freed here, on the message thread.
    newTimeline.clear();
}

//==============================================================================
void Rhythmer::setOnOff (bool on)
{
    getCurrentState()->setCountInEnabled (on);
    onOff.store (on);
    song.onOff = on ? 1 : 0;
}

void Rhythmer::setRepeat (bool shouldRepeat)
{
    repeat.store (shouldRepeat);
    song.repeat = shouldRepeat ? 1 : 0;
}

void Rhythmer::setDrumMute (bool mute)
{
    drumMute.store (mute);
    song.rhythmMute = mute ? 1 : 0;
}

void Rhythmer::setBassMute (bool mute)
{
    bassMute.store (mute);
    song.bassMute = mute ? 1 : 0;
}

void Rhythmer::setDrumLv (int level)
{
    level = juce::jlimit (0, 100, level);
    drumLevel->setLevel ((float) level / 100.0f);
    song.rhythmLv = level;
}

void Rhythmer::setBassLv (int level)
{
    level = juce::jlimit (0, 100, level);
    bassLevel->setLevel ((float) level / 100.0f);
    song.bassLv = level;
}

juce::String Rhythmer::getDrumLvdB()
{
    juce::String text;
    drumLevel->getPrmDisp (1, text);
    return text;
}

juce::String Rhythmer::getBassLvdB()
{
    juce::String text;
    bassLevel->getPrmDisp (1, text);
    return text;
}

int Rhythmer::getNumDrumKits() const
{
    return drumInstance != nullptr ? juce::jmax (0, drumInstance->getParameters().size() - drumKitBase) : 0;
}

int Rhythmer::getNumBassPrograms() const
{
    return bassInstance != nullptr ? juce::jmin (drumKitBase, bassInstance->getParameters().size()) : 0;
}

void Rhythmer::setRhythmVoice (int kit)
{
    const int kits = getNumDrumKits();
    kit = kits > 0 ? juce::jlimit (0, kits - 1, kit) : juce::jmax (0, kit);
    song.rhythmVoice = kit;

    if (kits > 0)
        drumInstance->getParameters()[drumKitBase + kit]->setValue (0.0f);
}

void Rhythmer::setBassVoice (int program)
{
    const int programs = getNumBassPrograms();
    program = programs > 0 ? juce::jlimit (0, programs - 1, program) : juce::jmax (0, program);
    song.bassVoice = program;

    if (programs > 0)
        bassInstance->getParameters()[program]->setValue (0.0f);
}

void Rhythmer::setRootChord (int semitones)
{
    semitones = juce::jlimit (-maxSemitones, maxSemitones, semitones);
    song.rootChord = semitones;

    if (semitones != getBassTransposition())
    {
        // Notes held at the old key would never hear their note off: the block that first plays
        // the new key silences the bass first.
        const LocateHold sl;
        bassTransposition.store (semitones);
        pendingFlush.fetch_or (flushBass);
    }
}

juce::String Rhythmer::getDrumKitName (int kit) const
{
    if (kit < 0 || kit >= getNumDrumKits())
        return {};

    return drumInstance->getParameters()[drumKitBase + kit]->getName (64);
}

juce::String Rhythmer::getBassProgsName (int program) const
{
    if (program < 0 || program >= getNumBassPrograms())
        return {};

    return bassInstance->getParameters()[program]->getName (64);
}

//==============================================================================
juce::String Rhythmer::transMeasureAndBeat (juce::uint32 position) const
{
    const auto length = songLength.load();
    juce::uint32 target = position;

    if (song.repeat != 0)
        target = length != 0 ? position % length : 0;

    const auto beat = (juce::int64) (60.0f / (float) usableTempo() * (float) rhythmSampleRate);
    juce::int64 sum = 0;
    int bar = 0;

    for (auto* p : patterns)
    {
        const int beatsPerBar = p->getBeatsPerBar();

        for (int b = 0; b < juce::jmax (0, p->barLen); ++b, ++bar)
        {
            for (int k = 0; k < beatsPerBar; ++k)
            {
                sum += beat;

                if (sum > (juce::int64) target)
                    return juce::String (bar) + "/" + juce::String (k);
            }
        }
    }

    return "0/0";
}

juce::String Rhythmer::getMeasureAndBeat() const { return transMeasureAndBeat (getCurrentState()->getPosition()); }

//==============================================================================
void Rhythmer::StreamerStoppedOrLooped()
{
    const LocateHold sl;
    pendingFlush.fetch_or (flushBass | flushDrums);
}

void Rhythmer::LocateHadJumped (juce::uint32)
{
    const LocateHold sl;
    pendingFlush.fetch_or (flushBass | flushDrums);
}

void Rhythmer::flushIfRequested() noexcept
{
    if (const int parts = pendingFlush.exchange (0); parts != 0)
        flush ((parts & flushBass) != 0, (parts & flushDrums) != 0);
}

void Rhythmer::flush (bool bass, bool drums) noexcept
{
    // Only the thread that renders the blocks runs this, before its next block: the instances
    // are never driven from two threads at once, and an instance that has not rendered since the
    // request sounds exactly as if it had been silenced then.
    auto silence = [this] (juce::AudioPluginInstance* instance, int channel, juce::MidiBuffer& midi)
    {
        if (instance == nullptr || capacity == 0)
            return;

        for (int done = 0; done < flushLength; done += capacity)
        {
            const int n = juce::jmin (capacity, flushLength - done);
            midi.clear();

            if (done == 0)
                midi.addEvent (juce::MidiMessage::allSoundOff (channel + 1), 0);

            float* channels[2] = {flushLeft.data(), flushRight.data()};
            juce::AudioBuffer<float> buffer (channels, 2, n);
            instance->processBlock (buffer, midi);
        }

        midi.clear();
    };

    if (bass)
        silence (bassInstance.get(), bassChannel, bassMidi);

    if (drums)
        silence (drumInstance.get(), drumChannel, drumMidi);

    seekNeeded = true;
}

void Rhythmer::reserveMidiRoom()
{
    // The framework's VST2 host swaps the MIDI buffer it is handed with one of its own at every
    // block, so the storage of the two takes turns between this object and the host. Both get the
    // room of a full block here, off the audio thread: each instance is handed an empty block with
    // a buffer that has the room, which leaves it with the host, and the buffer that comes back
    // gets it too. No block's events make either grow after that.
    const LocateHold sl;

    if (capacity == 0)
        return;

    for (auto [instance, midi] :
         { std::pair (drumInstance.get(), &drumMidi), std::pair (bassInstance.get(), &bassMidi) })
    {
        if (instance == nullptr)
            continue;

        midi->clear();
        midi->ensureSize (midiRoom);
        float* channels[2] = { flushLeft.data(), flushRight.data() };
        juce::AudioBuffer<float> empty (channels, 2, 0);
        instance->processBlock (empty, *midi);
        midi->clear();
        midi->ensureSize (midiRoom);
    }
}

//==============================================================================
int Rhythmer::lowerBound (juce::uint32 position) const noexcept
{
    const auto it = std::lower_bound (timeline.begin(), timeline.end(), position,
                                      [] (const TimedEvent& e, juce::uint32 p) { return e.position < p; });
    return (int) (it - timeline.begin());
}

void Rhythmer::queue (const TimedEvent& e, int offset) noexcept
{
    const bool noteOff = (e.status & 0xf0) == 0x80;
    const bool sounding = onOff.load (std::memory_order_relaxed);

    const bool release = noteOff || e.velocity == 0;

    // Events come in time order, so each goes at the end of its buffer. A crowded block keeps
    // room for the releases of what already sounds: note ons stop first.
    auto add = [release, offset] (juce::MidiBuffer& midi, const juce::uint8 (&bytes)[3])
    {
        if (release || midi.data.size() < maxNoteOnsPerBlock * midiEventBytes)
            appendInOrder (midi, bytes, offset);
    };

    if (e.drum && ((sounding && ! drumMute.load (std::memory_order_relaxed)) || release))
    {
        const juce::uint8 bytes[] = {(juce::uint8) ((e.status & 0xf0) | drumChannel), e.key, e.velocity};
        add (drumMidi, bytes);
    }
    else if (e.bass && ((sounding && ! bassMute.load (std::memory_order_relaxed)) || release))
    {
        const int key = juce::jlimit (0, 127, (int) e.key + getBassTransposition());
        const juce::uint8 bytes[] = {(juce::uint8) ((e.status & 0xf0) | bassChannel), (juce::uint8) key, e.velocity};
        add (bassMidi, bytes);
    }
}

void Rhythmer::processPlay (juce::uint32 position, const float**, float** out, int offset, int count)
{
    flushIfRequested();

    // Blocks longer than the buffers are played in pieces; the scan carries on across them.
    for (int done = 0; done < count && capacity > 0; done += capacity)
        playChunk (position + (juce::uint32) done, out, offset + done, juce::jmin (capacity, count - done));
}

void Rhythmer::playChunk (juce::uint32 position, float** out, int offset, int count) noexcept
{
    drumMidi.clear();
    bassMidi.clear();

    const auto length = songLength.load (std::memory_order_relaxed);
    const bool repeats = repeat.load (std::memory_order_relaxed);

    if (repeats && length > 0 && trainer.getSettings().on)
    {
        playTrainedChunk (position, out, offset, count);
        return;
    }

    passStart = -1;
    const int total = (int) timeline.size();

    // A song of length 0 plays nothing; one that does not repeat plays nothing past its end.
    if (length > 0 && (repeats || position <= length))
    {
        const juce::uint32 start = repeats ? position % length : position;

        if (seekNeeded || start != expectedStart)
            nextNoteIndex = lowerBound (start);

        seekNeeded = false;
        juce::int64 base = -(juce::int64) start; // block offset of song position 0
        int i = nextNoteIndex;

        // However many notes a song crowds into a block (or however often a very short song
        // starts again inside it), a block looks at no more than this many; the rest of such a
        // block is left out, and the next block finds its place afresh.
        int scanLeft = maxScannedPerBlock;

        for (;;)
        {
            for (; i < total && --scanLeft >= 0; ++i)
            {
                // A note exactly at the song's end sounds one sample before it, inside the song.
                const auto at = juce::jmin (timeline[(size_t) i].position, length - 1);
                const auto blockOffset = base + at;

                if (blockOffset >= count)
                    break;

                if (blockOffset >= 0)
                    queue (timeline[(size_t) i], (int) blockOffset);
            }

            if (i < total || ! repeats || base + length >= count || --scanLeft < 0)
                break;

            // The song starts again inside this block.
            base += length;
            i = 0;
        }

        nextNoteIndex = i >= total ? 0 : i;
        seekNeeded = scanLeft < 0;
        expectedStart = repeats ? (juce::uint32) (((juce::uint64) start + (juce::uint64) count) % length)
                                : start + (juce::uint32) count;
    }

    renderChunk (out, offset, count, true);
}

void Rhythmer::playTrainedChunk (juce::uint32 position, float** out, int offset, int count) noexcept
{
    const auto length = (juce::int64) songLength.load (std::memory_order_relaxed);
    const int total = (int) timeline.size();

    // A transport that moved elsewhere (a jump, a return to zero) starts a pass there, from the
    // song's top; the climb goes on.
    if (passStart < 0 || (juce::int64) position != trainedEnd)
    {
        passStart = position;
        passNoteIndex = 0;
    }

    int scanLeft = maxScannedPerBlock;

    for (int done = 0; done < count;)
    {
        // A pass of the song at `speed` percent lasts length * 100 / speed samples; the note at
        // song time t plays t * 100 / speed samples into it.
        const juce::int64 speed = juce::jmax (1, trainer.getSpeed());
        const auto passLength = (length * 100 + speed - 1) / speed;
        const auto into = (juce::int64) position + done - passStart;

        if (into >= passLength)
        {
            passStart += passLength;
            passNoteIndex = 0;
            trainer.loopWrapped();
            continue;
        }

        const int n = (int) juce::jmin ((juce::int64) (count - done), passLength - into);

        for (; passNoteIndex < total && --scanLeft >= 0; ++passNoteIndex)
        {
            const auto& e = timeline[(size_t) passNoteIndex];
            const auto at = juce::jmin ((juce::int64) e.position, length - 1) * 100 / speed;

            if (at >= into + n)
                break;

            if (at >= into)
                queue (e, done + (int) (at - into));
        }

        done += n;
    }

    trainedEnd = (juce::int64) position + count;
    renderChunk (out, offset, count, true);
}

void Rhythmer::renderChunk (float** out, int offset, int count, bool withBass) noexcept
{
    auto render = [count] (juce::AudioPluginInstance* instance, float* left, float* right, juce::MidiBuffer& midi,
                           TypeLibVolumePdl& level, std::atomic<float>& peak)
    {
        juce::FloatVectorOperations::clear (left, count);
        juce::FloatVectorOperations::clear (right, count);

        if (instance == nullptr)
            return;

        float* channels[2] = {left, right};
        juce::AudioBuffer<float> buffer (channels, 2, count);
        instance->processBlock (buffer, midi);
        level.processReplacingF (channels, channels, count);

        float p = 0.0f;

        for (int k = 0; k < count; ++k)
            p = juce::jmax (p, left[k], right[k]);

        peak.store (p, std::memory_order_relaxed);
    };

    render (drumInstance.get(), drumLeft.data(), drumRight.data(), drumMidi, *drumLevel, drumPeak);

    if (withBass)
        render (bassInstance.get(), bassLeft.data(), bassRight.data(), bassMidi, *bassLevel, bassPeak);

    for (int ch = 0; ch < 2; ++ch)
    {
        float* dest = out[ch] + offset;
        juce::FloatVectorOperations::clear (dest, count);

        if (drumInstance != nullptr)
            juce::FloatVectorOperations::add (dest, ch == 0 ? drumLeft.data() : drumRight.data(), count);

        if (withBass && bassInstance != nullptr)
            juce::FloatVectorOperations::add (dest, ch == 0 ? bassLeft.data() : bassRight.data(), count);
    }

    drumMidi.clear();
    bassMidi.clear();
}

void Rhythmer::processPreCnt (juce::uint32 position, const float**, float** out, int offset, int count)
{
    const int tempo = usableTempo();
    const bool sounding = onOff.load (std::memory_order_relaxed) && !drumMute.load (std::memory_order_relaxed);
    flushIfRequested();

    // Items processed after this one in the block leave the count-in to this sound.
    if (sounding && ! countInNotes.isEmpty())
        getCurrentState()->markCountInVoiced (Synchronizer::getInstance()->getClock());

    for (int done = 0; done < count && capacity > 0; done += capacity)
    {
        const int n = juce::jmin (capacity, count - done);
        const auto from = position + (juce::uint32) done;
        drumMidi.clear();
        bassMidi.clear();

        for (auto* note : countInNotes)
        {
            const auto at = samplePosition (note->getPointPlay(), tempo);

            if (sounding && note->getTimbreType() != Note::endMarkerChannel && at >= from &&
                at - from < (juce::uint32) n)
            {
                const juce::uint8 kind = note->getNoteType() == NoteOn ? 0x90 : 0x80;
                const juce::uint8 bytes[] = {(juce::uint8) (kind | drumChannel),
                                             (juce::uint8) juce::jlimit (0, 127, note->getNoteNumber()),
                                             (juce::uint8) juce::jlimit (0, 127, note->getVelocity())};
                drumMidi.addEvent (bytes, 3, (int) (at - from));
            }
        }

        renderChunk (out, offset + done, n, false);
    }
}

} // namespace K390
