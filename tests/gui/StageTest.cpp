// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The OpenGL stages under Xvfb (Mesa's software renderer): a known quad at the camera's target
// lands in the middle pixels, the drummer and the bassist appear inside their stages, stages are
// made and destroyed while they render (clean under the sanitizers), dragging turns the view, and
// without OpenGL the still picture shows and a click on it asks for the stage.

#include "gui/stage/Characters.h"
#include "gui/stage/Player.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>

using namespace K390;

namespace
{
void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** Runs the message loop until `done` or `timeoutMs` passed. */
template <typename Done>
bool pumpUntil (Done done, int timeoutMs = 8000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        pump (10);
    }

    return true;
}

/** The pixels of `c` on screen, read from the X server. */
juce::Image grab (juce::Component& c)
{
    juce::Image out (juce::Image::RGB, c.getWidth(), c.getHeight(), true);
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    const auto at = c.getScreenPosition();
    auto* image = XGetImage (display, DefaultRootWindow (display), at.x, at.y, (unsigned) c.getWidth(),
                             (unsigned) c.getHeight(), AllPlanes, ZPixmap);

    if (image != nullptr)
    {
        for (int y = 0; y < c.getHeight(); ++y)
            for (int x = 0; x < c.getWidth(); ++x)
            {
                const auto p = XGetPixel (image, x, y);
                out.setPixelAt (x, y, juce::Colour ((juce::uint8) (p >> 16), (juce::uint8) (p >> 8), (juce::uint8) p));
            }

        XDestroyImage (image);
    }

    XCloseDisplay (display);
    return out;
}

/** A stage with one part whose only mesh is `mesh`, counting the frames it was asked for. */
struct OneMeshStage : PlayerProxy
{
    explicit OneMeshStage (bool withGL, const Object3DGL* mesh) : PlayerProxy (withGL)
    {
        objects.push_back ({ mesh });
        setObjArray (&objects);
    }

    ~OneMeshStage() override { stopRendering(); }

    void preRenderProc (juce::int64) override { asked.fetch_add (1); }

    StageObjects objects;
    std::atomic<int> asked{ 0 };
};

/** A quad of side 2 h facing the camera, centred at the origin. */
std::unique_ptr<Object3DGL> quadAtOrigin (float h)
{
    juce::MemoryOutputStream out;
    out.writeInt (0);
    out.writeInt (16);

    for (float v : { -h, -h, 0.0f, h, -h, 0.0f, h, h, 0.0f, -h, h, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f })
        out.writeFloat (v);

    auto mesh = std::make_unique<Object3DGL>();
    mesh->openYxBin (out.getMemoryBlock());
    return mesh;
}

/** A window holding stages at known places. */
struct StageWindow : juce::Component
{
    StageWindow()
    {
        setBounds (40, 40, 400, 200);
        setOpaque (true);
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

/** Waits until `stage` drew a few frames; false when OpenGL never came up or the display has none
    (the stage then made no view). */
bool drawsFrames (PlayerProxy& stage)
{
    return stage.getPlayer() != nullptr
           && pumpUntil ([&] { return stage.getPlayer() == nullptr || stage.getPlayer()->getFramesDrawn() >= 4; })
           && stage.getPlayer() != nullptr;
}

#define SKIP_WITHOUT_GL(stage)                                                                                         \
    if (! drawsFrames (stage))                                                                                         \
        GTEST_SKIP() << "no OpenGL context could be made on this display (run under xvfb-run -a -s \"-screen 0 "       \
                        "1280x1024x24 +extension GLX\")";

int brightness (juce::Colour c) { return juce::jmax (c.getRed(), c.getGreen(), c.getBlue()); }

/** The share of pixels of `image` brighter than the background. */
double litShare (const juce::Image& image)
{
    int lit = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            lit += brightness (image.getPixelAt (x, y)) > 40 ? 1 : 0;

    return (double) lit / (double) (image.getWidth() * image.getHeight());
}
} // namespace

TEST (Stage, AQuadAtTheCameraTargetLandsInTheMiddlePixels)
{
    StageWindow window;
    const auto quad = quadAtOrigin (0.02f);
    OneMeshStage stage (true, quad.get());
    stage.setBounds (20, 20, 92, 75);
    window.addAndMakeVisible (stage);
    stage.restart();
    SKIP_WITHOUT_GL (stage);

    const auto pixels = grab (stage);
    ASSERT_TRUE (pixels.isValid());

    // The quad is white, shaded by its facing; the rest of the stage is cleared to black.
    for (auto [x, y] : { std::pair{ 46, 37 }, { 45, 36 }, { 47, 38 } })
        EXPECT_GT (brightness (pixels.getPixelAt (x, y)), 120) << x << "," << y;

    for (auto [x, y] : { std::pair{ 2, 2 }, { 89, 2 }, { 2, 72 }, { 89, 72 }, { 46, 5 }, { 10, 37 } })
        EXPECT_LT (brightness (pixels.getPixelAt (x, y)), 20) << x << "," << y;

    EXPECT_GT (stage.asked.load(), 0);
}

TEST (Stage, TheDrummerAndTheBassistStandInsideTheirStages)
{
    StageCharacter::setResourceFolder (juce::File (QEL_TEST_SHARE_DIR).getChildFile ("resources"));
    StageWindow window;
    Drummer drummer (nullptr, nullptr, true, {});
    Bassist bassist (nullptr, nullptr, true, {});
    drummer.setBounds (20, 20, 92, 75);
    bassist.setBounds (200, 20, 92, 75);
    window.addAndMakeVisible (drummer);
    window.addAndMakeVisible (bassist);
    drummer.start();
    bassist.start();
    SKIP_WITHOUT_GL (drummer);
    ASSERT_TRUE (drawsFrames (bassist));

    for (auto* stage : { static_cast<StageCharacter*> (&drummer), static_cast<StageCharacter*> (&bassist) })
    {
        const auto pixels = grab (*stage);
        juce::PNGImageFormat png;
        juce::FileOutputStream out (
            juce::File (QEL_TEST_OUTPUT_DIR).getChildFile ("stage-" + stage->getName() + ".png"));
        out.setPosition (0);
        out.truncate();
        png.writeImageToStream (
            pixels.rescaled (4 * pixels.getWidth(), 4 * pixels.getHeight(), juce::Graphics::lowResamplingQuality), out);

        // The figure fills a fair part of the stage without spilling over its edges.
        const double share = litShare (pixels);
        EXPECT_GT (share, 0.15) << stage->getName();
        EXPECT_LT (share, 0.75) << stage->getName();

        int litEdge = 0;

        for (int x = 0; x < pixels.getWidth(); ++x)
            litEdge += brightness (pixels.getPixelAt (x, 0)) > 40 ? 1 : 0;

        EXPECT_LT (litEdge, pixels.getWidth() / 3) << stage->getName() << ": cut off at the top";
    }
}

TEST (Stage, StagesComeAndGoWhileTheyRender)
{
    StageWindow window;
    const auto quad = quadAtOrigin (0.05f);
    auto first = std::make_unique<OneMeshStage> (true, quad.get());
    first->setBounds (10, 10, 92, 75);
    window.addAndMakeVisible (*first);
    SKIP_WITHOUT_GL (*first);

    // The first stage goes while a second one renders, then stages come and go in turn.
    for (int round = 0; round < 6; ++round)
    {
        auto second = std::make_unique<OneMeshStage> (true, quad.get());
        second->setBounds (120, 10, 92, 75);
        window.addAndMakeVisible (*second);
        ASSERT_TRUE (drawsFrames (*second)) << round;
        first.reset();
        pump (60);
        const auto before = second->getPlayer()->getFramesDrawn();
        ASSERT_TRUE (pumpUntil ([&] { return second->getPlayer()->getFramesDrawn() > before + 2; })) << round;
        first = std::move (second);
    }

    // Suspended, a stage draws no frames and asks for none.
    first->suspend();
    pump (100);
    const auto asked = first->asked.load();
    const auto drawn = first->getPlayer()->getFramesDrawn();
    pump (200);
    EXPECT_EQ (first->asked.load(), asked);
    EXPECT_EQ (first->getPlayer()->getFramesDrawn(), drawn);
    first->restart();
    EXPECT_TRUE (pumpUntil ([&] { return first->asked.load() > asked; }));
}

TEST (Stage, DraggingTurnsTheViewFourPixelsADegree)
{
    const auto quad = quadAtOrigin (0.05f);
    OneMeshStage stage (true, quad.get());
    stage.setBounds (0, 0, 92, 75);
    stage.setRotation (0.0f, 350.0f);

    if (stage.getPlayer() == nullptr)
        GTEST_SKIP() << "no OpenGL on this display: the stage made no view to drag";

    auto& view = *stage.getPlayer();

    auto at = [&] (int x, int y)
    {
        const juce::Point<float> p ((float) x, (float) y);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view,
                                 juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
    };

    view.mouseDown (at (10, 10));
    view.mouseDrag (at (30, 10));
    float x = -1.0f, y = -1.0f;
    stage.getRotation (x, y);
    EXPECT_EQ (y, 350.0f) << "the rotation is kept only when the mouse is released";

    view.mouseUp (at (50, 18)); // 40 pixels right, 8 down
    stage.getRotation (x, y);
    EXPECT_EQ (x, 2.0f);
    EXPECT_EQ (y, 0.0f); // 350 + 10 wraps to 0
}

TEST (Stage, WithoutTheStageTheStillShowsAndAClickAsksForTheStage)
{
    StageWindow window;
    juce::Image still (juce::Image::ARGB, 92, 75, true);
    still.clear (still.getBounds(), juce::Colours::orange);

    Drummer drummer (nullptr, nullptr, false, still);
    drummer.setBounds (20, 20, 92, 75);
    window.addAndMakeVisible (drummer);

    EXPECT_EQ (drummer.getPlayer(), nullptr);
    EXPECT_TRUE (drummer.isShowingStill());
    EXPECT_TRUE (drummer.getDummy().isVisible());
    EXPECT_TRUE (drummer.getObjects().empty()) << "no meshes are loaded without a view";

    bool stageOn = false;
    int clicks = 0;
    drummer.getDummy().isStageOn = [&] { return stageOn; };
    drummer.getDummy().onClick = [&] { ++clicks; };

    const juce::Point<float> p (10.0f, 10.0f);
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), p,
                                  juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &drummer.getDummy(), &drummer.getDummy(), juce::Time::getCurrentTime(), p,
                                  juce::Time::getCurrentTime(), 1, false);
    drummer.getDummy().mouseDown (press);
    EXPECT_EQ (clicks, 0) << "the command runs asynchronously";
    pump (50);
    EXPECT_EQ (clicks, 1);

    stageOn = true;
    drummer.getDummy().mouseDown (press);
    pump (50);
    EXPECT_EQ (clicks, 1) << "a click does nothing while the stage is on";

    pump (100);
    const auto pixels = grab (drummer);
    ASSERT_TRUE (pixels.isValid());
    EXPECT_EQ (pixels.getPixelAt (46, 37), juce::Colours::orange);
}
