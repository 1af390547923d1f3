// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The floor under qel-bench-idle's figures: an empty window of the framework, nothing else. Its
// window peer repaints from a vertical blank timer of its own, which is what an application at
// rest costs at the least before it does anything. Started by qel-bench-idle as a child process
// (`qel-bench-idle --bare-window`), with the application's title so that it is found the same way.

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class BareWindowApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Qel Tools"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> (
            "Qel Tools", juce::Colours::black, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
            true);
        window->setSize (702, 552); // the main window's size
        window->setVisible (true);
    }

    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

juce::JUCEApplicationBase* createBareWindowApp() { return new BareWindowApp(); }
} // namespace

/** Runs the empty window until the process is told to quit (SIGTERM). */
int runBareWindow (int argc, char** argv)
{
    juce::JUCEApplicationBase::createInstance = &createBareWindowApp;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
