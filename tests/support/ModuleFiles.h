// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/DspLoader.h"
#include "lib/AppInfo.h"
#include "lib/FlyWeight.h"

#include <juce_core/juce_core.h>

namespace QelTest
{

/** The staged resources folder of the build tree, where the modules are built. */
inline juce::File builtResources() { return juce::File (QEL_TEST_RESOURCES_DIR); }

/** Points the application at the staged resources of the build tree for its lifetime; after it,
    the effects' names and the module loader are made afresh. */
struct BuiltResources
{
    BuiltResources() { ::AppInfo::setContentsRootOverride (builtResources().getParentDirectory()); }

    ~BuiltResources()
    {
        ::AppInfo::setContentsRootOverride ({});
        ::FlyWeight::deleteInstance();
        K390::DspLoader::deleteInstance();
    }
};

/** The fixture modules the tests build (see tests/fixtures). */
inline juce::File fixtureModules() { return juce::File (QEL_TEST_FIXTURE_DIR); }

/** Copies module `fileName` from `from` into `resources`; answers the copy. */
inline juce::File installModule (const juce::File& from, const juce::String& fileName, const juce::File& resources)
{
    const auto target = resources.getChildFile (fileName);
    from.getChildFile (fileName).copyFileTo (target);
    return target;
}

/** Removes the module loader before and after a test, so that module files are looked up in
    the test's own resources folder and none stays loaded afterwards. Declare it before anything
    that makes module wrappers. */
struct FreshDspLoader
{
    FreshDspLoader() { K390::DspLoader::deleteInstance(); }
    ~FreshDspLoader() { K390::DspLoader::deleteInstance(); }
};

} // namespace QelTest
