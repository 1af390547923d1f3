// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/component/Cursors.h"
#include "gui/component/FileBox.h"
#include "gui/component/ToolTipEx.h"
#include "gui/component/TransparentComp.h"

#include <gtest/gtest.h>

// For each drawn cursor type the table gives the hot spot and picture width. Every picture is 24
// pixels wide except the type-change one, which is 21.
TEST (YCursors, EveryDrawnCursorHasItsPictureUnderItsHotSpotAndATwin)
{
    struct Case
    {
        int type;
        int hotX, hotY, width;
    };

    const Case cases[] = {
        { YCURSOR_JACK, 2, 2, 24 },      { YCURSOR_HANDCLOSE, 12, 12, 24 }, { YCURSOR_HANDOPEN, 12, 12, 24 },
        { YCURSOR_HANDPOINT, 6, 0, 24 }, { YCURSOR_NODRAG, 0, 0, 24 },     { YCURSOR_TYPECHANGE, 10, 10, 21 },
    };

    auto* cursors = YCursors::getInstance();
    const auto standard = juce::MouseCursor (juce::MouseCursor::NormalCursor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        const auto picture = YCursors::getPicture (c.type);
        ASSERT_TRUE (picture.isValid());
        EXPECT_EQ (picture.getWidth(), c.width);
        EXPECT_EQ (YCursors::getHotSpot (c.type), juce::Point<int> (c.hotX, c.hotY));

        // The hot spot is where the picture points: something is drawn within a pixel of it.
        float alpha = 0.0f;
        // The 2 × 2 block at the hot spot and one pixel right and below is scanned, and the most
        // opaque pixel there must pass 0.3 alpha.
        for (int dy = 0; dy <= 1; ++dy)
            for (int dx = 0; dx <= 1; ++dx)
                alpha = juce::jmax (alpha, picture.getPixelAt (c.hotX + dx, c.hotY + dy).getFloatAlpha());
        EXPECT_GT (alpha, 0.3f);

        // Each drawn type yields a cursor different from the system's normal one, and a secondary
        // cursor different again.
        EXPECT_NE (cursors->getCursor (c.type), standard);
        EXPECT_NE (cursors->getCursor (c.type), cursors->getCursorSecondary (c.type)) << "a separate twin";
    }

    // The type-change type has no secondary cursor of its own: it shares the standard type's.
    EXPECT_EQ (cursors->getCursorSecondary (YCURSOR_TYPECHANGE), cursors->getCursorSecondary (YCURSOR_STANDARD));
    EXPECT_EQ (cursors->getCurJack(), cursors->getCursor (YCURSOR_JACK));
    EXPECT_EQ (cursors->getCurNoDrag(), cursors->getCursor (YCURSOR_NODRAG));
    EXPECT_EQ (cursors->getCurTypeChange(), cursors->getCursor (YCURSOR_TYPECHANGE));

    // Type numbers -1, 0, 7 and 100 all give the standard cursor rather than failing.
    for (int outside : { -1, 0, 7, 100 })
        EXPECT_EQ (cursors->getCursor (outside), cursors->getCurStandard()) << outside;

    // The cursor singleton is deleted here so that it does not outlive the test.
    YCursors::deleteInstance();
}

namespace
{
// Appends to `order` when the listener hears of a click, so the test can check in what sequence
// the listener, the hook and the destructor run.
struct Clicks : TransparentCompListener
{
    void transparentCompClicked (TransparentComp*) override { order.add ("listener"); }
    juce::StringArray order;
};

/** Records its hook and its deletion. */
struct Catcher : TransparentComp
{
    // The base class gets the listener and the parent to cover. `clicks` is kept so that the hook
    // and the destructor can log to the same list.
    Catcher (Clicks& c, juce::Component* parent)
        : TransparentComp (&c, parent),
          clicks (c)
    {
    }

    // Logging from the destructor shows that the component deletes itself after a click.
    ~Catcher() override { clicks.order.add ("deleted"); }
    void transparentCompHadClicked (const juce::MouseEvent&) override { clicks.order.add ("hook"); }

    Clicks& clicks;
};
} // namespace

// The catcher is made with `new` and never deleted by the test. After one mouse-up it calls the
// listener, then its own hook, then deletes itself, leaving only the pop-up in the parent.
TEST (TransparentComp, CoversItsParentAndGoesAwayAfterOneClick)
{
    juce::Component parent, popup;
    parent.setSize (300, 200);
    parent.setVisible (true);
    parent.addAndMakeVisible (popup);

    Clicks clicks;
    auto* catcher = new Catcher (clicks, &parent);
    EXPECT_EQ (catcher->getBounds(), parent.getLocalBounds());
    // The catcher is added after the pop-up, so it is the last child and lies on top, and a hit
    // test in the middle of the parent lands on it.
    EXPECT_EQ (parent.getChildComponent (parent.getNumChildComponents() - 1), catcher) << "on top of the pop-up";
    EXPECT_EQ (parent.getComponentAt (150, 100), catcher);

    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent up (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, {},
                               juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, catcher, catcher, now,
                               { 10.0f, 10.0f }, now, 1, false);
    // The event is sent straight to `mouseUp` on the catcher, without going through the desktop.
    catcher->mouseUp (up);

    EXPECT_EQ (clicks.order, juce::StringArray ({ "listener", "hook", "deleted" }));
    EXPECT_EQ (parent.getNumChildComponents(), 1);
}

TEST (ToolTipEx, ShowsItsTextBelowRightOfThePointAndNothingWhenEmpty)
{
    // The tooltip is a singleton made on first use. It is set always-on-top, but it does not go on
    // the desktop until it is shown with some text.
    auto* tip = ToolTipEx::getInstance();
    EXPECT_TRUE (tip->isAlwaysOnTop());
    EXPECT_FALSE (tip->isOnDesktop());

    tip->show();
    EXPECT_FALSE (tip->isOnDesktop()) << "no text, nothing to show";

    tip->setStr ("Gain 42");
    EXPECT_EQ (tip->getStr(), "Gain 42");
    // The width follows the text, so a longer string gives a wider tooltip.
    const int shortWidth = tip->getWidth();
    tip->setStr ("A much longer text for the tooltip");
    EXPECT_GT (tip->getWidth(), shortWidth);

    tip->position (100, 50);
    // Placing it at (100, 50) puts it 24 pixels right of and below the point, at (124, 74).
    EXPECT_EQ (tip->getPosition(), juce::Point<int> (124, 74));

    tip->show();
    EXPECT_TRUE (tip->isOnDesktop());
    EXPECT_TRUE (tip->isVisible());
    tip->hide();
    EXPECT_FALSE (tip->isVisible());

    // Deleting the singleton leaves no instance behind, so later tests create a fresh one.
    ToolTipEx::deleteInstance();
    EXPECT_EQ (ToolTipEx::getInstanceWithoutCreating(), nullptr);
}

TEST (FileBox, SavingOpensWithTheNameSelectedSoThatTypingANameAndReturnSaves)
{
    // A unique temporary path is made into a folder, so the test's files stay apart from any
    // others.
    const juce::File folder (juce::File::createTempFile ("qel-save-box"));
    folder.createDirectory();

    {
        FileBox box (FileBox::Mode::save, "Qel Tools", folder.getChildFile ("New Tool Set.xml"), "xml");
        auto& dialog = box.getDialog();
        int result = -1;
        // The dialog runs modally, and its result code lands in `result` through the callback.
        // Pumping 50 ms lets the dialog build its name field.
        dialog.enterModalState (true, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }), false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        auto* field = box.getNameField();
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), "New Tool Set.xml");

        box.focusName();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_TRUE (field->hasKeyboardFocus (false));
        // The selection covers characters 0 to 12, exactly "New Tool Set", so typing replaces the
        // name and keeps ".xml".
        EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, 12)) << "the name, without its extension";

        // Typed over the selection, and Return.
        field->insertTextAtCaret ("Friday Gig");
        EXPECT_EQ (field->getText(), "Friday Gig.xml");
        field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

        // The loop waits up to 100 × 10 ms for the modal callback, and stops as soon as it sets
        // `result`.
        for (int i = 0; i < 100 && result < 0; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        EXPECT_EQ (result, 1) << "Return saved";
        EXPECT_EQ (box.getChosenFile(), folder.getChildFile ("Friday Gig.xml"));

        // A name typed without the extension gets it.
        field->setText ("Saturday", false);
        EXPECT_EQ (box.getChosenFile(), folder.getChildFile ("Saturday.xml"));
    }

    // The folder is deleted after the box's scope has closed, so the dialog is gone before its
    // files are.
    folder.deleteRecursively();
}
