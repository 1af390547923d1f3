// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CtrlBase;
class TypeUI;

namespace K390
{
class FxChain;
}

/** One drawing request for the floor thread. */
struct FloorThreadRequestObj
{
    enum Type
    {
        layout = 0,      // lay the floor out again and redraw it whole
        changedCtrls = 1 // redraw the changed controls of `panel` (of every panel when null)
    };

    static constexpr int maxType = 4;

    int type = layout;
    TypeUI* panel = nullptr; // compared, never dereferenced: the panel may be gone
};

/** The result of a hit test on the floor. */
struct FloorHitTest
{
    enum Kind
    {
        nothing = 0,
        onPanel = 1,
        onControl = 2,
        onTypeChange = 4
    };

    int kind = nothing;
    TypeUI* panel = nullptr;
    int position = 0; // the panel's place in the chain plus 1
    CtrlBase* ctrl = nullptr;
    juce::Point<int> point; // the floor coordinates tested
};

/** The editor's two off-screen pictures: the front one is shown, the back one is composed. The
    floor thread's surface lock guards them; `front` is -1 until they exist (and after the
    editor was resized, which has them made again). */
struct FloorSurfaces
{
    juce::Image pictures[2];
    std::atomic<int> front{-1};

    /** Pixels of the pictures per unit of the editor: the picture scale (K390::PictureScale)
        the floor thread was made with. */
    int scale = 1;
};

/** Draws the floor of the effects editor off the message thread ("Qel Fx Section Drawing Thread").

    The floor is one large picture of every panel of the chain standing side by side on a cable
    band; requests lay it out again or redraw only changed controls, and after each the visible
    part (the view) is composed over the floor texture into the editor's back picture, which then
    becomes the front one.

    Coordinates: the logical floor is F wide and H = F × 212 ÷ 878 high (F at least 2634); the
    floor picture, 668 high, lies at y = T = (74 × H − 49432) ÷ 212 in it. Panels, controls and
    hit tests use the picture's coordinates ("floor coordinates"); the view is a rectangle of the
    logical floor.

    In a scaled window (K390::PictureScale::get() above 1) the floor picture and the editor's
    pictures have that many pixels per unit, and the panels draw their sharp twins into them;
    every coordinate above stays in units.

    Locks, always taken in this order: surface lock before floor lock before the chain's lock;
    the queue lock and the geometry lock are taken alone. Any thread may queue requests; hit
    tests, scrolling and resizing come from the message thread.
*/
class FloorThread : public juce::Thread
{
public:
    /** Loads the floor texture and cable band and starts the thread. It composes the view into
        `surfaces` and calls `pictureReady` on its own thread after each request it carried out
        (a picture is ready to show). `surfaces` (may be null: nothing is composed) and `chain`
        must outlive the thread. */
    FloorThread (FloorSurfaces* surfaces, std::function<void()> pictureReady, K390::FxChain* chain);

    /** Drops the queue and stops the thread, waiting for the request in progress to finish. */
    ~FloorThread() override;

    /** Queues a request of `type` for `panel` and wakes the thread. A layout request removes
        every queued request; a changed-controls request removes the queued changed-controls
        requests of the same panel. Types outside 0-4 are dropped. Any thread. */
    void request (int type, TypeUI* panel = nullptr);

    /** Drops every queued request. */
    void ClearRequest();

    int getNumQueuedRequests() const;

    /** True when nothing is queued and no request is being carried out (its picture composed
        and shown). */
    bool isIdle() const;

    /** Starts the thread (again). */
    void startDrawing();

    /** Stops the thread, waiting without limit for the request in progress; queued requests
        stay queued. */
    void stopDrawing();

    /** Whether the thread loop has started. */
    bool isRunning() const noexcept { return running.load(); }

    /** The panel, control or type-change area at floor point (x, y); false when nothing is
        there (also before the first layout). Takes the chain lock. */
    bool hitTest (int x, int y, FloorHitTest& result);

    /** An editor point in floor coordinates. */
    juce::Point<int> ptToFloor (juce::Point<int> editorPoint) const;

    /** Moves the view to (x, y), within the floor and the chain, and composes the editor's
        picture at once. Message thread. */
    void scroll (int x, int y);

    /** Composes the view into the editor's back picture and makes it the front one. */
    void updateSurfaceNow();

    /** The editor's size changed: the view keeps its height and takes the editor's shape. */
    void resized (int editorWidth, int editorHeight);

    /** The floor width the panels of `chain` need: the sum of their chain widths plus a gap each. */
    static int GetChainWidth (K390::FxChain* chain);

    /** Lays the floor out and draws it whole (a layout request, carried out on the caller's
        thread). */
    void layoutAndRedraw();

    /** Redraws the changed controls of `panel` (of every panel when null) into the floor picture. */
    void redrawChangedCtrls (TypeUI* panel);

    juce::CriticalSection& getSurfaceLock() noexcept { return surfaceLock; }

    juce::Rectangle<int> getViewRect() const;
    juce::Rectangle<int> getHomeViewRect() const;
    juce::Rectangle<int> getFloorRect() const;
    juce::Rectangle<int> getPictureRect() const;
    int getLeftLimit() const;
    /** A copy of the floor picture (null before the first layout), getPictureScale() pixels per
        unit. */
    juce::Image getFloorPicture() const;
    bool hasFloorPicture() const;
    /** The floor picture's pixel at floor point (x, y) (transparent outside it). */
    juce::Colour getFloorPixel (int x, int y) const;

    /** Pixels of the floor picture per unit (1, or 2 in a scaled window). */
    int getPictureScale() const noexcept { return pictureScale; }

    //==============================================================================
    static constexpr int minFloorWidth = 2634;
    static constexpr int pictureHeight = 668;
    static constexpr int aspectWidth = 878, aspectHeight = 212;
    static constexpr int firstJackX = 95, jackY = 42;
    static constexpr int panelGap = 16;
    static constexpr int bandOffset = 31, bandHeight = 63;
    static constexpr int shieldCabinetBand = 500;
    static constexpr int scrollStep = 95;
    static constexpr int waitMs = 1024;

    /** The logical floor height of width `floorWidth`, and the picture's top in it. */
    static int floorHeightOf (int floorWidth) { return floorWidth * aspectHeight / aspectWidth; }
    static int pictureTopOf (int floorHeight) { return (74 * floorHeight - 49432) / 212; }

    /** The view before the first layout, and the left limit of panning after it. */
    static juce::Rectangle<int> initialView() { return {63, 0, 653, 146}; }

private:
    void run() override;
    void carryOut (const FloorThreadRequestObj& r);

    struct Geometry
    {
        juce::Rectangle<int> floor, view, picture, home;
        int leftLimit = 0;
        int chainWidth = 0;
    };

    Geometry copyGeometry() const;

    FloorSurfaces* surfaces;
    const std::function<void()> pictureReady;
    K390::FxChain* chain;
    const int pictureScale;
    std::atomic<bool> running{false};

    mutable juce::CriticalSection queueLock;
    std::vector<FloorThreadRequestObj> queue;
    bool busy = false; // a request is being carried out (guarded by the queue lock)

    mutable juce::CriticalSection floorLock;
    juce::Image floorPicture;

    juce::CriticalSection surfaceLock;

    mutable juce::CriticalSection geometryLock;
    Geometry geometry;
    std::atomic<int> editorWidth{0}, editorHeight{0};

    juce::Image texture, band;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloorThread)
};
