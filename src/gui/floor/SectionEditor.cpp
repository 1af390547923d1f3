// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SectionEditor.h"

#include "audio/TypeLib.h"
#include "gui/component/Cursors.h"
#include "gui/component/ToolTipEx.h"
#include "lib/InstContMes.h"
#include "lib/ModuleNameLoader.h"
#include "main/InstController.h"

#include "ResImages.h"
#include "gui/component/EmbeddedPictures.h"
#include "lib/PictureScale.h"

#include <limits>

namespace
{
using Cat = SE_ModuleCatalogue;
namespace Map = K390::PedalParamMap;

// Images come from EmbeddedPictures, keyed by the raw data and its size.
juce::Image embedded (const char* data, int size) { return EmbeddedPictures::get (data, size); }
} // namespace

//==============================================================================
int SectionEditor::categoryOfPosition (int position) { return Map::categoryOfPosition (position); }

// Both mappings come from the pedal parameter map; the editor keeps no table of its own.
int SectionEditor::positionOfCategory (int category) { return Map::positionOfCategory (category); }

//==============================================================================
SectionEditor::SectionEditor (K390::InstController* c)
    : controller (c),
      builder (c),
      self (std::make_shared<SectionEditor*> (this))
{
    // Held through construction, which adds children, sets the size and starts the floor thread.
    const juce::MessageManagerLock mml;

    // Without a controller the editor edits a buffer of its own, so _patch() always has one to
    // return.
    if (controller == nullptr)
        ownPatch = std::make_unique<K390::EditBuf>();

    _makeArrows();
    setWantsKeyboardFocus (true);
    setOpaque (false);
    LoadModuleName();

    // The thread composes into surfaces and draws chain's panels, both members, so it has to be
    // reset before they go, as the destructor does.
    floor = std::make_unique<FloorThread> (&surfaces, [this] { floorPictureReady(); }, &chain);
    setSize (width, height);
    // Given the size at once, so the first layout fits the view to the editor's shape.
    floor->resized (getWidth(), getHeight());
    // Builds the panels from the patch and queues the first layout.
    updateStateAccordingToDSP();
}

// Order matters. self is cleared so that pending menu and MIDI callbacks do nothing, the thread is
// stopped before the chain it draws is cleared, and the pictures go before the singletons.
SectionEditor::~SectionEditor()
{
    *self = nullptr;
    cancelPendingUpdate();
    _hideTooltip();

    // Stops and joins the thread, so from here on nothing draws the panels.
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
    // Each arrow shows its normal image and uses the over image both on hover and while pressed.
    // It never takes keyboard focus, so the editor keeps it.
    const auto makeArrow =
        [this] (const char* name, const char* normalData, int normalSize, const char* overData, int overSize)
    {
        auto button = std::make_unique<YDrawableButton> (name, juce::DrawableButton::ImageRaw);
        juce::DrawableImage normal, over;
        EmbeddedPictures::show (normal, embedded (normalData, normalSize));
        EmbeddedPictures::show (over, embedded (overData, overSize));
        button->setImages (&normal, &over, &over);
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        button->addListener (this);
        button->setYListener (this);
        // Added hidden; typeChangeChosen() shows the arrows when the mouse is over the editor.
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
    // The controller's project buffer when there is a controller, otherwise the buffer made in the
    // constructor.
    return controller != nullptr ? controller->getProject().editBuf : *ownPatch;
}

K390::EditBuf SectionEditor::patchSnapshot() const
{
    auto& patch = _patch();
    // Copied under the buffer's lock, so the caller can read the whole patch without holding it.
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
    // Pairs the buffer does not know are dropped without a write.
    if (! K390::EditBuf::isValid (module, prm))
        return;

    auto& patch = _patch();
    const juce::ScopedLock sl (patch.getLock());
    patch.setPrm (module, prm, value);
}

//==============================================================================
bool SectionEditor::LoadModuleName() { return catalogue.LoadModuleName(); }

bool SectionEditor::GetModuleInfo (SE_ModuleInfo& info, int category, const K390::EditBuf& patch)
{
    // The current cabinet is passed to the catalogue along with the category and the patch.
    return catalogue.GetModuleInfo (info, category, patch, &currentCabinet);
}

void SectionEditor::SetModuleName (int category, const SE_ModuleInfo& info)
{
    const int position = positionOfCategory (category);

    // A category whose position is outside the table is ignored.
    if (juce::isPositiveAndBelow (position, numInfos))
        positionInfos[(size_t) position] = info;
}

const SE_ModuleInfo& SectionEditor::getPositionInfo (int position) const
{
    // A static empty info keeps the returned reference valid for positions out of range.
    static const SE_ModuleInfo none;
    return juce::isPositiveAndBelow (position, numInfos) ? positionInfos[(size_t) position] : none;
}

TypeUI* SectionEditor::getPanelAt (int position) const
{
    // Null both for an empty position and for one out of range.
    return juce::isPositiveAndBelow (position, numInfos) ? positionPanels[(size_t) position] : nullptr;
}

int SectionEditor::positionOfPanel (const TypeUI* panel) const
{
    if (panel == nullptr)
        return -1;

    // Linear search; −1 for null or for a panel that is at no position.
    for (size_t i = 0; i < positionPanels.size(); ++i)
        if (positionPanels[i] == panel)
            return (int) i;

    return -1;
}

int SectionEditor::_chainIndexOf (const TypeUI* panel) const
{
    // The chain holds only filled positions, so a chain index can be smaller than the panel's
    // position.
    for (int i = 0; i < chain.size(); ++i)
        if (chain[i] == panel)
            return i;

    return -1;
}

//==============================================================================
void SectionEditor::updateStateAccordingToDSP()
{
    // The thread is stopped while the chain is rebuilt, so it never draws a panel that is being
    // deleted. It is restarted before the layout is queued.
    floor->stopDrawing();
    InitFxchain();
    floor->startDrawing();
    floor->request (FloorThreadRequestObj::layout);
}

void SectionEditor::InitFxchain()
{
    const juce::ScopedLock sl (chain.getLock());

    // Queued requests can name panels that are about to go, so they are dropped; hit, gesture and
    // tooltip state that points at old panels is reset too.
    floor->ClearRequest();
    dragAllowed = false;
    gestureActive = false;
    hit = {};
    lastTooltipCtrl = nullptr;
    chain.clear();
    positionInfos.fill ({});
    positionPanels.fill (nullptr);

    // One snapshot serves every category, so all panels are built from the same patch.
    const auto patch = patchSnapshot();

    // Categories run from 1 to maxCategories + 1 inclusive; a category without a name leaves its
    // position empty.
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

        // Each filled position gets a new wrapper, which efx_copy_chain puts into the chain.
        auto* wrapper = new K390::TypeLib (key, controller, true, true);

        if (! wrapper->efx_copy_chain (chain, builder))
        {
            delete wrapper; // nothing holds it
            continue;
        }

        auto* panel = dynamic_cast<TypeUI*> (wrapper->getPanel());
        // Attached, recorded at its position, then filled with the patch's values.
        _attach (*panel);
        positionPanels[(size_t) position] = panel;
        UpdateCtrl (wrapper, position);
    }
}

void SectionEditor::_attach (TypeUI& panel)
{
    // Edits made through the panel take the chain's lock, and async edits arrive at
    // _timeEntered().
    panel.setEditLock (&chain.getLock());
    panel.onAsyncEdit = [this] (TypeUI& p, CtrlBase& ctrl) { _timeEntered (p, ctrl); };
}

// Rebuilds the chain in position order from positionPanels, giving each panel a new FxState of its
// wrapper.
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

    // Released only after the chain holds every panel again.
    for (auto* panel : panels)
        panel->releaseCorrespondingDSP();
}

K390::TypeLib* SectionEditor::ChangeModule (int category, const juce::String& key, bool update)
{
    const int position = positionOfCategory (category);

    // An empty key, or a category without a position, changes nothing and returns null.
    if (key.isEmpty() || ! juce::isPositiveAndBelow (position, numInfos))
        return nullptr;

    const juce::ScopedLock sl (chain.getLock());
    auto* old = positionPanels[(size_t) position];

    // The same type already in place returns null, so ResetInitPrm() leaves its parameters alone.
    if (old != nullptr && old->getKey() == key)
        return nullptr;

    auto* wrapper = new K390::TypeLib (key, controller, true, true);
    // If no panel can be made, the wrapper is deleted and the chain is left unchanged.
    auto* panel = dynamic_cast<TypeUI*> (wrapper->createUIOnDemand (builder));

    if (panel == nullptr)
    {
        delete wrapper;
        return nullptr;
    }

    _attach (*panel);

    // A press or drag on the panel being replaced is dropped so that hit does not keep pointing at
    // it.
    if (hit.panel == old)
    {
        hit = {};
        gestureActive = false;
        dragAllowed = false;
    }

    if (old != nullptr)
        lastTooltipCtrl = nullptr; // it may have belonged to the panel that goes

    positionPanels[(size_t) position] = panel;

    // An old panel that is in the chain is swapped in place. A position that was empty needs the
    // whole chain rebuilt so the new panel lands in position order.
    if (const int index = _chainIndexOf (old); old != nullptr && index >= 0)
        chain.set (index, panel, new K390::FxState (*wrapper)); // releases (and so deletes) the old panel
    else
        _reorderChain();

    // typeChangeChosen() passes false because ResetInitPrm() loads the values afterwards.
    if (update)
        UpdateCtrl (wrapper, position);

    return wrapper;
}

//==============================================================================
Map::PanelValues SectionEditor::_panelValues (K390::TypeLib* wrapper)
{
    // Value-initialised, so a null wrapper gives all zeros.
    Map::PanelValues values{};

    if (wrapper != nullptr)
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = wrapper->getPrm ((int) i, true);

    return values;
}

void SectionEditor::UpdateCtrl (K390::TypeLib* wrapper, int position)
{
    if (wrapper == nullptr)
        return;

    const juce::ScopedLock sl (chain.getLock());
    auto* panel = dynamic_cast<TypeUI*> (wrapper->getPanel());

    // Each index/value pair the map derives from the patch for this position and key is written to
    // the wrapper, and the panel is refreshed from it.
    for (const auto& [index, value] : Map::fromPatch (position, wrapper->getKey(), patchSnapshot()))
    {
        wrapper->setPrm (index, value, true);

        if (panel != nullptr)
            panel->updateCtrlByTypeLib (0, true);
    }
}

void SectionEditor::ResetInitPrm (int category, K390::EditBuf& patch, K390::TypeLib* wrapper)
{
    if (wrapper == nullptr)
        return;

    const juce::ScopedLock chainLock (chain.getLock());
    // The wrapper is reset to its own initial values first. The map derives the patch's initial
    // values from them, and UpdateCtrl() reads those back into the panel.
    wrapper->initPrms();

    {
        const juce::ScopedLock sl (patch.getLock());

        for (const auto& c : Map::initialValues (category, wrapper->getKey(), _panelValues (wrapper)))
            patch.setPrm (c.module, c.prm, c.value);
    }

    UpdateCtrl (wrapper, positionOfCategory (category));
}

//==============================================================================
int SectionEditor::GetMenuTickItem (int category)
{
    const auto patch = patchSnapshot();

    // A category with a type parameter ticks the index stored in it; menu item i + 1 is ticked for
    // value i.
    if (const auto type = Map::typeParamOf (category))
        return patch.getPrm (type->first, type->second);

    if (category != Cat::catCabinet)
        return -1;

    // Cabinet 0 ticks the off item, cabinet n up to maxCabinet ticks index n − 1, and a larger
    // value ticks nothing.
    const int cabinet = Map::cabinetInUse (patch);

    if (cabinet == 0)
        return menuItemOff;

    return cabinet <= Map::maxCabinet ? cabinet - 1 : -1;
}

void SectionEditor::InitTypeChgMenu (juce::PopupMenu& menu, int category)
{
    // An unknown category leaves the menu empty.
    const auto* node = catalogue.getCategory (category);

    if (node == nullptr)
        return;

    const int ticked = GetMenuTickItem (category);

    for (int i = 0; i < node->size(); ++i)
    {
        // Entries without a key are not offered.
        if (node->getKey (i).isEmpty())
            continue;

        // The drive menu lists only entries that are not modeling, and the amplifier menu lists
        // only modeling ones.
        if ((category == Cat::catDrive && node->isModeling (i)) || (category == Cat::catAmp && ! node->isModeling (i)))
            continue;

        // Item ids are index + 1 because 0 is what a dismissed menu returns.
        menu.addItem (i + 1, node->getName (i), true, ticked == i);
    }

    if (category == Cat::catCabinet)
        menu.addItem (menuItemOff, Cat::nameCabinetOff, true, ticked == menuItemOff);
}

void SectionEditor::ShowMenuAndTypeChange (TypeUI* panel, int positionPlusOne)
{
    // positionPlusOne is the FloorHitTest position, counted from 1.
    const int category = categoryOfPosition (positionPlusOne - 1);

    if (panel == nullptr || ! Map::hasTypeMenu (category))
        return;

    juce::PopupMenu menu;
    InitTypeChgMenu (menu, category);
    _hideTooltip();

    // The menu is asynchronous. The weak pointer, together with the null the destructor writes
    // through it, makes a choice that arrives after the editor is gone do nothing.
    const std::weak_ptr<SectionEditor*> target = self;
    const auto at = juce::Desktop::getMousePosition();
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 1, 1 }),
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

    // Item 0 means the menu was dismissed.
    if (item == 0 || ! Map::hasTypeMenu (category))
        return;

    auto& patch = _patch();

    {
        const juce::ScopedLock sl (patch.getLock());

        if (const auto type = Map::typeParamOf (category))
        {
            // The chosen index, item − 1, goes into the category's type parameter.
            patch.setPrm (type->first, type->second, item - 1);
        }
        else if (category == Cat::catCabinet)
        {
            // The cabinet shares its parameter with the noise gate, which keeps its setting.
            const int units = Map::gateUnitsOf (patch.getPrm (Map::modNoiseGate, Map::prmGateAndCabinet));
            // The off item selects cabinet 0.
            currentCabinet = item == menuItemOff ? 0 : item;
            patch.setPrm (Map::modNoiseGate, Map::prmGateAndCabinet, Map::gateValue (currentCabinet, units));
        }
    }

    // Reads the category's info from the new patch, swaps in its module and resets that module's
    // parameters. ChangeModule() returns null when the type is unchanged, and ResetInitPrm() then
    // does nothing.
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
        // Held across both positions, so no layout runs between the two changes.
        const juce::ScopedLock sl (chain.getLock());
        follow (category);

        // The drive and the amplifier positions follow each other.
        if (category == Cat::catDrive)
            follow (Cat::catAmp);
        else if (category == Cat::catAmp)
            follow (Cat::catDrive);
    }

    // A cabinet chosen while the noise gate module is off switches it on, with the gate off.
    if (category == Cat::catCabinet && item != menuItemOff && _patchPrm (Map::modNoiseGate, Map::prmOn) == 0)
    {
        // Written before prmOn, so the module comes on with the new cabinet already set.
        _setPatchPrm (Map::modNoiseGate, Map::prmGateAndCabinet, Map::gateValue (currentCabinet, 0));
        _setPatchPrm (Map::modNoiseGate, Map::prmOn, 1);
    }

    if (controller != nullptr)
    {
        // A copy of the whole buffer is sent with SendEditBuf, then SetEditedSnapshot is called.
        auto whole = patchSnapshot();
        controller->DirectCall (K390::InstController::SendEditBuf, 0, 0, 0, &whole);
        controller->DirectCall (K390::InstController::SetEditedSnapshot, 0, 0, 0, nullptr);
    }

    {
        const juce::ScopedLock sl (chain.getLock());

        // The chosen position is loaded from the patch again, after the cabinet and gate writes
        // above.
        if (auto* panel = getPanelAt (position))
            UpdateCtrl (panel->getTypeLib(), position);
    }

    // A module swap can change panel widths, so a full layout is queued rather than a control
    // redraw.
    floor->request (FloorThreadRequestObj::layout);
    repaint();

    if (isMouseOver (true))
    {
        leftArrow->setVisible (true);
        rightArrow->setVisible (true);
    }
}

//==============================================================================
std::vector<K390::PrmChg> SectionEditor::changesFor (const FloorHitTest* h)
{
    std::vector<K390::PrmChg> out;

    // Nothing is sent unless both the control and its panel are known.
    if (h == nullptr || h->ctrl == nullptr || h->panel == nullptr)
        return out;

    Map::ControlEdit edit;
    edit.position = positionOfPanel (h->panel);
    edit.key = h->panel->getKey();
    edit.index = h->ctrl->getDspIdx();
    edit.value = h->ctrl->getVal();
    edit.cabinet = currentCabinet;
    edit.panel = _panelValues (h->panel->getTypeLib());

    // Changes that lead the control's own (the gate module switched on before the gate) come
    // first, then the control's own.
    for (const auto& c : Map::toPedal (edit))
    {
        K390::PrmChg change;
        change.module = (juce::uint8) c.module;
        change.prm = (juce::uint8) c.prm;
        change.value = (juce::uint16) juce::jlimit (0, (int) std::numeric_limits<juce::uint16>::max(), c.value);
        out.push_back (change);
    }

    return out;
}

void SectionEditor::sendChanges (const std::vector<K390::PrmChg>& changes)
{
    for (const auto& change : changes)
        SendPrmChg (change.module, change.prm, change.value, true, true);
}

bool SectionEditor::CreateMidiPrm (const FloorHitTest* h, K390::PrmChg& change)
{
    auto changes = changesFor (h);

    if (changes.empty())
        return false;

    // The last change is the control's own, so it is handed to the caller, and the changes that
    // lead it are sent now.
    change = changes.back();
    changes.pop_back();
    sendChanges (changes);
    return true;
}

void SectionEditor::PrmChange (const FloorHitTest* h) { sendChanges (changesFor (h)); }

void SectionEditor::SendPrmChg (int module, int prm, int value, bool store, bool onlyIfChanged)
{
    K390::PrmChg change;
    change.module = (juce::uint8) module;
    change.prm = (juce::uint8) prm;
    // Packs the three values into a PrmChg for the overload below.
    change.value = (juce::uint16) value;
    SendPrmChg (change, store, onlyIfChanged);
}

void SectionEditor::SendPrmChg (K390::PrmChg& change, bool store, bool onlyIfChanged)
{
    // Without a controller, or for a pair the buffer does not know, nothing is sent.
    if (controller == nullptr || ! K390::EditBuf::isValid (change.module, change.prm))
        return;

    if (onlyIfChanged)
    {
        auto& patch = _patch();
        const juce::ScopedLock sl (patch.getLock());

        // A value equal to the patch's is not sent again.
        if (patch.getPrm (change.module, change.prm) == (int) change.value)
            return;
    }

    // Sent at once, on this thread: no trip through the message queue before the pedal hears it.
    if (store)
        controller->setPatchParameter (change.module, change.prm, change.value);
    else
        controller->DirectCall (K390::InstController::SendPrmChg, 0, 0, 0, &change);
}

//==============================================================================
bool SectionEditor::_setPanelPrm (int position, int index, int value)
{
    // False when the position is empty or its panel has no wrapper.
    auto* panel = getPanelAt (position);

    if (panel == nullptr || panel->getTypeLib() == nullptr)
        return false;

    panel->getTypeLib()->setPrm (index, value, true);
    panel->updateCtrlByTypeLib (0, true);
    return true;
}

void SectionEditor::PrmChangeByMidi (const K390::PrmChg& change)
{
    const juce::ScopedLock sl (chain.getLock());

    // The map gets each position's key and the current cabinet, so it can tell which panel the
    // pedal's change belongs to.
    Map::FloorView view;
    view.cabinet = currentCabinet;

    for (int position = 0; position < numPositions; ++position)
        view.keys[(size_t) position] = positionInfos[(size_t) position].key;

    const auto update = Map::fromPedal ({ change.module, change.prm, change.value }, view);

    // A change that no panel shows is ignored.
    if (update.isEmpty())
        return;

    for (const auto& [index, value] : update.values)
        _setPanelPrm (update.position, index, value);

    // A cabinet change swaps the cabinet panel and can change widths, so a full layout is queued.
    if (update.cabinet.has_value())
    {
        currentCabinet = *update.cabinet;
        SE_ModuleInfo info;
        GetCabiName (info, currentCabinet);
        SetModuleName (Cat::catCabinet, info);
        ChangeModule (Cat::catCabinet, info.key, true);
        floor->request (FloorThreadRequestObj::layout);
    }
    else
    {
        // Otherwise only that panel's controls are redrawn. An empty position gives null, which
        // redraws every panel.
        floor->request (FloorThreadRequestObj::changedCtrls, getPanelAt (update.position));
    }
}

//==============================================================================
void SectionEditor::midiReceived (const K390::MidiRecvEv& ev)
{
    // MIDI input thread: nothing here touches the panels; the work is posted.
    const std::weak_ptr<SectionEditor*> target = self;

    // Event kinds other than these two are ignored.
    if (ev.kind == K390::RecvPrmChg)
    {
        // Copied by value into the callback.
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
    // A new effect type on the pedal puts another effect on the floor.
    if (Map::selectsEffectType (change.module, change.prm))
    {
        hit = {};
        gestureActive = dragAllowed = false;
        lastTooltipCtrl = nullptr;
        // A type change rebuilds every panel, so state that points at panels is cleared first.
        updateStateAccordingToDSP();
    }
    else
    {
        PrmChangeByMidi (change);
    }

    // Only changes the map counts as patch edits mark the project edited and refresh the tooltip.
    if (! Map::isPatchEdit (change.module, change.prm))
        return;

    if (controller != nullptr)
    {
        controller->DirectCall (K390::InstController::SetEdited, 0, 0, 0, nullptr);
        // With a controller the tooltip update goes through its message queue; without one it is
        // done directly.
        controller->RequestMessage (new K390::InstContMesUpdateTooltip());
    }
    else
    {
        updateTooltip();
    }
}

void SectionEditor::_editBufFromPedal()
{
    // A whole new buffer rebuilds every panel, so press, drag and tooltip state is dropped first.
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
    // A hit test built for the control, so that changesFor() can be reused.
    FloorHitTest h;
    h.kind = FloorHitTest::onControl;
    h.panel = &panel;
    h.ctrl = &ctrl;

    // Taken before sending, to tell afterwards whether the patch changed.
    const auto before = patchSnapshot();
    std::vector<K390::PrmChg> changes;

    {
        // The redraw is queued and the changes derived under the chain lock, but they are sent
        // after it is released.
        const juce::ScopedLock sl (chain.getLock());
        floor->request (FloorThreadRequestObj::changedCtrls, &panel);
        changes = changesFor (&h);
    }

    sendChanges (changes);

    // Marked edited only when the changes altered the patch; sendChanges() already skips values
    // equal to the patch's.
    if (controller != nullptr && patchSnapshot() != before)
        controller->DirectCall (K390::InstController::SetEditedSnapshot, 0, 0, 0, nullptr);
}

bool SectionEditor::areArrowsVisible() const { return leftArrow->isVisible() && rightArrow->isVisible(); }

void SectionEditor::buttonClicked (juce::Button* button)
{
    const auto view = floor->getViewRect();

    // Moves by scrollStep (95 units). scroll() clamps the view and composes at once, and repaint()
    // shows the result.
    if (button == leftArrow.get())
        floor->scroll (view.getX() - FloorThread::scrollStep, view.getY());
    else if (button == rightArrow.get())
        floor->scroll (view.getX() + FloorThread::scrollStep, view.getY());

    repaint();
}

//==============================================================================
void SectionEditor::paint (juce::Graphics& g)
{
    // Held while drawing, so the floor thread cannot swap or recompose the picture being drawn.
    const juce::ScopedLock sl (floor->getSurfaceLock());
    // front −1 (no pictures yet, or just resized) draws nothing. At scale 2, a 1306-pixel-wide
    // picture is drawn 653 units wide.
    const int front = surfaces.front.load();

    // The floor thread composes the picture at its picture scale: drawn back at the editor's size.
    if (front >= 0 && surfaces.pictures[front].isValid())
        g.drawImageTransformed (surfaces.pictures[front],
                                juce::AffineTransform::scale (1.0f / (float) juce::jmax (1, surfaces.scale)));
}

void SectionEditor::resized()
{
    const int h = getHeight();
    // The arrows sit 31 units above the bottom edge, at x 8 and x 618.
    leftArrow->setBounds (8, h - 31, arrowWidth, arrowHeight);
    rightArrow->setBounds (618, h - 31, arrowWidth, arrowHeight);

    // Without a floor thread there is nothing to fit or compose.
    if (floor == nullptr)
        return;

    floor->resized (getWidth(), getHeight());

    {
        const juce::ScopedLock sl (floor->getSurfaceLock());
        // Setting front to −1 makes updateSurfaceNow() build both pictures again at the new size.
        surfaces.front = -1;
    }

    // Composed at once on this thread, so the repaint does not wait for a queued request.
    floor->updateSurfaceNow();
    repaint();
}

void SectionEditor::handleAsyncUpdate() { repaint(); }
