#include "InstController.h"

#include "../audio/DspMain.h"
#include "../lib/AppInfo.h"
#include "../lib/FileCopyThread.h"
#include "../lib/Utilities.h"
#include "../lib/YException.h"
#include "../lib/YXMLDocument.h"
#include "../platform/AudioDeviceMatch.h"
#include "../platform/PedalIdentity.h"
#include "../platform/PlatformBackend.h"

namespace K390
{
namespace
{
constexpr int splashMinimumMs = 1000;
constexpr const char* logWelcome = "Qel Tools P4v log start:";
constexpr const char* logFileName = "ErrLogP4v.log";
constexpr juce::uint64 logMaxInitialSize = 128 * 1024;
constexpr double pedalSampleRate = 44100.0;
constexpr int fallbackBufferSize = 441;

bool userFoldersMissing()
{
    const juce::String folders[] = { AppInfo::getPatchSetPath (false), AppInfo::getPresetSongPath (false),
                                     AppInfo::getRhythmPath (false), AppInfo::getSettingPath (false),
                                     AppInfo::getProjectPath (false) };

    for (const auto& f : folders)
        if (! juce::File (f).isDirectory())
            return true;

    return false;
}
} // namespace

//==============================================================================
InstController::InstController (PlatformBackend& backendToUse, ControllerUi& uiToUse)
    : backend (backendToUse),
      ui (uiToUse)
{
    const juce::MessageManagerLock mml;

    ui.showSplash();

    attached = backend.isPedalPresent();

    if (userFoldersMissing())
    {
        presetsCopied = true;
        FileCopyThread copier (this);
        copier.startThread();
        ui.runProgress (copier, true);
        copier.stopThread (-1);
    }

    logger = std::make_unique<juce::FileLogger> (juce::File (AppInfo::getSettingPath (false)).getChildFile (logFileName),
                                                 logWelcome, (juce::int64) logMaxInitialSize);
    juce::Logger::setCurrentLogger (logger.get());

    pluginFormats.addDefaultFormats();

    dsp = new DspMain (this);

    _readSettingFile();

    if (! _loadProject (_startupProjectFolder()))
    {
        settings.CurrentProject.clear();
        project.New();
    }

    dsp->updateByProject (project);

    history = std::make_unique<MementoCareTaker<Project>> (this, -1);
    history->Init();

    backend.addAudioDeviceTypes (deviceManager);

    // Ask for the pedal's interface by the name this system lists it under. The framework opens
    // its default device when the name is not found; the pedal is the only device this
    // application uses, so anything else is closed again at once.
    const auto found = AudioDeviceMatch::find (deviceManager, PedalIdentity::audioDeviceName);
    deviceManager.initialise (2, 2, nullptr, false, found.isValid() ? found.deviceName : juce::String (PedalIdentity::audioDeviceName));

    if (! found.isValid() || deviceManager.getCurrentAudioDevice() == nullptr
        || deviceManager.getCurrentAudioDevice()->getName() != found.deviceName)
        deviceManager.closeAudioDevice();

    _connect (attached, true);

    mainView = ui.createMainView (*this);
    mainViewExists = true;

    ui.closeSplash (splashMinimumMs);
}

InstController::~InstController()
{
    _connect (false, true);

    _writeSettingFile();

    history.reset();
    delete dsp;
    dsp = nullptr;

    mainViewExists = false;
    mainView.reset();

    juce::Logger::setCurrentLogger (nullptr);
    logger.reset();
}

//==============================================================================
void InstController::_readSettingFile()
{
    const auto file = AppSetting::getSettingFile();

    if (file.existsAsFile())
    {
        YXMLDocument document (file);

        // An unreadable file is worth a log line as well as a refused record.
        if (auto* root = document.getRoot(); root == nullptr || ! settings.ReadXML (root))
            juce::Logger::writeToLog (logSettingRead);

        DirectCall (SetMasterLevel, settings.MasterLv, 0, 0, nullptr);
    }
    else
    {
        settings.WindowX = 64;
        settings.WindowY = 64;
    }
}

void InstController::_writeSettingFile()
{
    juce::XmlElement root (AppSetting::rootTag);
    settings.WriteXML (&root);

    if (! Utilities::writeXmlAtomically (AppSetting::getSettingFile(), root))
        juce::Logger::writeToLog (logSettingWrite);
}

//==============================================================================
void InstController::_connect (bool connect, bool withMidi)
{
    const std::lock_guard<std::mutex> guard (connectMutex);
    juce::ignoreUnused (withMidi);

    if (connect)
        _openAudio();
    else
        _closeAudio();
}

bool InstController::_isAudioOpen()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen();
}

bool InstController::_openDevice (const juce::String& typeName, const juce::String& deviceName, int bufferSize,
                                  double rate)
{
    if (deviceManager.getCurrentAudioDeviceType() != typeName)
        deviceManager.setCurrentAudioDeviceType (typeName, false);

    juce::AudioDeviceManager::AudioDeviceSetup setup;
    deviceManager.getAudioDeviceSetup (setup);
    setup.inputDeviceName = deviceName;
    setup.outputDeviceName = deviceName;
    setup.bufferSize = bufferSize;
    setup.sampleRate = rate;
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;

    return deviceManager.setAudioDeviceSetup (setup, true).isEmpty() && _isAudioOpen();
}

void InstController::_openAudio()
{
    const auto found = AudioDeviceMatch::find (deviceManager, PedalIdentity::audioDeviceName);
    bool open = false;

    if (found.isValid())
    {
        int tryBuffer = 0;

        if (presetsCopied)
        {
            _openDevice (found.typeName, found.deviceName, 0, pedalSampleRate);
            tryBuffer = fallbackBufferSize;
        }

        if (! _openDevice (found.typeName, found.deviceName, tryBuffer, pedalSampleRate))
            _openDevice (found.typeName, found.deviceName, fallbackBufferSize, pedalSampleRate);

        const int wanted = settings.BufferSize != 0 ? settings.BufferSize : tryBuffer;

        if (_isAudioOpen())
        {
            const int size = AudioDeviceMatch::chooseBufferSize (wanted,
                                                                 deviceManager.getCurrentAudioDevice()->getAvailableBufferSizes());

            if (_openDevice (found.typeName, found.deviceName, size, 0.0) && size != 0)
                settings.BufferSize = size;
        }

        open = _isAudioOpen();
    }

    if (! open)
    {
        juce::Logger::writeToLog (logAudioInit);
        DspMain::s_isConnected = false;
        return;
    }

    deviceManager.addAudioCallback (dsp);
    DspMain::s_isConnected = true;
    presetsCopied = false;
}

void InstController::_closeAudio()
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    deviceManager.getAudioDeviceSetup (setup);
    setup.inputDeviceName = {};
    setup.outputDeviceName = {};
    setup.bufferSize = 0;
    setup.sampleRate = 0;
    deviceManager.setAudioDeviceSetup (setup, false);

    deviceManager.removeAudioCallback (dsp);
    deviceManager.closeAudioDevice();
    DspMain::s_isConnected = false;
}

//==============================================================================
int InstController::DirectCall (int code, int a, int b, int c, void* p)
{
    juce::ignoreUnused (b, c);

    switch (code)
    {
        case GetAppSetting:
            jassert (p != nullptr);

            if (p != nullptr)
                *static_cast<AppSetting**> (p) = &settings;

            return -1;

        case SetEditedSnapshot:
            if (history != nullptr)
                history->Flush();

            project.edited = true;
            return -1;

        case ResetHistory:
            if (history != nullptr)
                history->Init();

            project.edited = false;
            return -1;

        case SetEdited:
            project.edited = true;
            return -1;

        case IsEdited:
            return project.edited ? -1 : 0;

        case PrepareToClose:
            if (! _askIfEdited())
                return 0;

            _stopJam();
            dsp->stopAll();
            return -1;

        case SetMasterLevel:
            settings.MasterLv = a;
            dsp->setMaster ((float) a / 100.0f);
            return -1;

        case GetMasterLevel:
            return settings.MasterLv;

        case GetMasterDb:
            if (p != nullptr)
                *static_cast<juce::String*> (p) = dsp->getMasterdB();

            return -1;

        case GetLongestSong:
            jassert (p != nullptr);

            if (p != nullptr)
                *static_cast<juce::int64*> (p) = (juce::int64) dsp->getLongestSong();

            return -1;

        case GetLongestRecording:
        {
            const auto length = dsp->getLongestSongOfRecorders();

            if (p != nullptr)
                *static_cast<juce::int64*> (p) = (juce::int64) length;

            return length != 0 ? -1 : 0;
        }

        case ReadInputPeak:
        case ReadOutputPeak:
        {
            if (! juce::isPositiveAndNotGreaterThan (a, 1))
                return -1;

            const bool input = code == ReadInputPeak;
            const float peak = input ? dsp->readInputPeak (a) : dsp->readOutputPeak (a);

            if (peak == -1.0f)
                return -1;

            // The meter's scale: 511 at full scale, square-root law.
            const int value = (int) (511.0 * std::sqrt ((double) peak));

            if (input)
                dsp->resetInputPeak (a);
            else
                dsp->resetOutputPeak (a);

            return value;
        }

        case PreProcStoppedOrLooped:
        case PostProcStoppedOrLooped:
            dsp->stoppedOrLooped();
            return -1;

        case GetJamArray:
            jassert (p != nullptr);

            if (p != nullptr)
                *static_cast<juce::ReferenceCountedObjectPtr<JamArray>*> (p) = dsp->copyJamArray();

            return -1;

        case AddJamItem:
            return _addJamItem (a);

        case RemoveJamItem:
            return _removeJamItem (a, b);

        case IsRecordingOrWaiting:
            return dsp->doRecOrRecWaitExists() ? 1 : 0;

        case HasRhythmMachine:
            return dsp->doRhythmMachineExists() ? -1 : 0;

        case RecorderExcludingControl:
            jassert (p != nullptr);
            dsp->recorderExcludingControl (static_cast<PlayableItem*> (p));
            return -1;

        case GetRecorderCount:
            return dsp->copyJamArray()->getNumRecorders();

        case SetEditBuf:
            jassert (p != nullptr);

            if (p != nullptr)
            {
                {
                    const juce::ScopedLock sl (project.editBuf.getLock());
                    project.editBuf = *static_cast<EditBuf*> (p);
                }

                _postUpdate (UpdateEditor);
                _postUpdate (UpdatePedalAssign);
            }

            return -1;

        case SetCurrentPatch:
            jassert (p != nullptr);

            if (p != nullptr)
            {
                project.CurrentPatchSet = *static_cast<juce::String*> (p);
                project.CurrentPatchIdx = a;
            }

            return -1;

        case IsTunerVisible:
            return (! mainViewExists.load() || tunerVisible.load()) ? -1 : 0;

        case NotifyUrlRequest:
        case Reserved43:
            return -1;

        default:
            // Every caller passes a code of the table; the codes whose owners are not part of the
            // application yet have no callers.
            jassertfalse;
            return 0;
    }
}

int InstController::_addJamItem (int type)
{
    int result = -1;

    if (type == PlayableItem::RhythmMachine)
    {
        if (project.SongFile.isEmpty())
            project.SongFile.add ({});

        project.SongFile.set (0, {});

        if (! dsp->addItem (PlayableItem::RhythmMachine))
            return 0;
    }
    else if (type == PlayableItem::RecorderItem)
    {
        project.RecorderFile.add ({});
        result = dsp->addItem (PlayableItem::RecorderItem) ? -1 : 0;

        if (settings.CurrentProject.isNotEmpty())
        {
            const auto snapshot = dsp->copyJamArray();

            if (const int count = snapshot->getNumRecorders(); count > 0)
            {
                auto* recorder = snapshot->getRecorder (count - 1);

                if (recorder->writeSetting (settings.CurrentProject))
                    project.RecorderFile.set (recorder->getIndex(), recorder->getSettingFileName());
                else
                    YExceptionRecorderFileWrite().showErrorDialog();
            }
        }

        if (result == 0)
            return 0;
    }

    _postUpdate (UpdateJam);
    return result;
}

int InstController::_removeJamItem (int type, int index)
{
    if (type == PlayableItem::RhythmMachine && ! project.SongFile.isEmpty())
        project.SongFile.remove (0);
    else if (type == PlayableItem::RecorderItem && ! project.RecorderFile.isEmpty())
        project.RecorderFile.remove (index);

    if (! dsp->removeItem ((PlayableItem::PlayableItemType) type, index))
        return 0;

    _postUpdate (UpdateJam);
    return -1;
}

//==============================================================================
void InstController::RequestMessage (InstContMesBase* m)
{
    jassert (m != nullptr);

    if (m == nullptr)
        return;

    m->controller = this;

    switch (m->sync)
    {
        case MesSync:
            juce::MessageManager::getInstance()->callFunctionOnMessageThread (_uiThreadPort, m);
            break;

        case MesAsync:
            postMessage (m);
            break;

        default:
            delete m;
            break;
    }
}

void* InstController::_uiThreadPort (void* m)
{
    auto* message = static_cast<InstContMesBase*> (m);
    jassert (message != nullptr && message->controller != nullptr);
    delete message;
    return nullptr;
}

void InstController::handleMessage (const juce::Message& message)
{
    const auto* m = dynamic_cast<const InstContMesBase*> (&message);

    if (m == nullptr || m->controller != this || mainView == nullptr)
        return;

    switch (m->type)
    {
        case MesUpdateUI:
            mainView->UpdateAndDraw (static_cast<const InstContUpdateUI*> (m)->state);
            break;

        case MesRepaintUI:
            mainView->RepaintUI (static_cast<const InstContRepaintUI*> (m)->state);
            break;

        case MesTunerPitchDetect:
            mainView->pitchDetected (static_cast<const InstContMesTunerPitchDetect*> (m)->pitch);
            break;

        case MesUpdateTooltip:
            mainView->updateToolTip();
            break;

        default:
            break;
    }
}

} // namespace K390
