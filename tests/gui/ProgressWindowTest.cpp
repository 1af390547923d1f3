#include "gui/component/ProgressWindow.h"

#include <gtest/gtest.h>

using K390::ProgressWindow;

namespace
{
struct Listener : ProgressWindowListener
{
    float getCurrentPercentage() override { return fraction; }
    void cancelProgressWindow() override { ++cancels; }
    bool isProgressEnd() override { return ended; }

    float fraction = 0.0f;
    bool ended = false;
    int cancels = 0;
};
} // namespace

TEST (ProgressWindow, ListenerThatHasEndedClosesTheDialogAtTheFirstTick)
{
    for (bool initializing : { false, true })
    {
        Listener listener;
        listener.ended = true;
        listener.fraction = 1.0f;

        const auto started = juce::Time::getMillisecondCounterHiRes();
        ProgressWindow::show (&listener, nullptr, initializing);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);

        // Only the "Processing..." form asks its listener to cancel once the dialog has closed.
        EXPECT_EQ (listener.cancels, initializing ? 0 : 1);
    }
}

TEST (ProgressWindow, FillsTheBarToTheReportedFraction)
{
    Listener listener;
    listener.fraction = 0.5f;
    ProgressWindow window (&listener);
    ASSERT_EQ (window.getWidth(), 300);
    ASSERT_EQ (window.getHeight(), 79);

    // Wait for a tick to read the fraction.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (120);
    EXPECT_FLOAT_EQ (window.getFraction(), 0.5f);

    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    const auto filled = image.getPixelAt (28 + 40, 24 + 20);
    const auto empty = image.getPixelAt (28 + 200, 24 + 20);

    EXPECT_GT (filled.getRed(), 150) << "amber inside the filled half";
    EXPECT_LT (empty.getBrightness(), 0.25f) << "the dark slot beyond it";
}
