#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace K390
{

/** A quiet note in the main window while no pedal is attached: that none was found, that it is
    connected as soon as it is plugged in, and how to try the application without one. */
class PedalNotice : public juce::Component
{
public:
    PedalNotice();

    void paint (juce::Graphics& g) override;

    static constexpr const char* title = "No P4v pedal found";
    static constexpr const char* detail = "Plug it in over USB and it is connected at once. "
                                          "To try Qel Tools without one, start it with --simulated-pedal.";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalNotice)
};

} // namespace K390
