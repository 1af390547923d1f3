// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "platform/MidiControlPorts.h"

#include <map>
#include <memory>
#include <mutex>

namespace QelTest
{

/** MIDI inputs without ALSA: the test says which ports are present and sends messages through
    the open ones, on whatever thread it likes (one at a time, as the framework's single MIDI
    thread does). The state is shared, so the test keeps a handle after the ports are handed over. */
class FakeMidiControlPorts : public K390::MidiControlPorts
{
public:
    struct State
    {
        std::mutex mutex;
        juce::StringArray present;
        std::map<juce::String, juce::MidiInputCallback*> open;
        int opens = 0, closes = 0;

        void plug (const juce::String& name)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            present.addIfNotAlreadyThere (name);
        }

        void unplug (const juce::String& name)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            present.removeString (name);
        }

        bool isOpen (const juce::String& name)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return open.count (name) != 0;
        }

        /** Delivers `message` as port `name` would; false when it is not open. */
        bool send (const juce::String& name, const juce::MidiMessage& message)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            const auto it = open.find (name);

            if (it == open.end())
                return false;

            it->second->handleIncomingMidiMessage (nullptr, message);
            return true;
        }
    };

    explicit FakeMidiControlPorts (std::shared_ptr<State> s = std::make_shared<State>()) : state (std::move (s)) {}

    juce::StringArray getInputNames() override
    {
        const std::lock_guard<std::mutex> lock (state->mutex);
        return state->present;
    }

    bool open (const juce::String& name, juce::MidiInputCallback& callback) override
    {
        const std::lock_guard<std::mutex> lock (state->mutex);

        if (! state->present.contains (name))
            return false;

        state->open[name] = &callback;
        ++state->opens;
        return true;
    }

    void close (const juce::String& name) override
    {
        const std::lock_guard<std::mutex> lock (state->mutex);

        if (state->open.erase (name) != 0)
            ++state->closes;
    }

    std::shared_ptr<State> state;
};

} // namespace QelTest
