#include "lib/SMFParser.h"
#include "support/SmfBytes.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

using QelTest::SmfBytes;

namespace
{
struct Parsed
{
    bool ok;
    juce::String error;
    juce::OwnedArray<Note> notes;
};

std::unique_ptr<Parsed> parse (const SmfBytes::Bytes& bytes)
{
    auto p = std::make_unique<Parsed>();
    SMFParser parser;
    parser.loadData (bytes.data(), bytes.size());
    p->ok = parser.executeParse (p->notes);
    p->error = parser.getLastError();
    return p;
}

struct Expected
{
    float point;
    int channel, key;
    NoteEventType type;
    int velocity;
};

void expectNotes (const juce::OwnedArray<Note>& notes, std::initializer_list<Expected> expected)
{
    ASSERT_EQ (notes.size(), (int) expected.size());
    int i = 0;

    for (const auto& e : expected)
    {
        const auto& n = *notes[i++];
        EXPECT_FLOAT_EQ (n.getPointPlay(), e.point) << i;
        EXPECT_EQ (n.getTimbreType(), e.channel) << i;
        EXPECT_EQ (n.getNoteNumber(), e.key) << i;
        EXPECT_EQ (n.getNoteType(), e.type) << i;
        EXPECT_EQ (n.getVelocity(), e.velocity) << i;
    }
}
} // namespace

TEST (SmfParser, NotesComeInFileOrderWithTempoFreeTimesAndTheEndMarker)
{
    // Running status, a velocity-0 note on, a tempo change and other events between the notes.
    const auto p = parse (
        SmfBytes::file ({SmfBytes::event (0, {0x99, 36, 100}), SmfBytes::event (0, {0xff, 0x51, 3, 0x07, 0xa1, 0x20}),
                         SmfBytes::event (480, {0x89, 36, 0}), SmfBytes::event (0, {0xb0, 7, 100}),
                         SmfBytes::event (0, {0xf0, 2, 0x7e, 0xf7}), SmfBytes::event (0, {0x90, 40, 80}),
                         SmfBytes::event (240, {40, 0}), SmfBytes::event (240, {43, 90}), SmfBytes::endOfTrack (480)}));

    EXPECT_TRUE (p->ok);
    expectNotes (p->notes, {{0.0f, 9, 36, NoteOn, 100},
                            {60.0f, 9, 36, NoteOff, 0},
                            {60.0f, 0, 40, NoteOn, 80},
                            {90.0f, 0, 40, NoteOn, 0},
                            {120.0f, 0, 43, NoteOn, 90},
                            {180.0f, Note::endMarkerChannel, 0, NoteOff, 0}});
}

TEST (SmfParser, BadFilesFailWithTheirMessageAndKeepWhatWasRead)
{
    struct Case
    {
        const char* what;
        SmfBytes::Bytes bytes;
        const char* error;
        int notesKept;
    };

    const auto note = SmfBytes::event (0, {0x99, 36, 100});
    auto truncated = SmfBytes::file ({note, SmfBytes::event (10, {0x89, 36, 0})});
    truncated.pop_back();
    auto badTrack = SmfBytes::file ({note, SmfBytes::endOfTrack()});
    badTrack[14] = 'X';
    auto longNumber = SmfBytes::file ({note});
    for (int i = 0; i < 5; ++i)
        longNumber.push_back (0x81);
    longNumber.push_back (0);

    const Case cases[] = {
        {"format 1", SmfBytes::file ({note, SmfBytes::endOfTrack()}, 1), SMFParser::errorFormat, 0},
        {"no end of track", SmfBytes::file ({note, SmfBytes::event (10, {0x89, 36, 0})}), SMFParser::errorEndOfTrack,
         2},
        {"event cut off", truncated, SMFParser::errorEndOfTrack, 1},
        {"meta length past the end", SmfBytes::file ({note, SmfBytes::event (0, {0xff, 0x01, 0x7f, 'a'})}),
         SMFParser::errorEndOfTrack, 1},
        {"too short", SmfBytes::Bytes{'M', 'T', 'h', 'd', 0, 0}, SMFParser::errorChunkHeader, 0},
        {"no track chunk", badTrack, SMFParser::errorChunkHeader, 0},
        {"division 0", SmfBytes::file ({note, SmfBytes::endOfTrack()}, 0, 0), SMFParser::errorDivision, 0},
        {"SMPTE division", SmfBytes::file ({note, SmfBytes::endOfTrack()}, 0, 0xe728), SMFParser::errorDivision, 0},
        {"number of five bytes", longNumber, SMFParser::errorData, 1},
    };

    for (const auto& c : cases)
    {
        const auto p = parse (c.bytes);
        EXPECT_FALSE (p->ok) << c.what;
        EXPECT_EQ (p->error, juce::String (c.error)) << c.what;
        EXPECT_EQ (p->notes.size(), c.notesKept) << c.what;
    }
}

TEST (SmfParser, NothingAfterTheEndOfTrackIsReadAndNotesAreAppended)
{
    auto bytes = SmfBytes::file ({SmfBytes::event (0, {0x99, 36, 100}), SmfBytes::endOfTrack (480)});
    const auto more = SmfBytes::event (0, {0x99, 38, 100});
    bytes.insert (bytes.end(), more.begin(), more.end());
    bytes.insert (bytes.end(), {'M', 'T', 'r', 'k', 0xff, 0xff});

    QelTest::TempFolders folders;
    const auto file = folders.documents().getChildFile ("p.mid");
    file.replaceWithData (bytes.data(), bytes.size());

    SMFParser parser;
    juce::OwnedArray<Note> notes;
    notes.add (new Note());
    parser.loadSMF (file.getFullPathName());
    EXPECT_TRUE (parser.executeParse (notes));
    EXPECT_EQ (notes.size(), 3);
    EXPECT_EQ (parser.getFilePath(), file.getFullPathName());

    // A missing file is remembered and fails like a short one.
    parser.loadSMF (folders.documents().getChildFile ("none.mid").getFullPathName());
    EXPECT_FALSE (parser.executeParse (notes));
    EXPECT_EQ (parser.getLastError(), juce::String (SMFParser::errorChunkHeader));
}
