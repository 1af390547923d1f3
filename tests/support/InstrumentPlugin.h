// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace QelTest
{

/** The drum-and-bass instrument as built into the staged resources folder. */
inline juce::File builtInstrument() { return juce::File (QEL_TEST_RESOURCES_DIR).getChildFile ("rhythmmachine.so"); }

/** Creates instances of the instrument through the framework's VST2 host, as the rhythm machine
    does. Keep it alive as long as its instances. Message thread. */
class InstrumentHost
{
public:
    InstrumentHost()
    {
        formats.addDefaultFormats();

        for (int i = 0; i < formats.getNumFormats(); ++i)
            if (formats.getFormat (i)->getName() == "VST")
                formats.getFormat (i)->findAllTypesForFile (types, builtInstrument().getFullPathName());
    }

    /** The description the host found in the file, or null. */
    const juce::PluginDescription* description() const { return types.isEmpty() ? nullptr : types.getFirst(); }

    /** A new instance, prepared at `rate` for blocks of `block` samples; null on failure. */
    std::unique_ptr<juce::AudioPluginInstance> create (double rate = 44100.0, int block = 256)
    {
        if (description() == nullptr)
            return {};

        juce::String error;
        auto instance = formats.createPluginInstance (*description(), rate, block, error);

        if (instance != nullptr)
        {
            instance->setPlayConfigDetails (0, 2, rate, block);
            instance->prepareToPlay (rate, block);
        }

        return instance;
    }

private:
    juce::AudioPluginFormatManager formats;
    juce::OwnedArray<juce::PluginDescription> types;
};

/** A stereo recording of what an instance played, block after block. */
struct Take
{
    std::vector<float> left, right;

    int size() const noexcept { return (int) left.size(); }
};

/** Runs one block of `n` samples with `midi` through `instance` and appends it to `take`. The
    buffer is filled with garbage first: the instrument must replace it. */
inline void playBlock (juce::AudioPluginInstance& instance, int n, const juce::MidiBuffer& midi, Take& take)
{
    juce::AudioBuffer<float> buffer (2, n);

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.75f, n);

    juce::MidiBuffer events (midi);
    instance.processBlock (buffer, events);
    take.left.insert (take.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    take.right.insert (take.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
}

/** A MIDI message at a time in samples from the start of a performance. */
struct TimedMessage
{
    int time;
    juce::MidiMessage message;
};

/** Plays `score` (in time order) through `instance` for `length` samples, in blocks whose sizes
    `nextBlockSize` chooses; each message goes into the block that holds its time, at its offset
    there. */
template <typename BlockSizes>
Take perform (juce::AudioPluginInstance& instance, const std::vector<TimedMessage>& score, int length,
              BlockSizes nextBlockSize)
{
    Take take;
    size_t next = 0;

    for (int start = 0; start < length;)
    {
        const int n = juce::jmin (length - start, juce::jmax (1, (int) nextBlockSize()));
        juce::MidiBuffer midi;

        for (; next < score.size() && score[next].time < start + n; ++next)
            midi.addEvent (score[next].message, score[next].time - start);

        playBlock (instance, n, midi, take);
        start += n;
    }

    return take;
}

/** Selects parameter `index` the way the rhythm machine selects a bass program or a drum kit:
    by writing 0 to it through the host. */
inline void selectParameter (juce::AudioPluginInstance& instance, int index)
{
    instance.getParameters()[index]->setValue (0.0f);
}

} // namespace QelTest
