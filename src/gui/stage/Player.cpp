// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Player.h"
#include "GLAvailability.h"
#include "lib/PictureScale.h"
#include "look/Palette.h"

#include <cmath>

namespace K390
{
using namespace juce::gl;

//==============================================================================
class Player::GLSink : public PolygonSink
{
public:
    // The colour is kept as float components for glColor3f, and alpha is dropped.
    explicit GLSink (juce::Colour c) : red (c.getFloatRed()), green (c.getFloatGreen()), blue (c.getFloatBlue()) {}

    void polygon (const float* v, int numVertices) override
    {
        // The facing of the polygon towards a light above and in front sets its shade (both
        // sides lit alike: the meshes do not agree on a winding).
        const float ax = v[3] - v[0], ay = v[4] - v[1], az = v[5] - v[2];
        const float bx = v[6] - v[0], by = v[7] - v[1], bz = v[8] - v[2];
        // The normal is the cross product of the first two edges, so v must hold at least three
        // vertices as x, y, z triples.
        const float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
        const float length = std::sqrt (nx * nx + ny * ny + nz * nz);
        // The light direction (0.3, 0.75, 0.59) is close to unit length. Taking the absolute value
        // lights both faces, and a degenerate polygon with no normal is lit fully. A normal
        // straight up gives a facing of 0.75.
        const float facing = length > 0.0f ? std::abs (nx * 0.3f + ny * 0.75f + nz * 0.59f) / length : 1.0f;
        // The shade runs from 0.45 for a polygon edge-on to the light up to 1.0. A facing of 0.75
        // gives 0.8625.
        const float shade = 0.45f + 0.55f * facing;

        glColor3f (red * shade, green * shade, blue * shade);
        glBegin (GL_POLYGON);

        for (int i = 0; i < numVertices; ++i)
            glVertex3f (v[3 * i], v[3 * i + 1], v[3 * i + 2]);

        glEnd();
    }

private:
    float red, green, blue;
};

//==============================================================================
Player::Player (PlayerListener& l, std::function<void()> errorCallback)
    : juce::Thread ("Player Thread"),
      listener (l),
      onError (std::move (errorCallback))
{
    // Every part starts opaque white until setPartColour() gives it a colour.
    for (auto& c : colours)
        c.store (0xffffffffu);

    // Not opaque and with nothing to paint: the still picture behind shows in the component's
    // painting (a screenshot), while on screen the context's window covers it.
    setOpaque (false);
    context.setRenderer (this);
    context.setComponentPaintingEnabled (false);
    // With continuous repainting off, frames are drawn only when run() asks for one through
    // triggerRepaint().
    context.setContinuousRepainting (false);
    context.attachTo (*this);
    // The thread and the 250 ms timer start at once, but run() draws nothing until the context is
    // ready and the view is on screen.
    startThread();
    startTimer (250);
}

Player::~Player() { leaveWindow(); }

void Player::leaveWindow()
{
    // Repeated calls do nothing, such as the destructor's call after an owner already called it.
    if (left)
        return;

    left = true;
    // The order matters. First run() is suspended so it stops producing frames. Then the timer
    // stops and any pending error update is dropped, so no error callback is posted after leaving.
    // Finally the thread is waited for, and only then is the context it triggered repaints on
    // detached.
    suspended.store (true);
    stopTimer();
    cancelPendingUpdate();

    // The frame clock waits on nothing but its own poll, so it ends within one: waited for
    // rather than stopped by force.
    stopThread (-1);
    context.detach();
}

void Player::parentHierarchyChanged()
{
    auto* peer = getPeer();

    // Every owner takes the view off its window through leaveWindow() first; a view that lost its
    // window with the context attached is a fault of the owner, and the dead listener it leaves
    // crashes the next expose event.
    if (peer == nullptr && lastPeer != nullptr && ! left)
    {
        juce::Logger::writeToLog ("Stage: a view left its window with its OpenGL context open");
        jassertfalse;
    }

    // The peer is remembered so the next change can tell a lost window from one never held.
    lastPeer = peer;
    updateOnScreen();
}

//==============================================================================
void Player::setObjArray (const StageObjects* newObjects) { objects.store (newObjects); }

void Player::setPartColour (int part, juce::Colour colour)
{
    if (juce::isPositiveAndBelow (part, maxParts))
        colours[(size_t) part].store (colour.getARGB());
}

// Relaxed order is enough: each part's frame is a single value the render reads on its own, with
// no other data tied to it.
void Player::setFrame (int part, int frame) noexcept
{
    if (juce::isPositiveAndBelow (part, maxParts))
        frames[(size_t) part].store (frame, std::memory_order_relaxed);
}

void Player::setCenter (float x, float y, float z)
{
    const std::lock_guard<std::mutex> hold (cameraLock);
    camera.centre[0] = x;
    camera.centre[1] = y;
    camera.centre[2] = z;
}

void Player::setRotation (float x, float y)
{
    // The committed rotation is kept apart from the camera. getRotation() and each new drag
    // therefore start from the last set or released value, not from the middle of a drag.
    rotationX = x;
    rotationY = y;
    const std::lock_guard<std::mutex> hold (cameraLock);
    camera.rotateX = x;
    camera.rotateY = y;
}

void Player::getRotation (float& x, float& y) const
{
    x = rotationX;
    y = rotationY;
}

void Player::setDistance (float d)
{
    const std::lock_guard<std::mutex> hold (cameraLock);
    camera.distance = d;
}

void Player::setYOffset (float y)
{
    const std::lock_guard<std::mutex> hold (cameraLock);
    camera.yOffset = y;
}

//==============================================================================
void Player::mouseDown (const juce::MouseEvent& e) { pressedAt = e.getPosition(); }

void Player::mouseDrag (const juce::MouseEvent& e)
{
    // A drag turns only the camera. The turn counts from the press point and the rotation
    // committed before it, and it is committed on release.
    const auto [x, y] = StageDrag::rotationAfter (pressedAt.x, pressedAt.y, e.x, e.y, (int) rotationX, (int) rotationY);
    const std::lock_guard<std::mutex> hold (cameraLock);
    camera.rotateX = (float) x;
    camera.rotateY = (float) y;
}

void Player::mouseUp (const juce::MouseEvent& e)
{
    const auto [x, y] = StageDrag::rotationAfter (pressedAt.x, pressedAt.y, e.x, e.y, (int) rotationX, (int) rotationY);
    setRotation ((float) x, (float) y);
}

void Player::updateOnScreen()
{
    // A component of zero width or height counts as off screen.
    const bool showing = isShowing() && getWidth() > 0 && getHeight() > 0;

    // The time is taken only on the change to showing, so the context timeout counts from the
    // latest appearance.
    if (showing && ! onScreen.load())
        shownSinceMs = juce::Time::currentTimeMillis();

    onScreen.store (showing);
}

void Player::timerCallback()
{
    updateOnScreen();

    // A view on screen whose context never came up cannot draw: the still picture takes over.
    if (! ready.load() && ! error.load() && onScreen.load()
        && juce::Time::currentTimeMillis() - shownSinceMs > contextTimeoutMs)
        fail();
}

void Player::fail()
{
    // This may run on the context's thread; the async update carries the failure over to the
    // message thread.
    error.store (true);
    triggerAsyncUpdate();
}

void Player::handleAsyncUpdate()
{
    // The timer is stopped so it cannot report again after the failure.
    stopTimer();

    // Posted once more: the owner deletes this view in answer, which must not happen while one of
    // its own functions runs.
    if (onError != nullptr)
        juce::MessageManager::callAsync (onError);
}

//==============================================================================
void Player::run()
{
    StageFrameClock clock;
    clock.start (juce::Time::currentTimeMillis());

    while (! threadShouldExit())
    {
        juce::int64 frame = 0;

        // Frames are skipped while suspended, off screen or before the context is ready. The clock
        // is polled only when all three allow drawing, and poll() gives the due frame's number.
        if (! suspended.load() && onScreen.load() && ready.load()
            && clock.poll (juce::Time::currentTimeMillis(), frame))
        {
            listener.preRenderProc (frame);
            context.triggerRepaint();
        }

        wait (pollMs);
    }
}

void Player::newOpenGLContextCreated()
{
    const auto* version = glGetString (GL_VERSION);

    // A missing version string or a pending GL error means the context cannot be used, so the view
    // falls back to the still picture.
    if (version == nullptr || glGetError() != GL_NO_ERROR)
    {
        fail();
        return;
    }

    Object3DGL::InitGLExt();
    // ready follows whether Object3DGL's extension setup succeeded. If it stays false, the timer
    // fails the view after the timeout.
    ready.store (Object3DGL::IsGLInit());
}

// ready is cleared so renderOpenGL() and run() stop drawing before the context goes.
void Player::openGLContextClosing() { ready.store (false); }

void Player::renderOpenGL()
{
    if (! ready.load())
        return;

    const auto began = juce::Time::getHighResolutionTicks();

    // The viewport is in physical pixels: a 200 by 150 view at scale 1.5 gives 300 by 225.
    const auto scale = (float) context.getRenderingScale();
    const int width = juce::roundToInt (scale * (float) getWidth());
    const int height = juce::roundToInt (scale * (float) getHeight());

    glViewport (0, 0, width, height);
    // The view is cleared to fully transparent before the table check, so a view with no meshes
    // still shows an empty frame.
    glClearColor (0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth (1.0);
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const auto* parts = objects.load();

    if (parts == nullptr)
        return;

    StageCamera view;
    {
        // The camera is copied under the lock and used without it, so message-thread setters wait
        // only for the copy.
        const std::lock_guard<std::mutex> hold (cameraLock);
        view = camera;
    }

    glEnable (GL_DEPTH_TEST);
    glDepthFunc (GL_LEQUAL);
    glEnable (GL_BLEND);
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel (GL_SMOOTH);
    glDisable (GL_CULL_FACE);
    glDisable (GL_LIGHTING);
    glDisable (GL_TEXTURE_2D);
    glUseProgram (0);

    glMatrixMode (GL_PROJECTION);
    glLoadMatrixf (StageCamera::projection (width, height).m.data());
    glMatrixMode (GL_MODELVIEW);
    glLoadMatrixf (view.modelView().m.data());

    // Parts are capped at maxParts because frames and colours hold that many entries; any further
    // parts are not drawn.
    const int numParts = juce::jmin ((int) parts->size(), maxParts);

    for (int i = 0; i < numParts; ++i)
    {
        const auto& meshes = (*parts)[(size_t) i];
        const int frame = frames[(size_t) i].load (std::memory_order_relaxed);

        // A frame out of range (say -1, or 4 for a part of 4 meshes) or a null mesh leaves that
        // part undrawn this frame.
        if (! juce::isPositiveAndBelow (frame, (int) meshes.size()) || meshes[(size_t) frame] == nullptr)
            continue;

        GLSink sink (juce::Colour (colours[(size_t) i].load()));
        glPushMatrix();
        meshes[(size_t) frame]->show (sink);
        glPopMatrix();
    }

    // Drawing is complete only once the driver has carried out the calls.
    glFinish();
    // Drawing time and frame count accumulate, so their quotient is the mean time per frame.
    drawingMicros.fetch_add ((juce::int64) (
        1.0e6 * juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - began)));
    framesDrawn.fetch_add (1);
}

//==============================================================================
void PlayerDummy::setImage (const juce::Image& newImage)
{
    image = newImage;
    repaint();
}

void PlayerDummy::paint (juce::Graphics& g)
{
    // The well colour fills the area behind the picture, and alone when there is no valid image.
    g.fillAll (Palette::well);

    if (image.isValid())
        PictureScale::drawAt (g, image, 0, 0);
}

void PlayerDummy::mouseDown (const juce::MouseEvent&)
{
    // A click acts only when the stage is off, or when no check is set. It is posted so onClick
    // runs after the mouse event, and not at all if the dummy was deleted meanwhile.
    if (onClick != nullptr && (isStageOn == nullptr || ! isStageOn()))
        juce::MessageManager::callAsync (
            [safe = juce::Component::SafePointer<PlayerDummy> (this)]
            {
                if (safe != nullptr && safe->onClick != nullptr)
                    safe->onClick();
            });
}

//==============================================================================
PlayerProxy::PlayerProxy (bool withGL)
{
    partColours.fill (juce::Colours::white);
    // The still picture is always made, and a view added after it lies on top.
    dummy.setBounds (0, 0, stageWidth, stageHeight);
    addAndMakeVisible (dummy);

    // Without a suitable GLX configuration, no view is made and the still picture stays.
    if (withGL && ! GLAvailability::hasStageConfig())
        juce::Logger::writeToLog ("Stage: the display offers no OpenGL (GLX) configuration; showing still pictures");
    else if (withGL)
    {
        player = std::make_unique<Player> (*this,
                                           [safe = juce::Component::SafePointer<PlayerProxy> (this)]
                                           {
                                               if (safe != nullptr)
                                                   safe->switchToStill();
                                           });
        player->setBounds (0, 0, stageWidth, stageHeight);
        addAndMakeVisible (*player);
        // livePlayer is the view setFrame() reaches, and setFrame() is called by preRenderProc()
        // on the view's thread.
        livePlayer.store (player.get());
        showStill = false;
    }
}

PlayerProxy::~PlayerProxy() { stopRendering(); }

void PlayerProxy::stopRendering()
{
    // livePlayer is cleared before the view is destroyed, so setFrame() no longer reaches it.
    // Destroying the view waits for its thread through leaveWindow().
    livePlayer.store (nullptr);
    player.reset();
}

// This is reached from the view's error callback, posted to the message thread.
void PlayerProxy::switchToStill()
{
    stopRendering();
    showStill = true;
    repaint();
    juce::Logger::writeToLog ("Stage " + getName() + ": OpenGL cannot be used here; showing the still picture");
}

void PlayerProxy::resized()
{
    dummy.setBounds (0, 0, stageWidth, stageHeight);

    if (player != nullptr)
        player->setBounds (0, 0, stageWidth, stageHeight);
}

void PlayerProxy::setObjArray (const StageObjects* newObjects)
{
    // The proxy keeps its own copy of each value set, so the values hold even without a view.
    objects = newObjects;

    if (player != nullptr)
        player->setObjArray (newObjects);
}

void PlayerProxy::setPartColour (int part, juce::Colour colour)
{
    // The proxy keeps a colour only for a valid part, and the view checks the index again itself.
    if (juce::isPositiveAndBelow (part, Player::maxParts))
        partColours[(size_t) part] = colour;

    if (player != nullptr)
        player->setPartColour (part, colour);
}

void PlayerProxy::setFrame (int part, int frame) noexcept
{
    if (auto* p = livePlayer.load())
        p->setFrame (part, frame);
}

void PlayerProxy::setCenter (float x, float y, float z)
{
    centre[0] = x;
    centre[1] = y;
    centre[2] = z;

    if (player != nullptr)
        player->setCenter (x, y, z);
}

void PlayerProxy::setRotation (float x, float y)
{
    rotationX = x;
    rotationY = y;

    if (player != nullptr)
        player->setRotation (x, y);
}

void PlayerProxy::getRotation (float& x, float& y) const
{
    // With a view, its committed rotation is read; without one, the proxy's own.
    if (player != nullptr)
        player->getRotation (x, y);
    else
    {
        x = rotationX;
        y = rotationY;
    }
}

void PlayerProxy::setDistance (float d)
{
    distance = d;

    if (player != nullptr)
        player->setDistance (d);
}

void PlayerProxy::setYOffset (float y)
{
    yOffset = y;

    if (player != nullptr)
        player->setYOffset (y);
}

void PlayerProxy::suspend()
{
    // Without a view, suspend and restart do nothing.
    if (player != nullptr)
        player->suspend();
}

void PlayerProxy::restart()
{
    if (player != nullptr)
        player->restart();
}

} // namespace K390
