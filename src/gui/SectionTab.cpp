// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SectionTab.h"

#include "Download/SectionDownload.h"
#include "Librarian/SectionLibrarian.h"
#include "Search/SectionSearch.h"
#include "look/MainLayout.h"
#include "ResImages.h"
#include "Tuner/SectionTuner.h"
#include "gui/component/CommandControls.h"
#include "gui/component/EmbeddedPictures.h"
#include "main/CommandIds.h"

namespace K390
{
namespace
{
using namespace MainLayout;

struct TabPictures
{
    const char* name;
    const char *on, *off;
    int onSize, offSize;
};

const TabPictures tabPictures[SectionTab::numPages] = {
    {"TAB_BTN_SEARCH", ResTab::btnsearchon_png, ResTab::btnsearchoff_png, ResTab::btnsearchon_pngSize,
     ResTab::btnsearchoff_pngSize},
    {"TAB_BTN_LIBRARIAN", ResTab::btnlibrarianon_png, ResTab::btnlibrarianoff_png, ResTab::btnlibrarianon_pngSize,
     ResTab::btnlibrarianoff_pngSize},
    {"TAB_BTN_TUNER", ResTab::btntuneron_png, ResTab::btntuneroff_png, ResTab::btntuneron_pngSize,
     ResTab::btntuneroff_pngSize},
    {"TAB_BTN_DOWNLOAD", ResTab::btndownloadon_png, ResTab::btndownloadoff_png, ResTab::btndownloadon_pngSize,
     ResTab::btndownloadoff_pngSize},
};

const char* const pageNames[SectionTab::numPages] = {"Search", "Librarian", "Tuner", "Download"};
} // namespace

// Each page starts empty; only the tuner and download pages get their sections here, while the
// search and librarian sections arrive later through setSearch and setLibrarian.
SectionTab::SectionTab (EngineOwner* controller)
{
    setBounds (tabSection.rect());

    for (int i = 0; i < numPages; ++i)
    {
        pages[i].setName (pageNames[i]);

        const auto& pictures = tabPictures[i];
        const auto on = EmbeddedPictures::get (pictures.on, pictures.onSize);
        const auto off = EmbeddedPictures::get (pictures.off, pictures.offSize);
        auto& b = buttons[i];

        b.setName (pictures.name);
        // The off picture is the normal and hover picture, with a faint white tint on hover, and
        // the on picture shows while the tab is pressed or ticked; pixels with alpha under 0.3 do
        // not take the mouse.
        b.setImages (false, false, true, off, 1.0f, {}, off, 1.0f, juce::Colours::white.withAlpha (0.06f), on, 1.0f, {},
                     0.3f);
        b.setClickingTogglesState (true);
        // All four tabs share one radio group, so ticking one unticks the others.
        b.setRadioGroupId (radioGroup);
        b.setWantsKeyboardFocus (false);
        b.setBounds (tabButtonX[i], tabButtonY, tabButtonWidth, tabButtonHeight);
        b.addListener (this);
        addAndMakeVisible (b);
    }

    tuner = std::make_unique<SectionTuner> (controller);
    pages[tunerPage].addAndMakeVisible (*tuner);

    download = std::make_unique<SectionDownload> (controller);
    pages[downloadPage].addAndMakeVisible (*download);

    // No notification is sent here, so buttonClicked does not run and onPageChanged is not called
    // for the first page; the page is shown directly below instead.
    buttons[searchPage].setToggleState (true, juce::dontSendNotification);
    buttons[searchPage].toFront (false);
    VisibleSection (&pages[searchPage]);

    // A foot switch or a MIDI controller can be taught to show the tuner (right-click its tab).
    CommandControls::get().attach (buttons[tunerPage], CommandIds::showTuner);
}

// The search, librarian and download sections are destroyed before the listeners are removed from
// the tab buttons.
SectionTab::~SectionTab()
{
    search.reset();
    librarian.reset();
    download.reset();

    for (auto& b : buttons)
        b.removeListener (this);
}

void SectionTab::showPage (Page page)
{
    // A page outside the enum's range is ignored. Sending the change synchronously runs
    // buttonClicked before this returns, and that shows the page. Ticking a tab that is already
    // ticked changes nothing, so nothing is called.
    if (juce::isPositiveAndBelow ((int) page, (int) numPages))
        buttons[page].setToggleState (true, juce::sendNotificationSync);
}

void SectionTab::buttonClicked (juce::Button* b)
{
    for (int i = 0; i < numPages; ++i)
    {
        // Only the clicked button counts, and only while it is ticked, so a tab that is being
        // unticked does nothing.
        if (b != &buttons[i] || !b->getToggleState())
            continue;

        // The chosen tab stands in front of its neighbours, behind its page.
        b->toFront (false);

        if (&pages[i] != shown)
        {
            VisibleSection (&pages[i]);

            if (onPageChanged)
                onPageChanged();
        }

        // The page is brought forward after its tab, so it lies over the tab strip.
        if (shown != nullptr)
            shown->toFront (false);
    }
}

// Only the shown page is a child of this component: the old page is hidden, given empty bounds and
// removed, and the new one is placed at the tabPage rectangle.
void SectionTab::VisibleSection (juce::Component* section)
{
    if (section == shown)
        return;

    if (shown != nullptr)
    {
        shown->setVisible (false);
        shown->setBounds ({});
        removeChildComponent (shown);
    }

    section->setBounds (tabPage.rect());
    addAndMakeVisible (section);
    repaint();
    shown = section;
}

void SectionTab::setLibrarian (std::unique_ptr<SectionLibrarian> l)
{
    // Any librarian handed in before is destroyed here; a null pointer only clears the page.
    librarian = std::move (l);

    if (librarian != nullptr)
    {
        librarian->setTopLeftPosition (0, 0);
        pages[librarianPage].addAndMakeVisible (*librarian);
    }
}

void SectionTab::setSearch (std::unique_ptr<SectionSearch> s)
{
    search = std::move (s);

    if (search != nullptr)
    {
        search->setTopLeftPosition (0, 0);
        pages[searchPage].addAndMakeVisible (*search);
    }
}

void SectionTab::UpdateAndDrawReq()
{
    // Sections not yet handed in are skipped.
    if (librarian != nullptr)
        librarian->Update();

    if (search != nullptr)
        search->Update();

    repaint();
}

// The tuner section always exists, since it is made in the constructor.
void SectionTab::pitchDetected (float pitch) { tuner->setFreq (pitch); }

} // namespace K390
