#include "Rhythmer.h"

#include "../lib/AppInfo.h"
#include "../lib/EngineOwner.h"
#include "../lib/SMFParser.h"
#include "../lib/Utilities.h"
#include "../lib/YXMLDocument.h"
#include "Synchronizer.h"

#include <map>

namespace K390
{
namespace
{
constexpr int maxSemitones = 6;
constexpr int midiRoom = 2048; // bytes of MIDI one block may carry without the buffer growing
constexpr const char* logPatternName = "Refused rhythm pattern file name: ";
constexpr const char* logNoPattern = "Rhythm pattern not found: ";
constexpr const char* countInFiles[] = {"preCountSP.mid", "preCount1.mid", "preCount2.mid",
                                        "preCount3.mid",  "preCount4.mid", "preCount5.mid",
                                        "preCount6.mid",  "preCount7.mid", "preCount8.mid"};

/** Loading an instrument asks it for its description once per file and process. */
juce::CriticalSection descriptionLock;
std::map<juce::String, juce::PluginDescription>& descriptions()
{
    static std::map<juce::String, juce::PluginDescription> map;
    return map;
}

bool parseFile (SMFParser& parser, const juce::File& file, juce::OwnedArray<Note>& notes)
{
    parser.loadSMF (file.getFullPathName());
    juce::OwnedArray<Note> parsed;

    if (!parser.executeParse (parsed))
        return false;

    notes.swapWith (parsed);
    return true;
}

/** The pattern description files of a folder, by ID (the first file in name order wins). */
void indexPatterns (const juce::File& folder, std::map<juce::String, juce::File>& index)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
    files.sort();

    for (const auto& file : files)
    {
        YXMLDocument document (file);
        const auto id = document.searchGetString ("ID");

        if (document.getRoot() != nullptr && id.isNotEmpty())
            index.emplace (id, file);
    }
}
} // namespace

//==============================================================================
juce::File Rhythmer::getDefaultInstrument()
{
    return juce::File (AppInfo::getResourcePath()).getChildFile (instrumentName).withFileExtension (instrumentSuffix);
}

juce::File Rhythmer::getPreviewFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Qel Tools")
        .getChildFile ("preview");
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
bool Rhythmer::keepsTimeAndKey (const juce::String& songPath, const juce::File& songFile) const
{
    if (songPath.isEmpty() || preview || getOwner() == nullptr)
        return false;

    const bool recorded = getOwner()->DirectCall (EngineOwner::GetLongestRecording, 0, 0, 0, nullptr) != 0;
    return recorded && songFile.getParentDirectory() == juce::File (AppInfo::getPresetSongPath (false));
}

juce::File Rhythmer::getRhythmFolder() const
{
    return rhythmFolderOverride != juce::File() ? rhythmFolderOverride : juce::File (AppInfo::getRhythmPath (true));
}

bool Rhythmer::loadPatterns (const Song& loadedSong, juce::OwnedArray<PatternInfo>& into) const
{
    const auto rhythmFolder = getRhythmFolder();
    const auto previewFolder = getPreviewFolder();

    std::map<juce::String, juce::File> index;
    indexPatterns (rhythmFolder, index);

    if (preview)
        indexPatterns (previewFolder, index);

    for (auto* ev : loadedSong.events)
    {
        if (ev->type != SongEv::PatternEvent)
            continue;

        const auto found = index.find (ev->prm);

        if (found == index.end())
        {
            juce::Logger::writeToLog (logNoPattern + ev->prm);
            continue;
        }

        YXMLDocument document (found->second);
        auto info = std::make_unique<PatternInfo>();
        info->ReadXML (document.getRoot());
        into.add (info.release());
    }

    if (into.isEmpty())
        return false;

    SMFParser parser;

    for (auto* info : into)
    {
        // A pattern names a file beside it; anything that could lead elsewhere is refused.
        if (!RhythmPattern::isPlainFileName (info->fileName))
        {
            juce::Logger::writeToLog (logPatternName + info->fileName);
            return false;
        }

        auto file = rhythmFolder.getChildFile (info->fileName);

        if (preview && !file.existsAsFile())
            file = previewFolder.getChildFile (info->fileName);

        if (!parseFile (parser, file, info->notes))
            return false;
    }

    return true;
}

bool Rhythmer::readSetting (const juce::String& songPath, const juce::String& toolSetFolder)
{
    const bool wasOn = song.onOff != 0;
    const int oldRoot = songRoot;
    const int oldTransposition = getBassTransposition();

    {
        // The old patterns and notes are taken out under the lock and freed after it.
        juce::OwnedArray<PatternInfo> oldPatterns;
        juce::OwnedArray<Note> oldNotes;

        {
            const LocateHold sl;
            patterns.swapWith (oldPatterns);
            songNotes.swapWith (oldNotes);
        }
    }

    install ({}, 0);

    auto songFile = songPath.isNotEmpty()
                        ? juce::File (songPath)
                        : juce::File (AppInfo::getPresetSongPath (true)).getChildFile (defaultSongFile);

    if (preview && songPath.isNotEmpty() && !songFile.existsAsFile())
        songFile = getPreviewFolder().getChildFile (songFile.getFileName());

    YXMLDocument document (songFile);

    if (document.getRoot() == nullptr)
        return false;

    song.ReadXML (document.getRoot());
    song.filePath = songFile.getFullPathName();

    auto& state = *getCurrentState();
    const bool keep = keepsTimeAndKey (songPath, songFile);

    if (keep)
        song.bpm = state.getTempo();
    else
        state.setTempo (song.bpm);

    const bool inSongFolder = songFile.getParentDirectory() == juce::File (AppInfo::getPresetSongPath (false));
    setOnOff (inSongFolder ? wasOn : song.onOff != 0);
    setRepeat (song.repeat != 0);
    setDrumMute (song.rhythmMute != 0);
    setBassMute (song.bassMute != 0);
    setBassLv (song.bassLv);
    setDrumLv (song.rhythmLv);
    setBassVoice (song.bassVoice);
    setRhythmVoice (song.rhythmVoice);
    SetPreCnt (GetPreCnt());

    juce::OwnedArray<PatternInfo> loaded;

    if (!loadPatterns (song, loaded))
        return false;

    // Each pattern follows the previous one and lasts its bars; a pattern without a bar length
    // lasts until its end marker. Notes at or after a pattern's end are left out (note offs move
    // to its end), so the time line stays in order.
    juce::OwnedArray<Note> laid;
    float start = 0.0f;

    for (auto* info : loaded)
    {
        const int root = info->getRootIndex();
        float length = (float) (info->barLen * info->getBeatsPerBar() * 60);

        if (info->barLen <= 0 && !info->notes.isEmpty())
            length = info->notes.getLast()->getPointPlay();

        for (auto* n : info->notes)
        {
            if (n->getTimbreType() == Note::endMarkerChannel)
                continue;

            float at = n->getPointPlay();

            if (at >= length)
            {
                if (n->getNoteType() == NoteOn)
                    continue;

                at = length;
            }

            laid.add (new Note (start + at, n->getTimbreType(), n->getNoteNumber(), n->getNoteType(), n->getVelocity(),
                                root));
        }

        start += length;
    }

    laid.add (new Note (start, Note::endMarkerChannel, 0, NoteOff, 0, loaded.getFirst()->getRootIndex()));
    std::stable_sort (laid.begin(), laid.end(),
                      [] (const Note* a, const Note* b) { return a->getPointPlay() < b->getPointPlay(); });

    const int newRoot = loaded.getFirst()->getRootIndex();
    int transposition = juce::jlimit (-maxSemitones, maxSemitones, song.rootChord);

    if (keep)
    {
        transposition = oldRoot + oldTransposition - newRoot;

        if (transposition > maxSemitones)
            transposition -= 12;
        else if (transposition < -maxSemitones)
            transposition += 12;

        song.rootChord = transposition;
    }

    auto timelineForAudio = buildTimeline (laid, usableTempo());
    const auto length = samplePosition (laid.getLast()->getPointPlay(), usableTempo());

    {
        const LocateHold sl;
        patterns.swapWith (loaded);
        songNotes.swapWith (laid);
        songRoot = newRoot;
        bassTransposition.store (transposition);
    }

    install (std::move (timelineForAudio), length);
    Synchronizer::getInstance()->setBeatsPerBar (patterns.getFirst()->getBeatsPerBar());

    if (auto* panel = getPanel())
        panel->settingLoaded();

    if (toolSetFolder.isNotEmpty() && !preview)
        writeSetting (toolSetFolder);

    return true;
}

bool Rhythmer::writeSetting (const juce::String& folder)
{
    juce::XmlElement root (Song::rootTag);
    song.WriteXML (&root);
    return Utilities::writeXmlAtomically (juce::File (folder).getChildFile (getSettingFileName()), root);
}

juce::String Rhythmer::getSettingFileName() const
{
    return juce::String (settingFileBase) + "." + settingFileExtension;
}

void Rhythmer::SetBPM (int bpm)
{
    getCurrentState()->setTempo (bpm);
    song.bpm = bpm;
    install (buildTimeline (songNotes, usableTempo()),
             songNotes.isEmpty() ? 0u : samplePosition (songNotes.getLast()->getPointPlay(), usableTempo()));
}

//==============================================================================
void Rhythmer::SetPreCnt (int setting)
{
    juce::OwnedArray<Note> notes;

    if (setting >= 1 && setting <= 8)
        parseFile (*std::make_unique<SMFParser>(),
                   juce::File (AppInfo::getResourcePath()).getChildFile (countInFiles[setting]), notes);
    else if (setting == PlayState::countInEightBeats)
        parseFile (*std::make_unique<SMFParser>(),
                   juce::File (AppInfo::getResourcePath()).getChildFile (countInFiles[0]), notes);

    {
        const LocateHold sl;
        countInNotes.swapWith (notes);
        getCurrentState()->setPreCnt (setting);
    }
}

int Rhythmer::GetPreCnt() { return getCurrentState()->getPreCnt(); }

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

    if (e.drum && ((sounding && !drumMute.load (std::memory_order_relaxed)) || noteOff || e.velocity == 0))
    {
        const juce::uint8 bytes[] = {(juce::uint8) ((e.status & 0xf0) | drumChannel), e.key, e.velocity};
        drumMidi.addEvent (bytes, 3, offset);
    }
    else if (e.bass && ((sounding && !bassMute.load (std::memory_order_relaxed)) || noteOff || e.velocity == 0))
    {
        const int key = juce::jlimit (0, 127, (int) e.key + getBassTransposition());
        const juce::uint8 bytes[] = {(juce::uint8) ((e.status & 0xf0) | bassChannel), (juce::uint8) key, e.velocity};
        bassMidi.addEvent (bytes, 3, offset);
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

        for (;;)
        {
            for (; i < total; ++i)
            {
                // A note exactly at the song's end sounds one sample before it, inside the song.
                const auto at = juce::jmin (timeline[(size_t) i].position, length - 1);
                const auto blockOffset = base + at;

                if (blockOffset >= count)
                    break;

                if (blockOffset >= 0)
                    queue (timeline[(size_t) i], (int) blockOffset);
            }

            if (i < total || !repeats || base + length >= count)
                break;

            // The song starts again inside this block.
            base += length;
            i = 0;
        }

        nextNoteIndex = i >= total ? 0 : i;
        expectedStart = repeats ? (juce::uint32) (((juce::uint64) start + (juce::uint64) count) % length)
                                : start + (juce::uint32) count;
    }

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
