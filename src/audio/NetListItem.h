// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace K390
{
class EngineOwner;
class FxChain;
class FxChainPanel;
class ModulePanelBuilder;

/** A rule of the module descriptor: when parameter `source` is edited, parameter `target` is
    set to step `step` of the source's description. */
struct PrmLinkage
{
    int source = 0;
    int target = -1;
    int step = 0;
};

/** Base of a module wrapper: the module type's name (also the key of its images), its parsed
    descriptor and linkage rules, and a manual reference count.

    The audio and parameter operations do nothing here; TypeLib gives them their meaning.
    release() deletes the object when the count falls to 0 or below. Message thread, except
    processReplacing (audio thread).
*/
class NetListItem
{
public:
    NetListItem (const juce::String& name, EngineOwner* owner);
    virtual ~NetListItem();

    virtual void setBlockSize (int n) {}
    virtual void setSampleRate (double rate) {}
    virtual void processReplacing (double** in, double** out, int n) {}
    virtual void efx_buf_clear() {}
    virtual int getNumOfInJacks() { return 0; }
    virtual int getNumOfOutJacks() { return 0; }
    virtual int getNumOfInSig (int jack) { return 0; }
    virtual int getNumOfOutSig (int jack) { return 0; }
    virtual int getStartNumInSig (int jack) { return 0; }
    virtual int getStartNumOutSig (int jack) { return 0; }
    virtual int getDryInSigNum() { return 0; }

    /** Appends the wrapper's panel (made by `builder` on first demand) to `chain` with a new
        state; false when there is no panel. */
    virtual bool efx_copy_chain (FxChain& chain, ModulePanelBuilder& builder) { return false; }

    virtual void setPrm (int index, int step, bool cache) {}
    virtual int getPrm (int index, bool cached) { return 0; }
    virtual int getPrmMaxInt (int index) { return 0; }
    virtual bool getPrmDisp (int index, juce::String& text) { return false; }
    virtual int getPrmNum() { return 0; }
    virtual void initPrms() {}
    virtual void doTap (int index, bool cache) {}
    virtual void setTime (int index, double value) {}

    /** The module type name; the key of its cached images. */
    const juce::String& getKey() const noexcept { return name; }
    EngineOwner* getOwner() const noexcept { return owner; }

    /** The parsed descriptor's root, or null. */
    juce::XmlElement* getDescriptor() const noexcept { return descriptor.get(); }
    const std::vector<PrmLinkage>& getLinkages() const noexcept { return linkages; }

    /** The module's on-floor panel, once made (owned by the wrapper), or null. */
    FxChainPanel* getPanel() const noexcept { return panel.get(); }

    /** Integer lists the panel keeps with its wrapper (the chain's state is made from elements
        0 and 1 of each). */
    std::array<juce::Array<int>, 3> panelLists;

    void retain() noexcept { ++refCount; }
    void release();
    int getReferenceCount() const noexcept { return refCount.load(); }

protected:
    EngineOwner* owner;
    juce::String name;
    bool panelLoaded = false;
    std::unique_ptr<juce::XmlElement> descriptor;
    std::vector<PrmLinkage> linkages;
    std::unique_ptr<FxChainPanel> panel;

private:
    std::atomic<int> refCount { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NetListItem)
};

} // namespace K390
