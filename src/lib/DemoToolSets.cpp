// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "DemoToolSets.h"

#include "AppInfo.h"
#include "Project.h"
#include "YXMLDocument.h"

namespace K390::DemoToolSets
{
namespace
{
/** The preset names of the demo Tool Sets. */
const char* const demoNames[] = {
    "1965 LIVERPOOL",          "1968 PSYCHEDELIC",        "1969 BRITISH HARD ROCK",  "1970 BLUES ROCK",
    "1970 HEAVY METAL",        "1972 BRITISH HARD ROCK",  "1975 ROCK OPERAS",        "1976 ROCK INSTRUMENTS",
    "1977 FUSION INSTRUMENTS", "1978 AMERICAN HARD ROCK", "1980 HEAVY METAL",        "1981 NEO ROCKABILLY",
    "1983 UK ROCK",            "1984 BLUES ROCK",         "1984 PROGRESSIVE INSTRUMENTS", "1987 L.A. METAL",
    "1987 ROCK INSTRUMENTS",   "1989 EUROPEAN HARD ROCK", "1991 HEAVY METAL",        "1999 LATIN ROCK",
};
} // namespace

bool isPresetName (const juce::File& document)
{
    // The name without extension must equal a preset name exactly, e.g. "1970 BLUES ROCK.xml"
    // matches but "1970 blues rock.xml" does not.
    for (auto* name : demoNames)
        if (document.getFileNameWithoutExtension() == name)
            return true;

    return false;
}

juce::Array<juce::File> find()
{
    juce::Array<juce::File> demos;
    const juce::File folder (AppInfo::getProjectPath (false));

    // Only `*.xml` files directly in the folder are looked at; subfolders are not searched.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.xml", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        bool isDemo = isPresetName (file);

        // A file with a preset name is taken without being read; any other file is parsed and kept
        // only if it reads as a project whose `demo` flag is set.
        if (! isDemo)
        {
            YXMLDocument xml (file);
            Project candidate;
            isDemo = candidate.ReadXML (xml.getRoot()) && candidate.demo;
        }

        if (isDemo)
            demos.add (file);
    }

    // Sorting makes the result independent of the order in which the directory lists its files.
    demos.sort();
    return demos;
}

} // namespace K390::DemoToolSets
