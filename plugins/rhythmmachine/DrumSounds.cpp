// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "DrumSounds.h"

#include <initializer_list>

namespace RhythmInstrument
{
namespace
{
/** Inharmonic square-wave frequencies: the hi-hats' bank, and the cymbals' (a lower, wider one). */
constexpr float hatMetals[DrumHit::maxMetals] = { 205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f };
// The cymbals' bank, shared by crash, ride and the ride bell, each of which scales it by its own
// tone before use.
constexpr float cymbalMetals[DrumHit::maxMetals] = { 245.0f, 315.5f, 423.1f, 533.3f, 612.7f, 819.5f };

/** Room sends of the drum families, before the kit's room level. */
constexpr float kickSend = 0.06f;
constexpr float snareSend = 0.22f;
constexpr float tomSend = 0.2f;
constexpr float hatSend = 0.08f;
constexpr float cymbalSend = 0.12f;
// Shared by membrane, tuned and shaker strokes and by several strokes set up directly in
// makeDrumHit; every send here is multiplied by kit.room at the end of makeDrumHit.
constexpr float percussionSend = 0.15f;

/** Where the drums stand, as the audience hears the kit. */
constexpr float hatPan = 0.35f;
// Ride cymbal 2 stands 0.1 further left than this, at -0.5, and the ride bell uses this pan as it
// is.
constexpr float ridePan = -0.4f;

// Resets the mode count first, so each call replaces earlier modes rather than adding to them. The
// hz list alone bounds the loop and gain and decay are read in step with it, so they must be at
// least as long as hz; entries past maxModes are dropped.
void setModes (DrumHit& hit, std::initializer_list<float> hz, std::initializer_list<float> gain,
               std::initializer_list<float> decay)
{
    hit.modes = 0;
    auto g = gain.begin();
    auto d = decay.begin();

    for (auto f = hz.begin(); f != hz.end() && hit.modes < DrumHit::maxModes; ++f, ++g, ++d)
    {
        hit.modeHz[hit.modes] = *f;
        hit.modeGain[hit.modes] = *g;
        hit.modeDecay[hit.modes] = *d;
        ++hit.modes;
    }
}

// Overwrites every noise field, attack included: a later call with the default attack clears an
// attack an earlier helper set.
void setNoise (DrumHit& hit, float gain, float decay, NoiseFilter filter, float hz, float q, float attack = 0.0f)
{
    hit.noiseGain = gain;
    hit.noiseDecay = decay;
    hit.noiseFilter = filter;
    hit.noiseHz = hz;
    hit.noiseQ = q;
    hit.noiseAttack = attack;
}

// Only makes a stroke a train of bursts; without a call, the single burst from DrumHit's defaults
// stays.
void setBursts (DrumHit& hit, int count, float spacing, float burstDecay, float falloff = 1.0f)
{
    hit.bursts = count;
    hit.burstSpacing = spacing;
    hit.burstDecay = burstDecay;
    hit.burstFalloff = falloff;
}

// Frequencies are the bank's first `count` entries times `scale`, so `count` must not exceed
// maxMetals or the bank's length.
void setMetals (DrumHit& hit, const float* bank, int count, float scale, float gain, float decay, float bandHz,
                float bandQ, float highHz)
{
    hit.metals = count;

    for (int i = 0; i < count; ++i)
        hit.metalHz[i] = bank[i] * scale;

    hit.metalGain = gain;
    hit.metalDecay = decay;
    hit.metalBandHz = bandHz;
    hit.metalBandQ = bandQ;
    hit.metalHighHz = highHz;
}

// The default decay matches DrumHit's own, so omitting it restores the usual click length.
void setClick (DrumHit& hit, float gain, float hz, float decay = 0.0008f)
{
    hit.clickGain = gain;
    hit.clickHz = hz;
    hit.clickDecay = decay;
}

//==============================================================================
void kick (DrumHit& hit, const KitStyle& kit, float v, bool acoustic)
{
    // The acoustic bass drum is tuned 8% lower and rings 15% longer than the bass drum on the same
    // kit.
    const float hz = kit.kickHz * (acoustic ? 0.92f : 1.0f);
    const float decay = kit.kickDecay * (acoustic ? 1.15f : 1.0f);

    // The head's fundamental glides down from a beater-driven high; a faint second mode gives it
    // a knock, low-passed air a thump, the beater a click that grows with the stroke.
    setModes (hit, { hz, hz * 2.3f }, { 1.0f, 0.2f }, { decay, 0.04f });
    // Only the glide's excess over 1 follows velocity, from 70% of it at v = 0 to all of it at v =
    // 1; e.g. kickRatio 3 at v = 0.5 gives 1 + 2 * 0.85 = 2.7.
    hit.pitchRatio = 1.0f + (kit.kickRatio - 1.0f) * (0.7f + 0.3f * v);
    hit.pitchTime = kit.kickSweep;
    hit.drive = kit.kickDrive;
    // Electronic kits get no air noise at all, only the tuned head and the click.
    setNoise (hit, kit.electronic ? 0.0f : 0.25f, 0.03f, NoiseFilter::lowpass, 200.0f, 0.7f);
    // The click runs from 40% of the kit's level at v = 0 to 100% at v = 1.
    setClick (hit, kit.kickClick * (0.4f + 0.6f * v), 3500.0f, 0.0015f);
    hit.gain = 0.55f;
    hit.send = kickSend;
}

void snare (DrumHit& hit, const KitStyle& kit, float v, bool electric)
{
    const float hz = kit.snareHz * (electric ? 1.1f : 1.0f);
    const float decay = kit.snareDecay * (electric ? 0.8f : 1.0f);
    const float wires = kit.snareWires * (electric ? 1.2f : 1.0f);
    // The wire band rises with velocity, from 75% of its frequency at v = 0 to 100% at v = 1.
    const float wireHz = kit.snareWireHz * (electric ? 1.3f : 1.0f) * (0.75f + 0.25f * v);

    // The brush branch sets no click, so clickGain keeps its default of 0; its noise fades in over
    // 12 ms instead of starting at once.
    if (kit.brushes)
    {
        // A brush: a short swish of wires, little drum.
        setModes (hit, { hz, hz * 1.55f }, { 0.35f, 0.15f }, { decay, decay * 0.6f });
        setNoise (hit, wires * 1.4f, kit.snareWireDecay, NoiseFilter::bandpass, wireHz * 0.8f, 0.5f, 0.012f);
        hit.gain = 0.35f;
    }
    else
    {
        // The batter head's first two modes, the wires' noise under them, the stick's click.
        setModes (hit, { hz, hz * 1.55f }, { 1.0f, 0.5f }, { decay, decay * 0.6f });
        // Electronic kits high-pass the wires at 0.4 times the wire frequency instead of
        // band-passing them.
        setNoise (hit, wires * 1.3f, kit.snareWireDecay, kit.electronic ? NoiseFilter::highpass : NoiseFilter::bandpass,
                  kit.electronic ? wireHz * 0.4f : wireHz, 0.6f);
        setClick (hit, 0.4f * v, 5000.0f);
        hit.gain = 0.35f;
    }

    // Applied after either branch, so brushed and struck snares share the same glide and send.
    hit.pitchRatio = 1.25f;
    hit.pitchTime = 0.012f;
    hit.drive = electric ? 0.5f : 0.0f;
    hit.send = snareSend;
}

// The caller's frequency and decay are both scaled by the kit, so each tom keeps its interval to
// the others whatever the tuning.
void tom (DrumHit& hit, const KitStyle& kit, float v, float hz, float decay, float pan)
{
    hz *= kit.tomTune;
    decay *= kit.tomDecay;

    // An electronic tom is a single mode starting an octave high and falling over 80 ms, with no
    // noise and no drive.
    if (kit.electronic)
    {
        setModes (hit, { hz }, { 1.0f }, { decay });
        hit.pitchRatio = 2.0f;
        hit.pitchTime = 0.08f;
        setClick (hit, 0.15f * v, 3000.0f);
    }
    else
    {
        // The head's two lowest modes, sagging a little in pitch as the stroke's tension relaxes.
        setModes (hit, { hz, hz * 1.5f }, { 1.0f, 0.35f }, { decay, decay * 0.5f });
        hit.pitchRatio = 1.2f;
        hit.pitchTime = 0.05f;
        setNoise (hit, 0.25f, 0.03f, NoiseFilter::bandpass, hz * 6.0f, 0.8f);
        setClick (hit, 0.3f * v, 4000.0f);
        hit.drive = 0.3f;
    }

    hit.gain = 0.5f;
    hit.pan = pan;
    hit.send = tomSend;
}

void hiHat (DrumHit& hit, const KitStyle& kit, float v, int note)
{
    // The open hat rings ten times as long as the closed one (0.3 s against 0.03 s), the pedal hat
    // a little shorter; the kit then scales all three together.
    const float decay = (note == openHiHatNote ? 0.3f : note == pedalHiHatNote ? 0.025f : 0.03f) * kit.hatDecay;
    // Band centre from 8500 Hz at v = 0 to 10000 Hz at v = 1.
    const float band = 10000.0f * (0.85f + 0.15f * v);

    setMetals (hit, hatMetals, DrumHit::maxMetals, kit.hatTone, 1.0f, decay, band, 0.9f, 7000.0f);
    setNoise (hit, kit.electronic ? 0.8f : 0.5f, decay * 0.8f, NoiseFilter::highpass, 8000.0f, 0.7f);
    setClick (hit, 0.2f * v, 9000.0f);
    // The pedal hat's slower 2 ms attack softens its onset compared with a stick stroke.
    hit.attack = note == pedalHiHatNote ? 0.002f : 0.0003f;
    hit.gain = note == openHiHatNote ? 0.3f : note == pedalHiHatNote ? 0.22f : 0.4f;
    hit.pan = hatPan;
    hit.send = hatSend;
    // All three hi-hat notes share group 1, so a closed or pedal stroke cuts a ringing open hat.
    hit.chokeGroup = 1;
}

// `tone` scales the bank and its band-pass and high-pass together, and `decay` is scaled by the
// kit's cymbal decay.
void crash (DrumHit& hit, const KitStyle& kit, float v, float tone, float decay, float gain, float pan)
{
    // The bank's long shimmer under a short burst of noise: the crash's two slopes.
    setMetals (hit, cymbalMetals, DrumHit::maxMetals, tone, 1.0f, decay * kit.cymbalDecay, 7000.0f * tone, 0.6f,
               3500.0f * tone);
    setNoise (hit, 0.8f, 0.18f, NoiseFilter::highpass, 4000.0f * tone, 0.7f, 0.0015f);
    setClick (hit, 0.3f * v, 6000.0f);
    hit.gain = gain;
    hit.pan = pan;
    hit.send = cymbalSend;
    // A cut cymbal fades over 120 ms, far longer than the 8 ms default.
    hit.cutTime = 0.12f;
}

// Three tuned modes give the ping, the bank at gain 0.7 the wash; `tone` scales both, but the
// noise stays at 7 kHz.
void ride (DrumHit& hit, const KitStyle& kit, float v, float tone, float pan)
{
    // The stick's ping (inharmonic partials) over a quiet wash.
    setModes (hit, { 2960.0f * tone, 4320.0f * tone, 5790.0f * tone }, { 0.3f, 0.22f, 0.15f }, { 0.4f, 0.3f, 0.25f });
    setMetals (hit, cymbalMetals, DrumHit::maxMetals, 1.1f * tone, 0.7f, 1.0f * kit.cymbalDecay, 8500.0f * tone, 0.7f,
               5000.0f * tone);
    setNoise (hit, 0.2f, 0.06f, NoiseFilter::highpass, 7000.0f, 0.7f);
    setClick (hit, 0.25f * v, 7000.0f);
    hit.gain = 0.22f;
    hit.pan = pan;
    hit.send = cymbalSend;
    hit.cutTime = 0.12f;
}

// A hand drum: two modes at `ratio2`, a slight downward glide from 1.12 times the pitch over 10
// ms, a short band of noise and a click of fixed level.
void membrane (DrumHit& hit, float hz, float decay, float ratio2, float click, float pan)
{
    setModes (hit, { hz, hz * ratio2 }, { 1.0f, 0.4f }, { decay, decay * 0.6f });
    hit.pitchRatio = 1.12f;
    hit.pitchTime = 0.01f;
    setNoise (hit, 0.2f, 0.01f, NoiseFilter::bandpass, 1500.0f, 0.8f);
    setClick (hit, click, 3000.0f);
    hit.gain = 0.4f;
    hit.pan = pan;
    hit.send = percussionSend;
}

void tuned (DrumHit& hit, std::initializer_list<float> hz, std::initializer_list<float> gain,
            std::initializer_list<float> decay, float level, float pan)
{
    setModes (hit, hz, gain, decay);
    hit.gain = level;
    hit.pan = pan;
    hit.send = percussionSend;
}

void shaker (DrumHit& hit, float highHz, float attack, float decay, float level, float pan)
{
    setNoise (hit, 1.0f, decay, NoiseFilter::highpass, highHz, 0.7f, attack);
    hit.gain = level;
    hit.pan = pan;
    hit.send = percussionSend;
}
} // namespace

//==============================================================================
bool makeDrumHit (int note, int velocity, const KitStyle& kit, Noise& variation, DrumHit& hit) noexcept
{
    // A velocity of zero is rejected here, and on every false return `hit` is left as it was.
    if (note < firstDrumNote || note > lastDrumNote || velocity <= 0)
        return false;

    const float v = (float) velocity / 127.0f;
    // The stroke is built in a fresh local, so any field a case does not set keeps DrumHit's
    // default, and `hit` is only written once the note is known.
    DrumHit h;

    switch (note)
    {
        case 27: // high Q: a zap
            tuned (h, { 420.0f }, { 1.0f }, { 0.05f }, 0.3f, 0.0f);
            h.pitchRatio = 6.0f;
            h.pitchTime = 0.012f;
            setClick (h, 0.3f, 3000.0f);
            break;

        case 28: // slap
            setNoise (h, 1.0f, 0.03f, NoiseFilter::bandpass, 1600.0f, 1.0f);
            setBursts (h, 2, 0.005f, 0.004f, 0.6f);
            h.gain = 0.35f;
            h.send = percussionSend;
            break;

        case 29: // scratch push, pull: a swept tone and noise
        case 30:
            tuned (h, { 300.0f }, { 0.7f }, { 0.08f }, 0.3f, 0.0f);
            // The glide starts at pitchRatio times the rest pitch: the push starts low and rises
            // (0.4 × 300 = 120 Hz up to 300 Hz), the pull starts high and falls (750 Hz down to
            // 300 Hz).
            h.pitchRatio = note == 29 ? 0.4f : 2.5f;
            h.pitchTime = 0.05f;
            setNoise (h, 0.6f, 0.08f, NoiseFilter::bandpass, 1200.0f, 2.0f);
            break;

        case sticksNote:
            tuned (h, { 2350.0f, 3900.0f }, { 1.0f, 0.6f }, { 0.02f, 0.012f }, 0.35f, 0.0f);
            setNoise (h, 0.4f, 0.015f, NoiseFilter::bandpass, 3000.0f, 1.0f);
            setClick (h, 0.8f, 4000.0f, 0.001f);
            h.send = 0.2f;
            break;

        case 32: // square click
            // The scale makes the bank's first frequency exactly 1000 Hz (1000 / hatMetals[0] ×
            // hatMetals[0]); only that one square wave sounds.
            setMetals (h, hatMetals, 1, 1000.0f / hatMetals[0], 1.0f, 0.012f, 2000.0f, 0.7f, 300.0f);
            h.gain = 0.3f;
            break;

        case 33: // metronome click
            tuned (h, { 1650.0f }, { 1.0f }, { 0.012f }, 0.4f, 0.0f);
            setClick (h, 0.3f, 3000.0f);
            break;

        case 34: // metronome bell
            tuned (h, { 2520.0f, 3660.0f }, { 1.0f, 0.5f }, { 0.25f, 0.15f }, 0.3f, 0.0f);
            break;

        case acousticBassDrumNote:
        case bassDrumNote:
            kick (h, kit, v, note == acousticBassDrumNote);
            break;

        case sideStickNote:
            tuned (h, { 520.0f, 1650.0f }, { 1.0f, 0.6f }, { 0.025f, 0.015f }, 0.5f, 0.0f);
            setNoise (h, 0.3f, 0.02f, NoiseFilter::bandpass, 1800.0f, 1.0f);
            setClick (h, 1.0f, 2500.0f, 0.0015f);
            h.send = 0.3f;
            break;

        case acousticSnareNote:
        case electricSnareNote:
            snare (h, kit, v, note == electricSnareNote);
            break;

        case handClapNote:
            setNoise (h, 1.0f, 0.12f, NoiseFilter::bandpass, kit.electronic ? 1400.0f : 1200.0f, 1.2f);
            setBursts (h, 4, 0.011f, 0.006f);
            h.gain = 1.0f;
            h.send = 0.35f;
            break;

        case lowFloorTomNote:
            tom (h, kit, v, 82.0f, 0.28f, -0.45f);
            break;
        case highFloorTomNote:
            tom (h, kit, v, 98.0f, 0.25f, -0.3f);
            break;
        case lowTomNote:
            tom (h, kit, v, 110.0f, 0.22f, -0.1f);
            break;
        case lowMidTomNote:
            tom (h, kit, v, 131.0f, 0.2f, 0.1f);
            break;
        case hiMidTomNote:
            tom (h, kit, v, 147.0f, 0.18f, 0.25f);
            break;
        case highTomNote:
            tom (h, kit, v, 175.0f, 0.16f, 0.4f);
            break;

        case closedHiHatNote:
        case pedalHiHatNote:
        case openHiHatNote:
            hiHat (h, kit, v, note);
            break;

        case crashCymbal1Note:
            crash (h, kit, v, 1.0f, 0.8f, 0.3f, 0.45f);
            break;
        case crashCymbal2Note:
            crash (h, kit, v, 0.94f, 0.9f, 0.3f, -0.5f);
            break;
        case splashCymbalNote:
            crash (h, kit, v, 1.25f, 0.35f, 0.25f, 0.2f);
            break;

        case chineseCymbalNote:
            crash (h, kit, v, 0.85f, 0.6f, 0.3f, -0.55f);
            // Replaces the crash's noise entirely, so its 1.5 ms noise attack goes back to 0; the
            // filter settings below likewise override crash's tone-scaled ones.
            setNoise (h, 0.9f, 0.25f, NoiseFilter::bandpass, 3000.0f, 0.8f);
            h.metalBandHz = 5000.0f;
            h.metalBandQ = 0.8f;
            h.metalHighHz = 2500.0f;
            break;

        case rideCymbal1Note:
            ride (h, kit, v, 1.0f, ridePan);
            break;
        case rideCymbal2Note:
            ride (h, kit, v, 0.95f, ridePan - 0.1f);
            break;

        case rideBellNote:
            // tuned sets the percussion send; the send is then overwritten with the cymbals'
            // below.
            tuned (h, { 1120.0f, 2380.0f, 3560.0f }, { 1.0f, 0.6f, 0.4f }, { 0.9f, 0.6f, 0.4f }, 0.15f, ridePan);
            setMetals (h, cymbalMetals, DrumHit::maxMetals, 1.1f, 0.3f, 1.0f * kit.cymbalDecay, 8500.0f, 0.7f, 5000.0f);
            h.send = cymbalSend;
            break;

        case tambourineNote:
            setMetals (h, hatMetals, DrumHit::maxMetals, 1.7f, 1.0f, 0.2f, 9000.0f, 1.5f, 6000.0f);
            setNoise (h, 0.6f, 0.2f, NoiseFilter::highpass, 7000.0f, 0.7f);
            setBursts (h, 2, 0.012f, 0.02f);
            h.gain = 0.25f;
            h.pan = -0.2f;
            h.send = percussionSend;
            break;

        case cowbellNote:
            // Only two waves are used, and their bank frequencies are replaced at once by the two
            // fixed ones below.
            setMetals (h, hatMetals, 2, 1.0f, 1.0f, 0.12f, 2640.0f, 1.0f, 500.0f);
            h.metalHz[0] = 587.0f;
            h.metalHz[1] = 845.0f;
            setClick (h, 0.2f, 3000.0f);
            h.gain = 0.3f;
            h.pan = 0.25f;
            h.send = percussionSend;
            break;

        case vibraslapNote:
            tuned (h, { 980.0f }, { 0.2f }, { 0.5f }, 0.3f, -0.25f);
            setNoise (h, 1.0f, 0.2f, NoiseFilter::bandpass, 2800.0f, 3.0f);
            setBursts (h, 20, 0.028f, 0.012f, 0.9f);
            break;

        case 60:
            membrane (h, 400.0f, 0.12f, 1.6f, 0.3f, -0.3f);
            break; // high bongo
        case 61:
            membrane (h, 300.0f, 0.16f, 1.6f, 0.3f, -0.2f);
            break; // low bongo
        case 62:
            membrane (h, 330.0f, 0.04f, 1.55f, 0.6f, 0.2f);
            break; // mute high conga
        case 63:
            membrane (h, 330.0f, 0.25f, 1.55f, 0.3f, 0.2f);
            break; // open high conga
        case 64:
            membrane (h, 230.0f, 0.3f, 1.55f, 0.3f, 0.3f);
            break; // low conga

        case 65: // timbales
        case 66:
            // The zeros only keep the three lists the same length; the upper two modes are set
            // from the first one below, e.g. 560 Hz gives 896 Hz and 1288 Hz.
            tuned (h, { note == 65 ? 560.0f : 440.0f, 0.0f, 0.0f }, { 1.0f, 0.5f, 0.3f }, { 0.35f, 0.25f, 0.15f },
                   0.35f, note == 65 ? 0.3f : 0.15f);
            h.modeHz[1] = h.modeHz[0] * 1.6f;
            h.modeHz[2] = h.modeHz[0] * 2.3f;
            setNoise (h, 0.4f, 0.05f, NoiseFilter::bandpass, 2500.0f, 1.0f);
            h.drive = 0.2f;
            break;

        case 67: // agogo bells
        case 68:
        {
            const float hz = note == 67 ? 930.0f : 620.0f;
            tuned (h, { hz, hz * 2.6f, hz * 4.1f }, { 1.0f, 0.5f, 0.25f }, { 0.4f, 0.2f, 0.1f }, 0.25f, -0.3f);
            break;
        }

        case 69:
            shaker (h, 5500.0f, 0.008f, 0.05f, 0.25f, 0.3f);
            break; // cabasa
        case 70:
            shaker (h, 6500.0f, 0.004f, 0.03f, 0.25f, -0.3f);
            break; // maracas

        case 71: // whistles
        case 72:
            tuned (h, { note == 71 ? 2450.0f : 2350.0f }, { 1.0f }, { note == 71 ? 0.07f : 0.35f }, 0.2f, 0.0f);
            setNoise (h, 0.1f, note == 71 ? 0.07f : 0.35f, NoiseFilter::bandpass, 2400.0f, 4.0f);
            h.attack = 0.01f;
            // Each choke group from 1 to 5 belongs to one instrument family, so the two whistles
            // cut each other but nothing else.
            h.chokeGroup = 4;
            break;

        case 73: // guiros
        case 74:
            setNoise (h, 1.0f, 0.01f, NoiseFilter::bandpass, 3200.0f, 2.0f);
            setBursts (h, note == 73 ? 6 : 22, note == 73 ? 0.009f : 0.012f, 0.004f);
            h.gain = 0.3f;
            h.pan = 0.3f;
            h.send = percussionSend;
            h.chokeGroup = 5;
            break;

        case 75: // claves
            tuned (h, { 2500.0f, 6700.0f }, { 1.0f, 0.2f }, { 0.035f, 0.01f }, 0.35f, 0.2f);
            setClick (h, 0.2f, 4000.0f);
            break;

        case 76:
            tuned (h, { 1250.0f, 2090.0f }, { 1.0f, 0.4f }, { 0.045f, 0.025f }, 0.35f, -0.2f);
            break;
        case 77:
            tuned (h, { 860.0f, 1480.0f }, { 1.0f, 0.4f }, { 0.055f, 0.03f }, 0.35f, -0.1f);
            break;

        case 78: // cuicas: a rising squeak
        case 79:
            tuned (h, { note == 78 ? 520.0f : 480.0f }, { 1.0f }, { note == 78 ? 0.07f : 0.25f }, 0.3f, 0.1f);
            h.pitchRatio = note == 78 ? 0.6f : 0.5f;
            h.pitchTime = note == 78 ? 0.03f : 0.08f;
            // The noise band is centred on the cuica's mode frequency as set here, before the
            // stroke's pitch variation is applied below.
            setNoise (h, 0.2f, 0.1f, NoiseFilter::bandpass, h.modeHz[0], 3.0f);
            h.chokeGroup = 3;
            break;

        case 80: // triangles
        case 81:
        {
            const float decay = note == 80 ? 0.06f : 1.2f;
            tuned (h, { 4500.0f, 6210.0f, 7830.0f }, { 1.0f, 0.6f, 0.4f }, { decay, decay * 0.75f, decay * 0.6f },
                   0.15f, 0.45f);
            h.chokeGroup = 2;
            break;
        }

        default:
            return false;
    }

    // Every stroke a little different, and louder strokes louder.
    const float pitch = 1.0f + 0.004f * variation.next();

    // Only tuned modes take the variation; metal, noise and click frequencies stay fixed. The two
    // draws from `variation` come in this order for each accepted stroke.
    for (int i = 0; i < h.modes; ++i)
        h.modeHz[i] *= pitch;

    // The random factor is applied after velocityGain, so the variation scales with the stroke's
    // level.
    h.gain *= velocityGain (velocity) * (1.0f + 0.04f * variation.next());
    h.send *= kit.room;
    // The only write to `hit`, made after the stroke is complete.
    hit = h;
    return true;
}

} // namespace RhythmInstrument
