// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "UserData.h"

#include <array>

namespace K390
{

/** The pedal's current patch: a 9 x 8 table of parameters and a name.

    Module 0 is the patch itself, modules 1-7 the pedal's effect modules, module 8 the expression
    pedal's assignment (its parameter 2 is the assign target). The lock guards the table and the
    name against concurrent writers (MIDI input, the controller); copying and assignment neither
    copy nor take it, so callers take the target's lock where needed.
*/
class EditBuf : public UserData
{
public:
    static constexpr int numModules = 9;
    static constexpr int numParams = 8;
    static constexpr int assignModule = 8;
    static constexpr int assignParam = 2;

    EditBuf();
    EditBuf (const EditBuf& other);
    EditBuf& operator= (const EditBuf& other);

    /** The default patch: "No Name" with the default values of the pedal. */
    void New();

    int getPrm (int module, int param) const noexcept { return prm[(size_t) (module * numParams + param)]; }
    void setPrm (int module, int param, int value) noexcept { prm[(size_t) (module * numParams + param)] = value; }

    /** Whether (module, param) names an entry of the table. */
    static bool isValid (int module, int param) noexcept
    {
        return juce::isPositiveAndBelow (module, numModules) && juce::isPositiveAndBelow (param, numParams);
    }

    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName) { name = newName; }

    juce::CriticalSection& getLock() const noexcept { return lock; }

    /** Reads "AssignTarget", then "Module<m>/Prm<p>" for every entry (missing ones read 0; the
        module 8 value wins over AssignTarget). The name is not stored in XML. */
    bool ReadXML (juce::XmlElement* e) override;
    bool WriteXML (juce::XmlElement* e) override;

    bool operator== (const EditBuf& other) const { return prm == other.prm && name == other.name; }
    bool operator!= (const EditBuf& other) const { return ! operator== (other); }

private:
    std::array<int, numModules * numParams> prm {};
    juce::String name;
    mutable juce::CriticalSection lock;

    JUCE_LEAK_DETECTOR (EditBuf)
};

} // namespace K390
