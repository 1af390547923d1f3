// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TypeLib.h"

#include "DspLoader.h"
#include "DeviceState.h"
#include "FxChain.h"
#include "lib/AppInfo.h"
#include "lib/ArchiveReader.h"
#include "lib/FlyWeight.h"
#include "lib/Utilities.h"
#include "lib/YXMLLib.h"
#include "lib/YXMLParser.h"
#include "lib/InstContMes.h"
#include "lib/EngineOwner.h"

#include <cstring>

namespace K390
{

void TypeListner::CallBack (float value)
{
    if (auto* wrapper = getMediated())
        wrapper->CallBack (value);
}

//==============================================================================
/** Delivers the newest module report to the controller on the message thread. */
class TypeLib::CallbackPump : private juce::Timer
{
public:
    // The timer starts as soon as the pump is built, so creating a pump is what begins delivery;
    // deliverReports() creates and destroys it.
    explicit CallbackPump (TypeLib& w) : wrapper (w) { startTimer (intervalMs); }
    ~CallbackPump() override { stopTimer(); }

    bool isRunning() const noexcept { return isTimerRunning(); }

private:
    // Each 40 ms tick sends at most one message. Reports that arrive between ticks overwrite each
    // other, so three pitches reported within one interval produce one message carrying the last.
    void timerCallback() override
    {
        float value = 0.0f;

        // takePendingCallback() runs first and clears the pending flag, so a report taken while
        // there is no owner is consumed and dropped.
        if (wrapper.takePendingCallback (value) && wrapper.getOwner() != nullptr)
            wrapper.getOwner()->RequestMessage (new InstContMesTunerPitchDetect (value));
    }

    static constexpr int intervalMs = 40;
    // A plain reference, so the pump must not outlive the wrapper; the destructor resets it before
    // anything else.
    TypeLib& wrapper;
};

//==============================================================================
TypeLib::TypeLib (const juce::String& moduleName, EngineOwner* ownerToUse, bool withDsp, bool withGui)
    : NetListItem (moduleName, ownerToUse),
      tapState (std::make_unique<TapState>())
{
    if (name.isNotEmpty() && withDsp)
        initDSP();

    if (name.isNotEmpty() && withGui)
        initGUI();
}

TypeLib::~TypeLib()
{
    // The pump goes first so that no timer tick reads the wrapper while it is being torn down.
    pump.reset();
    props.clear();
    tapState.reset();

    if (module != nullptr)
    {
        // The listener is detached before disposal. An exception thrown by the module here is
        // swallowed so that disposal still happens.
        try
        {
            module->setListner (nullptr);
        }
        catch (...)
        {
        }

        FxInstance::dispose (module);
        module = nullptr;
    }

    // The library handle the loader filled is dropped only after the module object has been
    // disposed. The listener goes after the module no longer refers to it.
    moduleLibrary.reset();
    listener.reset();

    // The image cache may already be gone at shut-down; it is never made again for this.
    if (imagesRetained)
        if (auto* cache = FlyWeight::getInstanceWithoutCreating())
            cache->releaseNode (name);
}

void TypeLib::initDSP()
{
    // The flag is set only after the try block finishes without an exception. A load that finds no
    // module still counts as initialised.
    if (moduleInitialised)
        return;

    jassert (module == nullptr);

    // The listener must exist before the module is created, because it is handed to the module
    // right after.
    listener = std::make_unique<TypeListner> (this);

    for (auto& word : listener->data)
        word = 0;

    try
    {
        // When there is no loader, or it returns null, the wrapper has no module and its
        // parameters can come only from describePrmFromCtrl().
        if (auto* loader = DspLoader::getInstance())
            module = loader->create (name, &moduleLibrary);

        if (module != nullptr)
        {
            // The current device block size and sample rate are set before the listener is
            // attached and the parameters are read.
            module->setBlockSize (DeviceState::s_blockSize.load());
            module->setSampleRate ((float) DeviceState::s_sampleRate.load());
            module->setListner (listener.get());

            // A negative count becomes 0. A count above 32 is cut to 32 because the defaults and
            // current arrays hold only maxParameters entries.
            int count = juce::jmax (0, (int) module->getAeffect()->numParams);

            if (count > maxParameters)
            {
                jassertfalse;
                count = maxParameters;
            }

            props.clear();

            for (int i = 0; i < count; ++i)
            {
                auto record = std::make_unique<Y_ParameterProperties>();
                // The record is zeroed so that any field the module does not write reads as 0.
                std::memset (record.get(), 0, sizeof (Y_ParameterProperties));
                module->getParameterProperties (i, record->asVst());
                props.add (new PrmPropLib (std::move (record)));
                // Both the default and the cached value start at the value the module reports at
                // load time.
                defaults[(size_t) i] = current[(size_t) i] = module->getParameter (i);
            }

            numParams = count;
        }
    }
    catch (...)
    {
        return;
    }

    moduleInitialised = true;
}

void TypeLib::deliverReports (bool shouldDeliver)
{
    if (! shouldDeliver)
    {
        pump.reset();
        return;
    }

    // Turning delivery on a second time keeps the existing pump. Without a module or an owner,
    // nothing starts.
    if (pump != nullptr || module == nullptr || owner == nullptr)
        return;

    // A report from before the pause describes sound the listener never heard.
    float stale = 0.0f;
    // The pending report is taken and thrown away, so the new pump delivers only reports made
    // after this point.
    takePendingCallback (stale);
    pump = std::make_unique<CallbackPump> (*this);
}

// True only when a pump exists and its timer is running.
bool TypeLib::isDeliveringReports() const noexcept { return pump != nullptr && pump->isRunning(); }

bool TypeLib::initGUI()
{
    if (panelLoaded)
        return true;

    // The path is the module's resource path, a separator, then "EfxType.xml", read through
    // ArchiveReader.
    const auto path = AppInfo::getResourcePathOf (name) + juce::File::getSeparatorString() + "EfxType.xml";

    // On failure panelLoaded stays false and no images are retained, so the next call reads the
    // archive again.
    if (! loadDescriptor (ArchiveReader::createString (path)))
        return false;

    // The image group is retained at most once. The destructor releases it only when this flag is
    // set.
    if (! imagesRetained)
    {
        if (auto* cache = FlyWeight::getInstance())
        {
            cache->getAndRetainNode (name);
            imagesRetained = true;
        }
    }

    return true;
}

juce::Image TypeLib::getThumb()
{
    if (descriptor == nullptr)
        return {};

    return Utilities::getImage (name, YXMLLib::searchGetString (descriptor.get(), "Total/Thumb"));
}

juce::Image TypeLib::getBkgdImg()
{
    if (descriptor == nullptr)
        return {};

    const auto image = YXMLLib::searchGetString (descriptor.get(), "Total/BkgdImg/Img");
    // An empty image name returns a null image without asking Utilities.
    return image.isEmpty() ? juce::Image() : Utilities::getImage (name, image);
}

FxChainPanel* TypeLib::createUIOnDemand (ModulePanelBuilder& builder)
{
    // A panel is built only once. If building fails, panel stays null and the next call tries
    // again.
    if (panel == nullptr && initGUI() && descriptor != nullptr)
        panel = builder.createPanel (*this, *descriptor);

    return panel.get();
}

bool TypeLib::efx_copy_chain (FxChain& chain, ModulePanelBuilder& builder)
{
    auto* p = createUIOnDemand (builder);

    if (p == nullptr)
        return false;

    // The chain receives the panel together with a new FxState made for this wrapper.
    chain._addItemAndState (p, new FxState (*this));
    return true;
}

// Parsing comes first, so on bad text the existing descriptor and linkage rules stay as they were.
bool TypeLib::loadDescriptor (const juce::String& xmlText)
{
    juce::String error;
    auto root = YXMLParser::parse (xmlText, error);

    if (root == nullptr)
        return false;

    // Old rules are dropped so that reloading a descriptor does not duplicate them.
    linkages.clear();

    if (auto* ctrls = root->getChildByName ("Ctrls"))
    {
        for (auto* ctrl : ctrls->getChildWithTagNameIterator ("Ctrl"))
        {
            const int source = ctrl->getIntAttribute ("prm", 0);

            if (auto* setWhenEdited = ctrl->getChildByName ("SetWhenEdited"))
            {
                for (auto* willSet : setWhenEdited->getChildWithTagNameIterator ("WillSet"))
                {
                    PrmLinkage rule;
                    rule.source = source;
                    // A missing "Prm" gives -1, which validIndex() rejects when rules are applied.
                    // For example, Ctrl prm=2 with WillSet Prm=5 To=3 gives the rule "editing 2
                    // sets 5 to step 3".
                    rule.target = YXMLLib::searchGetInt (willSet, "Prm", -1);
                    rule.step = YXMLLib::searchGetInt (willSet, "To", 0);
                    linkages.push_back (rule);
                }
            }
        }
    }

    // The descriptor is replaced only after all its rules have been read.
    descriptor = std::move (root);
    panelLoaded = true;
    return true;
}

//==============================================================================
void TypeLib::setBlockSize (int n)
{
    if (module != nullptr)
        module->setBlockSize (n);
}

void TypeLib::setSampleRate (double rate)
{
    if (module != nullptr)
        module->setSampleRate ((float) rate);
}

void TypeLib::processReplacing (double** in, double** out, int n)
{
    // Without a module the output buffers are left untouched.
    if (module != nullptr)
        module->processDoubleReplacing (in, out, n);
}

void TypeLib::efx_buf_clear()
{
    if (module == nullptr)
        return;

    // Eight channels of eight samples of silence empty the module's delay lines and filters.
    constexpr int channels = 8;
    constexpr int samples = 8;
    double silence[samples] = {};
    double discard[samples] = {};
    double* ins[channels];
    // All eight channels share one silent input buffer and one output buffer, whose contents are
    // thrown away.
    double* outs[channels];

    for (int ch = 0; ch < channels; ++ch)
    {
        ins[ch] = silence;
        outs[ch] = discard;
    }

    // Parameter 0 is set to 0 for the flush block, then restored to the value read just before, so
    // the caller's setting survives.
    const float remembered = module->getParameter (0);
    module->setParameter (0, 0.0f);
    module->processDoubleReplacing (ins, outs, samples);
    module->setParameter (0, remembered);
}

// Without a module the wrapper reports one input jack, one output jack, two input signals, one
// output signal, start signal 0 and no dry input (-1).
int TypeLib::getNumOfInJacks() { return module != nullptr ? module->getNumOfInJacks() : 1; }
int TypeLib::getNumOfOutJacks() { return module != nullptr ? module->getNumOfOutJacks() : 1; }
int TypeLib::getNumOfInSig (int jack) { return module != nullptr ? module->getNumOfInSig (jack) : 2; }
int TypeLib::getNumOfOutSig (int jack) { return module != nullptr ? module->getNumOfOutSig (jack) : 1; }
int TypeLib::getStartNumInSig (int jack) { return module != nullptr ? module->getStartNumInSig (jack) : 0; }
int TypeLib::getStartNumOutSig (int jack) { return module != nullptr ? module->getStartNumOutSig (jack) : 0; }
int TypeLib::getDryInSigNum() { return module != nullptr ? module->getDryInSigNum() : -1; }

//==============================================================================
bool TypeLib::validIndex (int index) const noexcept
{
    // The index must be below numParams and the size of props, and its slot must be non-null.
    // describePrmFromCtrl() fills undescribed slots with null, so those are rejected.
    return index >= 0 && index < numParams && index < props.size() && props.getUnchecked (index) != nullptr;
}

const PrmPropLib* TypeLib::getPrmProp (int index) const { return validIndex (index) ? props.getUnchecked (index) : nullptr; }

int TypeLib::getPrmNum() { return numParams; }

int TypeLib::getInitPrm (int index)
{
    // Converts the stored default to a step; outside the valid parameters the result is 0.
    return validIndex (index) ? props.getUnchecked (index)->toStep (defaults[(size_t) index]) : 0;
}

int TypeLib::getPrmMaxInt (int index) { return validIndex (index) ? props.getUnchecked (index)->steps : 0; }

int TypeLib::getPrm (int index, bool cached)
{
    if (! validIndex (index))
        return 0;

    float value = 0.0f;

    // A cached read uses the current array. An uncached read asks the module; without a module it
    // converts 0.0.
    if (cached)
        value = current[(size_t) index];
    else if (module != nullptr)
        value = module->getParameter (index);

    return props.getUnchecked (index)->toStep (value);
}

void TypeLib::setPrm (int index, int step, bool cache)
{
    if (! validIndex (index))
        return;

    const float value = props.getUnchecked (index)->toFloat (step);

    if (module != nullptr)
        module->setParameter (index, value);

    // With cache false the module changes but the cached value does not, so a later cached
    // getPrm() returns the old step.
    if (cache)
        current[(size_t) index] = value;

    applyLinkages (index, cache);
}

void TypeLib::setPrmFloat (int index, float value, bool)
{
    // The cache flag is ignored, and no linkage rules are applied.
    if (validIndex (index) && module != nullptr)
        module->setParameter (index, value);
}

void TypeLib::initPrms()
{
    for (int i = 0; i < numParams; ++i)
    {
        // Placeholder slots left by describePrmFromCtrl() are skipped.
        if (! validIndex (i))
            continue;

        current[(size_t) i] = defaults[(size_t) i];

        if (module != nullptr)
            module->setParameter (i, defaults[(size_t) i]);
    }
}

void TypeLib::applyLinkages (int index, bool cache)
{
    if (module == nullptr || ! validIndex (index))
        return;

    // The rules come with the descriptor. A module without one would otherwise reread its
    // resource archive on every parameter change: it is looked for once here.
    if (!panelLoaded && !descriptorSoughtForLinkages)
    {
        // The flag is set before the load, so a missing descriptor costs one archive read here,
        // not one per parameter change.
        descriptorSoughtForLinkages = true;
        initGUI();
    }

    // Each rule whose source is the edited parameter is applied. Targets are written with
    // setParameter() directly, not through setPrm(), so a rule never triggers further rules.
    for (const auto& rule : linkages)
    {
        if (rule.source != index || ! validIndex (rule.target))
            continue;

        const float value = props.getUnchecked (index)->toFloat (rule.step);
        module->setParameter (rule.target, value);

        if (cache)
            current[(size_t) rule.target] = value;
    }
}

//==============================================================================
bool TypeLib::moduleText (TextOpcode opcode, int index, juce::String& text)
{
    // Callers check for a module first; this helper does not. It always returns true.
    char buffer[textRoom] = {};
    module->dispatcher (opcode, index, 0, buffer, 0.0f);
    // Forces a terminator even if the module fills all 65 bytes.
    buffer[textRoom - 1] = 0;
    text = juce::String::fromUTF8 (buffer);
    return true;
}

bool TypeLib::getPrmName (int index, juce::String& text)
{
    text.clear();
    // Short-circuits, so without a valid index or a module the result is false and text stays
    // empty.
    return validIndex (index) && module != nullptr && moduleText (effGetParamName, index, text);
}

bool TypeLib::getPrmSuffix (int index, juce::String& text)
{
    text.clear();
    return validIndex (index) && module != nullptr && moduleText (effGetParamLabel, index, text);
}

bool TypeLib::getPrmDisp (int index, juce::String& text)
{
    text.clear();

    if (! validIndex (index))
        return false;

    if (module != nullptr)
    {
        juce::String prmName, display, label;
        moduleText (effGetParamName, index, prmName);
        moduleText (effGetParamDisplay, index, display);
        moduleText (effGetParamLabel, index, label);
        // The text comes out as name, " : ", the display text, then the label with no space before
        // it.
        text << prmName << " : " << display << label;
        return true;
    }

    // Without a module, the text is built from the description and the cached step.
    const auto& p = *props.getUnchecked (index);
    const int step = getPrm (index, true);
    text << p.name << " : ";

    if (p.useTexts)
    {
        // A step outside the text table gives false and an empty text.
        if (! juce::isPositiveAndBelow (step, p.texts.size()))
        {
            text.clear();
            return false;
        }

        text << p.texts[step];
        return true;
    }

    // A numeric value is step plus offset, then the unit: step 10, offset -5 and unit "dB" give
    // "5dB".
    text << juce::String (step + p.offset) << p.unit;
    return true;
}

bool TypeLib::getPrmDisp (int index, int step, juce::String& text)
{
    text.clear();

    if (! validIndex (index))
        return false;

    const auto& p = *props.getUnchecked (index);

    if (module != nullptr)
    {
        char buffer[textRoom] = {};
        // The module formats the step's value without changing the parameter itself.
        module->getParameterDisplayOf (index, p.toFloat (step), buffer);
        buffer[textRoom - 1] = 0;

        juce::String label;
        moduleText (effGetParamLabel, index, label);
        text << juce::String::fromUTF8 (buffer) << label;
        return true;
    }

    if (p.useTexts)
    {
        if (! juce::isPositiveAndBelow (step, p.texts.size()))
            return false;

        text = p.texts[step];
        return true;
    }

    // Unlike the one-argument overload, the module-less numeric text carries no unit.
    text = juce::String (step + p.offset);
    return true;
}

//==============================================================================
void TypeLib::doTap (int index, bool cache) { finishTap (index, cache, tapState->doTap()); }

// Same as doTap(index, cache), but the tap is timed at nowMs.
void TypeLib::doTap (int index, bool cache, double nowMs) { finishTap (index, cache, tapState->doTap (nowMs)); }

void TypeLib::finishTap (int index, bool cache, double periodMs)
{
    if (! validIndex (index))
        return;

    if (module != nullptr)
    {
        // A period that is not positive (for example, no period measured yet) sets no time. A 500
        // ms period becomes 0.5 s.
        if (periodMs > 0.0)
            module->setTime ((float) (periodMs / 1000.0));

        // Reads back the parameter value the module derived from the new time.
        if (cache)
            current[(size_t) index] = module->getParameter (index);
    }

    applyLinkages (index, cache);
}

void TypeLib::setTime (int index, double value)
{
    if (! validIndex (index))
        return;

    if (module != nullptr)
    {
        module->setTime ((float) value);
        // Unlike doTap(), this always updates the cache.
        current[(size_t) index] = module->getParameter (index);
    }
    else if (props.getUnchecked (index)->useTexts)
    {
        current[(size_t) index] = getParameterFromTable (index, (float) value);
    }
    else
    {
        // Without a table the value is truncated: 2.7 is stored as 2.0.
        current[(size_t) index] = (float) (int) value;
    }

    applyLinkages (index, true);
}

float TypeLib::getParameterFromTable (int index, float x)
{
    if (! validIndex (index))
        return 0.0f;

    const auto& p = *props.getUnchecked (index);
    const int n = p.texts.size();

    if (n == 0)
        return 0.0f;

    // At or above the last entry, compared unscaled, the result is the last step.
    if (x >= p.texts[n - 1].getFloatValue())
        return p.toFloat (n - 1);

    // Table entries up to index 98 are hundredths; later ones are used as they stand.
    constexpr int lastScaled = 98;
    float previous = p.texts[0].getFloatValue() / 100.0f;

    for (int i = 0; i < n; ++i)
    {
        float value = p.texts[i].getFloatValue();

        if (i <= lastScaled)
            value /= 100.0f;

        // The nearer of the two neighbouring entries wins, and a tie goes to the upper one. With
        // raw entries 10 and 20, x = 0.16 is 0.06 above 0.10 and 0.04 below 0.20, so the upper
        // step is chosen. At i = 0 previous equals value, so the test cannot pass.
        if (previous < x && x <= value)
            return x - previous >= value - x ? p.toFloat (i) : p.toFloat (i - 1);

        previous = value;
    }

    // Reached when x is not above the first entry.
    return 0.0f;
}

juce::XmlElement* TypeLib::ReadCtrlInfo (int i)
{
    if (descriptor == nullptr)
        return nullptr;

    // For i = 3 the query is "Ctrls/Ctrl,index=3".
    return YXMLLib::searchQuery (descriptor.get(), "Ctrls/Ctrl,index=" + juce::String (i));
}

void TypeLib::ReadCtrlPrmTable (juce::XmlElement* ctrl, int, juce::StringArray& texts)
{
    if (ctrl == nullptr)
        return;

    // Appends without clearing `texts`; a control without a "PrmTable" leaves it unchanged.
    if (auto* table = ctrl->getChildByName ("PrmTable"))
        for (auto* s : table->getChildWithTagNameIterator ("String"))
            texts.add (s->getAllSubText());
}

void TypeLib::describePrmFromCtrl (int prm, juce::XmlElement& ctrl)
{
    // Only a wrapper without a module, and only parameters 0 to 7.
    if (module != nullptr || ! juce::isPositiveAndBelow (prm, maxDescribedParameters))
        return;

    // The first call fills all eight slots with null placeholders and sets numParams to 8.
    if (props.isEmpty())
    {
        for (int i = 0; i < maxDescribedParameters; ++i)
            props.add (nullptr);

        numParams = maxDescribedParameters;
    }

    // The first description of a parameter is kept; later calls change nothing.
    if (props.getUnchecked (prm) != nullptr)
        return;

    auto* p = new PrmPropLib();
    // "DspMax" defaults to 1. Whether it equals 1 is passed as the first argument to describe().
    const int dspMax = YXMLLib::searchGetInt (&ctrl, "DspMax", 1);
    p->describe (dspMax == 1, dspMax);

    if (YXMLLib::searchGetInt (&ctrl, "UsePrmTable", 0) == 1)
    {
        p->useTexts = true;
        ReadCtrlPrmTable (&ctrl, prm, p->texts);
    }

    p->offset = YXMLLib::searchGetInt (&ctrl, "PrmOffset", 0);
    p->name = YXMLLib::searchGetString (&ctrl, "PrmName");
    p->unit = YXMLLib::searchGetString (&ctrl, "PrmUnit");
    p->interval = YXMLLib::searchGetInt (&ctrl, "PrmInterval", 1);
    props.set (prm, p);

    // The "InitDspVal" step becomes both the default and the cached value.
    const float initial = p->toFloat (YXMLLib::searchGetInt (&ctrl, "InitDspVal", 0));
    defaults[(size_t) prm] = current[(size_t) prm] = initial;
}

//==============================================================================
void TypeLib::CallBack (float value)
{
    // The value is stored before the flag is released, so a taker that sees the flag also sees
    // this value or a newer one. A report that has not been taken yet is overwritten.
    pendingValue.store (value, std::memory_order_relaxed);
    pending.store (true, std::memory_order_release);
}

bool TypeLib::takePendingCallback (float& value) noexcept
{
    // The exchange clears the flag in the same step it is read, so only one caller gets a given
    // report.
    if (! pending.exchange (false, std::memory_order_acquire))
        return false;

    value = pendingValue.load (std::memory_order_relaxed);
    return true;
}

//==============================================================================
TypeLibVolumePdl::TypeLibVolumePdl (EngineOwner* ownerToUse) : TypeLib ("Dadori_Rovur", ownerToUse, true, false)
{
    // These defaults allocate the buffers at construction.
    setSampleRate (44100.0);
    setBlockSize (256);
}

void TypeLibVolumePdl::setBlockSize (int n)
{
    // Buffers only grow, and the module is told the capacity, not `n`. After 512 then 128, the
    // capacity stays 512.
    if (n > capacity)
    {
        left.assign ((size_t) n, 0.0);
        right.assign ((size_t) n, 0.0);
        capacity = n;
    }

    TypeLib::setBlockSize (capacity);
}

// Goes through setPrmFloat(), so the cached value of parameter 1 is not updated.
void TypeLibVolumePdl::setLevel (float level) { setPrmFloat (1, level, true); }

void TypeLibVolumePdl::processReplacingF (const float* const* in, float* const* out, int n) noexcept
{
    // Until the buffers are sized, the output is left unwritten.
    if (capacity <= 0)
        return;

    // A block larger than the capacity is processed in pieces: n = 600 with capacity 256 runs as
    // 256, 256 and 88.
    for (int offset = 0; offset < n; offset += capacity)
    {
        const int count = juce::jmin (capacity, n - offset);

        for (int i = 0; i < count; ++i)
        {
            left[(size_t) i] = in[0][offset + i];
            right[(size_t) i] = in[1][offset + i];
        }

        double* channels[2] = { left.data(), right.data() };
        // The same buffers serve as input and output. Without a module processReplacing() does
        // nothing, so the converted input passes through unchanged.
        processReplacing (channels, channels, count);

        for (int i = 0; i < count; ++i)
        {
            out[0][offset + i] = (float) left[(size_t) i];
            out[1][offset + i] = (float) right[(size_t) i];
        }
    }
}

} // namespace K390
