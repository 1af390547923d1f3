// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "platform/SoundCardUsers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace K390;
using User = SoundCardUsers::User;

namespace
{
/** A /proc of its own: the card list, the cards' stream status files and processes' names. */
class FakeProc
{
public:
    // createTempFile supplies an unused name, which is then made a folder holding "asound" (and
    // later "proc").
    FakeProc()
    {
        root.createDirectory();
        asound().createDirectory();
    }

    // Removes the whole tree, including any FIFO a test created inside it.
    ~FakeProc() { root.deleteRecursively(); }

    juce::File asound() const { return root.getChildFile ("asound"); }
    juce::File proc() const { return root.getChildFile ("proc"); }

    void cards (const juce::String& text) const { asound().getChildFile ("cards").replaceWithText (text); }

    /** Writes the status of `card`'s stream `stream` ("pcm0p") substream `sub` ("sub0"). */
    void status (int card, const char* stream, const char* sub, const juce::String& text) const
    {
        // The path is asound/card<N>/<stream>/<sub>/status. Its folders are created first, because
        // replaceWithText needs the parent to exist.
        auto file = asound()
                        .getChildFile ("card" + juce::String (card))
                        .getChildFile (stream)
                        .getChildFile (sub)
                        .getChildFile ("status");
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    }

    void process (int pid, const juce::String& comm) const
    {
        // The process name goes to proc/<pid>/comm, with the trailing newline such files have.
        auto file = proc().getChildFile (juce::String (pid)).getChildFile ("comm");
        file.getParentDirectory().createDirectory();
        file.replaceWithText (comm);
    }

    static juce::String running (int pid)
    {
        // A running substream's status: the state line, an owner_pid line and timing fields.
        return "state: RUNNING\nowner_pid   : " + juce::String (pid)
               + "\ntrigger_time: 1023.400512345\n"
                 "tstamp      : 1057.012345678\ndelay       : 512\navail       : 512\n";
    }

private:
    juce::File root = juce::File::createTempFile ("proc");
};

// Two cards in the layout of /proc/asound/cards: the index, [id] and ": driver - name", then an
// indented long-name line. Card 1 is named "USB Audio CODEC".
const char* const twoCards =
    " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
    "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
    " 1 [CODEC          ]: USB-Audio - USB Audio CODEC\n"
    "                      Burr-Brown from TI USB Audio CODEC at usb-0000:00:14.0-2, full speed\n";
} // namespace

TEST (SoundCardUsers, TheOwnersOfThePedalCardsOpenStreamsAreNamedOnce)
{
    FakeProc fake;
    fake.cards (twoCards);
    fake.status (1, "pcm0p", "sub0", FakeProc::running (812));
    fake.status (1, "pcm0c", "sub0", FakeProc::running (812));
    fake.status (1, "pcm0c", "sub1", "closed\n");
    fake.status (1, "pcm1p", "sub0", FakeProc::running (4410));
    fake.status (0, "pcm0p", "sub0", FakeProc::running (999));
    fake.process (812, "pipewire\n");
    fake.process (999, "firefox-esr\n");

    // The name is matched with its trailing space, and only card 1 matches it.
    EXPECT_EQ (SoundCardUsers::findCards (fake.asound(), "USB Audio CODEC "), juce::Array<int>{ 1 });
    // pid 812 owns two streams but appears once. The closed substream adds no one. 4410 has no
    // comm file, so its name is empty. Card 0's 999 is left out.
    EXPECT_EQ (SoundCardUsers::usersOfCards (fake.asound(), "USB Audio CODEC ", fake.proc()),
               (std::vector<User>{ { 812, "pipewire" }, { 4410, "" } }))
        << "the other card's user is not named; a process whose name cannot be read is named by number";

    EXPECT_EQ (SoundCardUsers::describe ({ 812, "pipewire" }), "pipewire (process 812)");
    EXPECT_EQ (SoundCardUsers::describe ({ 4410, "" }), "process 4410");
}

TEST (SoundCardUsers, OddOrMissingFilesReadAsUnknownWithoutWaiting)
{
    struct Case
    {
        const char* what;
        juce::String status;
    };

    // Each status shows no valid owner: closed, no owner line, a word, a negative number, a number
    // too large, 0, no colon, empty, or control bytes.
    const Case cases[] = {
        { "closed", "closed\n" },
        { "no owner line", "state: RUNNING\ntrigger_time: 1\n" },
        { "a word for a number", "owner_pid   : pipewire\n" },
        { "negative", "owner_pid   : -5\n" },
        { "beyond any process id", "owner_pid   : 99999999\n" },
        { "zero", "owner_pid   : 0\n" },
        { "no colon", "owner_pid 812\n" },
        { "empty", "" },
        { "binary", juce::String::charToString (0x01) + "owner_pid" + juce::String::charToString (0x7f) },
    };

    for (const auto& c : cases)
    {
        FakeProc fake;
        fake.cards (twoCards);
        fake.status (1, "pcm0p", "sub0", c.status);
        EXPECT_TRUE (SoundCardUsers::usersOfCard (fake.asound(), 1, fake.proc()).empty()) << c.what;
    }

    // No card list, a card list of another shape, a card without streams.
    FakeProc fake;
    EXPECT_TRUE (SoundCardUsers::findCards (fake.asound(), "USB Audio CODEC").isEmpty());
    // Lines without a leading index, or without the " - " separator, match no card.
    fake.cards ("--- no sound cards ---\n[x]: - USB Audio CODEC\n 7 [CODEC]: no separator\n");
    EXPECT_TRUE (SoundCardUsers::findCards (fake.asound(), "USB Audio CODEC").isEmpty());
    fake.cards (twoCards);
    // Card 1 is listed but has no stream folders, so it has no users.
    EXPECT_TRUE (SoundCardUsers::usersOfCard (fake.asound(), 1, fake.proc()).empty());

    // A pipe where a status file should be is not waited on, and a name keeps printable
    // characters only.
    fake.status (1, "pcm0p", "sub0", FakeProc::running (812));
    auto fifo = fake.asound().getChildFile ("card1/pcm0c/sub0/status");
    fifo.getParentDirectory().createDirectory();
    // A named pipe with no writer in place of a status file: opening it to read could block, yet
    // the call must return with the user from pcm0p.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    fake.process (812, "pipe\x1b[31mwire\n");
    EXPECT_EQ (SoundCardUsers::usersOfCard (fake.asound(), 1, fake.proc()),
               (std::vector<User>{ { 812, "pipe[31mwire" } }));
}
