// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "VersionInf.h"

#include "lib/AppInfo.h"
#include "lib/VersionText.h"
#include "look/Palette.h"
#include "ResImages.h"
#include "YDialog.h"
#include "gui/component/EmbeddedPictures.h"
#include "lib/PictureScale.h"

namespace K390
{
namespace
{
// The fallback size is used when the embedded picture cannot be loaded.
constexpr int defaultWidth = 452;
constexpr int defaultHeight = 283;
constexpr int licenceLineHeight = 13;
} // namespace

VersionInf::VersionInf (const VersionInfo& p)
    : pedal (p)
{
    image = EmbeddedPictures::get (ResGlobal::version_png, ResGlobal::version_pngSize);
    setSize (image.isValid() ? image.getWidth() : defaultWidth, image.isValid() ? image.getHeight() : defaultHeight);
    setOpaque (true);
}

juce::String VersionInf::getSystemLine() const { return "System version: " + AppInfo::getVersionInfo(); }

// Until the pedal has answered the identity request, its version is not known.
juce::String VersionInf::getPedalLine() const
{
    // An empty pedal text is shown as "unknown".
    return "MPU version: " + (pedal.text.isNotEmpty() ? pedal.text : juce::String ("unknown"));
}

juce::StringArray VersionInf::getLicenceLines()
{
    // The third line is built at run time from the framework's own version string.
    return {VersionText::copyright, VersionText::licence,
            "Made with " + juce::SystemStats::getJUCEVersion() + ", licensed under GPLv3"};
}

// The box starts at (154, 241) and is 290 wide and three 13-px lines tall. removeFromTop gives the
// lines the bands 241–254, 254–267 and 267–280.
juce::Rectangle<int> VersionInf::getLicenceArea() { return {154, 241, 290, 3 * licenceLineHeight}; }

void VersionInf::paint (juce::Graphics& g)
{
    // The black fill shows through where there is no picture, so without one the window is black
    // with only the text.
    g.fillAll (juce::Colours::black);

    if (image.isValid())
        K390::PictureScale::drawAt (g, image, 0, 0);

    g.setColour (juce::Colours::white);
    g.setFont (12.5f);
    // The system line sits 14 px above the pedal line at the left of the picture's bottom band.
    g.drawText (getSystemLine(), 8, 220, 300, 16, juce::Justification::centredLeft);
    g.drawText (getPedalLine(), 8, 234, 300, 16, juce::Justification::centredLeft);

    g.setColour (Palette::textSecondary);
    g.setFont (Palette::font (Palette::smallSize));
    auto area = getLicenceArea();

    for (const auto& line : getLicenceLines())
        g.drawText (line, area.removeFromTop (licenceLineHeight), juce::Justification::centredRight);
}

void VersionInf::show (juce::Component* parent, const VersionInfo& pedal)
{
    // The content lives on the stack and the dialog does not own it; YRunPlainDialog returns only
    // after the modal loop ends, before the content is destroyed.
    VersionInf content (pedal);
    YRunPlainDialog ("Version Info", content, parent);
}

} // namespace K390
