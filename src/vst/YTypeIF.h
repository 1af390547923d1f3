// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

/*  The contract between the application and an effect module (a shared object "Name.qel").

    Application and modules compile this one declaration, so the module object's virtual
    operations are called directly across the shared-object boundary. A module exports two C
    entry points with the same behaviour, `getinterface` and `YTypeIF`; the application looks for
    the first and falls back to the second. Each returns a new Y_TypeIF whose `effect` member is
    the effect record of a new module object, or null. The caller takes the record and deletes
    the Y_TypeIF; the module object itself is deleted by the record's dispatcher (effClose).
*/

#include "AudioEffectX.h"

#include <cstddef>
#include <memory>
#include <new>

//==============================================================================
/** A parameter description: the VST record followed by two bytes of the contract's own.

    The application allocates one, zero-filled, per parameter and hands it to
    getParameterProperties as a VstParameterProperties pointer; a module zero-fills all 154 bytes
    before describing a parameter and sets `extra[0]` to 1. Allocate each record on its own
    (new): the record is byte-packed to keep its size, so only a standalone allocation keeps the
    VST part suitably aligned.
*/
struct __attribute__ ((packed)) Y_ParameterProperties
{
    VstParameterProperties vst;
    unsigned char extra[2];

    // The record is allocated on its own, so its start is as aligned as the allocator makes it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Waddress-of-packed-member"
    /** The VST part, as getParameterProperties takes it. */
    VstParameterProperties* asVst() noexcept { return static_cast<VstParameterProperties*> (static_cast<void*> (this)); }

    /** The record behind a VstParameterProperties pointer that the application handed over. */
    static Y_ParameterProperties* from (VstParameterProperties* p) noexcept { return static_cast<Y_ParameterProperties*> (static_cast<void*> (p)); }
#pragma GCC diagnostic pop
};

static_assert (sizeof (Y_ParameterProperties) == 154, "Y_ParameterProperties must be 154 bytes");
static_assert (offsetof (Y_ParameterProperties, vst) == 0, "Y_ParameterProperties layout");
static_assert (offsetof (Y_ParameterProperties, extra) == 152, "Y_ParameterProperties layout");

//==============================================================================
/** Through this a module reports back to its host, for example a detected pitch. The host sets
    the four data words to 0; no module reads them. CallBack may arrive on the audio thread. */
class Y_VstListner
{
public:
    virtual ~Y_VstListner() = default;

    virtual void CallBack (float value) {}

    int data[4] = { 0, 0, 0, 0 };
};

static_assert (sizeof (int) == 4, "the listener's data words are 32-bit");

//==============================================================================
/** Base class of every module's effect. The operations after AudioEffectX's describe how the
    module's panel is wired (jacks are connectors, signals the channels each carries) and carry
    the contract's own calls; their base behaviour is what a one-in, one-out stereo-to-mono
    panel answers. */
class Y_TypeBase : public AudioEffectX
{
public:
    Y_TypeBase (audioMasterCallback host, VstInt32 numPrograms, VstInt32 numParams)
        : AudioEffectX (host, numPrograms, numParams)
    {
    }

    ~Y_TypeBase() override = default;

    virtual int getNumOfInJacks() { return 1; }
    virtual int getNumOfOutJacks() { return 1; }
    virtual int getNumOfInSig (int jack) { return 2; }
    virtual int getNumOfOutSig (int jack) { return 1; }
    virtual int getStartNumInSig (int jack) { return 0; }
    virtual int getStartNumOutSig (int jack) { return 0; }
    /** Signal index of an unprocessed input, -1 for none. */
    virtual int getDryInSigNum() { return -1; }
    /** The host's listener, or null just before disposal; the module calls it only between. */
    virtual void setListner (Y_VstListner* listener) {}
    /** The display text parameter `index` would show at normalised `value`, without changing
        the module, into a 65-byte buffer. */
    virtual void getParameterDisplayOf (int index, float value, char* text) {}
    virtual int getHeaderVersion() { return m_headerVersion; }
    /** Sets the module's time-like parameter from a period in seconds (tap tempo). */
    virtual void setTime (float seconds) {}

protected:
    /** The value of a gain curve at parameter 1 (see the volume module). */
    double m_curveAtOne = 0.0;
    int m_headerVersion = 1;
};

//==============================================================================
/** What an entry point returns. The caller reads `effect` and deletes the object. */
class Y_TypeIF
{
public:
    virtual ~Y_TypeIF() = default;

    AEffect* effect = nullptr;
};

/** Signature of both entry points. */
using Y_EntryProc = Y_TypeIF* (*) (audioMasterCallback host);

/** The behaviour of both entry points, given the module's factory. Asks the host's VST version
    first; a host that answers 0 (or no host) gets an interface without an effect. */
template <AudioEffect* (*createPluginFilter) (audioMasterCallback)>
Y_TypeIF* Y_makeInterface (audioMasterCallback host)
{
    std::unique_ptr<Y_TypeIF> intf (new (std::nothrow) Y_TypeIF());

    if (intf == nullptr)
        return nullptr;

    if (host == nullptr || host (nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return intf.release();

    if (auto* created = createPluginFilter (host))
    {
        auto* owner = static_cast<AudioEffect*> (created->getAeffect()->object);
        intf->effect = owner->getAeffect();
    }

    return intf.release();
}

#define Y_MODULE_EXPORT extern "C" __attribute__ ((visibility ("default")))

/** Defines the entry point `getinterface` over the module's factory function. */
#define Y_DEFINE_GETINTERFACE(factory)                                                             \
    Y_MODULE_EXPORT Y_TypeIF* getinterface (audioMasterCallback host) { return Y_makeInterface<factory> (host); }

/** Defines the entry point `YTypeIF` over the module's factory function. */
#define Y_DEFINE_YTYPEIF(factory)                                                                  \
    Y_MODULE_EXPORT Y_TypeIF* YTypeIF (audioMasterCallback host) { return Y_makeInterface<factory> (host); }

/** Defines both entry points; every module does this once. */
#define Y_DEFINE_MODULE_ENTRIES(factory)                                                           \
    Y_DEFINE_GETINTERFACE (factory)                                                                \
    Y_DEFINE_YTYPEIF (factory)
