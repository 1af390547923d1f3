// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "ToolSetMixdown.h"

#include "DspMain.h"
#include "Recorder.h"
#include "Rhythmer.h"
#include "Synchronizer.h"
#include "lib/AppSetting.h"
#include "lib/EngineOwner.h"
#include "lib/Project.h"
#include "lib/YXMLDocument.h"

namespace K390
{
namespace
{
/** The owner of the private engine: answers what the items ask while they load and play, as the
    application's controller does. Posted messages have no one to go to and are dropped. */
class OfflineOwner : public EngineOwner
{
public:
    explicit OfflineOwner (const juce::File& toolSetFolder)
    {
        settings.CurrentProject = toolSetFolder.getFullPathName();
    }

    int DirectCall (int code, int, int, int, void* p) override
    {
        switch (code)
        {
            case GetAppSetting:
                if (p != nullptr)
                    *static_cast<AppSetting**> (p) = &settings;
                return -1;

            case GetLongestRecording:
            {
                const auto length = dsp != nullptr ? dsp->getLongestSongOfRecorders() : 0u;

                if (p != nullptr)
                    *static_cast<juce::int64*> (p) = (juce::int64) length;

                return length > 0 ? -1 : 0;
            }

            case PreProcStoppedOrLooped:
            case PostProcStoppedOrLooped:
                if (dsp != nullptr)
                    dsp->stoppedOrLooped();
                return -1;

            case IsRecordingOrWaiting:
            case IsTunerVisible:
                return 0;

            default:
                return 0;
        }
    }

    void RequestMessage (InstContMesBase* m) override { delete m; }

    AppSetting settings;
    DspMain* dsp = nullptr;
};

/** The device flag the transport reads (its commands act only while a device runs), set for the
    length of a render. */
struct OfflineDevice
{
    OfflineDevice() : wasConnected (DspMain::s_isConnected.load()) { DspMain::s_isConnected = true; }
    ~OfflineDevice() { DspMain::s_isConnected = wasConnected; }

    bool wasConnected;
};

MixDown::Outcome failure (const juce::String& why)
{
    MixDown::Outcome outcome;
    outcome.error = why;
    return outcome;
}
} // namespace

MixDown::Outcome ToolSetMixdown::render (const juce::File& toolSetFolder, const juce::File& output,
                                         const std::atomic<bool>& cancel, const MixDown::Progress& progress,
                                         const Options& options)
{
    const auto document = Project::documentOf (toolSetFolder);

    if (! document.existsAsFile())
        return failure ("no Tool Set document " + document.getFullPathName());

    Project toolSet;
    YXMLDocument xml (document);

    if (! toolSet.ReadXML (xml.getRoot()))
        return failure ("cannot read the Tool Set " + document.getFullPathName());

    if (toolSet.RecorderFile.size() > maxRecorders)
        toolSet.RecorderFile.removeRange (maxRecorders, toolSet.RecorderFile.size());

    const auto instrument = options.instrument != juce::File() ? options.instrument : Rhythmer::getDefaultInstrument();
    const int blockSize = juce::jlimit (16, 8192, options.blockSize);
    const auto savedBlockSize = DspMain::s_blockSize.load();
    const auto savedRate = DspMain::s_sampleRate.load();

    OfflineOwner owner (toolSetFolder);
    const OfflineDevice device;
    MixDown::Outcome outcome;

    {
        DspMain dsp (&owner);
        owner.dsp = &dsp;
        dsp.setItemFactory (
            [&owner, instrument] (PlayableItem::PlayableItemType type) -> PlayableItem::Ptr
            {
                if (type == PlayableItem::RhythmMachine)
                {
                    // The render reads the Tool Set and writes nothing into it.
                    auto* rhythmer = new Rhythmer (&owner, instrument);
                    rhythmer->setWritesSetting (false);
                    return rhythmer;
                }

                if (type == PlayableItem::RecorderItem)
                    return new Recorder (&owner);

                return nullptr;
            });

        dsp.prepareOffline (Rhythmer::rhythmSampleRate, blockSize);
        dsp.setMaster (juce::jlimit (0.0f, 1.0f, options.masterLevel));
        dsp.updateByProject (toolSet);
        outcome = MixDown::render (dsp, output, cancel, progress);

        // The items go with the engine, before the owner they call.
        owner.dsp = nullptr;
    }

    DspMain::s_blockSize = savedBlockSize;
    DspMain::s_sampleRate = savedRate;
    return outcome;
}

} // namespace K390
