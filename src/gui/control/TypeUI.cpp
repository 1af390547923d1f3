// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TypeUI.h"

#include "Controls.h"
#include "YSlider.h"
#include "audio/TypeLib.h"
#include "lib/YXMLLib.h"
#include "lib/PictureScale.h"

namespace
{
int intOf (juce::XmlElement* e, const juce::String& path, int defaultValue = 0)
{
    return YXMLLib::searchGetInt (e, path, defaultValue);
}

/** Reads the "Jack" children of `group` into jack rectangles and hit areas. */
void readJacks (juce::XmlElement* group, bool input, juce::Array<juce::Rectangle<int>>& jacks,
                juce::Array<juce::Rectangle<int>>& hits)
{
    // A missing Inputs or Outputs group leaves both arrays untouched, so the panel has no jacks on
    // that side.
    if (group == nullptr)
        return;

    // Hit areas are larger than the 34 × 78 jack: 82 × 126, starting 40 above the jack's top and
    // further left for outputs (58) than for inputs (24); e.g. an input jack at (10, 50) gets the
    // hit area (-14, 10, 82, 126).
    constexpr int hitWidth = 82, hitHeight = 126, hitAbove = 40;
    constexpr int inputHitLeft = 24, outputHitLeft = 58;

    for (auto* jack : group->getChildIterator())
    {
        // Other children are skipped, and each Jack adds exactly one entry to both arrays, so jack
        // i and hit area i always belong together.
        if (!jack->getTagName().equalsIgnoreCase ("Jack"))
            continue;

        const int x = intOf (jack, "PosX"), y = intOf (jack, "PosY");
        jacks.add ({x, y, TypeUI::jackWidth, TypeUI::jackHeight});
        hits.add ({x - (input ? inputHitLeft : outputHitLeft), y - hitAbove, hitWidth, hitHeight});
    }
}
} // namespace

TypeUI::TypeUI (K390::TypeLib* w, juce::XmlElement* descriptor, K390::EngineOwner* c)
    : wrapper (w),
      controller (c)
{
    jassert (wrapper != nullptr && descriptor != nullptr);

    if (wrapper != nullptr)
        background = wrapper->getBkgdImg();

    jassert (background.isValid()); // the descriptor names no background, or it cannot be read

    // With a null wrapper or descriptor the panel stays empty: zero size, no jacks, no controls; a
    // null wrapper also leaves the background invalid, which drawing skips.
    if (descriptor == nullptr || wrapper == nullptr)
        return;

    if (auto* total = YXMLLib::search (descriptor, "Total"))
    {
        // A missing or 0 Width/Height takes the background's size (Width 0 with a 200-pixel-wide
        // picture gives 200); negative values are clamped to 0 below.
        int width = intOf (total, "Width"), height = intOf (total, "Height");

        if (width == 0)
            width = background.getWidth();

        if (height == 0)
            height = background.getHeight();

        rect.setSize (juce::jmax (0, width), juce::jmax (0, height));
        readJacks (YXMLLib::search (total, "Inputs"), true, inJacks, inJackHits);
        readJacks (YXMLLib::search (total, "Outputs"), false, outJacks, outJackHits);

        if (auto* area = YXMLLib::search (total, "TypeChangeArea"))
            typeChangeArea = {intOf (area, "X"), intOf (area, "Y"), intOf (area, "Width"), intOf (area, "Height")};

        // Panel-local like the jacks: an input at x 10 and an output at x 180 give a chain
        // rectangle 170 wide; setPos places it on the floor later.
        if (!inJacks.isEmpty() && !outJacks.isEmpty())
            chainRect = {inJacks[0].getX(), 0, outJacks[0].getX() - inJacks[0].getX(), rect.getHeight()};
    }

    if (auto* list = YXMLLib::search (descriptor, "Ctrls"))
    {
        for (auto* element : list->getChildIterator())
        {
            if (!element->getTagName().equalsIgnoreCase ("Ctrl"))
                continue;

            // The index is resolved by createCtrl against the wrapper's own descriptor, not read
            // from this element; an unknown index or type returns null and is skipped.
            if (auto ctrl = createCtrl (*wrapper, element->getIntAttribute ("index", 0)))
            {
                // The panel listens to each control, so edits, taps and typed times come back
                // through edited, tapped and setTime; the OwnedArray owns the control from here.
                ctrl->setListener (this);
                ctrls.add (ctrl.release());
            }
        }
    }
}

TypeUI::~TypeUI() = default;

juce::String TypeUI::getKey() const { return wrapper != nullptr ? wrapper->getKey() : juce::String(); }

//==============================================================================
std::unique_ptr<CtrlBase> TypeUI::createCtrl (K390::TypeLib& wrapper, int index)
{
    auto* e = wrapper.ReadCtrlInfo (index);

    if (e == nullptr)
        return {};

    // prm2 of -1 means no second parameter; that value is what this function and refreshCtrls test
    // for.
    const int prm = e->getIntAttribute ("prm", 0);
    const int prm2 = e->getIntAttribute ("prm2", -1);
    // Done before getInitPrm, getPrmMaxInt and getPrm below, so that those read the parameter as
    // this element describes it.
    wrapper.describePrmFromCtrl (prm, *e);

    const auto type = YXMLLib::searchGetString (e, "Type");
    const auto key = wrapper.getKey();
    const auto image = YXMLLib::searchGetString (e, "Img");
    const int initial = wrapper.getInitPrm (prm);
    std::unique_ptr<CtrlBase> ctrl;

    // Type names are matched exactly, case included; a name matching no branch leaves ctrl null
    // and the function returns null.
    if (type == "Knob")
        ctrl = std::make_unique<Knob> (key, image, index, prm, initial);
    else if (type == "Led")
        ctrl = std::make_unique<Led> (key, image, index, prm, initial, intOf (e, "OnIfNotMin") != 0);
    else if (type == "PushKey")
        ctrl = std::make_unique<FootSW> (key, image, index, prm, initial);
    else if (type == "Slider")
        ctrl = std::make_unique<YSlider> (key, image, index, prm, initial, intOf (e, "SlWidth"), intOf (e, "SlHeight"));
    else if (type == "LedSlider")
        ctrl =
            std::make_unique<YLedSlider> (key, image, index, prm, initial, intOf (e, "SlWidth"), intOf (e, "SlHeight"));
    else if (type == "ImgPrm")
        ctrl = std::make_unique<ImgPrm> (key, image, index, prm, initial);
    else if (type == "ImgKey")
        ctrl = std::make_unique<ImgKey> (key, image, index, prm, initial);
    else if (type == "LedT")
        ctrl = std::make_unique<ToggleLed> (key, image, index, prm, initial, intOf (e, "ParamOfIndex"));
    else if (type == "Toggle")
        ctrl = std::make_unique<ToggleSW> (key, image, index, prm, initial, intOf (e, "ParamOfIndex"));
    else if (type == "Tap")
        ctrl = std::make_unique<YTap> (key, image, index, prm, initial);
    else if (type == "IncKey")
        ctrl = std::make_unique<IncKey> (key, image, index, prm, initial, intOf (e, "Delta"));
    else if (type == "NInputKey")
        ctrl = std::make_unique<TimeInputBtn> (key, image, index, prm, initial);

    if (ctrl == nullptr)
        return {};

    // Bounds are panel-local here; setPos moves them onto the floor.
    ctrl->setBounds ({intOf (e, "PosX"), intOf (e, "PosY"), intOf (e, "Width"), intOf (e, "Height")});
    ctrl->setMax (wrapper.getPrmMaxInt (prm));
    ctrl->setVal (wrapper.getPrm (prm, true));

    if (prm2 != -1)
    {
        ctrl->setDspSubPrm (prm2);
        ctrl->setSubMax (wrapper.getPrmMaxInt (prm2));
        ctrl->setSubVal (wrapper.getPrm (prm2, true));
    }

    // Without "Max" the kind's own frame count applies (49 for a knob, 2 for a switch, one per
    // value for a picture key), so the control still shows its value.
    const int frames = intOf (e, "Max", -1);
    // Max counts frames while the control takes the last frame's index: Max 101 gives 100.
    ctrl->setGrMax (frames != -1 ? frames - 1 : ctrl->defaultFrameMax());
    ctrl->setCenter ({intOf (e, "CenterX"), intOf (e, "CenterY")});
    ctrl->setNoTooltip (intOf (e, "DisableToolTip") != 0);
    ctrl->setInitable (intOf (e, "InitWhenCtrlClick") != 0);

    if (auto* areas = YXMLLib::search (e, "CollisionAreas"))
    {
        for (auto* area : areas->getChildIterator())
        {
            if (!area->getTagName().equalsIgnoreCase ("CollisionArea"))
                continue;

            auto c = std::make_unique<Collision>();

            // Only the exact string "Circle" gives a circle, of which just the radius is read; any
            // other or missing shape reads a rectangle from the Rect child.
            if (area->getStringAttribute ("shape") == "Circle")
            {
                c->circle = true;
                c->radius = intOf (area, "Radius");
            }
            else
            {
                c->x = intOf (area, "Rect/X");
                c->y = intOf (area, "Rect/Y");
                c->width = intOf (area, "Rect/Width");
                c->height = intOf (area, "Rect/Height");
            }

            ctrl->addCollision (std::move (c));
        }
    }

    return ctrl;
}

//==============================================================================
void TypeUI::refreshCtrls (const CtrlBase* except)
{
    if (wrapper == nullptr)
        return;

    // Every control re-reads its value from the wrapper, since one parameter can drive several
    // controls; `except` is the control that just changed and already shows its own value.
    for (auto* c : ctrls)
    {
        if (c == except)
            continue;

        c->setVal (wrapper->getPrm (c->getDspIdx(), true));

        if (c->getDspSubPrm() != -1)
            c->setSubVal (wrapper->getPrm (c->getDspSubPrm(), true));
    }
}

void TypeUI::edited (CtrlBase* ctrl)
{
    if (wrapper == nullptr || ctrl == nullptr)
        return;

    // The value is written before the refresh, so linked controls read the new state.
    wrapper->setPrm (ctrl->getDspIdx(), ctrl->getVal(), true);
    refreshCtrls (ctrl);
}

void TypeUI::tapped (CtrlBase* ctrl)
{
    if (wrapper == nullptr || ctrl == nullptr)
        return;

    wrapper->doTap (ctrl->getDspIdx(), true);
    refreshCtrls (ctrl);
}

void TypeUI::setTime (CtrlBase* ctrl, double seconds)
{
    if (wrapper == nullptr || ctrl == nullptr)
        return;

    {
        // The lock is optional: with no edit lock set, the write and refresh run unlocked; the
        // unique_ptr lets the scope hold a lock or none.
        std::unique_ptr<juce::ScopedLock> held;

        if (editLock != nullptr)
            held = std::make_unique<juce::ScopedLock> (*editLock);

        wrapper->setTime (ctrl->getDspIdx(), seconds);

        // The entry key itself stands for the parameter too: the editor reads the new value from it.
        refreshCtrls (nullptr);
    }

    // Reached after the lock's scope ends, so the callback runs without the edit lock held.
    if (onAsyncEdit)
        onAsyncEdit (*this, *ctrl);
}

void TypeUI::updateCtrlByTypeLib (int, bool refresh)
{
    if (refresh)
        refreshCtrls (nullptr);
}

void TypeUI::retainCorrespondingDSP()
{
    if (wrapper != nullptr)
        wrapper->retain();
}

void TypeUI::releaseCorrespondingDSP()
{
    // The wrapper owns this panel: releasing its last reference deletes both.
    if (wrapper != nullptr)
        wrapper->release();
}

//==============================================================================
void TypeUI::setPos (int x, int y)
{
    // Children move by the difference: going from (0, 0) to (120, 40) shifts every control and the
    // type-change area by (120, 40).
    const int dx = x - rect.getX(), dy = y - rect.getY();
    rect.setPosition (x, y);
    typeChangeArea.translate (dx, dy);

    for (auto* c : ctrls)
        c->moveBy (dx, dy);

    // Set absolutely from the first input jack's x, which stays panel-local, so repeated moves do
    // not accumulate.
    if (!inJacks.isEmpty() && !outJacks.isEmpty())
        chainRect.setPosition (x + inJacks[0].getX(), y);
}

void TypeUI::setPosOfInJack (int x, int y)
{
    // Without input jacks the panel's corner goes to (x, y); otherwise a jack at (10, 50) and a
    // target (300, 200) put the panel at (290, 150).
    if (inJacks.isEmpty())
        setPos (x, y);
    else
        setPos (x - inJacks[0].getX(), y - inJacks[0].getY());
}

CtrlBase* TypeUI::hitTest (int x, int y) const
{
    // Searched last to first, so where controls overlap, the one drawn last by drawAll, and
    // therefore on top, wins.
    for (int i = ctrls.size(); --i >= 0;)
    {
        auto* c = ctrls.getUnchecked (i);

        if (c->getEditable() && c->hitTest (x, y))
            return c;
    }

    return nullptr;
}

bool TypeUI::getToolTip (CtrlBase* ctrl, juce::String& text) const
{
    // Cleared first, so the text is empty on every early false return.
    text.clear();

    if (ctrl == nullptr || ctrl->getNoTooltip() || wrapper == nullptr)
        return false;

    return wrapper->getPrmDisp (ctrl->getDspIdx(), text);
}

//==============================================================================
void TypeUI::drawAll (juce::Graphics& g)
{
    if (background.isValid())
        K390::PictureScale::drawAt (g, background, rect.getX(), rect.getY());

    for (auto* c : ctrls)
        c->drawAll (g);
}

void TypeUI::drawChangedCtrlsAccordingToDsp (juce::Graphics& g)
{
    // Collected first: drawing a neighbour's overlap marks it drawn, yet it still needs a full
    // redraw of its own.
    juce::Array<CtrlBase*, juce::DummyCriticalSection, 16> changed;

    for (auto* c : ctrls)
        if (c->getGrVal() != c->prevDrewVal())
            changed.add (c);

    for (auto* c : changed)
    {
        const auto area = c->getBounds();

        // The background patch is copied from the same spot of the picture: a control at floor
        // (150, 80) on a panel at (100, 0) reads the picture from (50, 80).
        if (background.isValid())
            K390::PictureScale::draw (g, background, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                      area.getX() - rect.getX(), area.getY() - rect.getY(), area.getWidth(),
                                      area.getHeight());

        for (auto* other : ctrls)
        {
            // Overlapping neighbours redraw only the shared area, over the fresh background and in
            // array order, so stacking matches drawAll.
            if (other == c)
                other->drawAll (g);
            else if (other->getBounds().intersects (area))
                other->drawPartial (g, area);
        }
    }
}

//==============================================================================
std::unique_ptr<K390::FxChainPanel> TypeUIBuilder::createPanel (K390::TypeLib& wrapper, juce::XmlElement& descriptor)
{
    // The descriptor is read only while the panel is built; the wrapper pointer is kept.
    return std::make_unique<TypeUI> (&wrapper, &descriptor, controller);
}
