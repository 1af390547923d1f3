// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Splash.h"

#include "ResImages.h"
#include "lib/AppInfo.h"
#include "gui/component/EmbeddedPictures.h"
#include "lib/PictureScale.h"

namespace K390
{

Splash::Splash()
{
    image = EmbeddedPictures::get (ResGlobal::version_png, ResGlobal::version_pngSize);
    setOpaque (true);
}

void Splash::showSplash()
{
    setName ("Qel");
    setAlwaysOnTop (true);
    setVisible (true);
    centreWithSize (image.getWidth(), image.getHeight());
    addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    toFront (false);

    // Let the window appear and paint before start-up continues.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    // The start time is taken after the 30 ms dispatch, so the minimum in hideAfter counts from
    // when the window could first paint.
    shownAt = juce::Time::getMillisecondCounterHiRes();
}

void Splash::hideAfter (int minimumMs)
{
    if (isVisible())
    {
        // Example: shown at 1000 ms with a 1500 ms minimum, a call at 1800 ms dispatches messages
        // for 700 ms; a call after 2500 ms hides at once. A splash that is not visible is left
        // alone.
        const double remaining = shownAt + minimumMs - juce::Time::getMillisecondCounterHiRes();

        if (remaining > 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) std::ceil (remaining));

        setVisible (false);
    }
}

void Splash::paint (juce::Graphics& g)
{
    K390::PictureScale::drawAt (g, image, 0, 0);
    g.setColour (juce::Colours::white);
    g.setFont (12.5f);
    // The version text sits at a fixed spot on the picture, 234 px down.
    g.drawText ("System version: " + AppInfo::getVersionInfo(), 8, 234, 300, 16, juce::Justification::centredLeft);
}

} // namespace K390
