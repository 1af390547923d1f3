// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "FxInstance.h"

#include "VstHost.h"

#include <dlfcn.h>

namespace K390
{

FxInstance::FxInstance (const juce::String& path) : file (path)
{
    const juce::File f (path);

    // A file with any other extension leaves the instance without an entry and with an empty name.
    if (! (f.hasFileExtension (".qel") || f.hasFileExtension (".vst")))
        return;

    // RTLD_NOW resolves every symbol at load time, so a library with unresolved symbols fails here
    // and not later; RTLD_LOCAL keeps its symbols from resolving references in libraries loaded
    // afterwards.
    void* handle = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
        return;

    auto found = reinterpret_cast<Y_EntryProc> (dlsym (handle, "getinterface"));

    if (found == nullptr)
        found = reinterpret_cast<Y_EntryProc> (dlsym (handle, "YTypeIF"));

    if (found == nullptr)
    {
        // Without an entry point the library is closed at once, so nothing stays mapped.
        dlclose (handle);
        return;
    }

    entry = found;
    name = f.getFileNameWithoutExtension();
    // The deleter closes the library only when the last copy of this pointer goes, including
    // copies handed out by getLibrary().
    library = std::shared_ptr<void> (handle, [] (void* h) { dlclose (h); });
}

FxInstance::~FxInstance() = default;

Y_TypeBase* FxInstance::create (FxInstance* instance)
{
    if (instance == nullptr || instance->entry == nullptr)
        return nullptr;

    try
    {
        // The unique_ptr deletes the interface object when this scope ends, after its effect
        // record has been read.
        std::unique_ptr<Y_TypeIF> intf (instance->entry (audioMaster));

        if (intf == nullptr)
            return nullptr;

        auto* effect = intf->effect;

        // The magic value rejects records that are not effect records of this interface.
        if (effect == nullptr || effect->magic != kEffectMagic)
            return nullptr;

        return static_cast<Y_TypeBase*> (static_cast<AudioEffect*> (effect->object));
    }
    catch (...)
    {
        // An exception thrown by the module's code becomes a null answer instead of leaving this
        // function.
        return nullptr;
    }
}

void FxInstance::dispose (Y_TypeBase* module)
{
    if (module == nullptr)
        return;

    try
    {
        // Closing goes through the record's dispatcher, so the module deletes itself.
        if (auto* effect = module->getAeffect(); effect != nullptr && effect->magic == kEffectMagic)
            effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
    }
    catch (...)
    {
    }
}

} // namespace K390
