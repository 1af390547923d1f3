// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "FloorThread.h"

#include "audio/FxChain.h"
#include "gui/control/TypeUI.h"
#include "lib/ModuleCatalogue.h"
#include "lib/ThreadName.h"

#include "ResImages.h"
#include "gui/component/EmbeddedPictures.h"
#include "lib/PictureScale.h"

#include <cmath>

namespace
{
// Chain entries that are not TypeUI panels give null, and every caller skips them.
TypeUI* panelAt (K390::FxChain& chain, int i) { return dynamic_cast<TypeUI*> (chain[i]); }

/** Editor sizes of 0 count as the floor's own shape. */
int orDefault (int size, int fallback) { return size > 0 ? size : fallback; }
} // namespace

// The picture scale is read once here, and every later conversion between units and picture pixels
// uses it. The thread is started last, once texture, band and queue exist, because run() may reach
// them as soon as it starts.
FloorThread::FloorThread (FloorSurfaces* s, std::function<void()> ready, K390::FxChain* c)
    : juce::Thread ("Qel Fx Section Drawing Thread"),
      surfaces (s),
      pictureReady (std::move (ready)),
      chain (c),
      pictureScale (K390::PictureScale::get())
{
    texture = EmbeddedPictures::get (ResEditor::floor_skin_png, ResEditor::floor_skin_pngSize);
    band = EmbeddedPictures::get (ResEditor::shield_h_b_png, ResEditor::shield_h_b_pngSize);
    // Reserved so that a burst of requests does not reallocate while the queue lock is held.
    queue.reserve (16);
    startDrawing();
}

FloorThread::~FloorThread()
{
    // The queue is emptied first, so nothing more is carried out after the request in progress.
    ClearRequest();
    stopDrawing();

    const juce::ScopedLock sl (floorLock);
    // Released under the floor lock, once the thread has exited.
    floorPicture = {};
}

void FloorThread::startDrawing()
{
    // A running thread is left alone, so a second call has no effect.
    if (!isThreadRunning())
        startThread (juce::Thread::Priority::normal);
}

void FloorThread::stopDrawing()
{
    // notify() ends the thread's wait of up to waitMs (1024 ms) at once, so stopping does not take
    // up to a second.
    signalThreadShouldExit();
    notify();

    // Every request ends within one layout, so waiting without limit never needs a forced kill.
    waitForThreadToExit (-1);
    // Also cleared here because run() resets it only on its exception path, not when it leaves
    // through the exit flag.
    running = false;
}

//==============================================================================
void FloorThread::request (int type, TypeUI* panel)
{
    // Types 0 to maxType (4) are queued, but carryOut() acts only on layout and changedCtrls; any
    // other type is taken off the queue with no drawing, composing or callback.
    if (type < 0 || type > FloorThreadRequestObj::maxType)
        return;

    {
        const juce::ScopedLock sl (queueLock);

        // A full layout redraws every panel, so queued layout and changed-controls requests are
        // removed, and other types stay. Example: [changed A, changed B, layout] plus a layout
        // leaves [layout].
        if (type == FloorThreadRequestObj::layout)
        {
            queue.erase (std::remove_if (queue.begin(), queue.end(),
                                         [] (const FloorThreadRequestObj& r) {
                                             return r.type == FloorThreadRequestObj::layout ||
                                                    r.type == FloorThreadRequestObj::changedCtrls;
                                         }),
                         queue.end());
        }
        else if (type == FloorThreadRequestObj::changedCtrls)
        {
            // Only an earlier request with the same panel pointer is removed, so the new one moves
            // to the back: [changed A, changed B] plus changed A gives [changed B, changed A].
            queue.erase (std::remove_if (queue.begin(), queue.end(),
                                         [panel] (const FloorThreadRequestObj& r)
                                         { return r.type == FloorThreadRequestObj::changedCtrls && r.panel == panel; }),
                         queue.end());
        }

        queue.push_back ({type, panel});
    }

    // Called after the queue lock is released, so the woken thread can take the queue at once.
    notify();
}

void FloorThread::ClearRequest()
{
    const juce::ScopedLock sl (queueLock);
    queue.clear();
}

int FloorThread::getNumQueuedRequests() const
{
    const juce::ScopedLock sl (queueLock);
    return (int) queue.size();
}

bool FloorThread::isIdle() const
{
    const juce::ScopedLock sl (queueLock);
    // busy changes under the same lock as the queue, so there is no moment between taking a
    // request and marking it busy when this reports idle.
    return queue.empty() && !busy;
}

void FloorThread::run()
{
    K390::setShortThreadName ("qel-floor-draw");
    // Set on entry; cleared only by the exception path below and by stopDrawing().
    running = true;

    while (!threadShouldExit())
    {
        // Sleeps up to waitMs or until request() or stopDrawing() calls notify().
        wait (waitMs);

        // Drains the queue one request at a time and checks the exit flag between requests, so a
        // stop waits for at most the request in progress.
        while (!threadShouldExit())
        {
            FloorThreadRequestObj next;

            {
                const juce::ScopedLock sl (queueLock);

                if (queue.empty())
                    break;

                // Taken first in, first out, and copied out so that no lock is held while drawing
                // and other threads can queue meanwhile.
                next = queue.front();
                queue.erase (queue.begin());
                busy = true;
            }

            try
            {
                // Runs outside the queue lock; carryOut() takes the floor and chain locks itself.
                carryOut (next);
            }
            catch (...)
            {
                // Any exception ends the thread. busy and running are cleared so that isIdle() and
                // isRunning() report no request in progress, and queued requests wait for
                // startDrawing().
                const juce::ScopedLock sl (queueLock);
                busy = false;
                running = false;
                return;
            }

            {
                const juce::ScopedLock sl (queueLock);
                busy = false;
            }

            // A short pause, so that a burst of edits does not starve the message thread.
            sleep (1);
        }
    }
}

void FloorThread::carryOut (const FloorThreadRequestObj& r)
{
    if (r.type == FloorThreadRequestObj::layout)
        layoutAndRedraw();
    else if (r.type == FloorThreadRequestObj::changedCtrls)
        redrawChangedCtrls (r.panel);
    else
        return;

    // Each layout or changed-controls request is followed by composing the view and then, when
    // set, the pictureReady callback on this thread.
    updateSurfaceNow();

    if (pictureReady)
        pictureReady();
}

//==============================================================================
int FloorThread::GetChainWidth (K390::FxChain* c)
{
    // A null chain gives width 0, which layoutAndRedraw() widens to minFloorWidth.
    if (c == nullptr)
        return 0;

    // Callers may already hold this lock; juce::CriticalSection is re-entrant.
    const juce::ScopedLock sl (c->getLock());
    int width = 0;

    // Example: panels 300 and 400 wide give 300 + 16 + 400 + 16 = 732, because the gap follows the
    // last panel too.
    for (int i = 0; i < c->size(); ++i)
        if (auto* panel = panelAt (*c, i))
            width += panel->rectCollision().getWidth() + panelGap;

    return width;
}

FloorThread::Geometry FloorThread::copyGeometry() const
{
    // The whole struct is copied under the lock, so a caller never sees a view from one layout
    // with a floor from another.
    const juce::ScopedLock sl (geometryLock);
    return geometry;
}

// Each getter copies the whole geometry and keeps one member.
juce::Rectangle<int> FloorThread::getViewRect() const { return copyGeometry().view; }
juce::Rectangle<int> FloorThread::getHomeViewRect() const { return copyGeometry().home; }
juce::Rectangle<int> FloorThread::getFloorRect() const { return copyGeometry().floor; }
juce::Rectangle<int> FloorThread::getPictureRect() const { return copyGeometry().picture; }
int FloorThread::getLeftLimit() const { return copyGeometry().leftLimit; }

juce::Image FloorThread::getFloorPicture() const
{
    const juce::ScopedLock sl (floorLock);
    // A deep copy, so the caller can keep it while this thread draws into the original.
    return floorPicture.isValid() ? floorPicture.createCopy() : juce::Image();
}

bool FloorThread::hasFloorPicture() const
{
    const juce::ScopedLock sl (floorLock);
    return floorPicture.isValid();
}

juce::Colour FloorThread::getFloorPixel (int x, int y) const
{
    const juce::ScopedLock sl (floorLock);
    // Units are turned into picture pixels: at scale 2, unit (10, 5) reads pixel (20, 10).
    return floorPicture.isValid() ? floorPicture.getPixelAt (x * pictureScale, y * pictureScale) : juce::Colour();
}

void FloorThread::layoutAndRedraw()
{
    // Floor lock before chain lock, as the lock order requires; the chain cannot change while
    // panels are measured, placed and drawn.
    const juce::ScopedLock floor (floorLock);
    const juce::ScopedLock chainLock (chain->getLock());

    const int chainWidth = GetChainWidth (chain);
    // At the minimum width: F = 2634, H = 2634 × 212 ÷ 878 = 636, and T = (74 × 636 − 49432) ÷ 212
    // = −2368 ÷ 212, truncated to −11.
    const int F = juce::jmax (chainWidth, minFloorWidth);
    const int H = floorHeightOf (F);
    const int T = pictureTopOf (H);

    auto g = copyGeometry();
    // The floor the current view was fitted to, which carries the view's centre and jack line
    // over. Before the first picture it is the new floor itself, so the fractions stay unchanged.
    const auto previousFloor =
        floorPicture.isValid() && g.floor.getWidth() > 0 ? g.floor : juce::Rectangle<int> (0, 0, F, H);

    // First layout only: the view starts from initialView(), and its x becomes the left limit for
    // later panning.
    if (!floorPicture.isValid())
    {
        g.view = initialView();
        g.leftLimit = initialView().getX();

        // An editor that already has its size gets a view of its shape, so the floor is shown
        // pixel for pixel.
        if (const int w = editorWidth.load(), h = editorHeight.load(); w > 0 && h > 0)
            g.view.setWidth (w * g.view.getHeight() / h);
    }

    // The picture only grows: a narrower chain reuses the wider picture. Its height is always
    // pictureHeight units.
    if (! floorPicture.isValid() || floorPicture.getWidth() < F * pictureScale)
    {
        try
        {
            floorPicture = juce::Image (juce::Image::ARGB, F * pictureScale, pictureHeight * pictureScale, true);
        }
        catch (const std::bad_alloc&)
        {
            // bad_alloc becomes an empty image, so the check below treats an exception and an
            // invalid result alike.
            floorPicture = {};
        }

        if (!floorPicture.isValid())
            return; // no picture: the old view stays
    }

    // Fit the view: keep its centre and the jack line at the same relative places.
    const int editorW = orDefault (editorWidth.load(), aspectWidth);
    auto& view = g.view;
    const int previousTop = pictureTopOf (previousFloor.getHeight());
    // Where the jack line lies in the view, as a fraction of its height (0 at the top); 0 when the
    // view has no height.
    const double jackLine =
        view.getHeight() > 0 ? (double) (previousTop + jackY - view.getY()) / (double) view.getHeight() : 0.0;

    // A view wider than the floor becomes the floor's full width with the editor's shape and is
    // centred vertically.
    if (F < view.getWidth())
        view = {0, (H - F * aspectHeight / editorW) / 2, F, F * aspectHeight / editorW};

    // A view taller than the floor becomes its full height and is centred horizontally.
    if (H < view.getHeight())
        view = {(F - H * editorW / aspectHeight) / 2, 0, H * editorW / aspectHeight, H};

    // Keeps the centre at the same fraction of the floor width. Example: previous width 2634, view
    // x 63 and width 653 (centre 389), new F 5268 give 5268 × 389 ÷ 2634 − 326 = 452.
    view.setX (F * (view.getWidth() / 2 + view.getX()) / previousFloor.getWidth() - view.getWidth() / 2);
    // Puts the jack line back at its earlier fraction of the view height.
    view.setY ((T + jackY) - (int) ((double) view.getHeight() * jackLine));
    // jmax(0, …) keeps the upper bound from going below 0 when the view is larger than the floor.
    view.setX (juce::jlimit (0, juce::jmax (0, F - view.getWidth()), view.getX()));
    view.setY (juce::jlimit (0, juce::jmax (0, H - view.getHeight()), view.getY()));

    // Cleared whole because a reused picture still holds the previous layout.
    floorPicture.clear (floorPicture.getBounds());
    juce::Graphics gr (floorPicture);
    // Drawing below is in units, and the transform turns them into picture pixels.
    gr.addTransform (juce::AffineTransform::scale ((float) pictureScale));
    gr.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    // Panels are placed left to right from x = 95, each with its in-jack at jackY, advancing by
    // width plus gap, which is the same sum GetChainWidth() made.
    int x = firstJackX;
    bool shieldCabinet = false;

    for (int i = 0; i < chain->size(); ++i)
    {
        if (auto* panel = panelAt (*chain, i))
        {
            panel->setPosOfInJack (x, jackY);
            x += panel->rectCollision().getWidth() + panelGap;
            // Any shield cabinet panel lengthens the band by shieldCabinetBand (500) units.
            shieldCabinet = shieldCabinet || panel->getKey() == SE_ModuleCatalogue::keyShieldCabinet;
        }
    }

    // Drawn before the panels so that they cover it, stretched to the chain width at row T +
    // bandOffset.
    if (band.isValid())
        K390::PictureScale::draw (gr, band, 0, T + bandOffset, chainWidth + (shieldCabinet ? shieldCabinetBand : 0),
                                  bandHeight, 0, 0, band.getWidth(), band.getHeight());

    for (int i = 0; i < chain->size(); ++i)
        if (auto* panel = panelAt (*chain, i))
            panel->drawAll (gr);

    // Geometry is published only after the picture is drawn, so getters never see a view whose
    // picture is not drawn yet.
    const juce::ScopedLock sl (geometryLock);
    geometry.view = view;
    geometry.leftLimit = g.leftLimit;

    // home is set once, at the first successful layout; after that only resized() changes it.
    if (geometry.home.isEmpty())
        geometry.home = view;

    geometry.floor = {0, 0, F, H};
    // The picture's rectangle in the logical floor starts at row T, which can be negative.
    geometry.picture = {0, T, F, pictureHeight};
    geometry.chainWidth = chainWidth;
}

void FloorThread::redrawChangedCtrls (TypeUI* panel)
{
    const juce::ScopedLock floor (floorLock);
    const juce::ScopedLock chainLock (chain->getLock());

    // Nothing is drawn before a layout has made the picture.
    if (!floorPicture.isValid())
        return;

    juce::Graphics g (floorPicture);
    g.addTransform (juce::AffineTransform::scale ((float) pictureScale));
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    // A null panel redraws every panel. Otherwise only the chain entry equal to the pointer is
    // redrawn, so a panel no longer in the chain matches nothing.
    for (int i = 0; i < chain->size(); ++i)
        if (auto* p = panelAt (*chain, i); p != nullptr && (panel == nullptr || p == panel))
            p->drawChangedCtrlsAccordingToDsp (g);
}

//==============================================================================
void FloorThread::updateSurfaceNow()
{
    // Without surfaces there is nothing to compose into.
    if (surfaces == nullptr)
        return;

    // Held through composing and the swap, so paint(), which takes it too, never draws a
    // half-composed picture.
    const juce::ScopedLock surface (surfaceLock);
    auto& pictures = *surfaces;
    const int w = editorWidth.load(), h = editorHeight.load();

    // front −1 means that the pictures are missing or sized for an old editor. Both are made again
    // at editor size × pictureScale, or null while the editor has no size.
    if (pictures.front.load() == -1)
    {
        for (auto& picture : pictures.pictures)
            picture = w > 0 && h > 0 ? juce::Image (juce::Image::RGB, w * pictureScale, h * pictureScale, true)
                                     : juce::Image();

        pictures.scale = pictureScale;
    }

    // Composes into the picture not shown: front 0 gives 1, and front 1 or −1 gives 0.
    const int back = pictures.front.load() == 0 ? 1 : 0;
    const auto g = copyGeometry();
    auto& target = pictures.pictures[back];

    if (!g.view.isEmpty() && target.isValid())
    {
        // Taken inside the surface lock, following the lock order.
        const juce::ScopedLock floor (floorLock);
        juce::Graphics gr (target);
        gr.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        gr.fillAll (juce::Colours::black);

        if (floorPicture.isValid())
        {
            // Pixels of the target per floor unit; the texture's sharp twin where there is one.
            const float s = (float) target.getWidth() / (float) g.view.getWidth();
            // The tile is the texture's sharp version when one exists. Grid steps still use the
            // texture's unit size, and the tile is scaled from its full pixel size.
            const auto sharpTexture = K390::PictureScale::sharpOf (texture);
            const auto& tile = sharpTexture.isValid() ? sharpTexture : texture;

            if (tile.isValid())
            {
                const int tw = texture.getWidth(), th = texture.getHeight();
                // Tiles sit on a grid of texture-sized cells fixed to the floor, so the pattern
                // moves with it; std::floor keeps negative coordinates on the grid. Example: view
                // x 452 with a 256-wide texture starts at 256.
                const int firstX = (int) std::floor ((double) g.view.getX() / tw) * tw;
                const int firstY = (int) std::floor ((double) g.view.getY() / th) * th;

                // Each tile is drawn one pixel wider and taller than its scaled size, so rounding
                // leaves no seams.
                for (int ty = firstY; ty < g.view.getBottom(); ty += th)
                    for (int tx = firstX; tx < g.view.getRight(); tx += tw)
                        gr.drawImage (tile, (int) ((float) (tx - g.view.getX()) * s),
                                      (int) ((float) (ty - g.view.getY()) * s), (int) ((float) tw * s) + 1,
                                      (int) ((float) th * s) + 1, 0, 0, tile.getWidth(), tile.getHeight());
            }

            const int f = pictureScale;
            // Subtracting the picture top turns view rows into picture rows, and × f turns units
            // into picture pixels; the source fills the whole target.
            gr.drawImage (floorPicture, 0, 0, target.getWidth(), target.getHeight(), g.view.getX() * f,
                          (g.view.getY() - g.picture.getY()) * f, g.view.getWidth() * f, g.view.getHeight() * f);
        }
    }

    // Switched only once the back picture is complete.
    pictures.front.store (back);
}

//==============================================================================
void FloorThread::scroll (int x, int y)
{
    {
        // The view is read and written under one lock.
        const juce::ScopedLock sl (geometryLock);
        auto& view = geometry.view;

        y = juce::jlimit (0, juce::jmax (0, geometry.floor.getHeight() - view.getHeight()), y);

        // A chain narrower than the view cannot pan: x is pinned to the left limit.
        if (geometry.chainWidth < view.getWidth())
        {
            x = geometry.leftLimit;
        }
        else
        {
            x = juce::jlimit (0, juce::jmax (0, geometry.floor.getWidth() - view.getWidth()), x);

            // The right edge may pass the chain's end by at most firstJackX, so with chain width
            // 2000 and view width 653, x stops at 1442. Otherwise x stays at or above leftLimit.
            if (x + view.getWidth() > geometry.chainWidth + firstJackX)
                x = geometry.chainWidth - view.getWidth() + firstJackX;
            else
                x = juce::jmax (x, geometry.leftLimit);
        }

        view.setPosition (x, y);
    }

    // Composed at once on the calling thread rather than queued, so the caller's repaint shows the
    // new position.
    updateSurfaceNow();
}

void FloorThread::resized (int w, int h)
{
    // Stored even for a zero height, so later layouts and composes use it.
    editorWidth = w;
    editorHeight = h;

    // Nothing can be fitted without a height, and returning here also avoids a division by zero.
    if (h <= 0)
        return;

    const juce::ScopedLock sl (geometryLock);

    // Each non-empty rectangle keeps its height and takes the editor's shape: an editor of 653 ×
    // 146 and a height of 146 give width 653.
    for (auto* r : {&geometry.view, &geometry.home})
    {
        if (r->isEmpty())
            continue;

        r->setWidth (w * r->getHeight() / h);
        // Then x is kept at 0 or more and, once a floor exists, with the right edge inside it.
        r->setX (juce::jmax (0, r->getX()));

        if (geometry.floor.getWidth() > 0)
            r->setX (juce::jmin (r->getX(), geometry.floor.getWidth() - r->getWidth()));
    }
}

juce::Point<int> FloorThread::ptToFloor (juce::Point<int> p) const
{
    const auto g = copyGeometry();
    const int w = orDefault (editorWidth.load(), aspectWidth), h = orDefault (editorHeight.load(), aspectHeight);
    // The editor point is scaled by view size over editor size, the view origin is added and the
    // picture top is subtracted. Example: editor 653 × 146, view (452, 100, 653, 146), top −11
    // turn (10, 20) into (462, 131).
    return {g.view.getWidth() * p.x / w + g.view.getX(),
            g.view.getHeight() * p.y / h + g.view.getY() - g.picture.getY()};
}

bool FloorThread::hitTest (int x, int y, FloorHitTest& result)
{
    // A miss leaves kind nothing and null pointers, and only the tested point is kept.
    result = {};
    result.point = {x, y};

    // Held so that panels are not replaced while their rectangles and controls are read.
    const juce::ScopedLock sl (chain->getLock());

    for (int i = 0; i < chain->size(); ++i)
    {
        auto* panel = panelAt (*chain, i);

        if (panel == nullptr)
            continue;

        const auto r = panel->rectCollision();

        // The loop ends at the first panel still at the origin, so panels after it are not tested.
        if (r.getPosition().isOrigin())
            break; // not laid out yet

        // When the point is inside several panels, the last one wins because later matches
        // overwrite.
        if (r.contains (x, y))
        {
            result.panel = panel;
            // Counted from 1, so 0 means no panel.
            result.position = i + 1;
            result.kind = FloorHitTest::onPanel;
        }
    }

    if (result.panel == nullptr)
        return false;

    // A control takes precedence over the type-change area; when neither is hit the kind stays
    // onPanel.
    if (auto* ctrl = result.panel->hitTest (x, y))
    {
        result.ctrl = ctrl;
        result.kind = FloorHitTest::onControl;
    }
    else if (result.panel->getTypeChangeArea().contains (x, y))
    {
        result.kind = FloorHitTest::onTypeChange;
    }

    return true;
}
