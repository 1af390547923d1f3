#include "DemoJam.h"

#include "../audio/DspMain.h"
#include "../audio/Recorder.h"
#include "../audio/Rhythmer.h"
#include "../lib/YException.h"
#include "InstController.h"

namespace K390
{

bool openDemoJam (InstController& controller)
{
    constexpr int recorders = 2;
    auto* dsp = controller.getDspMain();

    if (dsp == nullptr)
        return false;

    if (! dsp->doRhythmMachineExists())
        controller.DirectCall (InstController::AddJamItem, PlayableItem::RhythmMachine, 0, 0, nullptr);

    for (int i = dsp->copyJamArray()->getNumRecorders(); i < recorders; ++i)
        controller.DirectCall (InstController::AddJamItem, PlayableItem::RecorderItem, 0, 0, nullptr);

    auto* rhythmer = dynamic_cast<Rhythmer*> (dsp->copyJamArray()->getRhythmItem());

    if (rhythmer == nullptr)
        return false;

    rhythmer->setOnOff (true);
    rhythmer->setRepeat (true);
    rhythmer->Start();
    controller.RequestMessage (new InstContUpdateUI (UpdateJam));
    return ! rhythmer->getCurrentState()->isStopped();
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
