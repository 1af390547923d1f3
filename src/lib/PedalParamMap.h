// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "EditBuf.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace K390
{

/** How the effects editor's floor meets the pedal's patch: for each floor position, which
    control of the panel shown there stands for which parameter of the pedal, and how the
    control's value becomes the pedal's value and back.

    A control is named by its panel parameter (the "index" of the effect's descriptor, the
    control's parameter index); the pedal's parameter by module and parameter number, written
    module.prm below. On every panel but the amplifier's, the panel parameter is the pedal's
    parameter number within the position's module.

        position            panel parameter → pedal parameter (conversion)
        0 effects           0 → 1.0, 2 → 1.2
        1 noise gate        0 → 4.0 / 4.2 (gate switch), 2 → 4.2 (gate threshold)
        2 drive             0 → 2.0, 3 → 2.3 (not on "shieldDrive")
        3 modulation        0 → 5.0, 2 → 5.2, 3 → 5.3 (delay time on "Delay1")
        4 delay             0 → 6.0, 2 → 6.2, 3 → 6.3 (reverse time on "Reverse", delay time on the others)
        5 reverb            0 → 7.0, 2 → 7.2, 3 → 7.3
        6 amplifier         0 → 2.0, 1 → 3.0, 4 → 3.2, 5 → 3.3, 6 → 3.4, 3 → 2.3 (not on "UltraClean")
        7 cabinet           nothing (the cabinet is the tens digit of 4.2, chosen from a menu)

    Module 4's parameter 2 carries the cabinet and the noise gate together (gateValue()): the
    gate's switch and threshold are sent inside it, and switching the gate on sends 4.0 = 1 on
    its own first. Long delay times step by ten on the pedal (delayTimeToPedal()).

    Pure functions over constant tables: no state, no locks, any thread.
*/
namespace PedalParamMap
{

//==============================================================================
/** The floor's positions, left to right. */
enum Position
{
    posEffects = 0,
    posNoiseGate = 1,
    posDrive = 2,
    posModulation = 3,
    posDelay = 4,
    posReverb = 5,
    posAmp = 6,
    posCabinet = 7
};

constexpr int numPositions = 8;

/** The modules of the pedal's patch (the numbers of EditBuf's table). Modules 1-7 share their
    numbers with the catalogue's categories 1-7. */
enum Module
{
    modPatch = 0,
    modEffects = 1,
    modDrive = 2,
    modEq = 3,
    modNoiseGate = 4,
    modModulation = 5,
    modDelay = 6,
    modReverb = 7,
    modAssign = 8
};

/** Parameter numbers within a module. */
constexpr int prmOn = 0;   // modules 1-7: the switch
constexpr int prmType = 1; // modules 1, 2, 5, 6, 7: the effect type (its place in the catalogue)
constexpr int prmEffectsKnob = 2;
constexpr int prmDriveGain = 3;
constexpr int prmEqLow = 2, prmEqMid = 3, prmEqHigh = 4;
constexpr int prmGateAndCabinet = 2; // module 4: see gateValue()
constexpr int prmMix = 2;            // modules 5-7: the second knob (depth or mix)
constexpr int prmTime = 3;           // modules 5-7: the first knob (rate, time or decay)
constexpr int prmNotAnEdit = 3;      // module 0: reported by the pedal, never an edit of the patch

/** The amplifier panel's parameters: the amp model's switch and gain (module 2) and the
    equaliser (module 3). */
enum AmpControl
{
    ampOn = 0,
    ampEqOn = 1,
    ampGain = 3,
    ampEqLow = 4,
    ampEqMid = 5,
    ampEqHigh = 6
};

/** The noise gate panel's parameters. */
enum GateControl
{
    gateSwitch = 0,
    gateThreshold = 2
};

/** Panel parameters a conversion may read (TypeLib parameters 0-7). */
constexpr int maxPanelParams = EditBuf::numParams;
using PanelValues = std::array<int, maxPanelParams>;

/** Keys of the effects whose rows differ from their position's other effects. */
constexpr const char* keyDelay1 = "Delay1";
constexpr const char* keyReverse = "Reverse";
constexpr const char* keyShieldDrive = "shieldDrive";
constexpr const char* keyUltraClean = "UltraClean";

//==============================================================================
/** The floor position of a catalogue category (1-9; the equaliser shares the amplifier's
    position), -1 outside; and the category shown at a position, 0 outside the floor. */
int positionOfCategory (int category) noexcept;
int categoryOfPosition (int position) noexcept;

/** Whether the position of `category` has a menu of effect types (all but the equaliser and
    the noise gate). */
bool hasTypeMenu (int category) noexcept;

/** The patch parameter that picks the effect shown for `category`: c.1 for 1, 2, 5, 6 and 7, the
    drive's type for the amplifier (8); none for the others (the cabinet is gateValue()'s tens). */
std::optional<std::pair<int, int>> typeParamOf (int category) noexcept;

/** Whether a change of (module, prm) puts another effect on the floor. */
bool selectsEffectType (int module, int prm) noexcept;

/** Whether a change of (module, prm) from the pedal is an edit of the patch. */
bool isPatchEdit (int module, int prm) noexcept;

//==============================================================================
/** Module 4's parameter 2: 10 × cabinet + units, units 0 for a gate that is off, else its
    threshold + 1. Cabinets run 1 ... maxCabinet; 0 is none. */
constexpr int maxCabinet = 3;
constexpr int gateValue (int cabinet, int units) noexcept { return 10 * cabinet + units; }
constexpr int cabinetOf (int value) noexcept { return value / 10; }
constexpr int gateUnitsOf (int value) noexcept { return value % 10; }
constexpr int unitsOfThreshold (int threshold) noexcept { return threshold + 1; }
constexpr int thresholdOfUnits (int units) noexcept { return units - 1; }

/** The cabinet that `patch` uses, as its menu ticks it: none (0) while module 4 is off or its
    tens are 0. */
int cabinetInUse (const EditBuf& patch) noexcept;

//==============================================================================
/** The long times of the delays. Up to step 99 (990 ms) a delay's step is the pedal's value;
    above, the pedal counts its long times in tens ending in 9: step 99 + n is 99 + 10 n (109,
    119, ...). The reverse delay's steps are the pedal's value up to 90 (1.0 s); above, step
    90 + n is 90 + 10 n (100, 110, ...).

    No control holds the pedal's values in between: from the pedal, a value from 99 on that is
    not a long time falls to a step below it (113 to the delays' step 99, 105 to the reverse
    delay's 90), and the reverse delay reads 91 ... 98 as its steps 91 ... 98 (1.1 s ... 1.8 s). */
int delayTimeToPedal (int step) noexcept;
int delayTimeFromPedal (int value) noexcept;
int reverseTimeToPedal (int step) noexcept;
int reverseTimeFromPedal (int value) noexcept;

//==============================================================================
/** How a control's value and the pedal's value relate. */
enum class Conversion
{
    plain,         // the same number
    delayTime,     // delayTimeToPedal()
    reverseTime,   // reverseTimeToPedal()
    gateSwitch,    // 4.0, sent as 4.2 = gateValue (cabinet, 0 or threshold + 1)
    gateThreshold, // 4.2 = gateValue (cabinet, threshold + 1), while the gate is on
};

/** One control of a floor position. */
struct Row
{
    int index;  // the panel parameter
    int module; // the pedal's parameter
    int prm;
    Conversion conversion = Conversion::plain;
    /** With a key: the row holds only for that effect (onlyForKey) or for every effect but it. */
    const char* key = nullptr;
    bool onlyForKey = false;
    /** A knob that a new effect type sets in the patch from its initial value. */
    bool setByNewType = false;

    /** Whether the row holds for the effect `shownKey`. */
    bool holdsFor (const juce::String& shownKey) const;
};

/** The rows of a floor position (none outside the floor). */
std::span<const Row> rowsOf (int position) noexcept;

/** The row of panel parameter `index` at `position` for the effect `key`; null for a control that
    stands for nothing on the pedal. */
const Row* findRow (int position, const juce::String& key, int index);

//==============================================================================
/** A parameter change of the pedal's patch. */
struct PedalChange
{
    int module = 0, prm = 0, value = 0;

    bool operator== (const PedalChange&) const = default;
};

/** A control edited on the floor. */
struct ControlEdit
{
    int position = -1;
    juce::String key;    // the effect shown there
    int index = -1;      // the control's panel parameter
    int value = 0;       // its new value
    int cabinet = 0;     // the cabinet shown (the tens of 4.2)
    PanelValues panel{}; // the panel's parameters, the edit included
};

/** The pedal's changes for a control edit, in the order they are sent: none for a control that
    stands for nothing (or the threshold of a gate that is off); two for a gate switched on
    (4.0 = 1, then 4.2). */
std::vector<PedalChange> toPedal (const ControlEdit& edit);

/** The pedal's value of control value `value` under a plain or time conversion. */
int valueToPedal (Conversion conversion, int value) noexcept;

/** The control value of pedal value `value` under a plain or time conversion. */
int valueFromPedal (Conversion conversion, int value) noexcept;

//==============================================================================
/** What the floor shows, as far as the way back depends on it. */
struct FloorView
{
    std::array<juce::String, numPositions> keys; // the effect at each position ("" for none)
    int cabinet = 0;                             // the cabinet shown
};

/** What a parameter change from the pedal does to the floor: the panel at `position` takes
    `values` (panel parameter, value) in order; with `cabinet`, the floor shows that cabinet from
    now on (0: none) and is laid out again. Nothing for a change no panel shows. */
struct FloorUpdate
{
    int position = -1;
    std::vector<std::pair<int, int>> values;
    std::optional<int> cabinet;

    bool isEmpty() const noexcept { return values.empty() && ! cabinet.has_value(); }
};

FloorUpdate fromPedal (const PedalChange& change, const FloorView& floor);

/** The panel parameters (index, value) that the panel of `key` at `position` takes from
    `patch`, in the order they are set. */
std::vector<std::pair<int, int>> fromPatch (int position, const juce::String& key, const EditBuf& patch);

/** The patch parameters that a new effect `key` of `category` sets from its panel's initial
    values `panel`. Nothing for categories without types. */
std::vector<PedalChange> initialValues (int category, const juce::String& key, const PanelValues& panel);

} // namespace PedalParamMap
} // namespace K390
