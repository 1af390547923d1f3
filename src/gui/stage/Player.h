// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "audio/StageView.h"
#include "lib/Object3DGL.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace K390
{

/** The character behind a stage: asked before every frame which mesh of each body part to show.
    Called on the stage's "Player Thread". */
class PlayerListener
{
public:
    virtual ~PlayerListener() = default;

    /** `frame` counts the stage's 33 ms periods since its thread started. */
    virtual void preRenderProc (juce::int64 frame) = 0;
};

/** The meshes of a character: for each body part, its animation frames in order. Owned by the
    character, which keeps them until its stage stopped drawing. */
using StageObjects = std::vector<std::vector<const Object3DGL*>>;

/** A character's OpenGL view: draws its body parts about 30 times a second.

    The "Player Thread" is the stage's frame clock: every 4 ms it checks whether a 33 ms period
    passed; when one did and the stage is neither suspended nor off screen, it asks the listener
    for the frame's meshes and asks the OpenGL context for a frame. The context draws on its own
    thread from the values the message thread and the Player Thread publish: the frame of each
    part (atomics), the camera and the rotation (under a lock held only to copy them).

    When OpenGL cannot be used (no context within a few seconds of being shown, or a context
    without a usable version), isError() turns true and `onError` runs on the message thread; the
    view never touches components from another thread. Destroying the view stops its thread and
    detaches the context before returning, so the meshes may go right after it.
*/
class Player : public juce::Component,
               private juce::OpenGLRenderer,
               private juce::Thread,
               private juce::AsyncUpdater,
               private juce::Timer
{
public:
    static constexpr int maxParts = 16;
    static constexpr int pollMs = 4;

    /** How long a shown view may wait for its context before it counts as failed. */
    static constexpr int contextTimeoutMs = 4000;

    /** `listener` must outlive the view. `onError` runs on the message thread. */
    Player (PlayerListener& listener, std::function<void()> onError);
    ~Player() override;

    /** Stops the frame clock and closes the OpenGL context's window. Owners call it (or delete
        the view) while the view is still on its window: the framework's X11 context unhooks itself
        from the window only while it can still reach it, and a context closed after the view left
        its window leaves a dead listener behind that the next expose event calls. The view draws
        nothing afterwards. */
    void leaveWindow();

    //==============================================================================
    // Message thread
    /** The meshes to draw; null draws nothing. Must stay valid while the view exists. */
    void setObjArray (const StageObjects* objects);

    /** The colour each part is drawn in (white when not set). */
    void setPartColour (int part, juce::Colour colour);

    void setCenter (float x, float y, float z);
    void setRotation (float x, float y);
    void getRotation (float& x, float& y) const;
    void setDistance (float d);
    void setYOffset (float y);

    void suspend() noexcept { suspended.store (true); }
    void restart() noexcept { suspended.store (false); }
    bool isSuspended() const noexcept { return suspended.load(); }

    bool isReady() const noexcept { return ready.load(); }
    bool isError() const noexcept { return error.load(); }

    /** The number of frames drawn so far, and the time spent drawing them in microseconds (any
        thread; for measurements). */
    juce::int64 getFramesDrawn() const noexcept { return framesDrawn.load(); }
    juce::int64 getDrawingMicros() const noexcept { return drawingMicros.load(); }

    //==============================================================================
    // Any thread
    /** The mesh `frame` of body part `part` is drawn from the next frame on. */
    void setFrame (int part, int frame) noexcept;

    //==============================================================================
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void visibilityChanged() override { updateOnScreen(); }
    void parentHierarchyChanged() override;
    void resized() override { updateOnScreen(); }

    /** The OpenGL calls of one mesh polygon: a flat shade of the part's colour by the polygon's
        facing, so the solids read as solids without lighting. */
    class GLSink;

private:
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;
    void run() override;
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void updateOnScreen();
    void fail();

    PlayerListener& listener;
    std::function<void()> onError;
    juce::OpenGLContext context;

    std::atomic<const StageObjects*> objects{ nullptr };
    std::array<std::atomic<int>, maxParts> frames{};
    std::array<std::atomic<juce::uint32>, maxParts> colours{};

    mutable std::mutex cameraLock;
    StageCamera camera; // guarded by cameraLock

    float rotationX = 0.0f, rotationY = 0.0f; // message thread
    juce::Point<int> pressedAt;

    std::atomic<bool> suspended{ false }, onScreen{ false }, ready{ false }, error{ false };
    juce::ComponentPeer* lastPeer = nullptr; // message thread
    bool left = false;                        // message thread
    std::atomic<juce::int64> framesDrawn{ 0 }, drawingMicros{ 0 };
    juce::int64 shownSinceMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Player)
};

/** A still picture of a character, shown when the 3D stage is off or cannot run. A click while
    the stage setting is off runs `onClick` (the command that turns the stage on), asynchronously.
    Message thread. */
class PlayerDummy : public juce::Component
{
public:
    PlayerDummy()
    {
        setInterceptsMouseClicks (true, false);
        setOpaque (true);
    }

    void setImage (const juce::Image& image);
    const juce::Image& getImage() const noexcept { return image; }

    /** Runs on a click when the stage is off. */
    std::function<void()> onClick;
    std::function<bool()> isStageOn;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    juce::Image image;
};

/** A character's 92 x 75 stage as a component: always a still picture, and an OpenGL view on top
    when `withGL` is true (the application's 3D-stage setting); the view's window covers the
    picture on screen, and the picture stands for the view in the component's painting. It keeps the camera, rotation
   and part frames itself, so they survive without a view, and falls back to the still picture for good when the view
   fails. Derived characters answer preRenderProc(). Message thread, except setFrame() and preRenderProc(), which run on
   the view's thread.
*/
class PlayerProxy : public juce::Component, public PlayerListener
{
public:
    static constexpr int stageWidth = 92, stageHeight = 75;

    explicit PlayerProxy (bool withGL);
    ~PlayerProxy() override;

    void setDummyImage (const juce::Image& image) { dummy.setImage (image); }
    void setObjArray (const StageObjects* objects);
    void setPartColour (int part, juce::Colour colour);
    void setFrame (int part, int frame) noexcept;
    void setCenter (float x, float y, float z);
    void setRotation (float x, float y);
    void getRotation (float& x, float& y) const;
    void setDistance (float d);
    void setYOffset (float y);
    void suspend();
    void restart();

    /** The view's thread follows the transport (set by the character's frame logic). */
    void setSync (bool on) noexcept { sync.store (on); }
    bool getSync() const noexcept { return sync.load(); }
    bool isReady() const noexcept { return true; }

    /** Whether the still picture shows (no view, or the view failed). */
    bool isShowingStill() const noexcept { return showStill; }

    Player* getPlayer() const noexcept { return player.get(); }
    PlayerDummy& getDummy() noexcept { return dummy; }

    void resized() override;

    /** Stops and deletes the OpenGL view (the still picture shows from then on). Owners call it
        before they take the stage off its window (see Player::leaveWindow()); characters call it
        first in their destructors, before their meshes go. */
    void stopRendering();

private:
    void switchToStill();

    PlayerDummy dummy;
    std::unique_ptr<Player> player;
    std::atomic<Player*> livePlayer{ nullptr }; // the view while its thread may call setFrame()
    bool showStill = true;
    const StageObjects* objects = nullptr;
    std::array<juce::Colour, Player::maxParts> partColours;
    float centre[3]{};
    float rotationX = 0.0f, rotationY = 0.0f, distance = 0.0f, yOffset = 0.0f;
    std::atomic<bool> sync{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayerProxy)
};

} // namespace K390
