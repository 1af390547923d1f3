// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QelTest
{

/** Counts the repaints a component asks for, its own and those of its visible children, without
    painting anything: attached as the component's cached image, it hears every invalidation.
    The component must be visible (the framework drops the repaints of hidden ones). The component
    owns the counter; detach() takes it away (and deletes it). */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    static RepaintCounter& attach (juce::Component& component)
    {
        auto* counter = new RepaintCounter();
        component.setCachedComponentImage (counter);
        counter->count = 0; // the framework repaints a component whose cached image changes
        return *counter;
    }

    static void detach (juce::Component& component) { component.setCachedComponentImage (nullptr); }

    int count = 0;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return counted(); }
    bool invalidate (const juce::Rectangle<int>&) override { return counted(); }
    void releaseResources() override {}

private:
    RepaintCounter() = default;

    bool counted()
    {
        ++count;
        return true;
    }
};

} // namespace QelTest
