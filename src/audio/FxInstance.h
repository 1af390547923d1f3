// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "vst/YTypeIF.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace K390
{

/** One loaded module file ("Name.qel", also accepted: ".vst"): a shared object exporting the
    entry point `getinterface` or, failing that, `YTypeIF`.

    A file that cannot be loaded, or that exports neither entry, still makes an instance, with no
    entry and an empty name; create() then answers null. The shared object stays loaded while the
    instance or any holder of getLibrary() lives.
*/
class FxInstance
{
public:
    explicit FxInstance (const juce::String& path);
    virtual ~FxInstance();

    /** A new module object from `instance`'s entry, or null: without instance or entry, when the
        entry gives no effect record or one with the wrong magic, or when it throws. The entry's
        interface object is deleted here once its record has been taken. */
    static Y_TypeBase* create (FxInstance* instance);

    /** Closes a module object through its record (effClose deletes it). Does nothing for null or
        a record with the wrong magic; exceptions are swallowed. */
    static void dispose (Y_TypeBase* module);

    Y_EntryProc getEntry() const noexcept { return entry; }
    const juce::String& getName() const noexcept { return name; }
    const juce::String& getFile() const noexcept { return file; }

    /** The loaded shared object; holding it keeps the module's code mapped (null when none). */
    std::shared_ptr<void> getLibrary() const noexcept { return library; }

private:
    Y_EntryProc entry = nullptr;
    juce::String name;
    juce::String file;
    std::shared_ptr<void> library;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxInstance)
};

} // namespace K390
