// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "support/AppRig.h"
#include "platform/AudioCandidates.h"
#include "platform/AudioDeviceMatch.h"
#include "platform/AudioProbe.h"
#include "platform/SeqConnections.h"

#include <gtest/gtest.h>

#include <map>

using namespace K390;
using namespace K390::AudioCandidates;
using User = SoundCardUsers::User;

namespace
{
// Passed to list() as the pedal's name in every candidate test; the ALSA entries that begin "USB
// Audio CODEC" and the JACK client "USB Audio CODEC Analog Stereo" are the ones the cases expect
// to become candidates.
const juce::String pedal ("USB Audio CODEC ");

// What the framework lists on a desktop with the pedal and a built-in card.
const juce::String alsaDirect ("USB Audio CODEC, USB Audio; Direct hardware device without any conversions");
// The snooping entry is listed only among inputs and the mixing entry only among outputs; list()
// pairs them into the single "converting" candidate spelled out in `converting`.
const juce::String alsaSnoop ("USB Audio CODEC, USB Audio; Direct sample snooping device");
const juce::String alsaMix ("USB Audio CODEC, USB Audio; Direct sample mixing device");

// The cases expect exactly two candidates from this listing, `direct` first and then `converting`,
// so the "Default", built-in, "Front output / input" and "USB Stream Output" entries never become
// candidates on their own.
TypeListing alsa()
{
    return { alsaType,
             { "Default ALSA Input", "HDA Intel PCH, ALC892 Analog; Direct hardware device without any conversions",
               alsaDirect, "USB Audio CODEC, USB Audio; Front output / input", alsaSnoop },
             { "Default ALSA Output", "HDA Intel PCH, ALC892 Analog; Direct hardware device without any conversions",
               alsaDirect, "USB Audio CODEC, USB Audio; Front output / input", alsaMix,
               "USB Audio CODEC; USB Stream Output" } };
}

/** PipeWire's JACK: the card is a client named after its profile. */
TypeListing jack (bool withPedal = true)
{
    // With no pedal client, only "system" is left; the cases expect it to become a candidate only
    // when a jackd process holds the card.
    TypeListing t{ jackType,
                   { "system", "Built-in Audio Analog Stereo" },
                   { "system", "Built-in Audio Analog Stereo" } };

    if (withPedal)
    {
        t.inputs.add ("USB Audio CODEC Analog Stereo");
        t.outputs.add ("USB Audio CODEC Analog Stereo");
    }

    return t;
}

// The strings below are what Candidate::describe() must return: the type, then the device in
// quotes, with "(input)" and "(output)" added when the two sides differ.
const juce::String jackPedal ("JACK \"USB Audio CODEC Analog Stereo\"");
const juce::String jackSystem ("JACK \"system\"");
const juce::String direct ("ALSA \"" + alsaDirect + "\"");
const juce::String converting ("ALSA \"" + alsaSnoop + "\" (input) and \"" + alsaMix + "\" (output)");

/** Answers each candidate from a table (by its description; "opened" where none is given) and
    records what was tried. */
class TableOpener : public Opener
{
public:
    // The table is keyed by describe() text, so one entry answers every candidate that describes
    // itself the same way.
    explicit TableOpener (std::map<juce::String, Attempt> answers) : table (std::move (answers)) {}

    // Any candidate missing from the table opens, so openFirst() stops there and the expected
    // tries of a case end at its first unlisted candidate.
    Attempt open (const Candidate& candidate) override
    {
        tried.add (candidate.describe());
        const auto it = table.find (candidate.describe());
        return it != table.end() ? it->second : Attempt::opened();
    }

    // Descriptions in the order they were tried, compared whole against Case::expectedTries.
    juce::StringArray tried;

private:
    std::map<juce::String, Attempt> table;
};

// The one busy answer shared by the cases; describeBusy() turns a run of these into a notice
// naming the holder.
const Attempt busy = Attempt::busy ("The device \"hw:CARD=CODEC,DEV=0\" is busy (another application is using it)");
} // namespace

TEST (AudioCandidates, AreTriedInOrderUntilOneOpensAndTheUserIsToldWhoHoldsABusyDevice)
{
    // Process id and name of the program said to hold the card, as describeBusy() and
    // isJackServer() receive them.
    const std::vector<User> pipewire{ { 812, "pipewire" } };

    struct Case
    {
        const char* what;
        std::vector<TypeListing> types;
        juce::String remembered;
        std::vector<User> holders;
        std::map<juce::String, Attempt> answers;
        juce::StringArray expectedTries;
        juce::String expectedOpened;  // empty: none
        juce::StringArray noticeSays; // empty: no notice
    };

    // Each row gives, in order: its name, the type listings, the remembered type, the holders, the
    // opener's answers, the expected tries, the expected opened description and the notice's
    // words. For example, in "the first one busy" `direct` answers busy, `converting` is not in
    // the table and so opens, which gives two tries with the second one opened.
    const Case cases[] = {
        { "only ALSA: its direct entry first", { alsa() }, {}, {}, {}, { direct }, direct, {} },

        { "JACK and ALSA: JACK first", { alsa(), jack() }, {}, pipewire, {}, { jackPedal }, jackPedal, {} },

        { "the first one busy: the next one opens",
          { alsa() },
          {},
          {},
          { { direct, busy } },
          { direct, converting },
          converting,
          {} },

        { "JACK failing: ALSA next",
          { jack(), alsa() },
          {},
          {},
          { { jackPedal, Attempt::failed ("Cannot connect to server") } },
          { jackPedal, direct },
          direct,
          {} },

        { "the type that worked last time first, the others after it",
          { jack(), alsa() },
          alsaType,
          {},
          { { direct, busy } },
          { direct, converting },
          converting,
          {} },

        { "the card's output listed as an input too (its monitors): the next input",
          { { jackType,
              { "system", "USB Audio CODEC Analog Stereo", "USB Audio CODEC Mono" },
              { "system", "USB Audio CODEC Analog Stereo" } } },
          {},
          {},
          { { jackPedal, Attempt::failed ("its inputs are only the monitor of an output") } },
          { jackPedal, "JACK \"USB Audio CODEC Mono\" (input) and \"USB Audio CODEC Analog Stereo\" (output)" },
          "JACK \"USB Audio CODEC Mono\" (input) and \"USB Audio CODEC Analog Stereo\" (output)",
          {} },

        { "a remembered type that is not offered changes nothing",
          { jack(), alsa() },
          "CoreAudio",
          {},
          {},
          { jackPedal },
          jackPedal,
          {} },

        { "all busy, held by PipeWire, no JACK: start through PipeWire's JACK",
          { jack (false), alsa() },
          {},
          pipewire,
          { { direct, busy }, { converting, busy } },
          { direct, converting },
          {},
          { "pipewire (process 812) holds it", "pw-jack qel-tools", "sudo apt install pipewire-jack", "MIDI side" } },

        { "PipeWire's JACK at 48000 Hz and ALSA busy: ask PipeWire for 44100 Hz",
          { jack(), alsa() },
          {},
          pipewire,
          { { jackPedal, Attempt::wrongRate (48000.0) }, { direct, busy }, { converting, busy } },
          { jackPedal, direct, converting },
          {},
          { "PipeWire runs at 48000 Hz", "pw-metadata -n settings 0 clock.force-rate 44100", "Device > Connect" } },

        { "all busy, held by PulseAudio",
          { alsa() },
          {},
          { { 640, "pulseaudio" } },
          { { direct, busy }, { converting, busy } },
          { direct, converting },
          {},
          { "pulseaudio (process 640) holds it", "pasuspender -- qel-tools" } },

        { "all busy, the holder cannot be read",
          { alsa() },
          {},
          {},
          { { direct, busy }, { converting, busy } },
          { direct, converting },
          {},
          { "another program (which one cannot be read) holds it", "Device > Connect" } },

        { "jackd holds the card: JACK's system ports are the pedal",
          { jack (false), alsa() },
          {},
          { { 377, "jackd" } },
          {},
          { jackSystem },
          jackSystem,
          {} },

        { "jackd holds the card at 48000 Hz",
          { jack (false), alsa() },
          {},
          { { 377, "jackd" } },
          { { jackSystem, Attempt::wrongRate (48000.0) }, { direct, busy }, { converting, busy } },
          { jackSystem, direct, converting },
          {},
          { "jackd (process 377) holds it", "JACK runs at 48000 Hz" } },

        { "nothing busy, nothing opened: no notice",
          { alsa() },
          {},
          {},
          { { direct, Attempt::failed ("no channels") }, { converting, Attempt::failed ("x") } },
          { direct, converting },
          {},
          {} },

        { "no pedal listed anywhere",
          { jack (false), { alsaType, { "Default ALSA Input" }, { "Default ALSA Output" } } },
          {},
          {},
          {},
          {},
          {},
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // isJackServer() decides whether JACK's "system" ports may stand for the pedal; the only
        // cases that expect `jackSystem` among the candidates are the ones whose holder is jackd.
        const auto candidates = list (c.types, pedal, c.remembered, isJackServer (c.holders));
        // A fresh opener for each case, so `tried` holds only this case's tries.
        TableOpener opener (c.answers);
        const auto result = openFirst (candidates, opener);

        EXPECT_EQ (opener.tried, c.expectedTries);
        // openFirst() records one attempt per candidate it tried, and none for the ones after the
        // first that opened.
        EXPECT_EQ (result.attempts.size(), (size_t) c.expectedTries.size());

        if (c.expectedOpened.isEmpty())
        {
            // -1 is how openFirst() reports that no candidate opened, including when there was
            // none to try.
            EXPECT_EQ (result.opened, -1);
        }
        else
        {
            ASSERT_GE (result.opened, 0);
            // `opened` indexes the candidate list passed in, not the attempts.
            EXPECT_EQ (candidates[result.opened].describe(), c.expectedOpened);
        }

        // The log has one line per try with its reason, and says when nothing opened.
        for (size_t i = 0; i < result.attempts.size(); ++i)
        {
            // The log's lines follow the attempts one to one, each naming the candidate and
            // quoting its reason.
            const auto& line = result.log[(int) i];
            EXPECT_TRUE (line.contains (c.expectedTries[(int) i])) << line;
            EXPECT_TRUE (line.contains (result.attempts[i].reason)) << line;
        }

        if (result.opened < 0)
        {
            // When nothing opened, the log ends with a summary line whose wording depends on
            // whether any candidate was listed; for three tries it reads "(3 tried)".
            const auto last = result.log[result.log.size() - 1];
            EXPECT_TRUE (c.expectedTries.isEmpty()
                             ? last == "Audio: neither JACK nor ALSA lists the pedal's audio interface."
                             : last
                                   == "Audio: no way to the pedal's audio opened ("
                                          + juce::String (c.expectedTries.size()) + " tried).")
                << last;
        }

        // describeBusy() reads the attempts and the holders; the cases show a notice for all-busy
        // runs and for a wrong-rate JACK, and none where every failure is a plain failure.
        const auto notice = describeBusy (candidates, result, c.holders);
        // The notice is empty exactly when the case expects no words, so an unexpected notice
        // fails here even if it contains nothing in particular.
        EXPECT_EQ (notice.isEmpty(), c.noticeSays.isEmpty()) << notice.text;

        for (const auto& words : c.noticeSays)
            EXPECT_TRUE (notice.text.contains (words)) << "missing \"" << words << "\" in: " << notice.text;

        if (! notice.isEmpty())
        {
            // Each non-empty notice shares this title, and its detail starts with "By ", whoever
            // the holder is.
            EXPECT_EQ (notice.title, "The pedal's audio is in use");
            EXPECT_TRUE (notice.detail.startsWith ("By ")) << notice.detail;
        }
    }
}

TEST (AudioCandidates, AConvertingEntryIsPreferredToMixingAndSnoopingAndNeedsBothDirections)
{
    // An ALSA entry for the card that does its own conversions in both directions.
    const juce::String plug ("USB Audio CODEC, USB Audio; Hardware device with all software conversions");

    TypeListing withPlug = alsa();
    withPlug.inputs.add (plug);
    withPlug.outputs.add (plug);
    // `false` keeps JACK's "system" ports out of play, and no remembered type is given.
    auto found = list ({ withPlug }, pedal, {}, false);
    ASSERT_EQ (found.size(), 2);
    // With the converting entry offered, it takes second place after `direct` as one candidate
    // used for both directions, and the snoop/mix pairing is not added.
    EXPECT_EQ (found[1], (Candidate{ alsaType, plug, plug, Route::alsaConverting }));

    // Only the output side listed: the direct entry alone remains.
    TypeListing outputOnly{ alsaType, {}, { alsaDirect, alsaMix } };
    // With no input side listed for the card, list() yields no candidate at all.
    EXPECT_TRUE (list ({ outputOnly }, pedal, {}, false).isEmpty());

    TypeListing noShared{ alsaType, { alsaDirect }, { alsaDirect } };
    // Only the direct entry is offered in both directions and there is no snooping or mixing entry
    // to pair, so one direct candidate remains.
    found = list ({ noShared }, pedal, {}, false);
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0].route, Route::alsaDirect);
}

TEST (AudioDeviceMatch, CaptureChannelsAreChosenBeforeMonitorsOfAnOutput)
{
    struct Case
    {
        juce::StringArray names;
        std::vector<int> expected;
    };

    // Each row names the input channels in order and the expected indices of the two chosen ones.
    // With "monitor_FL", "monitor_FR", "capture_MONO" the only capture channel, index 2, is taken
    // and the first monitor, index 0, makes up the second.
    const Case cases[] = {
        { { "capture_1", "capture_2" }, { 0, 1 } },
        { { "monitor_FL", "monitor_FR", "capture_FL", "capture_FR" }, { 2, 3 } },
        { { "capture_FL", "monitor_FL", "capture_FR", "monitor_FR" }, { 0, 2 } },
        { { "monitor_FL", "monitor_FR", "capture_MONO" }, { 0, 2 } },
        { { "Monitor 1" }, { 0 } },
        { {}, {} },
    };

    for (const auto& c : cases)
    {
        juce::BigInteger expected;

        for (int bit : c.expected)
            expected.setBit (bit);

        // chooseInputChannels() returns a bit mask of channel indices, so {0, 2} is bits 0 and 2
        // set; the 2 is the number of channels wanted.
        EXPECT_EQ (AudioDeviceMatch::chooseInputChannels (c.names, 2), expected) << c.names.joinIntoString (", ");
    }

    EXPECT_TRUE (AudioDeviceMatch::onlyMonitors ({ "monitor_FL", "monitor_FR" }));
    EXPECT_FALSE (AudioDeviceMatch::onlyMonitors ({ "monitor_FL", "capture_FL" }));
    // An empty list does not count as only monitors.
    EXPECT_FALSE (AudioDeviceMatch::onlyMonitors ({}));
}

TEST (SeqConnections, PortAddressesAreReadFromTheFrameworksIdentifiersOnly)
{
    using Address = SeqConnections::Address;

    struct Case
    {
        const char* identifier;
        Address expected;
    };

    // A valid identifier is two decimal numbers joined by one dash. 255 is accepted as the port
    // while 256 is refused as the client, and anything else (missing parts, letters, spaces, extra
    // dashes, a negative port) gives the default Address.
    const Case cases[] = {
        { "20-0", { 20, 0 } },
        { "128-1", { 128, 1 } },
        { "0-255", { 0, 255 } },
        { "256-0", {} },
        { "20-", {} },
        { "-0", {} },
        { "20", {} },
        { "a-b", {} },
        { "20-0-1", {} },
        { "", {} },
        { " 20-0", {} },
        { "20--1", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Address::fromIdentifier (c.identifier), c.expected) << c.identifier;
}

namespace
{
/** What a scripted device does when opened: wait for `release` (when set), then fail with
    `error` or open at `rate`. */
struct ProbeScript
{
    // The one rate the scripted device lists and reports once open, whatever rate was asked for.
    double rate = 44100.0;
    juce::String error;
    // While it is set, open() blocks until the test signals it; this is how a device that never
    // answers is simulated.
    std::shared_ptr<juce::WaitableEvent> release;
    // Shared so the test still sees the flag after the device that set it has been closed on
    // another thread.
    std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>> (false);
};

class ScriptedDevice : public juce::AudioIODevice
{
public:
    explicit ScriptedDevice (ProbeScript s)
        : juce::AudioIODevice ("USB Audio CODEC", "Scripted"),
          script (std::move (s))
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return { "L", "R" }; }
    juce::Array<double> getAvailableSampleRates() override { return { script.rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }

    // The requested channels, rate and buffer size are ignored; the outcome depends on the script
    // alone.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        if (script.release != nullptr)
            script.release->wait();

        // An empty error means the open succeeded, as AudioIODevice::open() reports it.
        opened = script.error.isEmpty();
        return script.error;
    }

    void close() override
    {
        opened = false;
        script.closed->store (true);
    }

    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return script.rate; }
    int getCurrentBitDepth() override { return 32; }
    // 3 sets bits 0 and 1, the two channels "L" and "R".
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    ProbeScript script;
    bool opened = false;
};

class ScriptedType : public juce::AudioIODeviceType
{
public:
    explicit ScriptedType (ProbeScript s) : juce::AudioIODeviceType ("Scripted"), script (std::move (s)) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "USB Audio CODEC" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return 0; }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String&) override
    {
        // Any other name gives no device, which the probe reports as "it is no longer listed".
        return output == "USB Audio CODEC" ? new ScriptedDevice (script) : nullptr;
    }

private:
    ProbeScript script;
};

AudioProbe::TypeFactory scripted (ProbeScript script)
{
    // Each call of the factory builds a new type around a copy of the script; the copies share
    // `release` and `closed`, so the test can still release and observe the device.
    return [script] { return std::make_unique<ScriptedType> (script); };
}
} // namespace

TEST (AudioProbe, TellsWhetherADeviceOpensAndAtWhichRateAndGivesUpOnOneThatDoesNotAnswer)
{
    // The last argument is the bound in milliseconds, as the 100 below leads to the message "0.1
    // s"; 5000 leaves ample time for a device that answers at once.
    const auto probe = [] (ProbeScript script, const juce::String& name = "USB Audio CODEC")
    { return AudioProbe::run (scripted (std::move (script)), name, name, 44100.0, 5000); };

    auto outcome = probe ({});
    EXPECT_TRUE (outcome.answered && outcome.opened);
    EXPECT_EQ (outcome.sampleRate, 44100.0);

    // Only the rate is given, so the device opens without error at 48000 Hz.
    outcome = probe ({ 48000.0 });
    EXPECT_TRUE (outcome.opened);
    EXPECT_EQ (outcome.sampleRate, 48000.0) << "a server's own rate is reported, whatever was asked for";

    outcome = probe ({ 44100.0, "The device \"hw:CARD=CODEC,DEV=0\" is busy (another application is using it)." });
    EXPECT_TRUE (outcome.answered);
    EXPECT_FALSE (outcome.opened);
    EXPECT_TRUE (outcome.error.contains ("is busy"));

    // The name asked for is not the one the scripted type creates, so createDevice() returns no
    // device.
    outcome = probe ({}, "USB Audio CODEC gone");
    EXPECT_FALSE (outcome.opened);
    EXPECT_EQ (outcome.error, "it is no longer listed");

    // factoryFor() returns an empty factory for types that need no probe and a usable one for ALSA
    // and JACK.
    EXPECT_FALSE (AudioProbe::factoryFor ("Simulated P4v")) << "the application's own types need no probe";
    EXPECT_TRUE (AudioProbe::factoryFor ("ALSA") && AudioProbe::factoryFor ("JACK"));

    // A device that does not answer: the caller goes on after the bound, and the worker finishes
    // (and closes what it opened) whenever the device answers.
    ProbeScript hanging;
    hanging.release = std::make_shared<juce::WaitableEvent>();
    // The scripted device blocks in open() until released, so the probe must give up after 100 ms.
    outcome = AudioProbe::run (scripted (hanging), "USB Audio CODEC", "USB Audio CODEC", 44100.0, 100);
    EXPECT_FALSE (outcome.answered);
    EXPECT_FALSE (outcome.opened);
    EXPECT_EQ (outcome.error, "it did not answer within 0.1 s");

    // Releasing the device lets the worker's open() return successfully, and the worker is then
    // expected to close it, which sets `closed`.
    hanging.release->signal();
    EXPECT_TRUE (QelTest::AppRig::waitFor ([&hanging] { return hanging.closed->load(); }, 5000));
}
