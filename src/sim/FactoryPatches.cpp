// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "FactoryPatches.h"

#include "lib/MidiCodec.h"

namespace K390::Sim
{
extern const char* const factoryPatchTable;

namespace
{
// A parameter position: module index and parameter index within that module.
struct Field
{
    int module, param;
};

/** "m<module>.<param>" naming a parameter that travels to the pedal. */
bool parseField (const juce::String& token, Field& field)
{
    // "m3.12" yields module "3" and parameter "12".
    if (! token.startsWithChar ('m') || ! token.containsChar ('.'))
        return false;

    const auto module = token.substring (1).upToFirstOccurrenceOf (".", false, false);
    const auto param = token.fromFirstOccurrenceOf (".", false, false);

    // The digit-only checks reject signs and spaces, and the empty checks reject "m.5" and "m3.".
    if (! module.containsOnly ("0123456789") || ! param.containsOnly ("0123456789") || module.isEmpty() || param.isEmpty())
        return false;

    field = { module.getIntValue(), param.getIntValue() };
    // A field that the packed patch gives no width is rejected as unknown.
    return PackedPatch::widthOf (field.module, field.param) > 0;
}

juce::StringArray valueTokens (const juce::String& text)
{
    juce::StringArray tokens;
    // A '|' separates like a space, so "1 2 | 3" gives three tokens.
    tokens.addTokens (text.replaceCharacter ('|', ' '), " \t", {});
    tokens.removeEmptyStrings();
    return tokens;
}
} // namespace

juce::String parseFactoryPatchTable (const juce::String& text, std::vector<FactoryPatch>& out, juce::String* groupName)
{
    // The output is cleared first. On error it keeps the patches read up to the failing line.
    out.clear();
    std::vector<Field> fields;
    int lineNumber = 0;

    for (const auto& rawLine : juce::StringArray::fromLines (text))
    {
        ++lineNumber;
        const auto line = rawLine.trim();
        // Blank and comment lines are counted too, so the reported line matches the text.
        const auto where = " (line " + juce::String (lineNumber) + ")";

        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        if (line.startsWith ("group:"))
        {
            if (groupName != nullptr)
                *groupName = line.fromFirstOccurrenceOf (":", false, false).trim();

            continue;
        }

        if (line.startsWith ("fields:"))
        {
            // A new "fields:" line replaces the list for the patches that follow it.
            fields.clear();

            for (const auto& token : valueTokens (line.fromFirstOccurrenceOf (":", false, false)))
            {
                Field f;

                if (! parseField (token, f))
                    return "unknown field " + token + where;

                fields.push_back (f);
            }

            continue;
        }

        if (fields.empty())
            return "patch before the fields line" + where;

        juce::StringArray columns;
        columns.addTokens (line, ";", {});

        // Exactly three columns are required, so a ';' inside a name or keyword fails the line.
        if (columns.size() != 3)
            return "a patch needs name ; keywords ; values" + where;

        FactoryPatch patch;
        patch.buf.New();
        patch.buf.setName (columns[0].trim());
        patch.keywords.addTokens (columns[1], ",", {});
        patch.keywords.trim();
        patch.keywords.removeEmptyStrings();

        if (patch.keywords.isEmpty())
            return "a patch needs a keyword" + where;

        // Unlisted parameters are 0, as in a patch that came from the pedal.
        for (int m = 0; m < EditBuf::numModules; ++m)
            for (int p = 0; p < EditBuf::numParams; ++p)
                patch.buf.setPrm (m, p, 0);

        // The name is checked after trimming and must be 1 to PackedPatch::nameLength characters
        // long.
        if (patch.buf.getName().isEmpty() || patch.buf.getName().length() > PackedPatch::nameLength)
            return "a name needs 1 to 8 characters" + where;

        // A character that nameByte() maps to a different byte cannot be stored on the pedal.
        for (auto c : patch.buf.getName())
            if (PackedPatch::nameByte (c) != (juce::uint8) c)
                return "a name may hold printable ASCII only" + where;

        const auto values = valueTokens (columns[2]);

        if (values.size() != (int) fields.size())
            return "expected " + juce::String ((int) fields.size()) + " values" + where;

        for (size_t i = 0; i < fields.size(); ++i)
        {
            const auto& token = values[(int) i];
            const int value = token.getIntValue();

            // The value must be plain digits, and masking it to the field's width must leave it
            // unchanged. Otherwise it would be cut down silently when packed.
            if (! token.containsOnly ("0123456789") || value != PackedPatch::maskToField (fields[i].module, fields[i].param, value))
                return "value " + token + " does not fit m" + juce::String (fields[i].module) + "." + juce::String (fields[i].param) + where;

            patch.buf.setPrm (fields[i].module, fields[i].param, value);
        }

        out.push_back (std::move (patch));
    }

    return {};
}

const std::vector<FactoryPatch>& factoryPatches()
{
    // The function-local static is built once, on the first call, and C++ makes that first
    // initialisation thread-safe.
    static const std::vector<FactoryPatch> patches = []
    {
        std::vector<FactoryPatch> parsed;
        const auto error = parseFactoryPatchTable (factoryPatchTable, parsed);
        // In a release build the assertion is gone, and a bad table yields the patches read before
        // the error.
        jassert (error.isEmpty()); // the table is checked by the tests
        juce::ignoreUnused (error);
        return parsed;
    }();

    return patches;
}

} // namespace K390::Sim
