// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "gui/component/CommandControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SectionDownload;

namespace K390
{
class EngineOwner;
class SectionTuner;
class SectionLibrarian;
class SectionSearch;

/** The tab section at the left of the main window: four folder tabs (search, librarian, tuner,
    download) over the page of the chosen one.

    Each page holds its section: the tuner and download sections are made here, the librarian and
    search sections handed in. Message thread only.
*/
class SectionTab : public juce::Component, private juce::Button::Listener
{
public:
    enum Page
    {
        searchPage = 0,
        librarianPage,
        tunerPage,
        downloadPage,
        numPages
    };

    /** `controller` reaches the sections that need it (the tuner); may be null in tests. */
    explicit SectionTab (EngineOwner* controller = nullptr);
    ~SectionTab() override;

    /** Puts the librarian into its page; the tab section owns it from now on. */
    void setLibrarian (std::unique_ptr<SectionLibrarian> librarian);

    /** The librarian, or null before it is set. */
    SectionLibrarian* getLibrarian() const noexcept { return librarian.get(); }

    /** Puts the search section into its page; the tab section owns it from now on. */
    void setSearch (std::unique_ptr<SectionSearch> search);

    /** The search section, or null before it is set. */
    SectionSearch* getSearch() const noexcept { return search.get(); }

    /** Shows `page` and ticks its tab; nothing happens when it is already shown. */
    void showPage (Page page);

    /** Shows `section` at the page's place, hiding and removing the one shown before. Nothing
        happens when it is the one shown. */
    void VisibleSection (juce::Component* section);

    /** Whether `page` is the one shown. */
    bool isShowing (Page page) const noexcept { return shown == &pages[page]; }

    /** The sections update from the model; then a repaint. */
    void UpdateAndDrawReq();

    /** A pitch for the tuner, in Hz. */
    void pitchDetected (float pitch);

    /** Called after another page was shown. */
    std::function<void()> onPageChanged;

    juce::Button& getTabButton (Page page) noexcept { return buttons[page]; }
    juce::Component& getPage (Page page) noexcept { return pages[page]; }
    SectionTuner& getTuner() noexcept { return *tuner; }
    SectionDownload& getDownload() noexcept { return *download; }

    /** The radio group of the tab buttons. */
    static constexpr int radioGroup = 48000;

private:
    void buttonClicked (juce::Button* b) override;

    // The places of the search, librarian, tuner and download sections, in this order.
    juce::Component pages[numPages];
    LeftClickButton<juce::ImageButton> buttons[numPages];
    juce::Component* shown = nullptr;
    std::unique_ptr<SectionTuner> tuner;
    std::unique_ptr<SectionLibrarian> librarian;
    std::unique_ptr<SectionSearch> search;
    std::unique_ptr<SectionDownload> download;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionTab)
};

} // namespace K390
