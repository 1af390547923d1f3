// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Renders the effects editor with the default patch to PNG files in the test build folder
// ("editor-default-patch.png" at its size, and the whole floor), for looking at the floor as a
// user sees it. The checks are on what a picture must show, not on its exact pixels.

#include "support/EditorContent.h"

#include <gtest/gtest.h>

namespace
{
void save (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (QEL_TEST_OUTPUT_DIR).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** How much of the picture differs clearly from the floor's own dark colour. */
double coloured (const juce::Image& image)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.3f)
                ++count;

    return (double) count / (double) (image.getWidth() * image.getHeight());
}
} // namespace

TEST (EditorScreenshot, DefaultPatchShowsPedalsOnTheFloor)
{
    QelTest::BuiltContent content;
    SectionEditor editor (nullptr);
    ASSERT_TRUE (QelTest::waitForFloor (editor));

    const auto shown = QelTest::editorPicture (editor);
    ASSERT_TRUE (shown.isValid());
    EXPECT_EQ (shown.getWidth(), SectionEditor::width);
    EXPECT_EQ (shown.getHeight(), SectionEditor::height);
    save (shown, "editor-default-patch.png");
    save (shown.rescaled (shown.getWidth() * 2, shown.getHeight() * 2, juce::Graphics::lowResamplingQuality),
          "editor-default-patch-2x.png");

    // Every floor position of the default patch has its panel.
    for (int position = 0; position < SectionEditor::numPositions; ++position)
        EXPECT_NE (editor.getPanelAt (position), nullptr) << position;

    // Pedals stand out from the dark floor over a good part of the view.
    EXPECT_GT (coloured (shown), 0.15);

    const auto floorPicture = editor.getFloorThread().getFloorPicture();
    const auto floorRect = editor.getFloorThread().getPictureRect();
    ASSERT_TRUE (floorPicture.isValid());
    const int chainEnd = FloorThread::GetChainWidth (&editor.getChain()) + FloorThread::firstJackX;
    const auto whole = floorPicture.getClippedImage ({60, -floorRect.getY(), chainEnd + 40, SectionEditor::height});
    save (whole, "editor-floor.png");
    save (whole.rescaled (whole.getWidth() * 2, whole.getHeight() * 2, juce::Graphics::lowResamplingQuality),
          "editor-floor-2x.png");
}

TEST (EditorScreenshot, AmpModelAndCabinetAtTheEndOfTheFloor)
{
    QelTest::BuiltContent content;
    SectionEditor editor (nullptr);
    ASSERT_TRUE (QelTest::waitForFloor (editor));

    const auto* drives = editor.getCatalogue().getCategory (2);
    const int model = drives->modeling.indexOf (true);
    ASSERT_GE (model, 0);

    editor.typeChangeChosen (7, model + 1); // the amplifier's menu
    editor.typeChangeChosen (8, 3);         // the third cabinet
    ASSERT_TRUE (QelTest::waitForFloor (editor));
    EXPECT_EQ (editor.getPanelAt (2)->getKey(), "shieldDrive");
    EXPECT_EQ (editor.getPanelAt (6)->getKey(), drives->getKey (model));

    editor.getFloorThread().scroll (100000, 0);
    const auto shown = QelTest::editorPicture (editor);
    ASSERT_TRUE (shown.isValid());
    save (shown, "editor-amp-cabinet.png");
    save (shown.rescaled (shown.getWidth() * 2, shown.getHeight() * 2, juce::Graphics::lowResamplingQuality),
          "editor-amp-cabinet-2x.png");
    EXPECT_GT (coloured (shown), 0.15);

    const auto floorPicture = editor.getFloorThread().getFloorPicture();
    const int top = -editor.getFloorThread().getPictureRect().getY();
    const auto whole = floorPicture.getClippedImage (
        {60, top, FloorThread::GetChainWidth (&editor.getChain()) + 140, SectionEditor::height});
    save (whole.rescaled (whole.getWidth() * 2, whole.getHeight() * 2, juce::Graphics::lowResamplingQuality),
          "editor-amp-floor-2x.png");
}
