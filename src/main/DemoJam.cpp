#include "DemoJam.h"

#include "../audio/DspMain.h"
#include "../audio/Rhythmer.h"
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

} // namespace K390
