// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "AudioCandidates.h"

#include "AudioDeviceMatch.h"

#include <algorithm>

namespace K390::AudioCandidates
{
namespace
{
using Names = juce::StringArray;

/** The first of `names` that is the wanted device and passes `accept`; empty when none. */
template <typename Accept>
juce::String firstMatch (const Names& names, const juce::String& wanted, Accept accept)
{
    // Scans in listing order, so when several entries of one card qualify, the type's own order
    // decides which one is used.
    for (const auto& name : names)
        if (AudioDeviceMatch::nameMatches (name, wanted) && accept (name))
            return name;

    // An empty result makes add() in list() drop the candidate, since a candidate needs both
    // names.
    return {};
}

// Accepts every name, for types where the name match alone decides.
bool anyName (const juce::String&) { return true; }

/** ALSA's entry with format and rate conversions ("plughw:", "Hardware device with all software
    conversions"); the direct entry says "without any conversions". */
bool converts (const juce::String& name)
{
    const auto lower = name.toLowerCase();
    // The direct entry is ruled out first because its description also contains "conversions"
    // ("without any conversions"), which the text test alone would accept.
    return ! AudioDeviceMatch::isDirectHardware (name)
           && (lower.contains ("conversions") || lower.startsWith ("plughw:"));
}

/** ALSA's shared capture ("dsnoop": "Direct sample snooping device") and playback ("dmix": "Direct
    sample mixing device") of a card. */
bool snoops (const juce::String& name)
{
    const auto lower = name.toLowerCase();
    // Matches either the description text or the device id prefix, since a listing may give either
    // form.
    return lower.contains ("snooping") || lower.startsWith ("dsnoop:");
}

bool mixes (const juce::String& name)
{
    const auto lower = name.toLowerCase();
    return lower.contains ("mixing device") || lower.startsWith ("dmix:");
}

// Rounds to whole hertz for messages, e.g. 44100.4 gives "44100 Hz".
juce::String hertz (double rate) { return juce::String (juce::roundToInt (rate)) + " Hz"; }

bool isPipeWire (const juce::String& name)
{
    // Matches holder process names such as pipewire or pipewire-pulse by prefix, and wireplumber
    // exactly; describeBusy uses it to choose PipeWire advice.
    return name.startsWithIgnoreCase ("pipewire") || name.equalsIgnoreCase ("wireplumber");
}
} // namespace

juce::String Candidate::describe() const
{
    const auto quoted = [] (const juce::String& s) { return "\"" + s + "\""; };

    // One name when both directions use the same device, e.g. JACK "system"; otherwise each name
    // with its direction.
    if (inputName == outputName)
        return typeName + " " + quoted (outputName);

    return typeName + " " + quoted (inputName) + " (input) and " + quoted (outputName) + " (output)";
}

juce::Array<Candidate> list (const std::vector<TypeListing>& types, const juce::String& wanted,
                             const juce::String& rememberedType, bool jackServerHoldsCard)
{
    juce::Array<Candidate> found;

    // Drops any pair with an empty side, so a type that offers the card in only one direction
    // yields no candidate.
    const auto add =
        [&found] (const TypeListing& type, const juce::String& input, const juce::String& output, Route route)
    {
        if (input.isNotEmpty() && output.isNotEmpty())
            found.add ({ type.typeName, input, output, route });
    };

    for (const auto& type : types)
    {
        if (type.typeName == jackType)
        {
            // One candidate per input client named after the card: a sound server may list the
            // card's output (with only its monitor ports) under such a name too.
            const auto output = firstMatch (type.outputs, wanted, anyName);

            // Each matching input client gets its own candidate, all sharing the one output found
            // above; when no output matched, add() discards them all.
            for (const auto& input : type.inputs)
                if (AudioDeviceMatch::nameMatches (input, wanted))
                    add (type, input, output, Route::jack);

            // The system client must be listed in both directions.
            if (jackServerHoldsCard && type.inputs.contains (jackSystemClient)
                && type.outputs.contains (jackSystemClient))
                add (type, jackSystemClient, jackSystemClient, Route::jackSystem);
        }
        else if (type.typeName == alsaType)
        {
            // The direct entry is one candidate and the converting or sharing entries below are a
            // second, so ALSA yields at most two.
            add (type, firstMatch (type.inputs, wanted, AudioDeviceMatch::isDirectHardware),
                 firstMatch (type.outputs, wanted, AudioDeviceMatch::isDirectHardware), Route::alsaDirect);

            auto input = firstMatch (type.inputs, wanted, converts);
            auto output = firstMatch (type.outputs, wanted, converts);

            // When either direction lacks a converting entry, both sides switch to the dsnoop/dmix
            // pair rather than mixing the two kinds; if that pair is incomplete too, add() drops
            // it.
            if (input.isEmpty() || output.isEmpty())
            {
                input = firstMatch (type.inputs, wanted, snoops);
                output = firstMatch (type.outputs, wanted, mixes);
            }

            add (type, input, output, Route::alsaConverting);
        }
        else
        {
            // Any other type contributes at most one candidate: the first matching input and
            // output in listing order.
            add (type, firstMatch (type.inputs, wanted, anyName), firstMatch (type.outputs, wanted, anyName),
                 Route::other);
        }
    }

    // The type that worked last time first; otherwise JACK before ALSA's direct entry before its
    // converting one.
    std::stable_sort (found.begin(), found.end(),
                      [&rememberedType] (const Candidate& a, const Candidate& b)
                      {
                          // Testing isNotEmpty keeps a type with an empty name from being promoted
                          // when nothing is remembered.
                          const bool aFirst = rememberedType.isNotEmpty() && a.typeName == rememberedType;
                          const bool bFirst = rememberedType.isNotEmpty() && b.typeName == rememberedType;

                          if (aFirst != bFirst)
                              return aFirst;

                          // Otherwise the Route declaration order decides, and stable_sort keeps
                          // listing order within one route. E.g. remembered "ALSA" with [JACK
                          // jack, ALSA direct, ALSA converting] gives [ALSA direct, ALSA
                          // converting, JACK jack].
                          return a.route < b.route;
                      });

    return found;
}

bool isJackServer (const std::vector<SoundCardUsers::User>& holders)
{
    // Compares exact process names; any other name counts as not a JACK server.
    return std::any_of (holders.begin(), holders.end(),
                        [] (const SoundCardUsers::User& u) { return u.name == "jackd" || u.name == "jackdbus"; });
}

Attempt Attempt::wrongRate (double rate)
{
    // Keeps the rate the device actually ran at so describeBusy can quote it; 48000 gives "it runs
    // at 48000 Hz, and the pedal at 44100 Hz".
    return { Outcome::wrongRate, "it runs at " + hertz (rate) + ", and the pedal at " + hertz (pedalRate), rate };
}

bool Result::anyBusy() const
{
    // True if any try met a busy device, not only the last; describeBusy relies on this to decide
    // whether to speak at all.
    return std::any_of (attempts.begin(), attempts.end(),
                        [] (const Attempt& a) { return a.outcome == Attempt::Outcome::busy; });
}

Result openFirst (const juce::Array<Candidate>& candidates, Opener& opener)
{
    Result result;

    for (int i = 0; i < candidates.size(); ++i)
    {
        const auto& candidate = candidates.getReference (i);
        // The opener leaves nothing open on failure, so the next candidate can try the same card.
        const auto attempt = opener.open (candidate);
        result.attempts.push_back (attempt);

        // Stopping at the first success keeps attempts aligned index by index with candidates up
        // to and including the opened one.
        if (attempt.outcome == Attempt::Outcome::opened)
        {
            result.opened = i;
            result.log.add ("Audio: opened " + candidate.describe() + ".");
            return result;
        }

        result.log.add ("Audio: " + candidate.describe() + " did not open: " + attempt.reason + ".");
    }

    // Tells an empty list (the card was not found at all) apart from every candidate failing.
    if (candidates.isEmpty())
        result.log.add ("Audio: neither JACK nor ALSA lists the pedal's audio interface.");
    else
        result.log.add ("Audio: no way to the pedal's audio opened (" + juce::String (candidates.size()) + " tried).");

    return result;
}

BusyNotice describeBusy (const juce::Array<Candidate>& candidates, const Result& result,
                         const std::vector<SoundCardUsers::User>& holders)
{
    // No notice when something opened or when no failure was a busy one; callers test isEmpty().
    if (result.opened >= 0 || ! result.anyBusy())
        return {};

    juce::StringArray who, whoShort;

    for (const auto& user : holders)
    {
        who.add (SoundCardUsers::describe (user));
        // The short list names each process once, falling back to its pid when no name was read;
        // two jackd holders give just "jackd".
        whoShort.addIfNotAlreadyThere (user.name.isNotEmpty() ? user.name : "process " + juce::String (user.pid));
    }

    // Whether any holder's process name passes `test`.
    const auto named = [&holders] (auto test)
    {
        return std::any_of (holders.begin(), holders.end(),
                            [&test] (const SoundCardUsers::User& u) { return test (u.name); });
    };

    // The rate of a JACK server that opened at another one, and whether JACK offered the card at all.
    double jackRate = 0.0;
    bool jackListed = false;

    // Only tried candidates are visited: attempts[i] belongs to candidates[i] because openFirst
    // appends in candidate order.
    for (size_t i = 0; i < result.attempts.size(); ++i)
    {
        if (candidates[(int) i].typeName != jackType)
            continue;

        jackListed = true;

        // When several JACK tries ran at another rate, the last one's rate is kept.
        if (result.attempts[i].outcome == Attempt::Outcome::wrongRate)
            jackRate = result.attempts[i].sampleRate;
    }

    juce::String advice, shortAdvice;

    // The holder checks run PipeWire, then PulseAudio, then a JACK server, then anyone else; the
    // first match picks the advice.
    if (named (isPipeWire))
    {
        // A JACK try at another rate means PipeWire's JACK reached the card, so the advice is to
        // change the rate rather than how the program starts.
        if (jackRate > 0.0)
        {
            advice =
                "PipeWire runs at " + hertz (jackRate) + " and the pedal at " + hertz (pedalRate)
                + ": ask PipeWire for the pedal's rate with \"pw-metadata -n settings 0 clock.force-rate 44100\", then "
                  "choose Device > Connect (\"pw-metadata -n settings 0 clock.force-rate 0\" gives PipeWire its own "
                  "rate back).";
            shortAdvice = "PipeWire runs at " + hertz (jackRate) + ": the log says how to ask it for 44100 Hz.";
        }
        else
        {
            advice =
                "Start Qel Tools through PipeWire's JACK: \"pw-jack qel-tools\" (on Debian and Ubuntu, PipeWire's JACK "
                "library comes with \"sudo apt install pipewire-jack\").";
            shortAdvice = "Start Qel Tools through PipeWire's JACK: pw-jack qel-tools";

            if (jackListed)
                advice += " PipeWire's JACK offered the pedal but did not open it; the log says why.";
        }
    }
    else if (named ([] (const juce::String& n) { return n == "pulseaudio"; }))
    {
        advice = "Start Qel Tools with \"pasuspender -- qel-tools\": PulseAudio lets go of the card while it runs.";
        shortAdvice = "Start Qel Tools with: pasuspender -- qel-tools";
    }
    else if (isJackServer (holders))
    {
        // jackRate 0 means no JACK try ran at a wrong rate, so the text points at the system-ports
        // route and the log.
        advice = jackRate > 0.0
                     ? "JACK runs at " + hertz (jackRate) + ": restart it at 44100 Hz, then choose Device > Connect."
                     : "Qel Tools plays through JACK's system ports while JACK runs on the pedal at 44100 Hz; "
                       "the log says why that did not open.";
        shortAdvice =
            jackRate > 0.0 ? "JACK runs at " + hertz (jackRate) + ": restart it at 44100 Hz." : "See the log.";
    }
    else
    {
        advice = "Close it, or make it let go of the card, then choose Device > Connect.";
        shortAdvice = "Close it, then choose Device > Connect.";
    }

    BusyNotice notice;
    notice.title = "The pedal's audio is in use";
    // The detail uses the deduplicated short names; the full text below uses
    // SoundCardUsers::describe for each holder.
    notice.detail = "By " + (whoShort.isEmpty() ? juce::String ("another program") : whoShort.joinIntoString (", "))
                    + ". " + shortAdvice;
    notice.text =
        "The pedal's audio interface is busy: "
        + (who.isEmpty() ? juce::String ("another program (which one cannot be read)") : who.joinIntoString (", "))
        + " holds it. " + advice
        + " Until then Qel Tools runs with the pedal's MIDI side only: the editor and the librarian work, "
          "nothing plays or records.";
    return notice;
}

} // namespace K390::AudioCandidates
