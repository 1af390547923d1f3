// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/component/Splash.h"

#include <gtest/gtest.h>

// `hideAfter` returns only once the splash has stayed up for the given time. The 950 ms bound
// leaves slack for timer resolution.
TEST (Splash, StaysUpForTheMinimumTimeHoweverFastStartupIs)
{
    K390::Splash splash;
    splash.showSplash();
    EXPECT_TRUE (splash.isOnDesktop());
    EXPECT_EQ (splash.getWidth(), 452);
    EXPECT_EQ (splash.getHeight(), 283);

    const auto shown = juce::Time::getMillisecondCounterHiRes();
    splash.hideAfter (1000);
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - shown, 950.0);
    EXPECT_FALSE (splash.isVisible());
}
