// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The rhythm machine's song: reading it with its patterns, laying them out into the time line the
// audio thread plays, its setting in the Tool Set folder, and the count-in.

#include "Rhythmer.h"

#include "lib/AppInfo.h"
#include "lib/EngineOwner.h"
#include "lib/Interruption.h"
#include "lib/SMFParser.h"
#include "lib/Utilities.h"
#include "lib/YXMLDocument.h"
#include "Synchronizer.h"

#include <map>

namespace K390
{
namespace
{
constexpr const char* countInFiles[] = {"preCountSP.mid", "preCount1.mid", "preCount2.mid",
                                        "preCount3.mid",  "preCount4.mid", "preCount5.mid",
                                        "preCount6.mid",  "preCount7.mid", "preCount8.mid"};

// Parses into a local array and swaps it into `notes` only on success, so on failure `notes` keeps
// what it held and the parser keeps the reason in getLastError() and getLastReason().
bool parseFile (SMFParser& parser, const juce::File& file, juce::OwnedArray<Note>& notes)
{
    parser.loadSMF (file.getFullPathName());
    juce::OwnedArray<Note> parsed;

    if (!parser.executeParse (parsed))
        return false;

    notes.swapWith (parsed);
    return true;
}

/** The XML document in `file`, read only when it is a regular file of at most `maxBytes`; null
    with the reason in `error` otherwise. Logs nothing: the caller says what it refused. */
std::unique_ptr<YXMLDocument> readDocument (const juce::File& file, juce::int64 maxBytes, juce::String& error)
{
    // A non-empty `error` is the only sign of refusal here; the text itself is not inspected.
    const auto text = Utilities::loadTextFile (file, maxBytes, &error);

    if (error.isNotEmpty())
        return nullptr;

    auto document = std::make_unique<YXMLDocument> (text);

    // A document without a root is one the parser could not read; its reason replaces the empty
    // error.
    if (document->getRoot() == nullptr)
    {
        error = document->getLastParseError();
        return nullptr;
    }

    return document;
}

/** A pattern description and the file it was read from. */
struct IndexedPattern
{
    juce::File file;
    RhythmPattern description;
};

/** The pattern descriptions of a folder, by ID (the first file in name order wins). Files that
    do not read as descriptions are not patterns and are passed over. */
void indexPatterns (const juce::File& folder, std::map<juce::String, IndexedPattern>& index)
{
    // Only the folder's own `.xml` files are read, not subfolders; sorting by name plus emplace,
    // which never overwrites a key already present, makes the first file in name order win for a
    // duplicate ID.
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
    files.sort();

    for (const auto& file : files)
    {
        // An interruption returns the index built so far; loadPatterns checks the request again
        // and refuses the song.
        if (Interruption::requested())
            return;

        juce::String error;
        const auto document = readDocument (file, Rhythmer::maxPatternDescriptionSize, error);

        if (document == nullptr)
            continue;

        IndexedPattern entry{ file, {} };
        entry.description.ReadXML (document->getRoot());

        // A description without an ID cannot be named by a song and is left out.
        if (entry.description.id.isNotEmpty())
            index.emplace (entry.description.id, entry);
    }
}
} // namespace

// True only for a named song, not a preview, with an owner, while the owner reports a recording
// and the song lies in the preset song folder; readSetting then keeps the transport's tempo and
// the bass's sounding key instead of the song's.
bool Rhythmer::keepsTimeAndKey (const juce::String& songPath, const juce::File& songFile) const
{
    if (songPath.isEmpty() || preview || getOwner() == nullptr)
        return false;

    const bool recorded = getOwner()->DirectCall (EngineOwner::GetLongestRecording, 0, 0, 0, nullptr) != 0;
    return recorded && songFile.getParentDirectory() == juce::File (AppInfo::getPresetSongPath (false));
}

juce::File Rhythmer::getRhythmFolder() const
{
    // A default-constructed File means no override was set.
    return rhythmFolderOverride != juce::File() ? rhythmFolderOverride : juce::File (AppInfo::getRhythmPath (true));
}

// Always returns false so callers can `return refuse (...)`; lastError is set even when `log` is
// false, as for pattern files whose parser has already logged.
bool Rhythmer::refuse (const juce::File& file, const juce::String& reason, bool log)
{
    lastError = file.getFullPathName() + ": " + reason;

    if (log)
        juce::Logger::writeToLog ("Refused the rhythm song " + lastError + ".");

    return false;
}

bool Rhythmer::loadPatterns (const Song& loadedSong, const juce::File& songFile, juce::OwnedArray<PatternInfo>& into)
{
    const auto rhythmFolder = getRhythmFolder();
    const auto previewFolder = getPreviewFolder();

    std::map<juce::String, IndexedPattern> index;
    indexPatterns (rhythmFolder, index);

    // The preview folder is indexed second, so for an ID present in both folders the rhythm
    // folder's file wins.
    if (preview)
        indexPatterns (previewFolder, index);

    if (Interruption::requested())
        return refuse (songFile, "interrupted");

    juce::StringArray missing;
    int beats = 0;

    // Events are taken in song order and each pattern event adds its own PatternInfo, so a pattern
    // played three times appears three times.
    for (auto* ev : loadedSong.events)
    {
        if (ev->type != SongEv::PatternEvent)
            continue;

        // A pattern is named by its ID, never by a path.
        if (! RhythmPattern::isPlainFileName (ev->prm))
            return refuse (songFile, "the pattern name \"" + ev->prm + "\" leads out of the rhythm folder");

        const auto found = index.find (ev->prm);

        if (found == index.end())
        {
            missing.addIfNotAlreadyThere (ev->prm);
            continue;
        }

        const auto& description = found->second.description;

        if (const auto problem = description.checkLimits(); problem.isNotEmpty())
            return refuse (songFile,
                           "its pattern " + found->second.file.getFullPathName() + " cannot be played: " + problem);

        // A bar length of zero or less adds nothing here; layOut measures such a pattern by its
        // notes and checks the total again. Example: 4 bars of 4 beats add 16 beats.
        beats += juce::jmax (0, description.barLen) * description.getBeatsPerBar();

        if (beats > maxSongBeats)
            return refuse (songFile, "longer than " + juce::String (maxSongBeats) + " beats");

        auto info = std::make_unique<PatternInfo>();
        static_cast<RhythmPattern&> (*info) = description;
        into.add (info.release());
    }

    // One line for all the patterns a song names but the folder lacks; the song plays without them.
    if (! missing.isEmpty())
    {
        // At most eight names are listed: with 11 missing patterns the line names eight and ends
        // "and 3 more".
        constexpr int named = 8;
        auto list = juce::StringArray (missing.begin(), juce::jmin (named, missing.size())).joinIntoString (", ");

        if (missing.size() > named)
            list << " and " << (missing.size() - named) << " more";

        juce::Logger::writeToLog ("Rhythm patterns of " + songFile.getFullPathName() + " not found: " + list);
    }

    if (into.isEmpty())
        return refuse (songFile, "none of its patterns is found");

    // Each pattern file is parsed once, however many events play it; all of them together stay
    // within the notes a song may hold.
    SMFParser parser;
    std::map<juce::String, std::shared_ptr<const juce::OwnedArray<Note>>> parsed;
    int parsedNotes = 0, laidNotes = 0;

    for (auto* info : into)
    {
        // The map is keyed by file name, and operator[] leaves a null pointer on a file's first
        // use, which triggers the parse.
        auto& notes = parsed[info->fileName];

        if (notes == nullptr)
        {
            auto file = rhythmFolder.getChildFile (info->fileName);

            // In a preview a pattern file absent from the rhythm folder is taken from the preview
            // folder.
            if (preview && ! file.existsAsFile())
                file = previewFolder.getChildFile (info->fileName);

            auto read = std::make_shared<juce::OwnedArray<Note>>();

            // The parser has logged the file and the reason.
            if (! parseFile (parser, file, *read))
                return refuse (songFile,
                               "its pattern file " + file.getFullPathName() + " is refused: " + parser.getLastError()
                                   + (parser.getLastReason().isNotEmpty() ? " (" + parser.getLastReason() + ")" : ""),
                               false);

            // parsedNotes counts each distinct file once, while laidNotes counts every event's
            // notes: a 1000-note file played by 300 events passes the first check but gives 300000
            // laid notes, more than 262144, and is refused.
            parsedNotes += read->size();

            if (parsedNotes > maxSongNotes)
                return refuse (songFile, "more than " + juce::String (maxSongNotes) + " notes");

            notes = std::move (read);
        }

        laidNotes += notes->size();

        if (laidNotes > maxSongNotes)
            return refuse (songFile, "more than " + juce::String (maxSongNotes) + " notes");

        // Events playing the same file share one parsed array.
        info->notes = notes;
    }

    return true;
}

// Positions use 60 units per beat: a pattern of 2 bars of 4 beats lasts 480, and the next pattern
// starts at 480.
juce::String Rhythmer::layOut (const juce::OwnedArray<PatternInfo>& patterns, juce::OwnedArray<Note>& laid)
{
    // Each pattern follows the previous one and lasts its bars; a pattern without a bar length
    // lasts until its end marker. Notes at or after a pattern's end are left out (note offs move
    // to its end), so the time line stays in order.
    laid.clear();

    if (patterns.isEmpty())
        return "no pattern";

    float start = 0.0f;

    for (auto* info : patterns)
    {
        const int root = info->getRootIndex();
        float length = (float) (info->barLen * info->getBeatsPerBar() * 60);

        // Without a bar length a pattern lasts until the position of its last note; with no notes
        // either it lasts 0.
        if (info->barLen <= 0 && ! info->notes->isEmpty())
            length = info->notes->getLast()->getPointPlay();

        // The limit is checked before any note of the pattern is added, and a refusal clears what
        // was laid so far.
        if ((start + length) / 60.0f > (float) maxSongBeats)
        {
            laid.clear();
            return "longer than " + juce::String (maxSongBeats) + " beats";
        }

        for (auto* n : *info->notes)
        {
            // Each pattern's own end marker is dropped; a single marker closes the whole line
            // below.
            if (n->getTimbreType() == Note::endMarkerChannel)
                continue;

            float at = n->getPointPlay();

            // A note on at or after the end is dropped; any other note there (a note off) is moved
            // to the end, so a note held past its pattern stops where the pattern stops.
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

    // The closing marker sits at the summed length with the first pattern's root, and the stable
    // sort keeps notes at equal times in the order they were laid.
    laid.add (new Note (start, Note::endMarkerChannel, 0, NoteOff, 0, patterns.getFirst()->getRootIndex()));
    std::stable_sort (laid.begin(), laid.end(),
                      [] (const Note* a, const Note* b) { return a->getPointPlay() < b->getPointPlay(); });
    return {};
}

bool Rhythmer::readSetting (const juce::String& songPath, const juce::String& toolSetFolder)
{
    // Captured before the song is read over them: the on/off for songs in the song folder, and
    // root and transposition for a kept key.
    const bool wasOn = song.onOff != 0;
    const int oldRoot = songRoot;
    const int oldTransposition = getBassTransposition();

    {
        // The old patterns and notes are taken out under the lock and freed after it.
        juce::OwnedArray<PatternInfo> oldPatterns;
        // The old arrays are freed when this block's scope ends, after the lock is released, so
        // the audio thread never waits on the frees.
        juce::OwnedArray<Note> oldNotes;

        {
            const LocateHold sl;
            patterns.swapWith (oldPatterns);
            songNotes.swapWith (oldNotes);
        }
    }

    // An empty time line of length 0 is installed first, so a song refused below leaves nothing to
    // play.
    install ({}, 0);

    auto songFile = songPath.isNotEmpty()
                        ? juce::File (songPath)
                        : juce::File (AppInfo::getPresetSongPath (true)).getChildFile (defaultSongFile);

    // A preview song not found at its path is looked up by file name in the preview folder.
    if (preview && songPath.isNotEmpty() && !songFile.existsAsFile())
        songFile = getPreviewFolder().getChildFile (songFile.getFileName());

    // Cleared so that a success leaves getLastError() empty.
    lastError.clear();
    juce::String error;
    const auto document = readDocument (songFile, Song::maxFileSize, error);

    if (document == nullptr)
        return refuse (songFile, error);

    if (! song.ReadXML (document->getRoot()))
        return refuse (songFile, song.getReadError());

    song.filePath = songFile.getFullPathName();

    // A song without a tempo (or with one no transport plays) plays at the nearest it can.
    if (const int usable = juce::jlimit (PlayState::minTempo, PlayState::maxTempo, song.bpm); usable != song.bpm)
    {
        // The raw BPM text is trimmed and cut to 24 characters for the log line.
        juce::Logger::writeToLog ("The rhythm song " + songFile.getFullPathName() + " has the tempo \""
                                  + document->searchGetString ("BPM").trim().substring (0, 24) + "\"; it plays at "
                                  + juce::String (usable) + " BPM.");
        song.bpm = usable;
    }

    auto& state = *getCurrentState();
    const bool keep = keepsTimeAndKey (songPath, songFile);

    // Either the song takes the transport's tempo, or the transport takes the song's.
    if (keep)
        song.bpm = state.getTempo();
    else
        state.setTempo (song.bpm);

    const bool inSongFolder = songFile.getParentDirectory() == juce::File (AppInfo::getPresetSongPath (false));
    // A song from the song folder keeps the previous on/off; any other song brings its own.
    setOnOff (inSongFolder ? wasOn : song.onOff != 0);
    setRepeat (song.repeat != 0);
    setDrumMute (song.rhythmMute != 0);
    setBassMute (song.bassMute != 0);
    setBassLv (song.bassLv);
    setDrumLv (song.rhythmLv);
    setBassVoice (song.bassVoice);
    setRhythmVoice (song.rhythmVoice);
    // Reloads the count-in notes for the current count-in setting.
    SetPreCnt (GetPreCnt());

    juce::OwnedArray<PatternInfo> loaded;

    if (! loadPatterns (song, songFile, loaded))
        return false;

    juce::OwnedArray<Note> laid;

    if (const auto why = layOut (loaded, laid); why.isNotEmpty())
        return refuse (songFile, why);

    const int newRoot = loaded.getFirst()->getRootIndex();
    int transposition = juce::jlimit (-maxSemitones, maxSemitones, song.rootChord);

    if (keep)
    {
        // Keeps the sounding key: old root plus old transposition minus new root, wrapped by 12
        // into -6..+6. Example: old root 2, transposition 0, new root 9 gives -7, stored as +5.
        transposition = oldRoot + oldTransposition - newRoot;

        if (transposition > maxSemitones)
            transposition -= 12;
        else if (transposition < -maxSemitones)
            transposition += 12;

        song.rootChord = transposition;
    }

    // Built before taking the lock so the lock is held only for the swaps; laid ends with the
    // closing marker, whose position gives the song length.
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
    reserveMidiRoom();
    // The transport's bars follow the first pattern's beats per bar.
    Synchronizer::getInstance()->setBeatsPerBar (patterns.getFirst()->getBeatsPerBar());

    if (auto* panel = getPanel())
        panel->settingLoaded();

    // Written only when a folder is given, this is not a preview, and writing is enabled.
    if (toolSetFolder.isNotEmpty() && !preview && writesSetting)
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
    // Notes keep their positions in beats; only their sample positions are recomputed, and a song
    // without notes gets length 0.
    install (buildTimeline (songNotes, usableTempo()),
             songNotes.isEmpty() ? 0u : samplePosition (songNotes.getLast()->getPointPlay(), usableTempo()));
}

//==============================================================================
void Rhythmer::SetPreCnt (int setting)
{
    juce::OwnedArray<Note> notes;

    // Settings 1..8 use the file at the same index, the eight-beat setting uses index 0, and any
    // other setting leaves `notes` empty, as does a file that fails to parse.
    if (setting >= 1 && setting <= 8)
        parseFile (*std::make_unique<SMFParser>(),
                   juce::File (AppInfo::getResourcePath()).getChildFile (countInFiles[setting]), notes);
    else if (setting == PlayState::countInEightBeats)
        parseFile (*std::make_unique<SMFParser>(),
                   juce::File (AppInfo::getResourcePath()).getChildFile (countInFiles[0]), notes);

    {
        // The old count-in notes are swapped into `notes` and freed after the lock is released.
        const LocateHold sl;
        countInNotes.swapWith (notes);
        getCurrentState()->setPreCnt (setting);
    }
}

int Rhythmer::GetPreCnt() { return getCurrentState()->getPreCnt(); }

void Rhythmer::setTrainer (const SpeedTrainerSettings& settings)
{
    // The lock is taken because passStart is audio-thread state; -1 makes the next block start a
    // new pass.
    const LocateHold sl;
    trainer.setSettings (settings);
    passStart = -1;
}

} // namespace K390
