// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "DeviceState.h"
#include "JamArray.h"
#include "MixDown.h"
#include "TypeLib.h"
#include "lib/Denormal.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <vector>

namespace K390
{
class EngineOwner;
class Project;

/** The application's one audio device callback.

    Every block it feeds the tuner (while the tuner is shown), mixes the playable items into the
    two output channels, runs the master volume pedal over the result, flushes denormals and keeps
    peak levels for the meters.

    Threads: the message thread changes the live item collection (under its lock) and then
    publishes a snapshot through an atomic pointer; the audio thread takes the newest snapshot at
    the start of a block without locking or allocating, and hands the one it replaces back to the
    message thread, which releases it. Items therefore never die on the audio thread. The audio
    thread takes no lock but g_cLocateLock, which it holds for the whole block.
*/
class DspMain : public juce::AudioIODeviceCallback, public DeviceState, private juce::Timer
{
public:
    explicit DspMain (EngineOwner* owner);
    ~DspMain() override;

    //==============================================================================
    // Audio device callback
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceStopped() override;

    /** Sizes the engine for `blockSize`-sample blocks at `rate` without a device, as
        audioDeviceAboutToStart() does for a device: for rendering offline (a mixdown without the
        application). Not while a device runs this engine. */
    void prepareOffline (double rate, int blockSize);

    //==============================================================================
    // Operations reached through the controller's direct calls (message thread unless noted)

    /** Master level 0.0 to 1.0, applied by the volume pedal module. */
    void setMaster (float level);

    /** "Volume : <value> dB", or empty without the volume module. */
    juce::String getMasterdB() const;

    bool addItem (PlayableItem::PlayableItemType type);
    bool removeItem (PlayableItem::PlayableItemType type, int index);
    bool doRhythmMachineExists() const;
    juce::uint32 getLongestSongOfRecorders() const;
    juce::uint32 getLongestSong() const;

    /** The items follow the Tool Set (see JamArray::update). */
    void updateByProject (const Project& toolSet);

    /** A fresh snapshot of the live collection. */
    JamArray::Ptr copyJamArray() const;

    /** Stops every item. While the device runs, returns once every stop's fade-out has ended (at
        once when nothing was playing; never later than PlayState::stopWaitMs per transport). */
    void stopAll();

    /** Ends every recording (and armed recorder) at once as a punch-out would, so that what was
        recorded is in its take and setting: every way out of the application calls this first.
        Answers the message of each recording that could not be kept whole or joined to its take
        (each is in the log already, and what could be kept is kept). Message thread. */
    juce::StringArray finishAllRecordings();

    /** The following run on the audio thread during a block (against that block's snapshot) or on
        the message thread (against a fresh snapshot). */
    void recorderExcludingControl (PlayableItem* exclusive);
    bool doRecOrRecWaitExists();
    void stoppedOrLooped();
    void locateHadJumped (juce::uint32 position);

    //==============================================================================
    // Songs and song preview (message thread)

    /** Whether a rhythm machine exists (the song can be edited). */
    bool isSongEdited() const { return doRhythmMachineExists(); }

    /** Loads the song `file` (relative to the Tool Set folder unless absolute) into the rhythm
        machine, making one when there is none; a playing one is stopped and zeroed first. */
    bool songRead (const juce::String& file, const juce::String& folder);

    /** Makes a rhythm machine from `file` when there is none; true when one exists afterwards. */
    bool readOnePattern (const juce::String& file);

    /** Song preview: the Tool Set's rhythm machine and recorders are parked while a temporary
        rhythm machine plays the song being auditioned. */
    void songPreviewEnter();
    void songPreviewExit();
    void songPreviewPlay();
    void songPreviewZero();

    //==============================================================================
    // Mixdown (message thread)

    /** Starts rendering the jam into `output` on the "Mix Down Thread" (see MixDown). The engine
        must first be taken off the audio device, and put back only once getMixDown() has ended
        (MixDownThread::waitUntilEnded()). False when an earlier render is still running. */
    bool startMixDown (const juce::File& output);

    /** The mixdown thread: its progress, cancel and outcome. */
    MixDownThread& getMixDown() noexcept { return *mixDown; }

    /** Makes the item objects for addItem(); the rhythm machine and recorder types install theirs. */
    void setItemFactory (JamArray::ItemFactory factory);

    //==============================================================================
    /** Peak of the most recent block, or -1.0 when none was measured since the last reset.
        Channel 0 or 1. Any thread. */
    float readInputPeak (int channel) const noexcept { return inputPeaks[(size_t) channel].load (std::memory_order_relaxed); }
    float readOutputPeak (int channel) const noexcept { return outputPeaks[(size_t) channel].load (std::memory_order_relaxed); }
    void resetInputPeak (int channel) noexcept { inputPeaks[(size_t) channel].store (-1.0f, std::memory_order_relaxed); }
    void resetOutputPeak (int channel) noexcept { outputPeaks[(size_t) channel].store (-1.0f, std::memory_order_relaxed); }

    /** Audio blocks mixed since this engine was made. Any thread. */
    juce::int64 getBlocksProcessed() const noexcept { return blocksProcessed.load (std::memory_order_relaxed); }

    /** Samples each mix buffer holds. */
    int getCapacity() const noexcept { return capacity; }

    TypeLibVolumePdl& getVolumePedal() noexcept { return *volumePedal; }
    TypeLibTuner& getTuner() noexcept { return *tuner; }

    /** Releases the snapshots the audio thread has handed back (message thread). Runs on a timer;
        public so that tests and shutdown can call it. */
    void collectRetiredSnapshots();

    /** The denormal flush every output sample goes through (see Denormal.h). */
    static void kill_denormal_by_quantization (float& x) noexcept { K390::kill_denormal_by_quantization (x); }

private:
    void timerCallback() override;

    /** Publishes a snapshot of the live collection for the audio thread (message thread). */
    void publishSnapshot();

    /** The audio thread's snapshot while inside a block on this thread; a fresh copy otherwise. */
    JamArray::Ptr snapshotForCaller() const;

    void prepare (double rate, int blockSize, int largestBlock);
    void allocateBuffers (int samples);
    void takePublishedSnapshot() noexcept;
    void mixBlock (const float* const* inputs, float* const* outputs, int offset, int n) noexcept;

    EngineOwner* owner;
    JamArray::Ptr items;

    std::array<std::atomic<float>, 2> inputPeaks;
    std::array<std::atomic<float>, 2> outputPeaks;
    std::atomic<juce::int64> blocksProcessed { 0 };

    std::vector<float> inLeft, inRight, rhythmLeft, rhythmRight, scratchLeft, scratchRight, sumLeft, sumRight;
    std::vector<double> tunerLeft, tunerRight;
    int capacity = 0;

    PlayableItem::Ptr savedRhythmItem;
    bool previewing = false;

    std::unique_ptr<TypeLibTuner> tuner;
    /** Whether the last block fed the tuner (audio thread). */
    bool tunerFed = false;
    std::unique_ptr<TypeLibVolumePdl> volumePedal;
    std::unique_ptr<MixDownThread> mixDown;

    // Snapshot handoff. `published` carries one reference from the message thread to the audio
    // thread; `audioSnapshot` is the audio thread's own; `retired` carries replaced snapshots back.
    std::atomic<JamArray*> published { nullptr };
    JamArray* audioSnapshot = nullptr;
    static constexpr int retiredCapacity = 64;
    juce::AbstractFifo retiredFifo { retiredCapacity };
    std::array<JamArray*, retiredCapacity> retired {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DspMain)
};

} // namespace K390
