#include "SectionEditor.h"

#include "audio/TypeLib.h"
#include "gui/component/Cursors.h"
#include "gui/component/ToolTipEx.h"
#include "lib/InstContMes.h"
#include "lib/ModuleNameLoader.h"
#include "main/InstController.h"

#include "ResImages.h"

#include <cmath>

namespace
{
using Cat = SE_ModuleCatalogue;

/** Floor position → category. */
constexpr int positionCategory[] = {Cat::catEffects, Cat::catNoiseReduction, Cat::catDrive, Cat::catModulation,
                                    Cat::catDelay,   Cat::catReverb,         Cat::catAmp,   Cat::catCabinet};

/** Category 1-9 → floor position (the equaliser shares the amplifier's position). */
constexpr int categoryPosition[] = {0, 2, 6, 1, 3, 4, 5, 6, 7};

constexpr int positionModulation = 3, positionDelay = 4, positionNoiseReduction = 1, positionDrive = 2, positionAmp = 6;

/** Delay-time keys whose long times are converted through their value texts. */
constexpr const char* keyDelay1 = "Delay1";
constexpr const char* keyReverse = "Reverse";

/** Module and parameter numbers of the edit buffer. */
enum PatchParameter
{
    prmOn = 0,
    prmType = 1,
    prm2 = 2,
    prm3 = 3,
    prm4 = 4
};

/** A number read from a value text, times 100, to the nearest integer (a text like "1.13" is
    not exactly representable: truncating would give 112). */
int hundredthsOf (const juce::String& text) { return (int) std::lround (text.trim().getDoubleValue() * 100.0); }

juce::Image embedded (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }
} // namespace

//==============================================================================
int SectionEditor::categoryOfPosition (int position)
{
    return juce::isPositiveAndBelow (position, numPositions) ? positionCategory[position] : 0;
}

int SectionEditor::positionOfCategory (int category)
{
    return juce::isPositiveAndNotGreaterThan (category, Cat::maxCategories) && category > 0
               ? categoryPosition[category - 1]
               : -1;
}

//==============================================================================
SectionEditor::SectionEditor (K390::InstController* c)
    : controller (c),
      builder (c),
      self (std::make_shared<SectionEditor*> (this))
{
    const juce::MessageManagerLock mml;

    if (controller == nullptr)
        ownPatch = std::make_unique<K390::EditBuf>();

    _makeArrows();
    setWantsKeyboardFocus (true);
    setOpaque (false);
    LoadModuleName();

    floor = std::make_unique<FloorThread> (this, &chain);
    setSize (width, height);
    floor->resized (getWidth(), getHeight());
    updateStateAccordingToDSP();
}

SectionEditor::~SectionEditor()
{
    *self = nullptr;
    cancelPendingUpdate();
    _hideTooltip();

    floor.reset();
    chain.clear();
    positionPanels.fill (nullptr);

    {
        juce::Image none;
        surfaces.pictures[0] = none;
        surfaces.pictures[1] = none;
    }

    removeAllChildren();
    leftArrow.reset();
    rightArrow.reset();

    ModuleNameLoader::deleteInstance();
    YCursors::deleteInstance();
}

void SectionEditor::_makeArrows()
{
    const auto makeArrow =
        [this] (const char* name, const char* normalData, int normalSize, const char* overData, int overSize)
    {
        auto button = std::make_unique<YDrawableButton> (name, juce::DrawableButton::ImageRaw);
        juce::DrawableImage normal, over;
        normal.setImage (embedded (normalData, normalSize));
        over.setImage (embedded (overData, overSize));
        button->setImages (&normal, &over, &over);
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        button->addListener (this);
        button->setYListener (this);
        addChildComponent (*button);
        return button;
    };

    leftArrow = makeArrow ("QEL_FX_LEFT", ResEditor::triangle01l_png, ResEditor::triangle01l_pngSize,
                           ResEditor::triangle02l_png, ResEditor::triangle02l_pngSize);
    rightArrow = makeArrow ("QEL_FX_RIGHT", ResEditor::triangle01r_png, ResEditor::triangle01r_pngSize,
                            ResEditor::triangle02r_png, ResEditor::triangle02r_pngSize);
}

//==============================================================================
K390::EditBuf& SectionEditor::_patch() const
{
    return controller != nullptr ? controller->getProject().editBuf : *ownPatch;
}

K390::EditBuf SectionEditor::patchSnapshot() const
{
    auto& patch = _patch();
    const juce::ScopedLock sl (patch.getLock());
    return patch;
}

int SectionEditor::_patchPrm (int module, int prm) const
{
    auto& patch = _patch();
    const juce::ScopedLock sl (patch.getLock());
    return patch.getPrm (module, prm);
}

void SectionEditor::_setPatchPrm (int module, int prm, int value)
{
    if (!K390::EditBuf::isValid (module, prm))
        return;

    auto& patch = _patch();
    const juce::ScopedLock sl (patch.getLock());
    patch.setPrm (module, prm, value);
}

//==============================================================================
bool SectionEditor::LoadModuleName() { return catalogue.LoadModuleName(); }

bool SectionEditor::GetModuleInfo (SE_ModuleInfo& info, int category, const K390::EditBuf& patch)
{
    return catalogue.GetModuleInfo (info, category, patch, &currentCabinet);
}

void SectionEditor::SetModuleName (int category, const SE_ModuleInfo& info)
{
    const int position = positionOfCategory (category);

    if (juce::isPositiveAndBelow (position, numInfos))
        positionInfos[(size_t) position] = info;
}

const SE_ModuleInfo& SectionEditor::getPositionInfo (int position) const
{
    static const SE_ModuleInfo none;
    return juce::isPositiveAndBelow (position, numInfos) ? positionInfos[(size_t) position] : none;
}

TypeUI* SectionEditor::getPanelAt (int position) const
{
    return juce::isPositiveAndBelow (position, numInfos) ? positionPanels[(size_t) position] : nullptr;
}

int SectionEditor::positionOfPanel (const TypeUI* panel) const
{
    if (panel == nullptr)
        return -1;

    for (size_t i = 0; i < positionPanels.size(); ++i)
        if (positionPanels[i] == panel)
            return (int) i;

    return -1;
}

int SectionEditor::_chainIndexOf (const TypeUI* panel) const
{
    for (int i = 0; i < chain.size(); ++i)
        if (chain[i] == panel)
            return i;

    return -1;
}

//==============================================================================
void SectionEditor::updateStateAccordingToDSP()
{
    floor->stopDrawing();
    InitFxchain();
    floor->startDrawing();
    floor->request (FloorThreadRequestObj::layout);
}

void SectionEditor::InitFxchain()
{
    const juce::ScopedLock sl (chain.getLock());

    floor->ClearRequest();
    dragAllowed = false;
    gestureActive = false;
    hit = {};
    lastTooltipCtrl = nullptr;
    chain.clear();
    positionInfos.fill ({});
    positionPanels.fill (nullptr);

    const auto patch = patchSnapshot();

    for (int category = 1; category <= Cat::maxCategories + 1; ++category)
    {
        SE_ModuleInfo info;

        if (GetModuleInfo (info, category, patch) && info.name.isNotEmpty())
            SetModuleName (category, info);
    }

    for (int position = 0; position < numInfos; ++position)
    {
        const auto key = positionInfos[(size_t) position].key;

        if (key.isEmpty())
            continue;

        auto* wrapper = new K390::TypeLib (key, controller, true, true);

        if (!wrapper->efx_copy_chain (chain, builder))
        {
            delete wrapper; // nothing holds it
            continue;
        }

        auto* panel = dynamic_cast<TypeUI*> (wrapper->getPanel());
        _attach (*panel);
        positionPanels[(size_t) position] = panel;
        UpdateCtrl (wrapper, position);
    }
}

void SectionEditor::_attach (TypeUI& panel)
{
    panel.setEditLock (&chain.getLock());
    panel.onAsyncEdit = [this] (TypeUI& p, CtrlBase& ctrl) { _timeEntered (p, ctrl); };
}

void SectionEditor::_reorderChain()
{
    const juce::ScopedLock sl (chain.getLock());
    juce::Array<TypeUI*> panels;

    for (auto* panel : positionPanels)
        if (panel != nullptr)
            panels.add (panel);

    // Held while the chain lets go of them, so that no wrapper is deleted on the way.
    for (auto* panel : panels)
        panel->retainCorrespondingDSP();

    chain.clear();

    for (auto* panel : panels)
        chain._addItemAndState (panel, new K390::FxState (*panel->getTypeLib()));

    for (auto* panel : panels)
        panel->releaseCorrespondingDSP();
}

K390::TypeLib* SectionEditor::ChangeModule (int category, const juce::String& key, bool update)
{
    const int position = positionOfCategory (category);

    if (key.isEmpty() || !juce::isPositiveAndBelow (position, numInfos))
        return nullptr;

    const juce::ScopedLock sl (chain.getLock());
    auto* old = positionPanels[(size_t) position];

    if (old != nullptr && old->getKey() == key)
        return nullptr;

    auto* wrapper = new K390::TypeLib (key, controller, true, true);
    auto* panel = dynamic_cast<TypeUI*> (wrapper->createUIOnDemand (builder));

    if (panel == nullptr)
    {
        delete wrapper;
        return nullptr;
    }

    _attach (*panel);

    if (hit.panel == old)
    {
        hit = {};
        gestureActive = false;
        dragAllowed = false;
    }

    if (old != nullptr)
        lastTooltipCtrl = nullptr; // it may have belonged to the panel that goes

    positionPanels[(size_t) position] = panel;

    if (const int index = _chainIndexOf (old); old != nullptr && index >= 0)
        chain.set (index, panel, new K390::FxState (*wrapper)); // releases (and so deletes) the old panel
    else
        _reorderChain();

    if (update)
        UpdateCtrl (wrapper, position);

    return wrapper;
}

//==============================================================================
int SectionEditor::stepOfPedalValue (int position, const juce::String& key, int v)
{
    // Times above the first 99 settings go in steps of ten on the pedal; the canonical value of
    // a step ends in 9 (in 0 for "Reverse") and the values between round down to it.
    const auto delayStep = [] (int value)
    {
        const int w = (value + 1) % 10 == 0 ? value + 9 : value;
        return (w - 108) / 10 + 99;
    };

    if (position == positionModulation && key == keyDelay1 && v >= 99)
        return delayStep (v);

    if (position == positionDelay && v >= 99)
    {
        if (key == keyReverse)
        {
            const int w = v % 10 == 0 ? v + 9 : v;
            return (w - 98) / 10 + 90;
        }

        return delayStep (v);
    }

    return v;
}

int SectionEditor::pedalValueOfStep (int position, TypeUI& panel, int step)
{
    const auto key = panel.getKey();
    auto* wrapper = panel.getTypeLib();

    const auto text = [wrapper, step]
    {
        juce::String t;

        if (wrapper != nullptr)
            wrapper->getPrmDisp (prm3, step, t);

        return t;
    };

    if (position == positionModulation && key == keyDelay1 && step > 99)
        return hundredthsOf (text());

    if (position == positionDelay)
    {
        if (key == keyReverse && step > 89)
            return hundredthsOf (text()) - 10;

        if (key != keyReverse && step > 99)
            return hundredthsOf (text());
    }

    return step;
}

void SectionEditor::UpdateCtrl (K390::TypeLib* wrapper, int position)
{
    if (wrapper == nullptr)
        return;

    const juce::ScopedLock sl (chain.getLock());
    const auto patch = patchSnapshot();
    auto* panel = dynamic_cast<TypeUI*> (wrapper->getPanel());
    const auto key = wrapper->getKey();

    const auto set = [wrapper, panel] (int index, int value)
    {
        wrapper->setPrm (index, value, true);

        if (panel != nullptr)
            panel->updateCtrlByTypeLib (0, true);
    };

    const int category = categoryOfPosition (position);

    switch (position)
    {
        case 0:
            set (prmOn, patch.getPrm (Cat::catEffects, prmOn));
            set (prm2, patch.getPrm (Cat::catEffects, prm2));
            break;

        case positionNoiseReduction:
        {
            set (prmOn, patch.getPrm (Cat::catNoiseReduction, prmOn));
            const int units = patch.getPrm (Cat::catNoiseReduction, prm2) % 10;

            if (units > 0)
                set (prm2, units - 1);
            else
                set (prmOn, 0);

            break;
        }

        case positionDrive:
            set (prmOn, patch.getPrm (Cat::catDrive, prmOn));

            if (key == Cat::keyShieldDrive)
                break;

            set (prmOn, patch.getPrm (Cat::catDrive, prmOn));
            set (prm3, patch.getPrm (Cat::catDrive, prm3));
            break;

        case positionModulation:
        case positionDelay:
        case 5:
            set (prmOn, patch.getPrm (category, prmOn));
            set (prm2, patch.getPrm (category, prm2));
            // The pedal's long delay times are shown at the step they stand for, as when the
            // pedal reports them (PrmChangeByMidi).
            set (prm3, stepOfPedalValue (position, key, patch.getPrm (category, prm3)));
            break;

        case positionAmp:
            set (prmOn, patch.getPrm (Cat::catAmp, prmOn));
            set (1, patch.getPrm (Cat::catEq, prmOn));
            set (4, patch.getPrm (Cat::catEq, prm2));
            set (5, patch.getPrm (Cat::catEq, prm3));
            set (6, patch.getPrm (Cat::catEq, prm4));

            if (key == Cat::keyUltraClean)
                break;

            set (prmOn, patch.getPrm (Cat::catDrive, prmOn));
            set (prm3, patch.getPrm (Cat::catDrive, prm3));
            break;

        default:
            break;
    }
}

void SectionEditor::ResetInitPrm (int category, K390::EditBuf& patch, K390::TypeLib* wrapper)
{
    if (wrapper == nullptr)
        return;

    const juce::ScopedLock chainLock (chain.getLock());
    wrapper->initPrms();

    const auto key = wrapper->getKey();
    const auto value = [wrapper] (int index) { return wrapper->getPrm (index, true); };

    {
        const juce::ScopedLock sl (patch.getLock());

        switch (category)
        {
            case Cat::catEffects:
                patch.setPrm (Cat::catEffects, prm2, value (prm2));
                break;

            case Cat::catDrive:
                if (key != Cat::keyShieldDrive)
                    patch.setPrm (Cat::catDrive, prm3, value (prm3));
                break;

            case Cat::catModulation:
            case Cat::catDelay:
            case Cat::catReverb:
            {
                patch.setPrm (category, prm2, value (prm2));
                auto* panel = dynamic_cast<TypeUI*> (wrapper->getPanel());
                const int position = positionOfCategory (category);
                patch.setPrm (category, prm3,
                              panel != nullptr ? pedalValueOfStep (position, *panel, value (prm3)) : value (prm3));
                break;
            }

            case Cat::catAmp:
                if (key != Cat::keyUltraClean)
                    patch.setPrm (Cat::catDrive, prm3, value (prm3));
                break;

            default:
                break;
        }
    }

    UpdateCtrl (wrapper, positionOfCategory (category));
}

//==============================================================================
int SectionEditor::GetMenuTickItem (int category)
{
    const auto patch = patchSnapshot();

    switch (category)
    {
        case Cat::catEffects:
        case Cat::catDrive:
        case Cat::catModulation:
        case Cat::catDelay:
        case Cat::catReverb:
            return patch.getPrm (category, prmType);

        case Cat::catAmp:
            return patch.getPrm (Cat::catDrive, prmType);

        case Cat::catCabinet:
        {
            const int cabinet = patch.getPrm (Cat::catNoiseReduction, prm2);

            if (patch.getPrm (Cat::catNoiseReduction, prmOn) == 0 || cabinet < 10)
                return menuItemOff;

            return cabinet <= 39 ? (cabinet - 10) / 10 : -1;
        }

        default:
            return -1;
    }
}

void SectionEditor::InitTypeChgMenu (juce::PopupMenu& menu, int category)
{
    const auto* node = catalogue.getCategory (category);

    if (node == nullptr)
        return;

    const int ticked = GetMenuTickItem (category);

    for (int i = 0; i < node->size(); ++i)
    {
        if (node->getKey (i).isEmpty())
            continue;

        if ((category == Cat::catDrive && node->isModeling (i)) || (category == Cat::catAmp && !node->isModeling (i)))
            continue;

        menu.addItem (i + 1, node->getName (i), true, ticked == i);
    }

    if (category == Cat::catCabinet)
        menu.addItem (menuItemOff, Cat::nameCabinetOff, true, ticked == menuItemOff);
}

void SectionEditor::ShowMenuAndTypeChange (TypeUI* panel, int positionPlusOne)
{
    const int category = categoryOfPosition (positionPlusOne - 1);

    if (panel == nullptr || category == 0 || category == Cat::catEq || category == Cat::catNoiseReduction)
        return;

    juce::PopupMenu menu;
    InitTypeChgMenu (menu, category);
    _hideTooltip();

    const std::weak_ptr<SectionEditor*> target = self;
    const auto at = juce::Desktop::getMousePosition();
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({at.x, at.y, 1, 1}),
                        [target, positionPlusOne] (int item)
                        {
                            if (auto alive = target.lock(); alive != nullptr && *alive != nullptr)
                                (*alive)->typeChangeChosen (positionPlusOne, item);
                        });
}

void SectionEditor::typeChangeChosen (int positionPlusOne, int item)
{
    const int position = positionPlusOne - 1;
    const int category = categoryOfPosition (position);

    if (item == 0 || category == 0 || category == Cat::catEq || category == Cat::catNoiseReduction)
        return;

    auto& patch = _patch();

    {
        const juce::ScopedLock sl (patch.getLock());

        if (category == Cat::catAmp)
        {
            patch.setPrm (Cat::catDrive, prmType, item - 1);
        }
        else if (category == Cat::catCabinet)
        {
            const int units = patch.getPrm (Cat::catNoiseReduction, prm2) % 10;
            currentCabinet = item == menuItemOff ? 0 : item;
            patch.setPrm (Cat::catNoiseReduction, prm2, units + 10 * currentCabinet);
        }
        else
        {
            patch.setPrm (category, prmType, item - 1);
        }
    }

    const auto follow = [this, &patch] (int c)
    {
        SE_ModuleInfo info;

        if (GetModuleInfo (info, c, patchSnapshot()) && info.name.isNotEmpty())
        {
            SetModuleName (c, info);
            ResetInitPrm (c, patch, ChangeModule (c, info.key, false));
        }
    };

    {
        const juce::ScopedLock sl (chain.getLock());
        follow (category);

        // The drive and the amplifier positions follow each other.
        if (category == Cat::catDrive)
            follow (Cat::catAmp);
        else if (category == Cat::catAmp)
            follow (Cat::catDrive);
    }

    if (category == Cat::catCabinet && item != menuItemOff && _patchPrm (Cat::catNoiseReduction, prmOn) == 0)
    {
        _setPatchPrm (Cat::catNoiseReduction, prm2, 10 * currentCabinet);
        _setPatchPrm (Cat::catNoiseReduction, prmOn, 1);
    }

    if (controller != nullptr)
    {
        auto whole = patchSnapshot();
        controller->DirectCall (K390::InstController::SendEditBuf, 0, 0, 0, &whole);
        controller->DirectCall (K390::InstController::SetEditedSnapshot, 0, 0, 0, nullptr);
    }

    {
        const juce::ScopedLock sl (chain.getLock());

        if (auto* panel = getPanelAt (position))
            UpdateCtrl (panel->getTypeLib(), position);
    }

    floor->request (FloorThreadRequestObj::layout);
    repaint();

    if (isMouseOver (true))
    {
        leftArrow->setVisible (true);
        rightArrow->setVisible (true);
    }
}

//==============================================================================
bool SectionEditor::CreateMidiPrm (const FloorHitTest* h, K390::PrmChg& change)
{
    if (h == nullptr || h->ctrl == nullptr || h->panel == nullptr)
        return false;

    const int position = positionOfPanel (h->panel);
    const int k = h->ctrl->getDspIdx();
    const int v = h->ctrl->getVal();
    auto* wrapper = h->panel->getTypeLib();

    const auto make = [&change] (int module, int prm, int value)
    {
        change.module = (juce::uint8) module;
        change.prm = (juce::uint8) prm;
        change.value = (juce::uint16) juce::jlimit (0, 0xFFFF, value);
        return true;
    };

    switch (position)
    {
        case 0:
            if (k == prmOn || k == prm2)
                return make (Cat::catEffects, k, v);
            return false;

        case positionNoiseReduction:
            if (k == prmOn)
            {
                if (v == 0)
                    return make (Cat::catNoiseReduction, prm2, 10 * currentCabinet);

                SendPrmChg (Cat::catNoiseReduction, prmOn, 1, true, true);
                const int threshold = wrapper != nullptr ? wrapper->getPrm (prm2, true) : 0;
                return make (Cat::catNoiseReduction, prm2, 10 * currentCabinet + threshold + 1);
            }

            if (k == prm2 && wrapper != nullptr && wrapper->getPrm (prmOn, true) != 0)
                return make (Cat::catNoiseReduction, prm2, 10 * currentCabinet + v + 1);

            return false;

        case positionDrive:
            if (k == prmOn || k == prm3)
                return make (Cat::catDrive, k, v);
            return false;

        case positionModulation:
        case positionDelay:
            if (k == prmOn || k == prm2)
                return make (categoryOfPosition (position), k, v);

            if (k == prm3)
                return make (categoryOfPosition (position), k, pedalValueOfStep (position, *h->panel, v));

            return false;

        case 5:
            if (k == prmOn || k == prm2 || k == prm3)
                return make (Cat::catReverb, k, v);
            return false;

        case positionAmp:
            switch (k)
            {
                case prmOn:
                    return make (Cat::catDrive, prmOn, v);
                case prm3:
                    return make (Cat::catDrive, prm3, v);
                case 1:
                    return make (Cat::catEq, prmOn, v);
                case 4:
                    return make (Cat::catEq, prm2, v);
                case 5:
                    return make (Cat::catEq, prm3, v);
                case 6:
                    return make (Cat::catEq, prm4, v);
                default:
                    return false;
            }

        default:
            return false;
    }
}

void SectionEditor::PrmChange (const FloorHitTest* h)
{
    K390::PrmChg change;

    if (CreateMidiPrm (h, change))
        SendPrmChg (change, true, true);
}

void SectionEditor::SendPrmChg (int module, int prm, int value, bool store, bool onlyIfChanged)
{
    K390::PrmChg change;
    change.module = (juce::uint8) module;
    change.prm = (juce::uint8) prm;
    change.value = (juce::uint16) value;
    SendPrmChg (change, store, onlyIfChanged);
}

void SectionEditor::SendPrmChg (K390::PrmChg& change, bool store, bool onlyIfChanged)
{
    if (controller == nullptr || !K390::EditBuf::isValid (change.module, change.prm))
        return;

    {
        auto& patch = _patch();
        const juce::ScopedLock sl (patch.getLock());

        if (onlyIfChanged && patch.getPrm (change.module, change.prm) == (int) change.value)
            return;

        if (store)
            patch.setPrm (change.module, change.prm, change.value);
    }

    // Sent at once, on this thread: no trip through the message queue before the pedal hears it.
    controller->DirectCall (K390::InstController::SendPrmChg, 0, 0, 0, &change);
}

//==============================================================================
bool SectionEditor::_setPanelPrm (int position, int index, int value)
{
    auto* panel = getPanelAt (position);

    if (panel == nullptr || panel->getTypeLib() == nullptr)
        return false;

    panel->getTypeLib()->setPrm (index, value, true);
    panel->updateCtrlByTypeLib (0, true);
    return true;
}

void SectionEditor::PrmChangeByMidi (const K390::PrmChg& change)
{
    const int module = change.module, prm = change.prm, v = change.value;

    if (module == 0 || module > 7)
        return;

    const juce::ScopedLock sl (chain.getLock());
    int position = positionOfCategory (module);
    int index = -1;
    int value = v;
    bool fullRedraw = false;

    switch (module)
    {
        case Cat::catEffects:
            if (prm == prmOn || prm == prm2)
                index = prm;
            break;

        case Cat::catDrive:
            if (prm == prmOn || prm == prm3)
            {
                index = prm;

                if (positionInfos[(size_t) positionDrive].key == Cat::keyShieldDrive)
                    position = positionAmp;
            }
            break;

        case Cat::catEq:
            switch (prm)
            {
                case prmOn:
                    index = 1;
                    break;
                case prm2:
                    index = 4;
                    break;
                case prm3:
                    index = 5;
                    break;
                case prm4:
                    index = 6;
                    break;
                default:
                    break;
            }
            break;

        case Cat::catNoiseReduction:
            if (prm == prm2)
            {
                const int units = v % 10;

                if (units > 0)
                    _setPanelPrm (position, prm2, units - 1);

                if (v / 10 != currentCabinet)
                {
                    currentCabinet = v / 10;
                    SE_ModuleInfo info;
                    GetCabiName (info, currentCabinet);
                    SetModuleName (Cat::catCabinet, info);
                    ChangeModule (Cat::catCabinet, info.key, true);
                    fullRedraw = true;
                }

                index = prmOn;
                value = units != 0 ? 1 : 0;
            }
            else if (prm == prmOn)
            {
                index = prmOn;

                if (v == 0)
                {
                    SE_ModuleInfo info;
                    GetCabiName (info, Cat::cabinetForcedOff);
                    SetModuleName (Cat::catCabinet, info);
                    ChangeModule (Cat::catCabinet, info.key, true);
                    currentCabinet = 0;
                    fullRedraw = true;
                }
            }
            break;

        case Cat::catModulation:
        case Cat::catDelay:
        case Cat::catReverb:
            if (prm == prmOn || prm == prm2)
                index = prm;
            else if (prm == prm3)
            {
                index = prm3;
                value = stepOfPedalValue (position, positionInfos[(size_t) position].key, v);
            }
            break;

        default:
            break;
    }

    if (index < 0)
    {
        if (fullRedraw)
            floor->request (FloorThreadRequestObj::layout);

        return;
    }

    _setPanelPrm (position, index, value);

    if (fullRedraw)
        floor->request (FloorThreadRequestObj::layout);
    else
        floor->request (FloorThreadRequestObj::changedCtrls, getPanelAt (position));
}

//==============================================================================
void SectionEditor::midiReceived (const K390::MidiRecvEv& ev)
{
    // MIDI input thread: nothing here touches the panels; the work is posted.
    const std::weak_ptr<SectionEditor*> target = self;

    if (ev.kind == K390::RecvPrmChg)
    {
        const auto change = static_cast<const K390::MidiRecvPrmChg&> (ev).prmChg;
        juce::MessageManager::callAsync (
            [target, change]
            {
                if (auto alive = target.lock(); alive != nullptr && *alive != nullptr)
                    (*alive)->_prmChangeFromPedal (change);
            });
    }
    else if (ev.kind == K390::RecvEditBuf)
    {
        juce::MessageManager::callAsync (
            [target]
            {
                if (auto alive = target.lock(); alive != nullptr && *alive != nullptr)
                    (*alive)->_editBufFromPedal();
            });
    }
}

void SectionEditor::_prmChangeFromPedal (const K390::PrmChg& change)
{
    const bool typeChange =
        change.prm == prmType &&
        (change.module == Cat::catEffects || change.module == Cat::catDrive || change.module == Cat::catModulation ||
         change.module == Cat::catDelay || change.module == Cat::catReverb);

    // A new effect type on the pedal puts another effect on the floor.
    if (typeChange)
    {
        hit = {};
        gestureActive = dragAllowed = false;
        lastTooltipCtrl = nullptr;
        updateStateAccordingToDSP();
    }
    else
    {
        PrmChangeByMidi (change);
    }

    if (change.module == 0 && change.prm == 3)
        return;

    if (controller != nullptr)
    {
        controller->DirectCall (K390::InstController::SetEdited, 0, 0, 0, nullptr);
        controller->RequestMessage (new K390::InstContMesUpdateTooltip());
    }
    else
    {
        updateTooltip();
    }
}

void SectionEditor::_editBufFromPedal()
{
    hit = {};
    gestureActive = dragAllowed = false;
    tooltipShown = false;
    lastTooltipCtrl = nullptr;

    if (controller != nullptr)
        controller->RequestMessage (new K390::InstContMesUpdateTooltip());

    updateStateAccordingToDSP();

    if (controller != nullptr)
        controller->DirectCall (K390::InstController::SetEdited, 0, 0, 0, nullptr);
}

void SectionEditor::_timeEntered (TypeUI& panel, CtrlBase& ctrl)
{
    FloorHitTest h;
    h.kind = FloorHitTest::onControl;
    h.panel = &panel;
    h.ctrl = &ctrl;

    const auto before = patchSnapshot();

    {
        const juce::ScopedLock sl (chain.getLock());
        floor->request (FloorThreadRequestObj::changedCtrls, &panel);
        PrmChange (&h);
    }

    if (controller != nullptr && patchSnapshot() != before)
        controller->DirectCall (K390::InstController::SetEditedSnapshot, 0, 0, 0, nullptr);
}

//==============================================================================
CtrlMouseEvent SectionEditor::_ctrlEvent (const juce::MouseEvent& e) const
{
    return {floor->ptToFloor (e.getPosition()), e.getScreenPosition(), e.mods};
}

void SectionEditor::_setCursor (int type)
{
    if (auto* cursors = YCursors::getInstance())
        setMouseCursor (cursors->getCursor (type));
}

void SectionEditor::_hideTooltip()
{
    tooltipShown = false;

    if (auto* tip = ToolTipEx::getInstanceWithoutCreating())
        tip->hide();
}

void SectionEditor::_showTooltipFor (TypeUI* panel, CtrlBase* ctrl, juce::Point<int> screen, bool forcePosition)
{
    juce::String text;

    if (panel == nullptr || !panel->getToolTip (ctrl, text) || text.isEmpty())
    {
        _hideTooltip();
        lastTooltipCtrl = ctrl;
        return;
    }

    auto* tip = ToolTipEx::getInstance();
    tip->setStr (text);

    if (!tooltipShown || lastTooltipCtrl != ctrl || forcePosition)
        tip->position (screen.x, screen.y);

    tip->show();
    tooltipShown = true;
    lastTooltipCtrl = ctrl;
}

void SectionEditor::updateTooltip()
{
    if (!tooltipShown)
        return;

    const juce::ScopedLock sl (chain.getLock());

    if (gestureActive && hit.ctrl != nullptr)
    {
        juce::String text;

        if (hit.panel->getToolTip (hit.ctrl, text) && text.isNotEmpty())
            ToolTipEx::getInstance()->setStr (text);

        return;
    }

    const auto at = floor->ptToFloor (lastMousePosition);
    FloorHitTest h;

    if (floor->hitTest (at.x, at.y, h) && h.kind == FloorHitTest::onControl)
    {
        juce::String text;

        if (h.panel->getToolTip (h.ctrl, text) && text.isNotEmpty())
            ToolTipEx::getInstance()->setStr (text);
    }
}

void SectionEditor::mouseMove (const juce::MouseEvent& e)
{
    if (e.getPosition() == lastMousePosition)
        return;

    lastMousePosition = e.getPosition();
    const auto at = floor->ptToFloor (e.getPosition());
    FloorHitTest h;
    floor->hitTest (at.x, at.y, h);

    const juce::ScopedLock sl (chain.getLock());

    switch (h.kind)
    {
        case FloorHitTest::onControl:
            _setCursor (YCURSOR_HANDPOINT);
            _showTooltipFor (h.panel, h.ctrl, e.getScreenPosition(), false);
            break;

        case FloorHitTest::onTypeChange:
            _setCursor (positionOfPanel (h.panel) == positionNoiseReduction ? YCURSOR_STANDARD : YCURSOR_TYPECHANGE);
            _hideTooltip();
            break;

        case FloorHitTest::onPanel:
            _setCursor (YCURSOR_STANDARD);
            _hideTooltip();
            break;

        default:
            _setCursor (YCURSOR_HANDOPEN);
            _hideTooltip();
            break;
    }
}

void SectionEditor::mouseDown (const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown())
        return;

    viewAtPress = floor->getViewRect();
    pressPosition = e.getPosition();
    lastMousePosition = e.getPosition();

    const auto ce = _ctrlEvent (e);
    floor->hitTest (ce.position.x, ce.position.y, hit);

    switch (hit.kind)
    {
        case FloorHitTest::onTypeChange:
            ShowMenuAndTypeChange (hit.panel, positionOfPanel (hit.panel) + 1);
            hit = {};
            hit.kind = FloorHitTest::onPanel;
            break;

        case FloorHitTest::nothing:
            _setCursor (YCURSOR_HANDCLOSE);
            break;

        case FloorHitTest::onControl:
        {
            patchAtPress = patchSnapshot();
            gestureActive = true;
            dragAllowed = !e.mods.isCommandDown();

            const juce::ScopedLock sl (chain.getLock());
            hit.ctrl->mouseDown (ce);
            floor->request (FloorThreadRequestObj::changedCtrls, hit.panel);
            _showTooltipFor (hit.panel, hit.ctrl, e.getScreenPosition(), false);
            PrmChange (&hit);
            break;
        }

        default:
            break;
    }
}

void SectionEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown())
        return;

    lastMousePosition = e.getPosition();

    if (hit.kind == FloorHitTest::nothing)
    {
        const int editorWidth = juce::jmax (1, getWidth());
        const int x = viewAtPress.getX() - (e.getPosition().x - pressPosition.x) * viewAtPress.getWidth() / editorWidth;
        floor->scroll (x, viewAtPress.getY());
        repaint();
        _setCursor (YCURSOR_HANDCLOSE);
        return;
    }

    if (hit.kind != FloorHitTest::onControl || !dragAllowed || !gestureActive)
        return;

    const juce::ScopedLock sl (chain.getLock());
    hit.ctrl->mouseDrag (_ctrlEvent (e));

    if (!tooltipShown)
        _setCursor (YCURSOR_HANDPOINT);

    _showTooltipFor (hit.panel, hit.ctrl, e.getScreenPosition(), !tooltipShown);
    floor->request (FloorThreadRequestObj::changedCtrls, hit.panel);
    PrmChange (&hit);
}

void SectionEditor::mouseUp (const juce::MouseEvent& e)
{
    _finishGesture (&e);
    dragAllowed = false;
}

void SectionEditor::_finishGesture (const juce::MouseEvent* e)
{
    if (!gestureActive || hit.ctrl == nullptr)
    {
        gestureActive = false;
        return;
    }

    {
        const juce::ScopedLock sl (chain.getLock());
        const auto ce = e != nullptr ? _ctrlEvent (*e) : CtrlMouseEvent{{-1, -1}, {}, {}};

        if (tooltipShown && !hit.ctrl->hitTest (ce.position.x, ce.position.y))
        {
            _setCursor (YCURSOR_HANDOPEN);
            _hideTooltip();
        }

        hit.ctrl->mouseUp (ce);
        floor->request (FloorThreadRequestObj::changedCtrls, hit.panel);

        if (tooltipShown)
            _showTooltipFor (hit.panel, hit.ctrl, ce.screenPosition, false);

        PrmChange (&hit);
    }

    _recordUndoStep();
    hit = {};
    gestureActive = false;
}

void SectionEditor::_recordUndoStep()
{
    // One step per gesture, and none for a gesture that changed nothing (a foot switch released
    // beside itself, a click that left a knob where it was).
    if (controller != nullptr && patchSnapshot() != patchAtPress)
        controller->DirectCall (K390::InstController::SetEditedSnapshot, 0, 0, 0, nullptr);
}

void SectionEditor::mouseEnter (const juce::MouseEvent&)
{
    leftArrow->setVisible (true);
    rightArrow->setVisible (true);
}

void SectionEditor::mouseExit (const juce::MouseEvent& e)
{
    if (gestureActive)
        _finishGesture (&e);

    dragAllowed = false;

    if (!getLocalBounds().contains (e.getPosition()))
    {
        leftArrow->setVisible (false);
        rightArrow->setVisible (false);
    }

    _hideTooltip();
    _setCursor (YCURSOR_STANDARD);
}

void SectionEditor::YDrawableButtonMouseExit (YDrawableButton*, const juce::MouseEvent& event)
{
    _hideTooltip();

    if (!getLocalBounds().contains (event.getPosition()))
    {
        leftArrow->setVisible (false);
        rightArrow->setVisible (false);
    }
}

bool SectionEditor::areArrowsVisible() const { return leftArrow->isVisible() && rightArrow->isVisible(); }

void SectionEditor::buttonClicked (juce::Button* button)
{
    const auto view = floor->getViewRect();

    if (button == leftArrow.get())
        floor->scroll (view.getX() - FloorThread::scrollStep, view.getY());
    else if (button == rightArrow.get())
        floor->scroll (view.getX() + FloorThread::scrollStep, view.getY());

    repaint();
}

//==============================================================================
void SectionEditor::paint (juce::Graphics& g)
{
    const juce::ScopedLock sl (floor->getSurfaceLock());
    const int front = surfaces.front.load();

    if (front >= 0 && surfaces.pictures[front].isValid())
        g.drawImageAt (surfaces.pictures[front], 0, 0);
}

void SectionEditor::resized()
{
    const int h = getHeight();
    leftArrow->setBounds (8, h - 31, arrowWidth, arrowHeight);
    rightArrow->setBounds (618, h - 31, arrowWidth, arrowHeight);

    if (floor == nullptr)
        return;

    floor->resized (getWidth(), getHeight());

    {
        const juce::ScopedLock sl (floor->getSurfaceLock());
        surfaces.front = -1;
    }

    floor->updateSurfaceNow();
    repaint();
}

void SectionEditor::handleAsyncUpdate() { repaint(); }
