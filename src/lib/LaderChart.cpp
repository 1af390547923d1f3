// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "LaderChart.h"

#include "YXMLLib.h"

#include <charconv>
#include <cmath>

namespace K390::LaderChart
{
namespace
{
using Catalogue = SE_ModuleCatalogue;

// A null control, such as ReadCtrlInfo finding none, gives the default instead of being searched.
int readInt (juce::XmlElement* ctrl, const char* name, int defaultValue)
{
    return ctrl != nullptr ? YXMLLib::searchGetInt (ctrl, name, defaultValue) : defaultValue;
}

/** m + 1 values starting at o (none for a negative m; at most maxListValues). */
SE_ModulePrms consecutive (int o, int m)
{
    SE_ModulePrms list;
    // Example: m = 1 gives 2 values (o, o+1); m = -1 gives none; m = 10000 stops at maxListValues.
    const int count = juce::jlimit (0, maxListValues, m + 1);

    for (int i = 0; i < count; ++i)
        list.add ((float) (o + i));

    return list;
}

/** Values o..o+m from control `k` with the given defaults. */
SE_ModulePrms rangeOf (ControlSource& source, int k, int defaultMax, int defaultOffset)
{
    // An absent control k falls back to the defaults: rangeOf(source, 1, 1, 1) then yields 1, 2.
    auto* ctrl = source.ReadCtrlInfo (k);
    return consecutive (readInt (ctrl, "PrmOffset", defaultOffset), readInt (ctrl, "DspMax", defaultMax));
}

int valueCount (int m) { return juce::jlimit (0, maxListValues, m + 1); }

/** Category 5's second list, which depends on the module. */
SE_ModulePrms modulationTimes (const juce::String& key, ControlSource& source)
{
    // The defaults give two values starting at 0 when the descriptor has no control 0.
    auto* ctrl = source.ReadCtrlInfo (0);
    const int m = readInt (ctrl, "DspMax", 1);
    const int o = readInt (ctrl, "PrmOffset", 0);
    const int u = readInt (ctrl, "UsePrmTable", 0);
    SE_ModulePrms list;

    if (key == "PitchBend" || key == "Delay1" || key == "Air")
    {
        juce::StringArray texts;
        source.ReadCtrlPrmTable (ctrl, 0, texts);

        for (int i = 0; i < valueCount (m); ++i)
        {
            // An index past the texts reads as an empty string, which is then replaced by the
            // number i + o.
            auto t = texts[i];

            if (t.isEmpty())
                t = juce::String (i + o);

            // Example: setting 3 with text "5" becomes "0.05", read as 0.05.
            list.add (readNumber (withTimePrefix (t, i)));
        }
    }
    else if (key == "HPS")
    {
        // The module's list holds one 0 per setting, so every setting has a value of 0.
        for (int i = 0; i < valueCount (m); ++i)
            list.add (0.0f);
    }
    else if (key == "MonoPitch" || u == 0)
    {
        list = consecutive (o, m);
    }
    else
    {
        juce::StringArray texts;
        source.ReadCtrlPrmTable (ctrl, 0, texts);

        // A text that is missing or not a number gives 0.
        for (int i = 0; i < valueCount (m); ++i)
            list.add (readNumber (texts[i]));
    }

    return list;
}

/** Category 6's second list: the delay time. */
SE_ModulePrms delayTimes (ControlSource& source)
{
    auto* ctrl = source.ReadCtrlInfo (0);
    const int m = readInt (ctrl, "DspMax", 1);
    // Unlike modulationTimes, the offset defaults to 1.
    const int o = readInt (ctrl, "PrmOffset", 1);

    if (readInt (ctrl, "UsePrmTable", 0) == 0)
        return consecutive (o, m);

    juce::StringArray texts;
    source.ReadCtrlPrmTable (ctrl, 0, texts);
    SE_ModulePrms list;

    // Every setting takes the time prefix, so texts "1" and "50" at settings 0 and 20 read as 0.01
    // and 0.50.
    for (int i = 0; i < valueCount (m); ++i)
        list.add (readNumber (withTimePrefix (texts[i], i)));

    return list;
}

/** The patch's module m is on. */
bool on (const EditBuf& patch, int m) { return patch.getPrm (m, 0) == 1; }
int type (const EditBuf& patch, int m) { return patch.getPrm (m, 1); }

/** Whether value v lies inside list k of table t of category c. */
bool insideList (const Catalogue& catalogue, int c, int t, int k, int v)
{
    const auto* node = catalogue.getCategory (c);

    // Each index is checked against the size of its own level before that level is read, so D can
    // index without further checks.
    if (node == nullptr || ! juce::isPositiveAndBelow (t, node->prmTables.size()))
        return false;

    const auto& table = node->prmTables.getReference (t);
    return juce::isPositiveAndBelow (k, table.size()) && juce::isPositiveAndBelow (v, table.getReference (k).size());
}

// A NaN fails both comparisons and becomes 0, as does any value outside the range, which is not
// pulled to the nearest bound.
float inUnitRange (float v) { return v >= 0.0f && v <= 1.0f ? v : 0.0f; }
} // namespace

float readNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();

    if (utf8.empty())
        return 0.0f;

    float value = 0.0f;
    const auto* end = utf8.data() + utf8.size();
    // from_chars reads independently of the locale, and the text must be used up entirely: "1.5ms"
    // or "inf" give 0.
    const auto result = std::from_chars (utf8.data(), end, value);

    if (result.ec != std::errc() || result.ptr != end || ! std::isfinite (value))
        return 0.0f;

    return value;
}

juce::String withTimePrefix (const juce::String& text, int index)
{
    // A negative index also takes the "0.0" prefix.
    if (index <= 8)
        return "0.0" + text;

    if (index <= 98)
        return "0." + text;

    return text;
}

void SetPrmTable (int category, const juce::String& key, ControlSource& source, SE_ModulePrmsTable& table)
{
    // Clearing first keeps a reused table from holding lists from an earlier module.
    table.clearQuick();

    switch (category)
    {
        case Catalogue::catEffects:
            table.add (rangeOf (source, 0, 1, 1));
            break;

        case Catalogue::catDrive:
            table.add (rangeOf (source, 0, 1, 0));
            break;

        case Catalogue::catEq:
            // The EQ list does not depend on the descriptor: 38 values, -18 to 19.
            table.add (consecutive (-18, 37));
            break;

        case Catalogue::catModulation:
            table.add (rangeOf (source, 1, 1, 1));
            table.add (modulationTimes (key, source));
            break;

        case Catalogue::catDelay:
            table.add (rangeOf (source, 1, 1, 1));
            table.add (delayTimes (source));
            break;

        case Catalogue::catReverb:
            table.add (rangeOf (source, 1, 1, 1));
            table.add (rangeOf (source, 0, 1, 1));
            break;

        default:
            break;
    }
}

void InitPrmTable (SE_ModuleCatalogue& catalogue, const DescriptorReader& describe)
{
    for (int c = Catalogue::catEffects; c <= Catalogue::catAmp; ++c)
    {
        auto* node = catalogue.getCategory (c);

        if (node == nullptr)
            continue;

        node->prmTables.clearQuick();

        // One table per entry, empty ones included, so that a type number indexes its table.
        for (int t = 0; t < node->size(); ++t)
        {
            SE_ModulePrmsTable table;
            const auto key = node->getKey (t);

            // The answer of describe is not checked; when it does not call fill, the table stays
            // empty and is still added, keeping indices aligned.
            if (key.isNotEmpty() && describe)
                describe (key, [&] (ControlSource& source) { SetPrmTable (c, key, source, table); });

            node->prmTables.add (table);
        }
    }
}

float D (const SE_ModuleCatalogue& catalogue, int c, int t, int k, int v) noexcept
{
    if (! insideList (catalogue, c, t, k, v))
        return 0.0f;

    // insideList has checked category, table, list and value, so every reference here is in range.
    return catalogue.getCategory (c)->prmTables.getReference (t).getReference (k)[v];
}

Values CalcRaderchart (const EditBuf& patch, const SE_ModuleCatalogue& catalogue)
{
    const auto d = [&catalogue] (int c, int t, int k, int v) { return D (catalogue, c, t, k, v); };
    Values out;

    const int t1 = type (patch, 1), t2 = type (patch, 2), t5 = type (patch, 5), t6 = type (patch, 6),
              t7 = type (patch, 7);

    const float driveValue = d (2, t2, 0, patch.getPrm (2, 3));
    // Example: drive type 6 on with value 20 gives 0.7 + 0.01 * 20 = 0.9; off, it gives 0.01 * 20
    // = 0.2.
    out.drive =
        on (patch, 2) ? weight (LADERCHART_PRM9, t2) + weight (LADERCHART_PRM10, t2) * driveValue : 0.01f * driveValue;

    // The EQ's three bands. Every EQ's table holds the same list (-18 ... 19 dB), so a band whose
    // own table is missing (a catalogue with fewer EQs than bands) reads through the first one:
    // otherwise the mid and high bands would always count as flat.
    const auto* eqs = catalogue.getCategory (3);
    const int eqTables = eqs != nullptr ? eqs->prmTables.size() : 0;
    // The value is truncated to an int, so a fractional EQ entry counts by its whole part.
    const auto band = [&] (int t, int prm) { return (int) d (3, t < eqTables ? t : 0, 0, patch.getPrm (3, prm)); };
    const int e1 = band (0, 2), e2 = band (1, 3), e3 = band (2, 4);
    // Flat bands (0, 0, 0) give 54 * 0.00462963 ≈ 0.25; a boosted low and high band with a cut mid
    // band raise the score.
    out.scoop = (on (patch, 2) ? weight (LADERCHART_PRM11, t2) : 0.0f)
                + (float) ((e1 + 18) + (18 - e2) + (e3 + 18)) * 0.00462963f;

    const bool on5 = on (patch, 5), on6 = on (patch, 6), on7 = on (patch, 7);
    const float a7 = on7 ? weight (LADERCHART_PRM17, t7) : 0.0f;
    const float b7 = on7 ? weight (LADERCHART_PRM18, t7) : 0.0f;
    // An off module 7 still adds a small share of its second list.
    const float c7 = on7 ? weight (LADERCHART_PRM19, t7) : 0.00466667f;
    const float a6 = on6 ? weight (LADERCHART_PRM13, t6) : 0.0f;
    const float b6 = on6 ? weight (LADERCHART_PRM14, t6) : 0.0f;
    const float a5 = on5 ? weight (LADERCHART_PRM7, t5) : 0.0f;
    const float b5 = on5 ? weight (LADERCHART_PRM8, t5) : 0.0f;

    float d6 = d (6, t6, 1, patch.getPrm (6, 3));

    // A time that is 0 or negative becomes 0.01 so that the logarithm below is finite.
    if (! (d6 > 0.0f))
        d6 = 0.01f;

    const bool time5Known = insideList (catalogue, 5, t5, 1, patch.getPrm (5, 3));
    float d5 = time5Known ? d (5, t5, 1, patch.getPrm (5, 3)) : 0.01f;

    if (! (d5 > 0.0f))
        d5 = 0.01f;

    // Logarithms to base 5000 and 2000: a time of 5000 gives q6 = 1, and 0.01 gives about -0.54,
    // which can reduce the air value.
    const double q6 = std::log ((double) d6) / std::log (5000.0);
    const double q5 = std::log ((double) d5) / std::log (2000.0);

    float air = a7 + b7 * d (7, t7, 0, patch.getPrm (7, 2)) + c7 * d (7, t7, 1, patch.getPrm (7, 3))
                + a6 * d (6, t6, 0, patch.getPrm (6, 2)) + b6 * (float) q6 + a5 * d (5, t5, 0, patch.getPrm (5, 2))
                + b5 * (float) q5;
    // The sum can be negative through the logarithms; it is raised to 0 here, while a value above
    // 1 still becomes 0 below.
    out.air = air < 0.0f ? 0.0f : air;

    // Unlike d5, an unknown time adds nothing here instead of 0.01.
    const float h = time5Known ? d (5, t5, 1, patch.getPrm (5, 3)) : 0.0f;
    out.effects = (on (patch, 1) ? weight (LADERCHART_PRM1, t1) : 0.0f) * d (1, t1, 0, patch.getPrm (1, 2))
                  + (on5 ? weight (LADERCHART_PRM5, t5) : 0.0f) * d (5, t5, 0, patch.getPrm (5, 2))
                  + (on5 ? weight (LADERCHART_PRM6, t5) : 0.0f) * h;

    // Only module 1 type 0 has a compression weight.
    out.compression = (on (patch, 1) ? weight (LADERCHART_PRM2, t1) : 0.0f) * d (1, t1, 0, patch.getPrm (1, 2));

    // Every value is checked last, after all its terms are summed.
    out.drive = inUnitRange (out.drive);
    out.scoop = inUnitRange (out.scoop);
    out.air = inUnitRange (out.air);
    out.effects = inUnitRange (out.effects);
    out.compression = inUnitRange (out.compression);
    return out;
}

} // namespace K390::LaderChart
