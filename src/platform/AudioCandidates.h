// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "SoundCardUsers.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace K390
{

/** The ways to the pedal's audio interface, tried in order until one opens, and what the user is
    told when none does.

    Linux offers the pedal's audio in several places: through a JACK server (jackd, or PipeWire's
    JACK library, where the card is a client named like "USB Audio CODEC Analog Stereo"), and
    through ALSA, as the card's direct hardware entry and as entries that convert or share it. On
    most desktops a sound server holds the card, so its ALSA entries are busy and only JACK reaches
    it. This code knows nothing of devices: it reads listed names, opens through an Opener, and
    words the outcome. Message thread (the controller's).
*/
namespace AudioCandidates
{
/** The device names one audio device type lists. */
struct TypeListing
{
    juce::String typeName;
    juce::StringArray inputs, outputs;
};

/** How a candidate reaches the pedal, in the order they are tried. */
enum class Route
{
    jack,           ///< JACK clients named after the card (PipeWire's JACK, or a bridge), one per input
    jackSystem,     ///< JACK's "system" ports while the JACK server itself holds the card
    alsaDirect,     ///< ALSA's direct hardware entry
    alsaConverting, ///< ALSA's entry that converts ("all software conversions"), or mixes and snoops
    other           ///< any other type's entry (the simulated pedal's)
};

/** One way to open the pedal's audio: a device type and its input and output device names. */
struct Candidate
{
    juce::String typeName, inputName, outputName;
    Route route = Route::other;

    /** For the log: the type and the name(s), e.g. `JACK "USB Audio CODEC Analog Stereo"`. */
    juce::String describe() const;

    bool operator== (const Candidate& other) const
    {
        return typeName == other.typeName && inputName == other.inputName && outputName == other.outputName
               && route == other.route;
    }
};

/** The type names the framework gives its JACK and ALSA device types. */
constexpr const char* jackType = "JACK";
constexpr const char* alsaType = "ALSA";

/** JACK's client of the server's own device. */
constexpr const char* jackSystemClient = "system";

/** The sample rate the pedal's audio runs at. */
constexpr double pedalRate = 44100.0;

/** The candidates for the device named `wanted` (matched by AudioDeviceMatch::nameMatches) among
    `types`, in the order to try: by Route, except that the candidates of `rememberedType` (the
    type that opened last time) come first. A candidate needs an input and an output. JACK's
    "system" ports are a candidate only when `jackServerHoldsCard` (the JACK server has the
    pedal's card open, so its system ports are the pedal). */
juce::Array<Candidate> list (const std::vector<TypeListing>& types, const juce::String& wanted,
                             const juce::String& rememberedType, bool jackServerHoldsCard);

/** Whether one of `holders` is a JACK server (jackd, jackdbus). */
bool isJackServer (const std::vector<SoundCardUsers::User>& holders);

/** The outcome of one try. */
struct Attempt
{
    enum class Outcome
    {
        opened,
        busy,      ///< another program holds the device
        wrongRate, ///< it opened at another rate than the pedal's (a JACK server runs at its own)
        failed
    };

    Outcome outcome = Outcome::failed;

    /** Why it did not open (empty when it opened). */
    juce::String reason;

    /** The rate it ran at, for wrongRate. */
    double sampleRate = 0.0;

    static Attempt opened() { return { Outcome::opened, {}, pedalRate }; }
    static Attempt busy (const juce::String& why) { return { Outcome::busy, why, 0.0 }; }
    static Attempt failed (const juce::String& why) { return { Outcome::failed, why, 0.0 }; }
    static Attempt wrongRate (double rate);
};

/** Opens one candidate. The controller's opens the device manager; tests answer from a table. */
class Opener
{
public:
    virtual ~Opener() = default;

    /** Tries `candidate`: opened means the device is open at the pedal's rate and stays open; any
        other outcome leaves nothing open. Must return within a bounded time. */
    virtual Attempt open (const Candidate& candidate) = 0;
};

/** What came of trying the candidates. */
struct Result
{
    /** The index of the candidate that opened, or -1. */
    int opened = -1;

    /** The outcome of each candidate tried, in order (those after the one that opened are not). */
    std::vector<Attempt> attempts;

    /** One line per try for the log, and a last line when nothing opened. */
    juce::StringArray log;

    bool anyBusy() const;
};

/** Tries `candidates` in order until one opens. */
Result openFirst (const juce::Array<Candidate>& candidates, Opener& opener);

/** What the user is told when no candidate opened because the device was busy. */
struct BusyNotice
{
    /** For the window's notice: a title, and a detail of two short lines. */
    juce::String title, detail;

    /** The whole of it, for stderr and the log. */
    juce::String text;

    bool isEmpty() const { return text.isEmpty(); }
};

/** The notice for `result` of trying `candidates`, when nothing opened and a try found the device
    busy (empty otherwise): who holds it (`holders`, which may be empty when that cannot be read)
    and what to do about it. */
BusyNotice describeBusy (const juce::Array<Candidate>& candidates, const Result& result,
                         const std::vector<SoundCardUsers::User>& holders);
} // namespace AudioCandidates

} // namespace K390
