// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "CpuMeter.h"

#include "EmbeddedPictures.h"
#include "ResImages.h"
#include "lib/PictureScale.h"

namespace K390
{

// The skin sets the component's size, so the meter's bounds always match the face picture it
// paints.
CpuMeter::CpuMeter (const juce::File& statFile)
    : resource (statFile),
      skin (EmbeddedPictures::get (ResGlobal::cpumeter_skin_png, ResGlobal::cpumeter_skin_pngSize)),
      bar (EmbeddedPictures::get (ResGlobal::cpumeter_png, ResGlobal::cpumeter_pngSize))
{
    // Opaque is true because paint first fills the whole area in black.
    setOpaque (true);
    setSize (skin.getWidth(), skin.getHeight());
}

void CpuMeter::measure()
{
    // The timer calls this once per period. The load keeps this reading until the next call, and
    // repaint shows it.
    resource.IntervalMPU();
    load = resource.getCPUResource();
    repaint();
}

// Load is clamped to 0..1 and then floored. For example, 100 px at 0.347 gives 34, at 1.3 gives
// 100, and below 0 gives 0.
int CpuMeter::litWidth (int barWidth, float loadToShow) noexcept
{
    return (int) std::floor ((float) barWidth * juce::jlimit (0.0f, 1.0f, loadToShow));
}

void CpuMeter::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    PictureScale::drawAt (g, skin, 0, 0);

    // The bar is cropped from its left edge to `lit` pixels and drawn at barX, barY, so it fills
    // from the left. At zero load nothing is drawn over the skin.
    if (const int lit = litWidth (bar.getWidth(), load); lit > 0)
        PictureScale::draw (g, bar, barX, barY, lit, bar.getHeight(), 0, 0, lit, bar.getHeight());
}

//==============================================================================
CpuMeterWindow::CpuMeterWindow (juce::Component* ownerToFront, const juce::File& statFile)
    : juce::DialogWindow ("CPU Meter", juce::Colours::black, false, false),
      owner (ownerToFront)
{
    // The raw pointer is taken before ownership passes to the window, which then deletes the
    // meter.
    auto content = std::make_unique<CpuMeter> (statFile);
    meter = content.get();
    setUsingNativeTitleBar (false);
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);
    setContentOwned (content.release(), true);
    setResizable (false, false);
    setAlwaysOnTop (true);
    // Centring uses the size the window took from its content, since setContentOwned was asked to
    // resize to fit.
    centreWithSize (getWidth(), getHeight());
}

void CpuMeterWindow::show()
{
    meter->start();

    // The window is added to the desktop only once. Later shows just make it visible again.
    if (! isOnDesktop())
        addToDesktop (getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowAppearsOnTaskbar);

    setVisible (true);
    toFront (true);
}

void CpuMeterWindow::closeButtonPressed()
{
    // Stopping the timer means no measurements are taken while the window is hidden. `owner` is a
    // SafePointer, so it reads null once the owner is deleted.
    meter->stop();
    setVisible (false);

    if (owner != nullptr)
        owner->toFront (true);
}

} // namespace K390
