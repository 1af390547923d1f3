// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "ModuleCatalogue.h"

/** The process-wide copy of the module catalogue, read from "Module.xml" on first use and kept
    until shutdown; the search section keeps its per-type parameter tables in it.

    getInstance() creates it under a lock (asking for it again while it is being created is a
    programming error: an assertion, and null); deleteInstance() destroys it. Message thread
    only, apart from the creation lock.
*/
class ModuleNameLoader : public SE_ModuleCatalogue
{
public:
    /** The loader, created (and the catalogue read) on the first call. */
    static ModuleNameLoader* getInstance();

    /** Destroys the loader; the next getInstance() reads the catalogue again. */
    static void deleteInstance();

private:
    ModuleNameLoader();
    ~ModuleNameLoader() override = default;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleNameLoader)
};
