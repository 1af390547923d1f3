// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "CtrlBase.h"
#include "audio/FxChain.h"
#include "audio/ModulePanelBuilder.h"

#include <functional>

namespace K390
{
class EngineOwner;
class TypeLib;
} // namespace K390

/** The panel of one effect on the floor: the effect's background picture, its input and output
    jacks, the area that opens the effect-type menu, and its controls, all built from the effect's
    descriptor ("EfxType.xml", read by the module wrapper).

    Descriptor, panel part (integers; 0 when missing):

        <Total>
          <Width/> <Height/>                        panel size, 0 = the background's size
          <BkgdImg><Img>name</Img></BkgdImg>        background picture
          <Thumb>name</Thumb>                       thumbnail picture
          <Inputs><Jack><PosX/><PosY/></Jack>...</Inputs>
          <Outputs><Jack><PosX/><PosY/></Jack>...</Outputs>
          <TypeChangeArea><X/><Y/><Width/><Height/></TypeChangeArea>
        </Total>
        <Ctrls><Ctrl index="n" prm="p" [prm2="q"]>...</Ctrl>...</Ctrls>

    The control part of a "Ctrl" is read by createCtrl().

    The panel is built at the origin; setPos()/setPosOfInJack() move it and its controls onto the
    floor, after which all rectangles are in floor coordinates. A user edit of a control is written
    into the module wrapper, and every other control is refreshed from it (parameters can be linked).

    Ownership: the module wrapper owns the panel (TypeLib::createUIOnDemand); the panel owns its
    controls. The chain keeps the wrapper alive through retainCorrespondingDSP().

    Threads: no lock of its own; the effects editor serialises every use with its chain lock
    (mouse and pedal changes on the message thread, drawing on the floor thread).
*/
class TypeUI : public ListenerCtrlBase, public K390::FxChainPanel
{
public:
    /** Builds the panel of `wrapper` from `descriptor` (the wrapper's own). */
    TypeUI (K390::TypeLib* wrapper, juce::XmlElement* descriptor, K390::EngineOwner* controller);
    ~TypeUI() override;

    //==============================================================================
    void edited (CtrlBase* ctrl) override;
    void tapped (CtrlBase* ctrl) override;
    void setTime (CtrlBase* ctrl, double seconds) override;
    juce::Point<int> parentPos() const override { return rect.getPosition(); }

    virtual int getNumOfInJacks() const { return inJacks.size(); }
    virtual int getNumOfOutJacks() const { return outJacks.size(); }

    /** Draws the background and every control. */
    virtual void drawAll (juce::Graphics& g);

    /** Redraws only the controls whose frame changed since they were drawn: the background under
        each such control, the control, and the parts of other controls overlapping it. */
    virtual void drawChangedCtrlsAccordingToDsp (juce::Graphics& g);

    /** With `refresh`, every control takes its value (and second value) from the wrapper. */
    virtual void updateCtrlByTypeLib (int unused, bool refresh);

    void retainCorrespondingDSP() override;
    void releaseCorrespondingDSP() override;

    //==============================================================================
    /** The panel rectangle. */
    juce::Rectangle<int> rectOrg() const noexcept { return rect; }
    /** The chain rectangle: from the first input jack to the first output jack, panel high;
        empty without an input or an output jack. */
    juce::Rectangle<int> rectCollision() const noexcept { return chainRect; }
    /** The area that opens the effect-type menu (floor coordinates once placed). */
    juce::Rectangle<int> getTypeChangeArea() const noexcept { return typeChangeArea; }

    /** Jack hit rectangles and jack rectangles, relative to the panel; empty outside. */
    juce::Rectangle<int> inJackCollision (int i) const { return inJackHits[i]; }
    juce::Rectangle<int> outJackCollision (int i) const { return outJackHits[i]; }
    juce::Rectangle<int> inJackPos (int i) const { return inJacks[i]; }
    juce::Rectangle<int> outJackPos (int i) const { return outJacks[i]; }

    /** The effect's key. */
    juce::String getKey() const;
    juce::Image getBkdg() const { return background; }
    K390::TypeLib* getTypeLib() const noexcept { return wrapper; }

    /** Moves the panel, its controls and its type-change area to (x, y). */
    void setPos (int x, int y);
    /** Places the panel so that its first input jack lies at (x, y). */
    void setPosOfInJack (int x, int y);

    /** The topmost editable control under the point, or null. */
    CtrlBase* hitTest (int x, int y) const;

    /** The wrapper's display text of the control's parameter; false for no control or a control
        without tool tip. */
    bool getToolTip (CtrlBase* ctrl, juce::String& text) const;

    int getNumCtrls() const noexcept { return ctrls.size(); }
    CtrlBase* getCtrl (int i) const noexcept { return ctrls[i]; }

    /** Called after an edit that did not come from a mouse gesture on the floor (a time typed
        into the time entry window), so that the editor can send it; message thread. */
    std::function<void (TypeUI&, CtrlBase&)> onAsyncEdit;

    /** The lock that serialises the panel's users (the editor's chain lock), taken by edits that
        arrive on their own (a typed time). Not owned; may be null. */
    void setEditLock (juce::CriticalSection* lock) noexcept { editLock = lock; }

    /** Makes the control of descriptor element "Ctrls/Ctrl" with `index` for `wrapper` (the
        control part of the wrapper's descriptor); null when there is no such element or its
        "Type" names no control kind. A parameter of a wrapper without module is described from
        the element first. */
    static std::unique_ptr<CtrlBase> createCtrl (K390::TypeLib& wrapper, int index);

    /** Size of the jack rectangles and of their hit areas. */
    static constexpr int jackWidth = 34, jackHeight = 78;

private:
    void refreshCtrls (const CtrlBase* except);

    K390::TypeLib* wrapper;
    K390::EngineOwner* controller;
    juce::Image background;
    juce::Rectangle<int> rect;
    juce::OwnedArray<CtrlBase> ctrls;
    juce::Array<juce::Rectangle<int>> inJacks, inJackHits, outJacks, outJackHits;
    juce::Rectangle<int> typeChangeArea;
    juce::Rectangle<int> chainRect;
    juce::CriticalSection* editLock = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypeUI)
};

/** Builds TypeUI panels for the module wrappers (handed to TypeLib::createUIOnDemand). */
class TypeUIBuilder : public K390::ModulePanelBuilder
{
public:
    explicit TypeUIBuilder (K390::EngineOwner* c)
        : controller (c)
    {
    }

    std::unique_ptr<K390::FxChainPanel> createPanel (K390::TypeLib& wrapper, juce::XmlElement& descriptor) override;

private:
    K390::EngineOwner* controller;
};
