// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "FxInstance.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace K390
{

/** The process-wide list of loaded module files, with the thread that loads them.

    The thread ("Dsp Module Loading Thread") starts with the first getInstance() and loads every
    "*.qel" in the resources folder, in listing order. A module asked for before the thread reached
    it is loaded at once by create(); the thread later adds a second instance of the same name,
    and look-up takes the one added last. Files stay loaded until deleteInstance().
*/
class DspLoader : public juce::Thread
{
public:
    /** The one loader, created (and its thread started) on first use; null while it is being
        constructed (a re-entrant call is a programming error). */
    static DspLoader* getInstance();

    /** Stops the thread (waiting up to 2000 ms) and unloads every file. The controller calls it
        on shutdown; module objects still alive keep their code loaded. */
    static void deleteInstance();

    /** A new module object of the type `name` (the file name without ".qel"), loading the file
        first when no instance of that name is known; null when the file is missing or has no
        entry. `keepLoaded`, when given, receives the shared object to hold while the object
        lives. Message thread. */
    Y_TypeBase* create (const juce::String& name, std::shared_ptr<void>* keepLoaded = nullptr);

    /** Number of instances, with or without entry (tests). */
    int getNumInstances() const;
    /** Instance `index` in loading order, or null (tests). */
    const FxInstance* getInstanceAt (int index) const;

    /** True once the thread body has begun. */
    bool hasStarted() const noexcept { return started.load(); }

    void run() override;

    ~DspLoader() override;

private:
    DspLoader();

    /** Loads "<resources>/<name>.qel", tries one module object, appends the instance. Under the
        lock. Null when the trial threw (the instance is then left out). */
    FxInstance* _initOne (const juce::String& name);

    juce::OwnedArray<FxInstance> instances;
    juce::CriticalSection lock;
    std::atomic<bool> started { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DspLoader)
};

} // namespace K390
