// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "EditBuf.h"

#include "YXMLLib.h"

namespace K390
{
namespace
{
// One non-zero entry of the default patch, addressed by module and parameter.
struct DefaultValue
{
    int module, param, value;
};

/** The pedal's default patch: every parameter 0 except these. */
constexpr DefaultValue defaultPatch[] = {
    { 0, 2, 39 }, { 2, 3, 20 }, { 3, 2, 18 }, { 3, 3, 18 }, { 3, 4, 18 }, { 5, 3, 24 }, { 6, 3, 49 }, { 7, 3, 9 },
};
} // namespace

// A new buffer starts as the default patch rather than all zeros.
EditBuf::EditBuf() { New(); }

// The base is default-constructed, and the lock is not copied: each copy has its own lock.
EditBuf::EditBuf (const EditBuf& other) : UserData(), prm (other.prm), name (other.name) {}

EditBuf& EditBuf::operator= (const EditBuf& other)
{
    prm = other.prm;
    name = other.name;
    return *this;
}

void EditBuf::New()
{
    name = "No Name";
    // Zeroing first leaves every entry absent from `defaultPatch` at 0.
    prm.fill (0);

    for (const auto& d : defaultPatch)
        setPrm (d.module, d.param, d.value);
}

bool EditBuf::ReadXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    // The loop below writes module 8, parameter 2 again, so the value read here is overwritten by
    // "Module8/Prm2" (or by 0 when that element is missing).
    setPrm (assignModule, assignParam, YXMLLib::searchGetInt (e, "AssignTarget", 0));

    // "Module<m>/Prm<p>", with each module element looked up once rather than once per parameter.
    for (int m = 0; m < numModules; ++m)
    {
        auto* module = YXMLLib::search (e, "Module" + juce::String (m));

        for (int p = 0; p < numParams; ++p)
            setPrm (m, p, YXMLLib::searchGetInt (module, "Prm" + juce::String (p), 0));
    }

    // Once `e` is non-null this always succeeds; the name is left unchanged.
    return true;
}

bool EditBuf::WriteXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    YXMLLib::Appender appender (e);
    // This value is also written below as "Module8/Prm2", so both tags carry the same number.
    appender.addTagAndText ("AssignTarget", juce::String (getPrm (assignModule, assignParam)));

    for (int m = 0; m < numModules; ++m)
    {
        // Each module becomes a child element, and its parameters are appended beneath it.
        YXMLLib::Appender module (appender.add ("Module" + juce::String (m)));

        for (int p = 0; p < numParams; ++p)
            module.addTagAndText ("Prm" + juce::String (p), juce::String (getPrm (m, p)));
    }

    return true;
}

} // namespace K390
