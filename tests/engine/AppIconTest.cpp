// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
const juce::File iconFolder (QEL_TEST_ICON_DIR);

/** The mean difference of the channels of two pictures of one size, 0 to 255. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    double total = 0.0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            total += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                     + std::abs (p.getBlue() - q.getBlue()) + std::abs (p.getAlpha() - q.getAlpha());
        }
    }

    return total / (4.0 * a.getWidth() * a.getHeight());
}
} // namespace

TEST (AppIcon, EveryThemeSizeIsDrawnSquareAndTheSvgDrawsTheSamePicture)
{
    for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256, 512 })
    {
        const auto png =
            juce::ImageFileFormat::loadFrom (iconFolder.getChildFile ("icon-" + juce::String (size) + ".png"));
        ASSERT_TRUE (png.isValid()) << size;
        EXPECT_EQ (png.getBounds(), juce::Rectangle<int> (size, size));
        EXPECT_EQ (png.getPixelAt (0, 0).getAlpha(), 0) << "the corners are transparent, as the tile is rounded";
        EXPECT_EQ (png.getPixelAt (size / 2, size / 2).getAlpha(), 255);
    }

    // The SVG (512 units square), drawn by the framework's own reader at 128 pixels, is the
    // 128-pixel picture.
    const auto svg = juce::parseXML (iconFolder.getChildFile ("icon.svg"));
    ASSERT_NE (svg, nullptr);
    const auto drawable = juce::Drawable::createFromSVG (*svg);
    ASSERT_NE (drawable, nullptr);

    juce::Image fromSvg (juce::Image::ARGB, 128, 128, true);
    {
        juce::Graphics g (fromSvg);
        drawable->draw (g, 1.0f, juce::AffineTransform::scale (128.0f / 512.0f));
    }

    const auto png = juce::ImageFileFormat::loadFrom (iconFolder.getChildFile ("icon-128.png"));
    EXPECT_LT (meanDifference (fromSvg, png), 3.0);

    // ... and not just any picture: a blank one or the icon moved by a few pixels differ clearly.
    EXPECT_GT (meanDifference (juce::Image (juce::Image::ARGB, 128, 128, true), png), 30.0);
    juce::Image moved (juce::Image::ARGB, 128, 128, true);
    {
        juce::Graphics g (moved);
        drawable->draw (g, 1.0f, juce::AffineTransform::scale (128.0f / 512.0f).translated (6.0f, 0.0f));
    }
    EXPECT_GT (meanDifference (moved, png), 3.0 * 2);
}
