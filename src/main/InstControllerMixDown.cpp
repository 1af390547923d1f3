// The audio commands: Mix Down (the jam rendered into a WAV file on the mixdown thread, with the
// audio callback taken off the device for as long as the render runs) and the connection setting.

#include "InstController.h"

#include "../audio/DspMain.h"
#include "../lib/AppInfo.h"
#include "../lib/Dialogs.h"
#include "../lib/YException.h"

namespace K390
{

juce::File InstController::_proposedMixDownFile()
{
    // The user's documents folder: the one that holds "Yosk/Qel Tools".
    const auto documents = juce::File (AppInfo::getUserRoot()).getParentDirectory().getParentDirectory();
    return documents.getChildFile (juce::String (mixDownDefaultName) + ".wav");
}

void InstController::mixDown()
{
    if (songPreview.load() || ! DspMain::s_isConnected.load())
        return;

    dsp->stopAll();

    juce::String chosen;

    if (! Utilities::SFileDialogSave (_proposedMixDownFile().getFullPathName(), "wav", chosen) || chosen.isEmpty())
        return;

    juce::File target (chosen);

    if (! target.hasFileExtension ("wav"))
        target = target.withFileExtension ("wav");

    _stopJam();

    // The render runs the engine's callback itself; the device must not run it meanwhile, and gets
    // it back only once the render (and the clean-up of a cancelled one) has ended.
    deviceManager.removeAudioCallback (dsp);
    auto& thread = dsp->getMixDown();
    const bool started = dsp->startMixDown (target);

    if (started)
    {
        ui.runProgress (thread, false);

        if (! thread.isProgressEnd())
            thread.cancelProgressWindow();

        thread.waitUntilEnded();
    }

    if (_isAudioOpen())
        deviceManager.addAudioCallback (dsp);

    _startJam();
    _postUpdate (UpdateJam);

    if (! started)
    {
        YExceptionWavWrite ("A mixdown is still running.").showErrorDialog();
        return;
    }

    const auto outcome = thread.getOutcome();

    if (outcome.status == MixDown::Outcome::failed)
        YExceptionWavWrite (outcome.error).showErrorDialog();
}

void InstController::_connectionSetting()
{
    dsp->stopAll();

    if (! _isAudioOpen())
        return;

    if (const int chosen = ui.runConnectionSetting (deviceManager, settings.AudioDeviceType); chosen != 0)
        settings.BufferSize = chosen;

    deviceManager.restartLastAudioDevice();
}

} // namespace K390
