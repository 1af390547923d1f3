// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "ModulePanelBuilder.h"
#include "NetListItem.h"
#include "PrmPropLib.h"
#include "TapState.h"
#include "TypeListner.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace K390
{

/** The application's handle on one effect module type.

    Owns one module object from the module loader (or none: then the wrapper describes a module
    that runs on the pedal, its parameters coming from the panel descriptors), describes the
    module's parameters as integer steps, converts steps to the module's normalised values,
    applies the descriptor's linked-parameter rules and takes tap tempo.

    Threads: everything on the message thread except processReplacing (audio thread); the
    module's own lock makes parameter calls safe while it processes. CallBack arrives on the
    audio thread and only stores the value; while deliverReports() is on, a timer on the message
    thread delivers the newest one to the controller as a tuner-pitch message.
*/
class TypeLib : public NetListItem
{
public:
    /** With a non-empty name: initDSP() when `withDsp`, initGUI() when `withGui`. Message
        thread. */
    TypeLib (const juce::String& name, EngineOwner* owner, bool withDsp, bool withGui);
    ~TypeLib() override;

    /** Creates the module object and reads its parameter descriptions (once). */
    void initDSP();

    /** Reads the module descriptor "EfxType.xml" from the module's resource archive (once):
        the descriptor, the linkage rules, and a hold on the module's image group in the image
        cache (released by the destructor). False when the descriptor is missing or does not
        parse; the next call then tries again. Parameter changes (which apply the linkage rules)
        look for a missing descriptor only once per wrapper. */
    bool initGUI();

    /** Takes the module descriptor from its text: the descriptor root and the linkage rules.
        False (and nothing kept) when the text does not parse. */
    bool loadDescriptor (const juce::String& xmlText);

    /** The descriptor's thumbnail ("Total/Thumb") from the module's images; null without. */
    juce::Image getThumb();
    /** The descriptor's background ("Total/BkgdImg/Img"); null when not named. */
    juce::Image getBkgdImg();

    /** The module's on-floor panel: made by `builder` from the descriptor on the first call and
        kept (owned by the wrapper). Null when there is no descriptor or no panel can be built. */
    FxChainPanel* createUIOnDemand (ModulePanelBuilder& builder);

    /** Appends the panel (createUIOnDemand) and a new state to `chain`, which retains the
        wrapper; false when there is no panel. */
    bool efx_copy_chain (FxChain& chain, ModulePanelBuilder& builder) override;

    //==============================================================================
    void setBlockSize (int n) override;
    void setSampleRate (double rate) override;
    void processReplacing (double** in, double** out, int n) override;
    void efx_buf_clear() override;
    int getNumOfInJacks() override;
    int getNumOfOutJacks() override;
    int getNumOfInSig (int jack) override;
    int getNumOfOutSig (int jack) override;
    int getStartNumInSig (int jack) override;
    int getStartNumOutSig (int jack) override;
    int getDryInSigNum() override;

    void setPrm (int index, int step, bool cache) override;
    int getPrm (int index, bool cached) override;
    int getPrmMaxInt (int index) override;
    bool getPrmDisp (int index, juce::String& text) override;
    int getPrmNum() override;
    /** The step of the parameter's initial value; 0 outside the parameters. */
    int getInitPrm (int index);
    void initPrms() override;
    void doTap (int index, bool cache) override;
    void setTime (int index, double value) override;

    /** Sends `value` to the module unchanged; the cached values are not touched. */
    virtual void setPrmFloat (int index, float value, bool cache);
    virtual bool getPrmName (int index, juce::String& text);
    /** The display text of `step`, followed by the unit, without changing the module. */
    virtual bool getPrmDisp (int index, int step, juce::String& text);
    virtual bool getPrmSuffix (int index, juce::String& text);
    /** The descriptor's control element "Ctrls/Ctrl" with index `i`, or null. */
    virtual juce::XmlElement* ReadCtrlInfo (int i);
    /** Appends the text of every "String" child of the control's "PrmTable". */
    virtual void ReadCtrlPrmTable (juce::XmlElement* ctrl, int prm, juce::StringArray& texts);
    /** The normalised value of the step whose table value lies nearest `x` from below. */
    virtual float getParameterFromTable (int index, float x);
    /** A report from the module (audio thread allowed): kept for the message thread. */
    virtual void CallBack (float value);

    /** doTap() with the tap taken at `nowMs` instead of the clock. */
    void doTap (int index, bool cache, double nowMs);

    /** Describes parameter `prm` of a wrapper without module from its control descriptor
        (DspMax, UsePrmTable, PrmOffset, PrmName, PrmUnit, PrmInterval, InitDspVal); the panel
        builder calls it for controls whose parameter has no description yet. */
    void describePrmFromCtrl (int prm, juce::XmlElement& ctrl);

    //==============================================================================
    bool hasModule() const noexcept { return module != nullptr; }
    Y_TypeBase* getModule() const noexcept { return module; }
    const PrmPropLib* getPrmProp (int index) const;

    /** The newest value reported through CallBack() and not yet delivered; false if none. */
    bool takePendingCallback (float& value) noexcept;

    /** Starts or stops delivering the module's reports to the owner (every 40 ms, the newest
        one). Off at first: only a wrapper whose reports are used (the tuner's, while it is fed)
        turns it on. Needs a module and an owner; a report from before the start is dropped.
        Message thread. */
    void deliverReports (bool shouldDeliver);
    bool isDeliveringReports() const noexcept;

    static constexpr int maxParameters = 32;
    static constexpr int maxDescribedParameters = 8;
    static constexpr int textRoom = 65;

protected:
    bool validIndex (int index) const noexcept;

private:
    class CallbackPump;

    using TextOpcode = VstInt32;
    bool moduleText (TextOpcode opcode, int index, juce::String& text);
    void applyLinkages (int index, bool cache);
    void finishTap (int index, bool cache, double periodMs);

    bool moduleInitialised = false;
    Y_TypeBase* module = nullptr;
    std::shared_ptr<void> moduleLibrary;
    int numParams = 0;
    std::unique_ptr<TypeListner> listener;
    std::unique_ptr<TapState> tapState;
    juce::OwnedArray<PrmPropLib> props;
    std::array<float, maxParameters> defaults {};
    std::array<float, maxParameters> current {};

    std::atomic<float> pendingValue { 0.0f };
    std::atomic<bool> pending { false };
    std::unique_ptr<CallbackPump> pump;
    bool imagesRetained = false;
    bool descriptorSoughtForLinkages = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypeLib)
};

//==============================================================================
/** The tuner's pitch detector, module "Tuner". It reports each detected pitch in Hz (0 for
    silence) through CallBack(). */
class TypeLibTuner : public TypeLib
{
public:
    explicit TypeLibTuner (EngineOwner* owner) : TypeLib ("Tuner", owner, true, false) {}

    /** The module's switch: off while it is not fed; switching it on starts its analysis
        afresh. Lock-free in the module, so the audio thread may set it. */
    static constexpr int onOffParameter = 0;
};

//==============================================================================
/** The application's gain stage, module "Dadori_Rovur" (the volume pedal): 32-bit float
    channels in and out, the module's parameter 1 as the level.

    Processing runs on the audio thread and never allocates: the 64-bit buffers are sized by
    setBlockSize() on the message thread, and a block larger than them is processed in pieces.
    Without its module the wrapper copies its input unchanged.
*/
class TypeLibVolumePdl : public TypeLib
{
public:
    explicit TypeLibVolumePdl (EngineOwner* owner);

    /** Grows the buffers to at least `n` samples and tells the module the capacity (message
        thread). */
    void setBlockSize (int n) override;

    /** The module's "Volume", 0.0 to 1.0 (the gain is its square). */
    void setLevel (float level);

    /** Channels 0 and 1 of `in` through the module into channels 0 and 1 of `out` (may be the
        same). Audio thread. */
    void processReplacingF (const float* const* in, float* const* out, int n) noexcept;

    int getCapacity() const noexcept { return capacity; }

private:
    int capacity = 0;
    std::vector<double> left, right;
};

} // namespace K390
