// Test runner for tests with windows: the test thread is the message thread, and X errors are
// ignored as the application does (JUCE installs its own handler only in a standalone app, and a
// bare X server without a window manager lacks the properties JUCE asks about).

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }
int ignoreXIOError (Display*) { return 0; }
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);
    XSetIOErrorHandler (ignoreXIOError);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
