// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "DspLoader.h"

#include "lib/ThreadName.h"

#include "lib/AppInfo.h"

namespace K390
{
namespace
{
// Guards singleton and constructing. A juce::CriticalSection is re-entrant, so a call from inside
// the constructor on the same thread gets past it and is stopped by constructing rather than
// deadlocking.
juce::CriticalSection singletonLock;
DspLoader* singleton = nullptr;
bool constructing = false;
// After this wait the destructor logs a message and then waits without limit.
constexpr int stopTimeoutMs = 2000;
} // namespace

DspLoader* DspLoader::getInstance()
{
    const juce::ScopedLock sl (singletonLock);

    if (singleton == nullptr)
    {
        if (constructing)
        {
            jassertfalse;
            return nullptr;
        }

        constructing = true;
        singleton = new DspLoader();
        constructing = false;
        // The thread is started while the lock is still held, so getInstance hands out only a
        // loader whose thread is running.
        singleton->startThread (juce::Thread::Priority::background);
    }

    return singleton;
}

void DspLoader::deleteInstance()
{
    const juce::ScopedLock sl (singletonLock);
    // The destructor joins the loading thread while this lock is held. A concurrent getInstance
    // therefore waits and then builds a fresh loader.
    delete singleton;
    singleton = nullptr;
}

DspLoader::DspLoader() : juce::Thread ("Dsp Module Loading Thread")
{
    instances.ensureStorageAllocated (8);
}

DspLoader::~DspLoader()
{
    // Asked to stop and waited for, never killed: a killed thread could leave `lock` held. The
    // scan looks at the exit flag before each module, so the wait is one module's load at most.
    signalThreadShouldExit();

    if (! waitForThreadToExit (stopTimeoutMs))
    {
        juce::Logger::writeToLog ("The module loader is still loading a module; waiting for it to finish.");
        waitForThreadToExit (-1);
    }

    // Taking the lock waits for any create() still running on another thread before the instances
    // are freed.
    const juce::ScopedLock sl (lock);

    // Last loaded first.
    while (! instances.isEmpty())
        instances.removeLast();
}

void DspLoader::run()
{
    setShortThreadName ("qel-dsp-load");

    started = true;

    try
    {
        // Only the top level is listed, symlinks are not followed, and matching directories are
        // included.
        const auto files = juce::File (AppInfo::getResourcePath())
                               .findChildFiles (juce::File::findFilesAndDirectories, false, "*.qel",
                                                juce::File::FollowSymlinks::no);

        for (const auto& f : files)
        {
            if (threadShouldExit())
                break;

            // The lock is held for one module at a time, so create() can run between two loads.
            const juce::ScopedLock sl (lock);
            _initOne (f.getFileNameWithoutExtension());
        }
    }
    catch (...)
    {
    }
}

FxInstance* DspLoader::_initOne (const juce::String& name)
{
    auto instance = std::make_unique<FxInstance> (AppInfo::getFullPathOfDsp (name));

    try
    {
        // The trial object only shows that the file yields a module. A null result still keeps the
        // instance, which is why instances without an entry are counted.
        if (auto* trial = FxInstance::create (instance.get()))
            FxInstance::dispose (trial);
    }
    catch (...)
    {
        // The unique_ptr frees the instance here, so a file that throws is never listed.
        return nullptr;
    }

    return instances.add (instance.release());
}

Y_TypeBase* DspLoader::create (const juce::String& name, std::shared_ptr<void>* keepLoaded)
{
    const juce::ScopedLock sl (lock);
    FxInstance* found = nullptr;

    // Searching from the end makes the most recently added instance of a name win.
    for (int i = instances.size(); --i >= 0;)
    {
        if (instances.getUnchecked (i)->getName() == name)
        {
            found = instances.getUnchecked (i);
            break;
        }
    }

    if (found == nullptr)
        found = _initOne (name);

    if (found == nullptr)
        return nullptr;

    auto* module = FxInstance::create (found);

    // keepLoaded is written only when an object was made.
    if (module != nullptr && keepLoaded != nullptr)
        *keepLoaded = found->getLibrary();

    return module;
}

int DspLoader::getNumInstances() const
{
    const juce::ScopedLock sl (lock);
    return instances.size();
}

const FxInstance* DspLoader::getInstanceAt (int index) const
{
    const juce::ScopedLock sl (lock);
    // An out-of-range index gives null.
    return instances[index];
}

} // namespace K390
