// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "ModuleNameLoader.h"

#include <atomic>

namespace
{
juce::CriticalSection singletonLock;
std::atomic<ModuleNameLoader*> singleton{nullptr};
bool constructing = false;
} // namespace

ModuleNameLoader::ModuleNameLoader() { LoadModuleName(); }

// The lock-free load serves every call after the first. The second load, under the lock, catches
// another thread that created the loader in between.
ModuleNameLoader* ModuleNameLoader::getInstance()
{
    if (auto* existing = singleton.load())
        return existing;

    const juce::ScopedLock sl (singletonLock);

    if (auto* existing = singleton.load())
        return existing;

    if (constructing)
    {
        jassertfalse; // created again from inside its own construction
        return nullptr;
    }

    // The lock lets its own thread in again. So a getInstance() made from inside the constructor,
    // which reads the catalogue, would otherwise build a second loader; the flag turns that into
    // the assertion.
    constructing = true;
    auto* created = new ModuleNameLoader();
    constructing = false;
    singleton.store (created);
    return created;
}

void ModuleNameLoader::deleteInstance()
{
    const juce::ScopedLock sl (singletonLock);
    // The pointer is cleared and the object deleted under the lock, so no creation overlaps the
    // deletion.
    delete singleton.exchange (nullptr);
}
