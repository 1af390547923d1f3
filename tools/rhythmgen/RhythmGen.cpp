// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// qel-rhythmgen: compiles the rhythm content from readable text grids at build time.
//
//   qel-rhythmgen GRID_FOLDER RHYTHM_OUT RESOURCES_OUT
//
// Every "*.grid" file of GRID_FOLDER holds patterns; each becomes a pattern description
// "<ID>.xml" and a format-0 Standard MIDI file "<ID>.mid" in RHYTHM_OUT. RESOURCES_OUT receives
// the count-in files "preCount1.mid" ... "preCount8.mid" and "preCountSP.mid". Output is
// deterministic. Grid syntax (one statement per line, a word starting with "#" starts a comment,
// "|" is ignored):
//
//   pattern ID            starts a pattern
//   timesig 4/4           beats per bar / note value (default 4/4)
//   bars 2                length in bars (default 1)
//   root E                key of the bass line, C .. B with sharps (default C)
//   steps 4               grid cells per beat (default 4)
//   kick x . . . ...      a drum line: one cell per step, "X" accent, "x" normal, "o" soft,
//                         "g" ghost, "." rest; lines of the same drum append
//   bass E1 . - G1 ...    the bass line: a note name with octave starts a note, "-" holds it,
//                         "." is a rest; lines append
//
// Exit status 0 on success, 1 for a grid it cannot read (one line on stderr).

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int division = 480;     // ticks per quarter note
constexpr int drumChannel = 9;    // MIDI channel 10
constexpr int bassChannel = 0;    // MIDI channel 1
constexpr int defaultTempo = 120; // tempo meta event; the rhythm machine ignores it

const std::map<std::string, int> drumNotes = {
    {"sticks", 31}, {"kick2", 35},  {"kick", 36},    {"rim", 37},    {"snare", 38},   {"clap", 39},
    {"snare2", 40}, {"floor", 41},  {"hat", 42},     {"tomlow", 43}, {"pedal", 44},   {"tom", 45},
    {"open", 46},   {"tommid", 47}, {"tomhigh", 48}, {"crash", 49},  {"tomtop", 50},  {"ride", 51},
    {"china", 52},  {"bell", 53},   {"tamb", 54},    {"splash", 55}, {"cowbell", 56}, {"crash2", 57},
};

struct Event
{
    std::uint32_t tick;
    int order; // note offs before note ons at the same tick
    std::uint8_t status, key, velocity;
};

struct Pattern
{
    std::string id, timeSig = "4/4", root = "C";
    int bars = 1, steps = 4;
    std::map<int, std::string> drumCells; // note -> cells
    std::vector<std::string> bassCells;
    int line = 0;
};

[[noreturn]] void fail (const std::string& where, const std::string& what)
{
    std::cerr << "qel-rhythmgen: " << where << ": " << what << "\n";
    std::exit (1);
}

int beatsPerBar (const Pattern& p) { return std::max (1, std::atoi (p.timeSig.c_str())); }

int noteNumber (const std::string& token)
{
    static const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

    for (int pc = 11; pc >= 0; --pc)
    {
        const std::string name = names[pc];

        if (token.rfind (name, 0) == 0 && token.size() > name.size())
        {
            const std::string octave = token.substr (name.size());

            if (octave.find_first_not_of ("0123456789") != std::string::npos)
                continue;

            return 12 * (std::atoi (octave.c_str()) + 1) + pc;
        }
    }

    return -1;
}

void writeBE (std::vector<std::uint8_t>& out, std::uint32_t v, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back ((std::uint8_t) (v >> shift));
}

void writeVlq (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    std::uint8_t b[5];
    int n = 0;
    b[n++] = v & 0x7f;

    while ((v >>= 7) != 0)
        b[n++] = (std::uint8_t) ((v & 0x7f) | 0x80);

    while (n > 0)
        out.push_back (b[--n]);
}

/** A format-0 file with a tempo and time signature, the events, and the end of track at `end`. */
std::vector<std::uint8_t> smf (std::vector<Event> events, std::uint32_t end, int beats)
{
    std::stable_sort (events.begin(), events.end(),
                      [] (const Event& a, const Event& b)
                      { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });

    std::vector<std::uint8_t> track;
    const std::uint32_t tempo = 60000000u / defaultTempo;
    track.insert (track.end(), {0x00, 0xff, 0x51, 0x03});
    writeBE (track, tempo, 3);
    track.insert (track.end(), {0x00, 0xff, 0x58, 0x04, (std::uint8_t) beats, 0x02, 0x18, 0x08});

    std::uint32_t now = 0;

    for (const auto& e : events)
    {
        writeVlq (track, e.tick - now);
        now = e.tick;
        track.insert (track.end(), {e.status, e.key, e.velocity});
    }

    writeVlq (track, end - now);
    track.insert (track.end(), {0xff, 0x2f, 0x00});

    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    writeBE (file, division, 2);
    file.insert (file.end(), {'M', 'T', 'r', 'k'});
    writeBE (file, (std::uint32_t) track.size(), 4);
    file.insert (file.end(), track.begin(), track.end());
    return file;
}

void save (const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());

    if (!out)
        fail (path.string(), "cannot write");
}

void save (const fs::path& path, const std::string& text)
{
    std::ofstream out (path, std::ios::binary);
    out << text;

    if (!out)
        fail (path.string(), "cannot write");
}

int velocityOf (char c)
{
    switch (c)
    {
        case 'X':
            return 120;
        case 'x':
            return 96;
        case 'o':
            return 72;
        case 'g':
            return 45;
        default:
            return 0;
    }
}

void compile (const Pattern& p, const std::string& where, const fs::path& outFolder)
{
    const int beats = beatsPerBar (p);
    const std::size_t cells = (std::size_t) (p.bars * beats * p.steps);
    const std::uint32_t stepTicks = (std::uint32_t) (division / p.steps);
    const std::uint32_t end = (std::uint32_t) (p.bars * beats * division);
    std::vector<Event> events;

    if (division % p.steps != 0)
        fail (where, "steps must divide 480");

    for (const auto& [note, line] : p.drumCells)
    {
        if (line.size() != cells)
            fail (where, "drum " + std::to_string (note) + " has " + std::to_string (line.size()) +
                             " cells, expected " + std::to_string (cells));

        for (std::size_t i = 0; i < cells; ++i)
        {
            const int velocity = velocityOf (line[i]);

            if (line[i] != '.' && velocity == 0)
                fail (where, std::string ("unknown drum cell '") + line[i] + "'");

            if (velocity == 0)
                continue;

            const auto tick = (std::uint32_t) i * stepTicks;
            events.push_back (
                {tick, 1, (std::uint8_t) (0x90 | drumChannel), (std::uint8_t) note, (std::uint8_t) velocity});
            events.push_back ({tick + std::max<std::uint32_t> (30, stepTicks / 2), 0,
                               (std::uint8_t) (0x80 | drumChannel), (std::uint8_t) note, 0});
        }
    }

    if (!p.bassCells.empty() && p.bassCells.size() != cells)
        fail (where, "bass has " + std::to_string (p.bassCells.size()) + " cells, expected " + std::to_string (cells));

    for (std::size_t i = 0; i < p.bassCells.size(); ++i)
    {
        const auto& token = p.bassCells[i];

        if (token == "." || token == "-")
            continue;

        const int key = noteNumber (token);

        if (key < 0 || key > 127)
            fail (where, "unknown bass note '" + token + "'");

        std::size_t last = i + 1;

        while (last < cells && p.bassCells[last] == "-")
            ++last;

        const auto on = (std::uint32_t) i * stepTicks;
        auto off = (std::uint32_t) last * stepTicks;

        // Detached notes leave a little air before the next one; a note held to the end of the
        // pattern ends exactly there.
        if (last < cells)
            off -= std::min<std::uint32_t> (stepTicks / 4, 40);

        events.push_back ({on, 1, (std::uint8_t) (0x90 | bassChannel), (std::uint8_t) key, 100});
        events.push_back ({off, 0, (std::uint8_t) (0x80 | bassChannel), (std::uint8_t) key, 0});
    }

    save (outFolder / (p.id + ".mid"), smf (events, end, beats));
    save (outFolder / (p.id + ".xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<RhythmPattern>\n  <ID>" + p.id +
                                           "</ID>\n  <FileName>" + p.id + ".mid</FileName>\n  <TimeSig>" + p.timeSig +
                                           "</TimeSig>\n  <BarLen>" + std::to_string (p.bars) + "</BarLen>\n  <Root>" +
                                           p.root + "</Root>\n</RhythmPattern>\n");
}

void compileFile (const fs::path& grid, const fs::path& outFolder)
{
    std::ifstream in (grid);
    std::string line;
    int number = 0;
    Pattern current;
    bool open = false;

    auto finish = [&]
    {
        if (open)
            compile (current, grid.filename().string() + ":" + std::to_string (current.line), outFolder);

        open = false;
    };

    while (std::getline (in, line))
    {
        ++number;
        const auto where = grid.filename().string() + ":" + std::to_string (number);

        // A "#" that begins a word starts a comment; inside a note name (C#1) it is a sharp.
        for (std::size_t hash = line.find ('#'); hash != std::string::npos; hash = line.find ('#', hash + 1))
        {
            if (hash == 0 || std::isspace ((unsigned char) line[hash - 1]))
            {
                line.erase (hash);
                break;
            }
        }

        std::replace (line.begin(), line.end(), '|', ' ');
        std::istringstream words (line);
        std::string keyword;

        if (!(words >> keyword))
            continue;

        if (keyword == "pattern")
        {
            finish();
            current = Pattern();
            current.line = number;
            open = true;

            if (!(words >> current.id) || current.id.find_first_of ("/\\.") != std::string::npos)
                fail (where, "pattern needs a plain ID");

            continue;
        }

        if (!open)
            fail (where, "statement before the first pattern");

        if (keyword == "timesig")
            words >> current.timeSig;
        else if (keyword == "bars")
            words >> current.bars;
        else if (keyword == "root")
            words >> current.root;
        else if (keyword == "steps")
            words >> current.steps;
        else if (keyword == "bass")
            for (std::string token; words >> token;)
                current.bassCells.push_back (token);
        else if (auto drum = drumNotes.find (keyword); drum != drumNotes.end())
            for (std::string token; words >> token;)
                current.drumCells[drum->second] += token;
        else
            fail (where, "unknown statement '" + keyword + "'");

        if (current.bars < 1 || current.steps < 1)
            fail (where, "bars and steps must be positive");
    }

    finish();
}

/** Count-ins: n quarter-note clicks on the sticks, the first accented; "SP" counts two slow
    beats and four quick ones over eight beats. */
void countIns (const fs::path& outFolder)
{
    auto clicks = [] (const std::vector<int>& beats, int length)
    {
        std::vector<Event> events;

        for (std::size_t i = 0; i < beats.size(); ++i)
        {
            const auto tick = (std::uint32_t) (beats[i] * division);
            const std::uint8_t velocity = i == 0 ? 120 : 96;
            events.push_back ({tick, 1, (std::uint8_t) (0x90 | drumChannel), 31, velocity});
            events.push_back ({tick + 120, 0, (std::uint8_t) (0x80 | drumChannel), 31, 0});
        }

        return smf (events, (std::uint32_t) (length * division), 4);
    };

    for (int n = 1; n <= 8; ++n)
    {
        std::vector<int> beats;

        for (int b = 0; b < n; ++b)
            beats.push_back (b);

        save (outFolder / ("preCount" + std::to_string (n) + ".mid"), clicks (beats, n));
    }

    save (outFolder / "preCountSP.mid", clicks ({0, 2, 4, 5, 6, 7}, 8));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 2 && std::string (argv[1]) == "--help")
    {
        std::cout << "usage: qel-rhythmgen GRID_FOLDER RHYTHM_OUT RESOURCES_OUT\n"
                     "Compiles the rhythm pattern grids into pattern descriptions and MIDI files, and writes the "
                     "count-in files.\n";
        return 0;
    }

    if (argc != 4)
    {
        std::cerr << "usage: qel-rhythmgen GRID_FOLDER RHYTHM_OUT RESOURCES_OUT\n";
        return 2;
    }

    const fs::path grids (argv[1]), rhythm (argv[2]), resources (argv[3]);
    std::error_code error;
    fs::create_directories (rhythm, error);
    fs::create_directories (resources, error);

    std::vector<fs::path> files;

    for (const auto& entry : fs::directory_iterator (grids, error))
        if (entry.path().extension() == ".grid")
            files.push_back (entry.path());

    if (error)
        fail (grids.string(), "cannot read the folder");

    std::sort (files.begin(), files.end());

    for (const auto& f : files)
        compileFile (f, rhythm);

    countIns (resources);
    return 0;
}
