// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "DemoJam.h"

#include "audio/DspMain.h"
#include "audio/Recorder.h"
#include "audio/Rhythmer.h"
#include "audio/WaveFile.h"
#include "audio/WavStreamWriter.h"
#include "lib/YException.h"
#include "sim/PluckedStringSource.h"
#include "InstController.h"

namespace K390
{
namespace
{
constexpr double demoTakeSeconds = 45.0;
constexpr double demoPluckSeconds = 0.25;

/** Writes a riff of plucked strings, 16-bit stereo at 44100 Hz, to `file`; false when it fails. */
bool writeDemoTake (const juce::File& file)
{
    constexpr int rate = 44100, chunk = 4096;
    Sim::PluckedStringSource strings (rate);
    strings.setPitches ({ 82.41, 110.0, 146.83, 110.0, 98.0, 82.41, 123.47, 110.0 });
    strings.setPluckInterval (demoPluckSeconds);
    strings.setLevel (0.6f);

    WavStreamWriter out (file);
    std::vector<float> mono (chunk);
    const float* both[2] = { mono.data(), mono.data() };
    const auto total = (juce::int64) (demoTakeSeconds * rate);

    for (juce::int64 done = 0; done < total; done += chunk)
    {
        const int n = (int) juce::jmin ((juce::int64) chunk, total - done);
        strings.render (mono.data(), n);

        if (! out.writeFrames (done, both, 0, n))
            return false;
    }

    return out.finish();
}

/** Gives `recorder` the demo take through a temporary file, imported as any WAV file is. */
void giveDemoTake (Recorder& recorder)
{
    const juce::TemporaryFile temporary (".wav");

    try
    {
        if (! writeDemoTake (temporary.getFile()) || ! recorder.wavImport (temporary.getFile()))
            juce::Logger::writeToLog ("The demo jam's take could not be written to " + recorder.getDataFolder() + ".");
    }
    catch (const YException& failure)
    {
        juce::Logger::writeToLog ("The demo jam's take was not made: " + failure.getMessage());
    }
}
} // namespace

bool openDemoJam (InstController& controller)
{
    constexpr int recorders = 2;
    auto* dsp = controller.getDspMain();

    if (dsp == nullptr)
        return false;

    // Items write their settings into the Tool Set's folder as they are added: in a saved Tool Set
    // of the user's the demo jam adds nothing (it would add to it at every start) and plays what
    // the Tool Set holds.
    const bool usersToolSet = ! controller.getProject().demo && controller.getSettings().CurrentProject.isNotEmpty();

    if (! usersToolSet)
    {
        if (! dsp->doRhythmMachineExists())
            controller.DirectCall (InstController::AddJamItem, PlayableItem::RhythmMachine, 0, 0, nullptr);

        for (int i = dsp->copyJamArray()->getNumRecorders(); i < recorders; ++i)
            controller.DirectCall (InstController::AddJamItem, PlayableItem::RecorderItem, 0, 0, nullptr);

        if (controller.getProject().demo)
            if (auto* first = dynamic_cast<Recorder*> (dsp->copyJamArray()->getRecorder (0)))
                if (first->getSongLength() == 0 && first->getDataFolder().isNotEmpty())
                    giveDemoTake (*first);
    }

    const auto jam = dsp->copyJamArray();
    PlayableItem* lead = jam->getRhythmItem();

    if (auto* rhythmer = dynamic_cast<Rhythmer*> (lead))
    {
        rhythmer->setOnOff (true);
        rhythmer->setRepeat (true);
    }
    else if (jam->getNumRecorders() > 0)
    {
        // Without a rhythm machine the first recorder leads (a recorder following the shared
        // transport starts it).
        lead = jam->getRecorder (0);
    }

    if (lead == nullptr)
    {
        juce::Logger::writeToLog ("The demo jam found nothing to play in the Tool Set.");
        return false;
    }

    lead->Start();
    controller.RequestMessage (new InstContUpdateUI (UpdateJam));
    return ! lead->getCurrentState()->isStopped();
}

juce::String recordOnFirstRecorder (InstController& controller)
{
    auto* dsp = controller.getDspMain();
    const auto jam = dsp != nullptr ? dsp->copyJamArray() : nullptr;
    auto* recorder = jam != nullptr ? dynamic_cast<Recorder*> (jam->getRecorder (0)) : nullptr;

    if (recorder == nullptr)
        return "there is no recorder";

    try
    {
        recorder->RecPressed (true);
    }
    catch (const YException& failure)
    {
        return failure.getMessage();
    }

    controller.DirectCall (InstController::RecorderExcludingControl, 0, 0, 0, static_cast<PlayableItem*> (recorder));
    return recorder->getRecordingState() != Recorder::Idle ? juce::String() : juce::String ("the recorder did not arm");
}

} // namespace K390
