// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "vst/YTypeIF.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace K390
{

/** One parameter described as integer steps 0 ... steps, for the panels.

    Made from a module's parameter description (the record is kept), or filled from a panel
    descriptor for a module that runs on the pedal. Values are the module's normalised 0.0-1.0.
*/
class PrmPropLib
{
public:
    /** Takes the record (may be null: then every value is 0.0). */
    explicit PrmPropLib (std::unique_ptr<Y_ParameterProperties> record = {});
    virtual ~PrmPropLib() = default;

    /** The highest step a description gives: max - min with integer limits; else 1 / small
        float step with a float step; else 1 for a switch; 300 when that comes out 0. */
    static int stepsOf (const VstParameterProperties& p);

    /** The normalised value of `step`: a switch is 0.0 or 1.0; otherwise 0.0 at step 0, 1.0 at
        `steps` and above, else the middle of the step's interval. */
    float toFloat (int step) const;

    /** The step a normalised value falls in (the inverse of toFloat()). */
    int toStep (float value) const;

    bool isSwitch() const noexcept;

    const Y_ParameterProperties* getRecord() const noexcept { return record.get(); }

    /** Makes the description a switch or an integer range 0 ... maximum (panel descriptors). */
    void describe (bool asSwitch, int maximum);

    int steps = 0;
    int reserved = 0;
    int offset = 0;
    juce::StringArray texts;
    bool useTexts = false;
    juce::String name, unit;
    int interval = 1;

private:
    std::unique_ptr<Y_ParameterProperties> record;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrmPropLib)
};

} // namespace K390
