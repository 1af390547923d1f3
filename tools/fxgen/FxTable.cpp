// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "FxTable.h"

#include "lib/ModuleCatalogue.h"

#include <set>

namespace FxTable
{
namespace
{
// Enclosure colours, one family per category: apart in lightness as well as hue, so that
// players with red-green colour blindness tell them apart too.
const juce::Colour effectsColour (0xffc9a23a); // mustard, light
const juce::Colour driveColour (0xffb8482e);   // red-orange, mid-dark
const juce::Colour gateColour (0xff4b5058);    // graphite
const juce::Colour modColour (0xff9b5cb4);     // violet, mid
const juce::Colour delayColour (0xff2b5fa5);   // blue, dark
const juce::Colour reverbColour (0xff3a9a8e);  // teal, mid-light
// Amp heads, cabinets and the clean amp all use this tolex unshaded.
const juce::Colour ampColour (0xff1c1b1a);     // black tolex
const juce::Colour eqColour (0xffd8d4cc);      // light grey

/** A shade of `base` for entry `index`, so that pedals of one family differ a little. */
juce::Colour shade (juce::Colour base, int index)
{
    // Both offsets cycle through -2..2 every five entries: index 0 turns the hue by -0.024 and
    // scales brightness to 0.91, index 1 turns it by 0.012 at 1.0, and index 5 repeats index 0.
    const float hue = (float) ((index * 3) % 5 - 2) * 0.012f;
    const float light = 1.0f + (float) ((index * 7) % 5 - 2) * 0.045f;
    return base.withRotatedHue (hue).withMultipliedBrightness (light);
}

// Builds one knob parameter; unit and texts default to none, for which textsOf returns an empty
// list.
Param knob (int prm, const char* label, int dspMax, int offset, int init, const char* unit = "",
            Texts texts = Texts::none)
{
    Param p;
    p.prm = prm;
    p.label = label;
    p.dspMax = dspMax;
    p.offset = offset;
    p.init = init;
    p.unit = unit;
    p.texts = texts;
    return p;
}

// modeling is set only for the amp models and their amplifiers; knobs may be empty, as for the
// equaliser and the cabinets.
Effect effect (const char* key, const char* name, Layout layout, juce::Colour colour, std::vector<Param> knobs = {},
               bool modeling = false)
{
    Effect e;
    e.key = key;
    e.name = name;
    e.layout = layout;
    e.colour = colour;
    e.knobs = std::move (knobs);
    e.modeling = modeling;
    return e;
}

/** Delay times: the highest step of a delay that reaches `seconds`. */
constexpr int delaySteps (int tenthsAboveOne) { return 99 + tenthsAboveOne; }

// Builds the nine categories in a fixed order; each entry's position is its place in its category,
// which category 8 relies on to line up with the drives.
std::vector<Category> build()
{
    std::vector<Category> c;

    //==============================================================================
    // 1: effects, 16 types (type field 4 bits). Control 0 is the knob of parameter 2.
    {
        // Category 1 takes its tag from the module catalogue; the others are named here.
        Category cat{SE_ModuleCatalogue::firstCategoryTag, {}};
        const struct
        {
            const char *key, *name, *label;
            int init;
        } rows[] = {
            {"Comp", "Compressor", "SENSE", 6},
            {"AutoWah", "Auto Wah", "SENSE", 8},
            {"Booster", "Clean Boost", "LEVEL", 6},
            {"Tremolo", "Tremolo", "RATE", 7},
            {"Slicer", "Slicer", "RATE", 9},
            {"RingMod", "Ring Mod", "FREQ", 5},
            {"Octaver", "Octaver", "MIX", 8},
            {"TouchFilter", "Touch Filter", "SENSE", 9},
            {"FixedWah", "Fixed Wah", "FREQ", 7},
            {"Limiter", "Limiter", "THRESH", 6},
            {"AcoSim", "Acoustic Sim", "BODY", 8},
            {"Enhancer", "Enhancer", "DEPTH", 7},
            {"TrebleBoost", "Treble Boost", "TONE", 9},
            {"Swell", "Swell", "TIME", 5},
            {"BitCrush", "Bit Crush", "BITS", 10},
            {"Fretless", "Fretless", "DEPTH", 8},
        };

        // Every row becomes a stomp with one knob, parameter 2 over 0..15, its shade taken from
        // the row's position.
        for (int i = 0; i < (int) std::size (rows); ++i)
            cat.entries.push_back (effect (rows[i].key, rows[i].name, Layout::stomp, shade (effectsColour, i),
                                           {knob (2, rows[i].label, 15, 0, rows[i].init)}));

        c.push_back (cat);
    }

    //==============================================================================
    // 2: drives, 32 types (5 bits); places 14-29 are amplifier models, whose amplifiers are listed
    // at the same places of category 8. Control 0 is the gain (parameter 3).
    const struct
    {
        const char *key, *name;
        bool amp;
        int init;
    } drives[] = {
        {"CleanDrv", "Clean", false, 10},
        {"BoostDrv", "Booster", false, 12},
        {"OverDrive", "Overdrive", false, 14},
        {"GreenDrive", "Green Drive", false, 15},
        {"BluesDrive", "Blues Drive", false, 14},
        {"CrunchDrv", "Crunch", false, 16},
        {"Distortion", "Distortion", false, 18},
        {"GritDist", "Grit", false, 18},
        {"MetalDrv", "Metal", false, 22},
        {"VintageFuzz", "Vintage Fuzz", false, 20},
        {"OctaveFuzz", "Octave Fuzz", false, 20},
        {"FuzzWall", "Wall of Fuzz", false, 24},
        {"LeadDrv", "Lead", false, 21},
        {"ExtremeDrv", "Extreme Gain", false, 26},
        {"AmpCleanCombo", "Clean Combo", true, 8},
        {"AmpBrightCombo", "Bright Combo", true, 10},
        {"AmpBluesCombo", "Blues Combo", true, 13},
        {"AmpChime", "Chime Class A", true, 14},
        {"AmpJazzClean", "Jazz Clean", true, 7},
        {"AmpStudioClean", "Studio Clean", true, 8},
        {"AmpBritCrunch", "Brit Crunch", true, 16},
        {"AmpBritLead", "Brit Lead", true, 20},
        {"AmpTubeCrunch", "Tube Crunch", true, 15},
        {"AmpVintageStack", "Vintage Stack", true, 18},
        {"AmpDriveStack", "Drive Stack", true, 21},
        {"AmpModernLead", "Modern Lead", true, 23},
        {"AmpHiGain", "Hi-Gain Lead", true, 25},
        {"AmpHeavyStack", "Heavy Stack", true, 27},
        {"AmpDualChannel", "Dual Channel", true, 19},
        {"AmpStadium", "Stadium Stack", true, 24},
        {"MidBoost", "Mid Boost", false, 13},
        {"TapeSat", "Tape Saturation", false, 12},
    };

    // Drives and their amplifiers share one gain parameter, 3, over 0..30; the rows give only its
    // starting step.
    const auto gain = [] (int init) { return knob (3, "GAIN", 30, 0, init); };

    {
        Category cat{"DRIVE", {}};

        for (int i = 0; i < (int) std::size (drives); ++i)
        {
            const auto& d = drives[i];
            // Amp rows become modelled amp heads in plain tolex; other drives get the drive shade
            // for their own place, so Mid Boost at place 30 takes shade 30.
            cat.entries.push_back (effect (d.key, d.name, d.amp ? Layout::ampHead : Layout::stomp,
                                           d.amp ? ampColour : shade (driveColour, i), {gain (d.init)}, d.amp));
        }

        c.push_back (cat);
    }

    //==============================================================================
    // 3: the equaliser (no type).
    c.push_back ({"EQ", {effect (SE_ModuleCatalogue::nameEq, SE_ModuleCatalogue::nameEq, Layout::eqPedal, eqColour)}});

    //==============================================================================
    // 4: noise reduction; only its first entry is shown.
    c.push_back (
        {"ZNR", {effect ("NoiseGate", "Noise Gate", Layout::noiseGate, gateColour, {knob (2, "THRESH", 8, 1, 3)})}});

    //==============================================================================
    // 5: modulation, 16 types (4 bits). Control 0 is parameter 3, control 1 parameter 2.
    {
        Category cat{"MOD", {}};
        // Depth is parameter 2 over 0..15; rate is parameter 3 over 0..49 with offset 1; shift is
        // parameter 3 over 0..24 with offset -12, so step 12 is its middle.
        const auto depth = [] (const char* label, int init) { return knob (2, label, 15, 0, init); };
        const auto rate = [] (const char* label, int init) { return knob (3, label, 49, 1, init); };
        const auto shift = [] (int init) { return knob (3, "SHIFT", 24, -12, init); };

        // Each entry lists its parameter 3 knob before its parameter 2 knob, which makes parameter
        // 3 control 0; the Echo's time has delaySteps (10) = 109 as its top step and starts at
        // step 29, shown as 30, and the Harmonizer's SCALE has nine steps, one per interval text.
        cat.entries = {
            effect ("Chorus", "Chorus", Layout::stomp, shade (modColour, 0), {rate ("RATE", 11), depth ("DEPTH", 8)}),
            effect ("Ensemble", "Ensemble", Layout::stomp, shade (modColour, 1),
                    {rate ("RATE", 7), depth ("DEPTH", 9)}),
            effect ("Flanger", "Flanger", Layout::stomp, shade (modColour, 2), {rate ("RATE", 9), depth ("DEPTH", 10)}),
            effect ("Phaser", "Phaser", Layout::stomp, shade (modColour, 3), {rate ("RATE", 14), depth ("DEPTH", 9)}),
            effect ("Vibrato", "Vibrato", Layout::stomp, shade (modColour, 4), {rate ("RATE", 18), depth ("DEPTH", 7)}),
            effect ("StepFilter", "Step Filter", Layout::stomp, shade (modColour, 5),
                    {rate ("RATE", 20), depth ("DEPTH", 11)}),
            effect ("PitchShift", "Pitch Shift", Layout::stomp, shade (modColour, 6), {shift (24), depth ("MIX", 8)}),
            effect ("Doubler", "Doubler", Layout::stomp, shade (modColour, 7), {rate ("TIME", 15), depth ("MIX", 8)}),
            effect ("Rotary", "Rotary", Layout::stomp, shade (modColour, 8), {rate ("SPEED", 24), depth ("DEPTH", 10)}),
            effect ("Delay1", "Echo", Layout::stomp, shade (modColour, 9),
                    {knob (3, "TIME", delaySteps (10), 0, 29, "", Texts::delayTime), depth ("MIX", 7)}),
            effect ("PitchBend", "Pitch Bend", Layout::stomp, shade (modColour, 10), {shift (19), depth ("MIX", 15)}),
            effect ("Air", "Air", Layout::stomp, shade (modColour, 11), {rate ("SIZE", 19), depth ("MIX", 7)}),
            effect ("HPS", "Harmonizer", Layout::stomp, shade (modColour, 12),
                    {knob (3, "SCALE", 8, 0, 4, "", Texts::interval), depth ("MIX", 9)}),
            effect ("MonoPitch", "Mono Pitch", Layout::stomp, shade (modColour, 13), {shift (7), depth ("MIX", 12)}),
            effect ("Detune", "Detune", Layout::stomp, shade (modColour, 14), {rate ("CENTS", 9), depth ("MIX", 8)}),
            effect ("TalkFilter", "Talk Filter", Layout::stomp, shade (modColour, 15),
                    {rate ("VOWEL", 24), depth ("SENSE", 10)}),
        };

        // Index 9 is the Echo, the only modulation with a time key; reordering the list above
        // would move this flag to another effect.
        cat.entries[9].timeKey = true;
        c.push_back (cat);
    }

    //==============================================================================
    // 6: delays, 8 types (3 bits). Control 0 is the time (parameter 3), control 1 the mix.
    {
        Category cat{"DELAY", {}};
        // Delay times reach delaySteps (40) = 139, whose text is 4.99; the mix is parameter 2 over
        // 0..15.
        const auto time = [] (int init) { return knob (3, "TIME", delaySteps (40), 0, init, "", Texts::delayTime); };
        const auto mix = [] (int init) { return knob (2, "MIX", 15, 0, init); };
        const struct
        {
            const char *key, *name;
            int time, mix;
        } rows[] = {
            {"DigiDelay", "Digital Delay", 39, 7}, {"AnalogDelay", "Analog Delay", 34, 8},
            {"TapeEcho", "Tape Echo", 44, 8},      {"PingPong", "Ping Pong", 37, 7},
            {"ModDelay", "Mod Delay", 42, 7},      {"Reverse", "Reverse Delay", 49, 9},
            {"MultiTap", "Multi Tap", 59, 6},      {"DubEcho", "Dub Echo", 99, 9},
        };

        for (int i = 0; i < (int) std::size (rows); ++i)
        {
            // The reverse delay is recognised by its key, not by its place.
            const bool reverse = juce::String (rows[i].key) == "Reverse";
            // The reverse delay's time has 130 steps (0..129) with its own texts, 1 to 90 then 1.0
            // to 4.9 seconds; its initial step 49 reads 50.
            const auto t =
                reverse ? knob (3, "TIME", 129, 0, rows[i].time, "", Texts::reverseTime) : time (rows[i].time);
            auto e = effect (rows[i].key, rows[i].name, Layout::stomp, shade (delayColour, i), {t, mix (rows[i].mix)});

            // The table look-up behind a typed time reads the first 99 texts as hundredths, which
            // the reverse delay's long times are not: it has no time key.
            e.timeKey = !reverse;
            cat.entries.push_back (e);
        }

        c.push_back (cat);
    }

    //==============================================================================
    // 7: reverbs, 8 types (3 bits). Control 0 is the decay (parameter 3), control 1 the mix.
    {
        Category cat{"REVERB", {}};
        const struct
        {
            const char *key, *name;
            int decay, mix;
        } rows[] = {
            {"Room", "Room", 7, 7},
            {"Hall", "Hall", 14, 6},
            {"Spring", "Spring", 9, 8},
            {"Plate", "Plate", 12, 7},
            {"Arena", "Arena", 20, 6},
            {"Church", "Church", 24, 6},
            {"EarlyRef", "Early Reflections", 5, 8},
            {"Shimmer", "Shimmer", 22, 7},
        };

        // Decay is parameter 3 over 0..29 with offset 1; mix is parameter 2 over 0..15, as for the
        // delays.
        for (int i = 0; i < (int) std::size (rows); ++i)
            cat.entries.push_back (
                effect (rows[i].key, rows[i].name, Layout::stomp, shade (reverbColour, i),
                        {knob (3, "DECAY", 29, 1, rows[i].decay), knob (2, "MIX", 15, 0, rows[i].mix)}));

        c.push_back (cat);
    }

    //==============================================================================
    // 8: the amplifiers of the amp models, at their drive places; the other places are unused.
    {
        Category cat{"AMP", {}};

        // One entry per drive row keeps the places aligned: amp rows repeat the drive's key, name
        // and gain as a modelled amp head, and the rest are default Effects whose empty key makes
        // effectsWithDescriptors skip them.
        for (const auto& d : drives)
        {
            if (d.amp)
                cat.entries.push_back (effect (d.key, d.name, Layout::ampHead, ampColour, {gain (d.init)}, true));
            else
                cat.entries.push_back (Effect{});
        }

        c.push_back (cat);
    }

    //==============================================================================
    // 9: cabinets; the tens digit of module 4's parameter 2 picks one (1-3).
    {
        // The order one, two, four matches the tens digits 1, 2 and 3; speakers holds each
        // cabinet's speaker count.
        Category cat{"CABINET", {}};
        auto one = effect ("Cab1x12", "1x12 Combo", Layout::cabinet, ampColour);
        auto two = effect ("Cab2x12", "2x12 Open Back", Layout::cabinet, ampColour);
        auto four = effect ("Cab4x12", "4x12 Stack", Layout::cabinet, ampColour);
        one.speakers = 1;
        two.speakers = 2;
        four.speakers = 4;
        cat.entries = {one, two, four};
        c.push_back (cat);
    }

    return c;
}
} // namespace

const std::vector<Category>& categories()
{
    // A function-local static: built once, on the first call, with initialisation that C++11 makes
    // thread-safe; every later call returns the same table.
    static const auto table = build();
    return table;
}

// Collects one Effect per distinct key, in category order, then appends three effects that belong
// to no category.
std::vector<Effect> effectsWithDescriptors()
{
    std::vector<Effect> result;
    std::set<juce::String> seen;

    for (const auto& category : categories())
        for (const auto& e : category.entries)
            if (e.key.isNotEmpty() && seen.insert (e.key).second)
                result.push_back (e);

    // Unlike the loop above, add does not test for an empty key; it only drops a key already
    // taken.
    const auto add = [&] (Effect e)
    {
        if (seen.insert (e.key).second)
            result.push_back (e);
    };

    // The two shield plates share a dark grey of their own instead of a category colour.
    add (effect (SE_ModuleCatalogue::keyShieldDrive, "Amp Model", Layout::shieldDrive, juce::Colour (0xff2a2c31)));
    add (effect (SE_ModuleCatalogue::keyUltraClean, "Ultra Clean", Layout::cleanAmp, ampColour));
    add (effect (SE_ModuleCatalogue::keyShieldCabinet, "Cab Off", Layout::shieldCabinet, juce::Colour (0xff2a2c31)));
    return result;
}

// For delayTime and reverseTime the list holds dspMax + 1 texts, one per step; onOff gives two,
// interval nine, and none an empty list.
juce::StringArray textsOf (const Param& p)
{
    juce::StringArray texts;

    switch (p.texts)
    {
        case Texts::none:
            break;

        case Texts::onOff:
            texts.add ("OFF");
            texts.add ("ON");
            break;

        case Texts::delayTime:
            // 10 ms steps (the number of hundredths) up to 990 ms; then the pedal's own long
            // times, which it counts in hundredths ending in 9 (109, 119, ...), in seconds.
            for (int step = 0; step <= p.dspMax; ++step)
            {
                // Worked: step 0 reads 1, step 98 reads 99, step 99 reads 1.00, step 100 gives (99
                // + 10) / 100 = 1.09, and step 139, the delays' top, gives 499 / 100 = 4.99.
                if (step <= 98)
                    texts.add (juce::String (step + 1));
                else if (step == 99)
                    texts.add ("1.00");
                else
                    texts.add (juce::String ((double) (99 + 10 * (step - 99)) / 100.0, 2));
            }
            break;

        // Worked: step 89 reads 90, step 90 gives (90 - 80) / 10 = 1.0, and step 129, the reverse
        // delay's top, gives 4.9.
        case Texts::reverseTime:
            // 10 ms steps up to 900 ms, then tenths of a second from 1.0.
            for (int step = 0; step <= p.dspMax; ++step)
                texts.add (step <= 89 ? juce::String (step + 1) : juce::String ((double) (step - 80) / 10.0, 1));
            break;

        case Texts::interval:
            // Nine names, one for each step 0..8 of the Harmonizer's SCALE knob.
            for (auto* t : {"-Oct", "-5th", "-4th", "-3rd", "3rd", "4th", "5th", "6th", "+Oct"})
                texts.add (t);
            break;
    }

    return texts;
}

// Every panel starts at the origin with the same height, panelHeight; only the width depends on
// the layout: 112 for stomps and the equaliser, 84 for the gate and cab-off plate, 200 for amps.
juce::Rectangle<int> panelBounds (Layout layout)
{
    switch (layout)
    {
        case Layout::stomp:
            return {0, 0, 112, panelHeight};
        case Layout::noiseGate:
            return {0, 0, 84, panelHeight};
        case Layout::ampHead:
        case Layout::cleanAmp:
            return {0, 0, 200, panelHeight};
        case Layout::shieldDrive:
            return {0, 0, 96, panelHeight};
        case Layout::cabinet:
            return {0, 0, 152, panelHeight};
        case Layout::shieldCabinet:
            return {0, 0, 84, panelHeight};
        case Layout::eqPedal:
            return {0, 0, 112, panelHeight};
    }

    // Reached only for a value outside the enumerators; gives an empty rectangle.
    return {};
}

} // namespace FxTable
