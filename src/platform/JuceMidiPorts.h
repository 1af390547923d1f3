#pragma once

#include "MidiPorts.h"

#include <map>

namespace K390
{

/** The computer's MIDI ports through the framework's device manager (on Linux the ALSA sequencer).

    Names are mapped to the system's identifiers at each call. The identifiers of enabled inputs
    and of the inputs given a callback are remembered, so that an input whose device has gone can
    still be disabled and its callback removed.
*/
class JuceMidiPorts : public MidiPorts
{
public:
    explicit JuceMidiPorts (juce::AudioDeviceManager& manager);
    ~JuceMidiPorts() override;

    juce::StringArray getInputNames() override;
    void setInputEnabled (const juce::String& name, bool enabled) override;
    bool isInputEnabled (const juce::String& name) override;
    void addInputCallback (const juce::String& name, juce::MidiInputCallback* callback) override;
    void removeInputCallback (juce::MidiInputCallback* callback) override;
    void setDefaultOutput (const juce::String& name) override;
    MidiOutputPort* getDefaultOutput() override;

private:
    /** The framework's default output seen as a MidiOutputPort. */
    class Output : public MidiOutputPort
    {
    public:
        explicit Output (juce::AudioDeviceManager& m) : manager (m) {}

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            if (auto* out = manager.getDefaultMidiOutput())
                out->sendMessageNow (message);
        }

    private:
        juce::AudioDeviceManager& manager;
    };

    juce::String inputIdentifier (const juce::String& name) const;

    juce::AudioDeviceManager& manager;
    Output output { manager };
    std::map<juce::String, juce::String> enabledInputs; // name -> identifier
    std::vector<std::pair<juce::String, juce::MidiInputCallback*>> callbacks; // identifier, callback

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceMidiPorts)
};

} // namespace K390
