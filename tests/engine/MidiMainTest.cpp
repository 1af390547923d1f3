// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/MidiMain.h"
#include "platform/MidiLog.h"
#include "platform/MidiPorts.h"
#include "support/MidiBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace K390;
using QelTest::defaultPatchCheck;
using QelTest::defaultPatchEncoded;
using QelTest::hex;
using QelTest::sysEx;

namespace
{
struct RecordingOutput : MidiOutputPort
{
    void sendMessageNow (const juce::MidiMessage& m) override { sent.add (hex (m)); }
    juce::StringArray sent;
};

struct RecordingListener : MidiMainListener
{
    void midiReceived (MidiRecvEv* ev) override { events.emplace_back (ev); }
    std::vector<std::unique_ptr<MidiRecvEv>> events;
};

/** Collects the log lines written while it exists. */
struct LogCapture : juce::Logger
{
    // Installs itself as the process-wide JUCE logger and remembers the logger it replaced; the
    // destructor puts that one back. Captures must therefore end in the reverse order they were
    // made, and a capture only sees lines logged while it is alive.
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }
    void logMessage (const juce::String& m) override { lines.add (m); }

    juce::Logger* previous;
    juce::StringArray lines;
};

// Sets every parameter of every module to zero and clears the name, so a packed image of the
// result has no bits set apart from those a test writes on top.
EditBuf zeroPatch()
{
    EditBuf b;

    for (int m = 0; m < EditBuf::numModules; ++m)
        for (int p = 0; p < EditBuf::numParams; ++p)
            b.setPrm (m, p, 0);

    b.setName ({});
    return b;
}

/** Bits set in the first 14 bytes of a packed image (the parameter area). */
std::vector<int> setBits (const juce::uint8* image)
{
    // Returns bit indexes in ascending order, counting bit 0 as the lowest bit of byte 0, so index
    // 9 is bit 1 of byte 1; the 112 bits cover bytes 0 to 13.
    std::vector<int> bits;

    for (int i = 0; i < 14 * 8; ++i)
        if (((image[i / 8] >> (i % 8)) & 1) != 0)
            bits.push_back (i);

    return bits;
}
} // namespace

//==============================================================================
TEST (MidiMainSend, EveryMessageGoesOutWithItsExactBytes)
{
    // 300 is split into 7-bit bytes with the low byte first: 300 = 2 * 128 + 44, which appears as
    // 2C 02 in the expected message.
    PrmChg level { 0, 2, 300 };
    // Every field is wider than 7 bits, so the expected bytes show the masking: 0x85 & 0x7F = 05,
    // 0x82 & 0x7F = 02, and 0xFFFF gives 7F for its low seven bits and 7F for the next seven.
    PrmChg oversized { 0x85, 0x82, 0xFFFF };
    EditBuf defaults;
    // Only the number is set and the patch stays at its defaults, so its encoded part matches
    // defaultPatchEncoded, as in the edit-buffer case.
    PatchDumpData stored;
    stored.number = 200;

    struct Case
    {
        const char* what;
        std::function<void (MidiMain&)> send;
        juce::StringArray expected;
    };

    // Each case lists every message it must emit, in order; the editor-mode case expects two. The
    // patch number 200 goes out as 48 01 (72 + 1 * 128), the same low-first split as parameter
    // values, and the 17 00 in the stored-patch message is 23, the image size, written the same
    // way.
    const std::vector<Case> cases = {
        { "identity request", [] (MidiMain& m) { m.reqIdentity(); }, { "F0 7E 00 06 01 F7" } },
        { "editor mode on, then identity", [] (MidiMain& m) { m.enterSlaveMode(); }, { "F0 52 00 4B 50 F7", "F0 7E 00 06 01 F7" } },
        { "editor mode off", [] (MidiMain& m) { m.exitSlaveMode(); }, { "F0 52 00 4B 51 F7" } },
        { "parameter change 300", [&] (MidiMain& m) { m.sendPrmChg (&level); }, { "F0 52 00 4B 31 00 02 2C 02 F7" } },
        { "parameter change masked to 7-bit bytes", [&] (MidiMain& m) { m.sendPrmChg (&oversized); }, { "F0 52 00 4B 31 05 02 7F 7F F7" } },
        { "edit buffer", [&] (MidiMain& m) { m.sendEditBuf (&defaults); },
          { juce::String ("F0 52 00 4B 28 ") + defaultPatchEncoded + " F7" } },
        { "edit buffer request", [] (MidiMain& m) { m.reqEditBuf(); }, { "F0 52 00 4B 29 F7" } },
        { "patch count request", [] (MidiMain& m) { m.reqPatchDataInfo(); }, { "F0 52 00 4B 07 F7" } },
        { "one-patch request 200", [] (MidiMain& m) { m.reqOnePatch (200); }, { "F0 52 00 4B 09 48 01 F7" } },
        { "one stored patch", [&] (MidiMain& m) { m.dumpOnePatch (&stored); },
          { juce::String ("F0 52 00 4B 08 48 01 17 00 ") + defaultPatchEncoded + " " + defaultPatchCheck + " F7" } },
        { "start of whole-memory write", [] (MidiMain& m) { m.startAllDump(); }, { "F0 52 00 4B 05 F7" } },
        { "end of whole-memory write", [] (MidiMain& m) { m.sendEndOfData(); }, { "F0 52 00 4B 04 F7" } },
        { "bypass on", [] (MidiMain& m) { m.reqEnterBypass(); }, { "B0 4B 7F" } },
        { "bypass off", [] (MidiMain& m) { m.reqExitBypass(); }, { "B0 4B 00" } },
    };

    for (const auto& c : cases)
    {
        // A fresh output and MidiMain for each case keep messages from earlier cases out of the
        // comparison.
        RecordingOutput out;
        // No listener is needed because this test receives nothing.
        MidiMain midi (nullptr);
        midi.setMidiOutput (&out);
        c.send (midi);
        EXPECT_EQ (out.sent, c.expected) << c.what;

        // Without an output every operation is skipped, editor mode's two messages included.
        midi.setMidiOutput (nullptr);
        c.send (midi);
        EXPECT_EQ (out.sent, c.expected) << c.what << " without output";
    }

    // The stored patch's message is 42 bytes, the edit buffer's 33.
    EXPECT_EQ (QelTest::bytes (cases[9].expected[0]).size(), 42u);
    // The edit-buffer message is 5 header bytes, the 27-byte encoding of the 23-byte image, and
    // F7. The stored patch adds 4 header bytes for its number and size plus 5 check bytes: 33 + 4
    // + 5 = 42.
    EXPECT_EQ (QelTest::bytes (cases[5].expected[0]).size(), 33u);
}

//==============================================================================
TEST (PackedPatch, EachFieldAllOnesSetsExactlyItsOwnBits)
{
    // Bit positions of every field, as the pedal lays them out.
    struct Field
    {
        // first and last are inclusive bit indexes in the packed image.
        int module, param, first, last;
    };

    // The fields are listed in ascending bit order and abut one another from bit 0 to bit 104. A
    // change in any one width would therefore move every later field.
    const Field fields[] = {
        { 0, 2, 0, 5 },    { 1, 0, 6, 6 },    { 1, 1, 7, 10 },   { 1, 2, 11, 14 },  { 2, 0, 15, 15 },  { 2, 1, 16, 20 },
        { 2, 3, 21, 25 },  { 3, 0, 26, 26 },  { 3, 2, 27, 32 },  { 3, 3, 33, 38 },  { 3, 4, 39, 44 },  { 4, 0, 45, 45 },
        { 4, 2, 46, 51 },  { 5, 0, 52, 52 },  { 5, 1, 53, 56 },  { 5, 2, 57, 60 },  { 5, 3, 61, 71 },  { 6, 0, 72, 72 },
        { 6, 1, 73, 75 },  { 6, 2, 76, 79 },  { 6, 3, 80, 88 },  { 7, 0, 89, 89 },  { 7, 1, 90, 92 },  { 7, 2, 93, 96 },
        { 7, 3, 97, 101 }, { 8, 2, 102, 104 },
    };

    // Counts the parameters with a nonzero packed width. It must equal the 26 listed fields, so
    // any width added without listing its field fails here.
    int travelling = 0;

    for (int m = 0; m < EditBuf::numModules; ++m)
        for (int p = 0; p < EditBuf::numParams; ++p)
            travelling += PackedPatch::widthOf (m, p) > 0 ? 1 : 0;

    EXPECT_EQ (travelling, (int) std::size (fields)) << "no other parameter travels";

    for (const auto& f : fields)
    {
        auto patch = zeroPatch();
        // -1 has every bit set, so the packer must mask the value to the field width; any bit set
        // outside first..last means the value spilled into a neighbouring field.
        patch.setPrm (f.module, f.param, -1); // every bit, and more than the field holds
        juce::uint8 image[PackedPatch::size];
        PackEditBuf (image, &patch);

        std::vector<int> expected;

        for (int bit = f.first; bit <= f.last; ++bit)
            expected.push_back (bit);

        EXPECT_EQ (setBits (image), expected) << "module " << f.module << " prm " << f.param;
        // The name is empty, so the image's last byte must stay zero as well.
        EXPECT_EQ (image[22], 0);

        // And back: only this field comes out set, to all ones of its width.
        EditBuf back;
        ExpandEditBuf (image, &back);

        for (int m = 0; m < EditBuf::numModules; ++m)
            for (int p = 0; p < PackedPatch::packedParams; ++p)
                EXPECT_EQ (back.getPrm (m, p), (m == f.module && p == f.param) ? (1 << (f.last - f.first + 1)) - 1 : 0)
                    << "field " << f.module << "." << f.param << " read into " << m << "." << p;
    }
}

TEST (PackedPatch, DefaultPatchAndNames)
{
    EditBuf defaults;
    juce::uint8 image[PackedPatch::size];
    PackEditBuf (image, &defaults);
    // The whole 23-byte image of a default patch; any change to the default values or to their
    // layout shows up here.
    EXPECT_EQ (hex (image, PackedPatch::size), "27 00 80 92 24 09 00 00 03 00 31 00 12 00 4E 6F 20 4E 61 6D 65 00 00");
    EXPECT_EQ (image[0], 0x27);

    struct Case
    {
        juce::String name;
        const char* bytes14to22;
        const char* readBack;
    };

    // Bytes 14 to 22 hold the name. At most 8 characters are kept ("Overdrive!" reads back as
    // "Overdriv"), the unused bytes are zero, and a non-ASCII character is written as '?'.
    const Case cases[] = {
        { "Clean", "43 6C 65 61 6E 00 00 00 00", "Clean" },
        { "Overdrive!", "4F 76 65 72 64 72 69 76 00", "Overdriv" },
        { juce::String::fromUTF8 ("Caf\xc3\xa9 x"), "43 61 66 3F 20 78 00 00 00", "Caf? x" },
        { "", "00 00 00 00 00 00 00 00 00", "" },
    };

    for (const auto& c : cases)
    {
        // Each case starts from a copy of the defaults, so every name is packed on top of the same
        // parameters.
        auto patch = defaults;
        patch.setName (c.name);
        PackEditBuf (image, &patch);
        EXPECT_EQ (hex (image + 14, 9), c.bytes14to22) << c.name;

        EditBuf back;
        ExpandEditBuf (image, &back);
        EXPECT_EQ (back.getName(), c.readBack);
    }

    // Name bytes from the pedal outside printable ASCII read as '?'.
    image[14] = 0xE9;
    image[15] = 0x07;
    EditBuf back;
    ExpandEditBuf (image, &back);
    EXPECT_EQ (back.getName().substring (0, 2), "??");
}

TEST (PackedPatch, ParametersThatDoNotTravelReadZeroAfterARoundTrip)
{
    EditBuf patch;

    for (int m = 0; m < EditBuf::numModules; ++m)
        for (int p = 0; p < EditBuf::numParams; ++p)
            patch.setPrm (m, p, 1000 + m * 10 + p);

    juce::uint8 image[PackedPatch::size];
    PackEditBuf (image, &patch);
    MidiRecvEditBuf received; // a fresh buffer, as the decoder expands into
    ExpandEditBuf (image, &received.buf);

    for (int m = 0; m < EditBuf::numModules; ++m)
        for (int p = 0; p < EditBuf::numParams; ++p)
            EXPECT_EQ (received.buf.getPrm (m, p), PackedPatch::maskToField (m, p, patch.getPrm (m, p))) << m << "." << p;
}

//==============================================================================
TEST (SevenBitCodec, RoundTripsAnyBytesAndKeepsEveryByteBelow80)
{
    std::mt19937 random (1234);

    for (int trial = 0; trial < 500; ++trial)
    {
        // Lengths cycle from 0 to 64, so each length is tried several times, including empty input
        // and lengths that are not multiples of 7.
        const int length = trial % 65;
        std::vector<juce::uint8> source ((size_t) length);

        for (auto& b : source)
            b = (juce::uint8) random();

        // Two guard bytes of 0xEE sit before the output offset; Encode8to7 writes from index 2 and
        // must return encodedSize.
        std::vector<juce::uint8> encoded ((size_t) encodedSize (length) + 2, 0xEE);
        ASSERT_EQ (Encode8to7 (length, source.data(), 2, encoded.data()), encodedSize (length));
        EXPECT_EQ (encoded[0], 0xEE) << "nothing before the offset is touched";

        for (int i = 2; i < (int) encoded.size(); ++i)
            ASSERT_LT (encoded[(size_t) i], 0x80);

        // The spare byte keeps the buffer non-empty even when the length is 0; resize drops it
        // before the comparison.
        std::vector<juce::uint8> decoded ((size_t) length + 1);
        ASSERT_EQ (Decode7to8 (encodedSize (length), encoded.data() + 2, decoded.data()), length);
        decoded.resize ((size_t) length);
        EXPECT_EQ (decoded, source) << "length " << length;
    }

    // 23 bytes are three groups of 7 plus 2. Each group gains one byte, so 3 * 8 + 3 = 27, and
    // decodedSize undoes this.
    EXPECT_EQ (encodedSize (23), 27);
    EXPECT_EQ (decodedSize (27), 23);
}

TEST (CheckValue, IsTheCrc32OfIeee8023)
{
    // The ASCII digits 1 to 9 are the usual CRC check input, and 0xCBF43926 is the widely used
    // CRC-32 check value for them.
    const juce::uint8 digits[] = { '1', '2', '3', '4', '5', '6', '7', '8', '9' };
    EXPECT_EQ (CRCLib::CalcCRC32 (digits, 9), 0xCBF43926u);
    // A null pointer and a zero length both give 0.
    EXPECT_EQ (CRCLib::CalcCRC32 (nullptr, 9), 0u);
    EXPECT_EQ (CRCLib::CalcCRC32 (digits, 0), 0u);

    // Against the bit-by-bit definition on random data.
    auto reference = [] (const std::vector<juce::uint8>& data)
    {
        // Reflected CRC-32: start from all ones, XOR each byte into the low bits, shift right
        // eight times applying 0xEDB88320 whenever a one falls out, and invert the result at the
        // end.
        juce::uint32 c = 0xFFFFFFFFu;

        for (auto byte : data)
        {
            c ^= byte;

            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ ((c & 1) != 0 ? 0xEDB88320u : 0u);
        }

        return ~c;
    };

    std::mt19937 random (99);

    for (int trial = 0; trial < 200; ++trial)
    {
        // Random lengths run from 0 to 99 bytes.
        std::vector<juce::uint8> data ((size_t) (random() % 100));

        for (auto& b : data)
            b = (juce::uint8) random();

        EXPECT_EQ (CRCLib::CalcCRC32 (data.data(), (int) data.size()), reference (data));
    }
}

//==============================================================================
TEST (MidiMainReceive, EachMessageDecodesToItsEventOrIsDropped)
{
    // The default patch stored as number 200, with its check bytes, in the form dumpOnePatch
    // emits; sysEx adds the F0 and F7 around it.
    const juce::String storedPatch = juce::String ("52 00 4B 08 48 01 17 00 ") + defaultPatchEncoded + " " + defaultPatchCheck;
    // Replaces the final check byte with 05, so the check no longer matches the data.
    const juce::String corruptPatch = storedPatch.dropLastCharacters (2) + "05";
    const juce::String editBuffer = juce::String ("52 00 4B 28 ") + defaultPatchEncoded;

    using Check = std::function<void (const MidiRecvEv&)>;

    auto prm = [] (int module, int param, int value) -> Check
    {
        return [=] (const MidiRecvEv& ev)
        {
            const auto& c = static_cast<const MidiRecvPrmChg&> (ev).prmChg;
            EXPECT_EQ (c.module, module);
            EXPECT_EQ (c.prm, param);
            EXPECT_EQ (c.value, value);
        };
    };

    auto code = [] (int expected) -> Check
    { return [=] (const MidiRecvEv& ev) { EXPECT_EQ (static_cast<const MidiRecvRespondence&> (ev).RespondenceID, expected); }; };

    auto count = [] (int expected) -> Check
    { return [=] (const MidiRecvEv& ev) { EXPECT_EQ (static_cast<const MidiRecvPatchDatInfo&> (ev).count, expected); }; };

    const Check isDefaultBuffer = [] (const MidiRecvEv& ev) { EXPECT_EQ (static_cast<const MidiRecvEditBuf&> (ev).buf, EditBuf()); };
    const Check isPatch200 = [] (const MidiRecvEv& ev)
    {
        const auto& d = static_cast<const MidiRecvPatchDat&> (ev).data;
        EXPECT_EQ (d.number, 200);
        EXPECT_EQ (d.buf, EditBuf());
    };

    struct Case
    {
        const char* what;
        juce::String body;
        int kind; // -1: dropped
        Check check;
        // Only messages addressed to this model that fail a length or range check are logged.
        // Other makers, models, functions and identity messages that are not replies are dropped
        // silently.
        bool malformed = false;
    };

    // 85 81 reads as 5 + 1 * 128 = 133 because only 7 bits of each byte count, and 7F 7F gives the
    // largest value, 16383. Module 9 and parameter 8 are out of range. A stored patch whose check
    // fails yields a response with code 8 instead of the patch.
    const std::vector<Case> cases = {
        { "parameter change", "52 00 4B 31 03 02 2C 02", RecvPrmChg, prm (3, 2, 300) },
        { "any device byte", "52 7F 4B 31 08 07 7F 7F", RecvPrmChg, prm (8, 7, 16383) },
        { "value bytes read as 7 bits", "52 00 4B 31 01 01 85 81", RecvPrmChg, prm (1, 1, 133) },
        { "module above 8", "52 00 4B 31 09 00 01 00", -1, {}, true },
        { "parameter above 7", "52 00 4B 31 01 08 01 00", -1, {}, true },
        { "parameter change too short", "52 00 4B 31 01 01 01", -1, {}, true },
        { "edit buffer", editBuffer, RecvEditBuf, isDefaultBuffer },
        { "edit buffer too short", editBuffer.dropLastCharacters (3), -1, {}, true },
        { "identity reply", "7E 00 06 02 52 4B 00 00 00 31 2E 31 30", RecvIDReply, {} },
        { "identity reply of another maker", "7E 00 06 02 43 4B 00 00 00 31 2E 31 30", -1, {} },
        { "identity reply too short", "7E 00 06 02 52 4B 00 00 00 31 2E 31", -1, {}, true },
        { "identity request (not a reply)", "7E 00 06 01", -1, {} },
        { "response", "52 00 4B 00 05", RecvRespondence, code (5) },
        { "response too short", "52 00 4B 00", -1, {}, true },
        { "patch count", "52 00 4B 06 48 01", RecvPatchDatInfo, count (200) },
        { "patch count too short", "52 00 4B 06 48", -1, {}, true },
        { "stored patch", storedPatch, RecvPatchDat, isPatch200 },
        { "stored patch, last check byte changed", corruptPatch, RecvRespondence, code (8) },
        { "stored patch too short", storedPatch.dropLastCharacters (3), -1, {}, true },
        { "another maker", "43 00 4B 31 03 02 2C 02", -1, {} },
        { "another model", "52 00 4C 31 03 02 2C 02", -1, {} },
        { "another function", "52 00 4B 77 00 00", -1, {} },
        { "three bytes", "52 00 4B", -1, {} },
    };

    for (const auto& c : cases)
    {
        RecordingListener listener;
        MidiMain midi (&listener);
        // Created after midi and destroyed before it, so only lines from this message are
        // captured.
        LogCapture log;
        midi.handleIncomingMidiMessage (nullptr, sysEx (c.body));

        if (c.kind < 0)
        {
            EXPECT_TRUE (listener.events.empty()) << c.what;
        }
        else
        {
            ASSERT_EQ (listener.events.size(), 1u) << c.what;
            EXPECT_EQ (listener.events[0]->kind, c.kind) << c.what;

            if (c.check)
                c.check (*listener.events[0]);
        }

        // Malformed messages must log, and every other message must not.
        EXPECT_EQ (log.lines.contains (MidiMain::logMalformed), c.malformed) << c.what;
    }
}

TEST (MidiMainReceive, FirstIdentityReplySetsTheVersionForGood)
{
    RecordingListener listener;
    MidiMain midi (&listener);
    // The text stays empty until a reply carrying text arrives.
    EXPECT_EQ (midi.getVersion().text, "");

    midi.handleIncomingMidiMessage (nullptr, sysEx ("7E 00 06 02 52 4B 00 00 00 00 00 00 00")); // no text yet
    EXPECT_EQ (midi.getVersion().text, "");
    // The first reply whose text is not empty sets the version.
    midi.handleIncomingMidiMessage (nullptr, sysEx ("7E 10 06 02 52 4B 01 02 03 31 2E 32 00"));
    EXPECT_EQ (midi.getVersion().text, "1.2");
    // A later reply with different text does not replace it.
    midi.handleIncomingMidiMessage (nullptr, sysEx ("7E 00 06 02 52 4B 00 00 00 39 2E 39 39"));
    EXPECT_EQ (midi.getVersion().text, "1.2");

    // Every reply still reaches the listener, whether or not it changed the version.
    ASSERT_EQ (listener.events.size(), 3u);

    for (const auto& ev : listener.events)
        EXPECT_EQ (ev->kind, RecvIDReply);
}

TEST (MidiMainReceive, MalformedMessagesAreLoggedOnceAndOtherMessagesIgnored)
{
    RecordingListener listener;
    MidiMain midi (&listener);
    LogCapture log;

    // Module 10 is out of range, and the next message is a response missing its code. Both are
    // malformed, yet exactly one line is logged.
    midi.handleIncomingMidiMessage (nullptr, sysEx ("52 00 4B 31 0A 00 00 00"));
    midi.handleIncomingMidiMessage (nullptr, sysEx ("52 00 4B 00"));
    // A controller event and a note-on are not SysEx; they produce neither events nor log lines.
    midi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, 75, 127));
    midi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));

    EXPECT_TRUE (listener.events.empty());
    EXPECT_EQ (log.lines, juce::StringArray (MidiMain::logMalformed));
}

//==============================================================================
TEST (MidiLog, OneFlushedLinePerMessageBothWays)
{
    const juce::uint8 editorOn[] = { 0xF0, 0x52, 0x00, 0x4B, 0x50, 0xF7 };
    // Seconds with six decimals, then "out" or "in", then the bytes in uppercase hex separated by
    // spaces; the second call formats a one-byte slice.
    EXPECT_EQ (MidiLog::formatLine (12.345678, true, editorOn, 6), "12.345678 out F0 52 00 4B 50 F7");
    EXPECT_EQ (MidiLog::formatLine (0.5, false, editorOn + 4, 1), "0.500000 in 50");

    const auto file = juce::File::createTempFile ("midi.log");
    // This existing line shows that opening the log appends to the file rather than replacing it.
    file.replaceWithText ("earlier line\n");

    {
        MidiLog log (file);
        ASSERT_TRUE (log.isOpen());

        RecordingOutput out;
        RecordingListener listener;
        MidiMain midi (&listener);
        midi.setLog (&log);

        midi.reqIdentity(); // no output: not sent, not logged
        midi.setMidiOutput (&out);
        midi.exitSlaveMode();
        midi.handleIncomingMidiMessage (nullptr, sysEx ("52 00 4B 00 00"));

        // Written as they happen: the file holds them before the log is closed.
        juce::StringArray lines;
        // Read while the log is still open, so the lines must already have been written out.
        lines.addLines (file.loadFileAsString().trimEnd());
        ASSERT_EQ (lines.size(), 3);
        EXPECT_EQ (lines[0], "earlier line");
        // The timestamps depend on when the test runs, so only their form is checked.
        for (int i : { 1, 2 })
        {
            const auto seconds = lines[i].upToFirstOccurrenceOf (" ", false, false);
            EXPECT_TRUE (seconds.containsOnly ("0123456789.") && seconds.fromFirstOccurrenceOf (".", false, false).length() == 6)
                << lines[i];
        }

        EXPECT_EQ (lines[1].fromFirstOccurrenceOf (" ", false, false), "out F0 52 00 4B 51 F7");
        // The incoming line holds the whole message, including F0 and F7.
        EXPECT_EQ (lines[2].fromFirstOccurrenceOf (" ", false, false), "in F0 52 00 4B 00 00 F7");
    }

    // A path whose folder does not exist leaves the log closed.
    EXPECT_FALSE (MidiLog (file.getChildFile ("not/a/folder/log")).isOpen());
    file.deleteFile();
}

TEST (MidiLog, AFailedWriteIsReportedOnceAndEndsTheLog)
{
    // Every write to /dev/full fails as on a full disk.
    MidiLog log (juce::File ("/dev/full"));
    // Opening succeeds; only writing fails.
    ASSERT_TRUE (log.isOpen());
    LogCapture captured;

    const juce::uint8 message[] = {0xF0, 0x52, 0x00, 0x4B, 0x50, 0xF7};
    EXPECT_FALSE (log.hasFailed());
    log.write (true, message, 6);
    EXPECT_TRUE (log.hasFailed());
    // After the first failure the log stops writing, so these writes add no further report.
    log.write (false, message, 6);
    log.write (true, message, 6);

    ASSERT_EQ (captured.lines.size(), 1);
    EXPECT_TRUE (captured.lines[0].startsWith ("Stopped writing the MIDI log /dev/full: ")) << captured.lines[0];
}
