// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CtrlBase;

/** One hit area of a control: a circle of `radius` around the control's centre, or a rectangle
    relative to the panel. */
struct Collision
{
    int x = 0, y = 0, width = 0, height = 0;
    int radius = 0;
    bool circle = false;
};

/** The panel side of a control: told when the user changed the control's value. */
class ListenerCtrlBase
{
public:
    virtual ~ListenerCtrlBase() = default;

    /** The control's value was changed by the user. */
    virtual void edited (CtrlBase* ctrl) = 0;

    /** A tap-tempo control was pressed. */
    virtual void tapped (CtrlBase* ctrl) = 0;

    /** A time was entered on a time-entry control, in seconds (> 0). */
    virtual void setTime (CtrlBase* ctrl, double seconds) { juce::ignoreUnused (ctrl, seconds); }

    /** Where the panel stands (rectangular hit areas are relative to it). */
    virtual juce::Point<int> parentPos() const { return {}; }
};

/** Mouse input handed to a control: the pointer in floor coordinates, the pointer on the screen
    (for windows that open at the pointer) and the modifier keys. Only left-button input reaches
    the controls. */
struct CtrlMouseEvent
{
    juce::Point<int> position;
    juce::Point<int> screenPosition;
    juce::ModifierKeys mods;

    bool isShiftDown() const noexcept { return mods.isShiftDown(); }
    /** The platform's command key (Ctrl on Linux). */
    bool isCommandDown() const noexcept { return mods.isCommandDown(); }
};

/** Base of the controls of a module panel: a rectangle on the panel showing one frame of a
    picture strip chosen by the value of one module parameter, and the mouse behaviour of its kind.

    Values are integers 0 ... maximum; setters clamp. The frame shown is getGrVal(); a control
    prepares its picture only when that frame changes. Pictures come from the image cache: the
    frame n of base name b is the image "b" followed by n as two digits, in the image group of the
    module key ("Common:" names come from the common group).

    Threads: controls have no lock of their own. The effects editor serialises every use (mouse,
    values set from the pedal, drawing on the floor thread) with its chain lock.
*/
class CtrlBase
{
public:
    /** Kind numbers (getType()). */
    enum Kind
    {
        kindKnob = 0,
        kindLed = 1,
        kindFootSW = 2,
        kindSlider = 3,
        kindImgPrm = 5,
        kindToggle = 8,
        kindTap = 9,
        kindIncKey = 10,
        kindTimeInput = 11
    };

    CtrlBase (int kind, const juce::String& moduleKey, const juce::String& imageBase, int ctrlIndex, int prmIndex,
              int initialValue);
    virtual ~CtrlBase();

    /** The frame to show: value × frame maximum ÷ maximum (0 when the maximum is 0). */
    virtual int getGrVal() const;

    /** Mouse input, positions in floor coordinates. Only called for the left button. */
    virtual void mouseDown (const CtrlMouseEvent& e) { juce::ignoreUnused (e); }
    virtual void mouseDrag (const CtrlMouseEvent& e) { juce::ignoreUnused (e); }
    virtual void mouseUp (const CtrlMouseEvent& e) { juce::ignoreUnused (e); }

    /** The frame maximum this kind uses when its descriptor gives no "Max". */
    virtual int defaultFrameMax() const { return 1; }

    /** Whether the point (floor coordinates) lies on the control: in one of its hit areas, or in
        its rectangle when it has none. */
    bool hitTest (int x, int y) const;

    /** Draws the control's current frame into its rectangle. */
    void drawAll (juce::Graphics& g);

    /** As drawAll(), clipped to where the rectangle overlaps `area`. */
    void drawPartial (juce::Graphics& g, juce::Rectangle<int> area);

    /** The frame drawn last (-1 before the first drawing). */
    int prevDrewVal() const noexcept { return lastDrawn; }

    /** Prepares the picture when getGrVal() differs from the prepared frame; answers whether it
        did. */
    bool updateInternal();

    //==============================================================================
    void setListener (ListenerCtrlBase* l) noexcept { listener = l; }
    ListenerCtrlBase* getListener() const noexcept { return listener; }

    void setBounds (juce::Rectangle<int> r) noexcept { bounds = r; }
    juce::Rectangle<int> getBounds() const noexcept { return bounds; }
    /** Moves the rectangle by (dx, dy) (the panel moved). */
    void moveBy (int dx, int dy) noexcept { bounds.translate (dx, dy); }

    /** The parameter's highest value; the value is clamped into the new range. */
    void setMax (int m);
    int getMax() const noexcept { return maximum; }
    void setGrMax (int m) noexcept { frameMax = juce::jmax (0, m); }
    int getGrMax() const noexcept { return frameMax; }
    void setCenter (juce::Point<int> c) noexcept { centre = c; }
    juce::Point<int> getCenter() const noexcept { return centre; }

    /** The mouse wheel over a knob or slider the user may edit: `notches` steps up (negative:
        down), each a fiftieth of the range and at least one value, or one value when `fine`.
        Tells the listener and answers true when the value changed. */
    bool wheelBy (int notches, bool fine);

    /** Puts the initial value back on a control that has one (right-click > Reset); tells the
        listener and answers true when the value changed. */
    bool resetToInitial();

    /** Sets the value, clamped into 0 ... maximum. */
    void setVal (int v) noexcept { value = juce::jlimit (0, juce::jmax (0, maximum), v); }
    int getVal() const noexcept { return value; }

    void setSubMax (int m) noexcept;
    int getSubMax() const noexcept { return subMaximum; }
    void setSubVal (int v) noexcept { subValue = juce::jlimit (0, juce::jmax (0, subMaximum), v); }
    int getSubVal() const noexcept { return subValue; }
    void setDspSubPrm (int p) noexcept { subPrmIndex = p; }
    int getDspSubPrm() const noexcept { return subPrmIndex; }

    int getDspIdx() const noexcept { return prmIndex; }
    int getCtrlIndex() const noexcept { return ctrlIndex; }
    int getInitVal() const noexcept { return initValue; }
    void setInitable (bool b) noexcept { initable = b; }
    bool getInitable() const noexcept { return initable; }
    void setEditable (bool b) noexcept { editable = b; }
    bool getEditable() const noexcept { return editable; }
    void setNoTooltip (bool b) noexcept { noTooltip = b; }
    bool getNoTooltip() const noexcept { return noTooltip; }
    int getType() const noexcept { return kind; }
    const juce::String& getModuleKey() const noexcept { return moduleKey; }
    const juce::String& getImageBase() const noexcept { return imageBase; }

    /** Adds a hit area. */
    void addCollision (std::unique_ptr<Collision> c) { collisions.add (c.release()); }
    int getNumCollisions() const noexcept { return collisions.size(); }

    /** Digits of the frame number in a picture name ("%02d"). */
    static juce::String frameName (const juce::String& base, int frame);

protected:
    /** Makes the picture of the current frame. */
    virtual void _prepareInternalGraphic();
    /** The picture prepared last. */
    virtual juce::Image _getInternalGraphic() { return prepared; }

    /** Picture `n` of the strip, or the base picture itself. */
    juce::Image _getImage (int n) const;
    juce::Image _getImage() const;

    /** Tells the listener that the user changed the value. */
    void notifyEdited();
    void notifyTapped();

    /** A Ctrl+click on an initable control puts its initial value back and tells the listener;
        true when it did (the press then does nothing else). */
    bool resetOnCommandClick (const CtrlMouseEvent& e);

    /** Ends a press of a control that acts on release: true when `down` was set and the pointer
        is released over the control. Clears `down`. */
    bool releasedOver (const CtrlMouseEvent& e, bool& down) const;

    juce::Image prepared;
    bool pressed = false;

private:
    const int kind;
    ListenerCtrlBase* listener = nullptr;
    const juce::String moduleKey;
    const juce::String imageBase;
    juce::Rectangle<int> bounds;
    juce::Point<int> centre;
    const int ctrlIndex;
    const int prmIndex;
    const int initValue;
    int maximum = 0;
    int value = 0;
    int frameMax = 0;
    int frameCache = -1;
    juce::OwnedArray<Collision> collisions;
    bool noTooltip = false;
    bool initable = false;
    bool editable = true;
    int lastDrawn = -1;
    int subPrmIndex = -1;
    int subValue = 0;
    int subMaximum = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CtrlBase)
};
