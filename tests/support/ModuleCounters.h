// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <dlfcn.h>

namespace QelTest
{

/** The construction and destruction counters a fixture module exports, read through a handle
    of this object's own (which also keeps the module loaded while it lives). */
class ModuleCounters
{
public:
    explicit ModuleCounters (const juce::File& module)
        : handle (dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL))
    {
        if (handle != nullptr)
        {
            constructedCount = static_cast<int*> (dlsym (handle, "fixture_constructed"));
            destroyedCount = static_cast<int*> (dlsym (handle, "fixture_destroyed"));
        }
    }

    ~ModuleCounters()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    bool isValid() const noexcept { return constructedCount != nullptr && destroyedCount != nullptr; }
    int constructed() const noexcept { return *constructedCount; }
    int destroyed() const noexcept { return *destroyedCount; }
    void* symbol (const char* name) const { return dlsym (handle, name); }

private:
    void* handle = nullptr;
    int* constructedCount = nullptr;
    int* destroyedCount = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ModuleCounters)
};

} // namespace QelTest
