// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "DspMain.h"

#include "Locate.h"
#include "Rhythmer.h"
#include "Synchronizer.h"
#include "lib/EngineOwner.h"
#include "lib/YException.h"

namespace K390
{

namespace
{
/** The snapshot of the block being processed on this thread, if any. */
thread_local JamArray* t_blockSnapshot = nullptr;

/** Largest signed sample value, starting from 0.0 (so never negative). */
float signedPeak (const float* samples, int n) noexcept
{
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
        peak = juce::jmax (peak, samples[i]);

    return peak;
}

struct BlockSnapshotScope
{
    explicit BlockSnapshotScope (JamArray* s) noexcept { t_blockSnapshot = s; }
    ~BlockSnapshotScope() { t_blockSnapshot = nullptr; }
};
} // namespace

DspMain::DspMain (EngineOwner* ownerToUse)
    : owner (ownerToUse),
      items (new JamArray (ownerToUse))
{
    s_posInf.zero();

    for (auto& p : inputPeaks)
        p.store (-1.0f);

    for (auto& p : outputPeaks)
        p.store (-1.0f);

    tuner = std::make_unique<TypeLibTuner> (owner);
    volumePedal = std::make_unique<TypeLibVolumePdl> (owner);
    volumePedal->setLevel (1.0f);
    mixDown = std::make_unique<MixDownThread> (*this);

    publishSnapshot();
    startTimer (200);
}

DspMain::~DspMain()
{
    stopTimer();

    // A render calls this engine's callback: it ends (at its next block) before anything goes.
    mixDown.reset();

    // Everything the audio thread could reach is taken out under the lock and released after it:
    // the items' destructors tear down plug-in instances.
    JamArray::Ptr live;
    JamArray* unused = nullptr;
    JamArray* own = nullptr;

    {
        const LocateHold sl;
        std::swap (live, items);
        unused = published.exchange (nullptr);
        own = std::exchange (audioSnapshot, nullptr);
    }

    for (auto* snapshot : { unused, own })
        if (snapshot != nullptr)
            snapshot->decReferenceCount();

    collectRetiredSnapshots();
    live = nullptr;

    tuner.reset();
    volumePedal.reset();
}

//==============================================================================
void DspMain::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;

    s_outLatencyInSample = device->getOutputLatencyInSamples();
    s_inLatencyInSample = device->getInputLatencyInSamples();

    // Room for the largest block the device offers, so that the callback never allocates.
    int largest = device->getCurrentBufferSizeSamples();

    for (auto size : device->getAvailableBufferSizes())
        largest = juce::jmax (largest, size);

    prepare (device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples(), largest);
}

void DspMain::prepareOffline (double rate, int blockSize) { prepare (rate, blockSize, blockSize); }

void DspMain::prepare (double rate, int blockSize, int largestBlock)
{
    s_blockSize = blockSize;
    s_sampleRate = rate;

    allocateBuffers (largestBlock);
    volumePedal->setSampleRate (rate);
    tuner->setSampleRate (rate);

    items->prepare (rate, blockSize);
}

void DspMain::audioDeviceStopped()
{
    // The callback no longer runs, so nothing takes the published snapshots and the audio
    // thread's own would keep items alive (with their files open) until the next start: let go
    // of it now. The next block after a restart takes the newest published snapshot.
    JamArray* released = nullptr;

    {
        const LocateHold sl;
        released = std::exchange (audioSnapshot, nullptr);
    }

    if (released != nullptr)
        released->decReferenceCount();

    // The audio thread may already have taken the newest snapshot: publish one again for the next
    // start. (Outside g_cLocateLock: the item collection's lock is always taken before it.)
    publishSnapshot();
}

void DspMain::allocateBuffers (int samples)
{
    if (samples <= capacity)
        return;

    for (auto* b : { &inLeft, &inRight, &rhythmLeft, &rhythmRight, &scratchLeft, &scratchRight, &sumLeft, &sumRight })
        b->assign ((size_t) samples, 0.0f);

    tunerLeft.assign ((size_t) samples, 0.0);
    tunerRight.assign ((size_t) samples, 0.0);
    capacity = samples;
    volumePedal->setBlockSize (capacity);

    // The tuner is fed at most one buffer's worth per call.
    tuner->setBlockSize (capacity);
}

void DspMain::takePublishedSnapshot() noexcept
{
    // Only swap when the way back is free, so the replaced snapshot always has somewhere to go.
    if (retiredFifo.getFreeSpace() == 0)
        return;

    auto* next = published.exchange (nullptr);

    if (next == nullptr)
        return;

    if (audioSnapshot != nullptr)
    {
        const auto scope = retiredFifo.write (1);

        if (scope.blockSize1 > 0)
            retired[(size_t) scope.startIndex1] = audioSnapshot;
        else
            retired[(size_t) scope.startIndex2] = audioSnapshot;
    }

    audioSnapshot = next;
}

void DspMain::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                                int numOutputs, int numSamples,
                                                const juce::AudioIODeviceCallbackContext&)
{
    if (numInputs < 2 || numOutputs < 2 || inputs[0] == nullptr || inputs[1] == nullptr || outputs[0] == nullptr
        || outputs[1] == nullptr)
    {
        // Without the pedal's two channels there is nothing to mix; what the device hands over
        // (a sound server's port buffers keep their last block) must not play on as a buzz.
        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
                juce::FloatVectorOperations::clear (outputs[ch], numSamples);

        return;
    }

    takePublishedSnapshot();
    const BlockSnapshotScope blockScope (audioSnapshot);
    const juce::ScopedLock sl (g_cLocateLock);

    if (capacity == 0)
    {
        juce::FloatVectorOperations::clear (outputs[0], numSamples);
        juce::FloatVectorOperations::clear (outputs[1], numSamples);
        return;
    }

    // A block larger than the buffers (a device that grew its block without restarting) is mixed
    // in pieces rather than by allocating here.
    for (int offset = 0; offset < numSamples; offset += capacity)
        mixBlock (inputs, outputs, offset, juce::jmin (capacity, numSamples - offset));

    for (int ch = 0; ch < 2; ++ch)
    {
        inputPeaks[(size_t) ch].store (signedPeak (inputs[ch], numSamples), std::memory_order_relaxed);
        outputPeaks[(size_t) ch].store (signedPeak (outputs[ch], numSamples), std::memory_order_relaxed);
    }

    blocksProcessed.fetch_add (1, std::memory_order_relaxed);
}

void DspMain::mixBlock (const float* const* inputs, float* const* outputs, int offset, int n) noexcept
{
    const float* in[2] = { inputs[0] + offset, inputs[1] + offset };
    float* out[2] = { outputs[0] + offset, outputs[1] + offset };

    // Tuner feed: the module reports pitch through its listener; its audio is discarded.
    const bool tunerVisible = owner != nullptr && owner->DirectCall (EngineOwner::IsTunerVisible, 0, 0, 0, nullptr) != 0;
    const bool feedTuner = tunerVisible && tuner->hasModule();

    // The detector is switched off while it is not fed and on again when the feed resumes, so it
    // starts afresh instead of joining the sound from before the pause to what follows.
    if (feedTuner != tunerFed)
    {
        tunerFed = feedTuner;
        tuner->setPrmFloat (TypeLibTuner::onOffParameter, feedTuner ? 1.0f : 0.0f, false);
    }

    if (feedTuner)
    {
        for (int i = 0; i < n; ++i)
        {
            tunerLeft[(size_t) i] = in[0][i];
            tunerRight[(size_t) i] = in[1][i];
        }

        double* tunerBuffers[2] = { tunerLeft.data(), tunerRight.data() };
        tuner->processReplacing (tunerBuffers, tunerBuffers, n);
    }

    juce::FloatVectorOperations::copy (inLeft.data(), in[0], n);
    juce::FloatVectorOperations::copy (inRight.data(), in[1], n);

    const float* itemIn[2] = { inLeft.data(), inRight.data() };
    float* rhythmOut[2] = { rhythmLeft.data(), rhythmRight.data() };
    float* scratch[2] = { scratchLeft.data(), scratchRight.data() };

    auto* snapshot = audioSnapshot;

    if (snapshot != nullptr && snapshot->getRhythmItem() != nullptr)
    {
        snapshot->getRhythmItem()->process (itemIn, rhythmOut, n);
    }
    else
    {
        juce::FloatVectorOperations::clear (rhythmLeft.data(), n);
        juce::FloatVectorOperations::clear (rhythmRight.data(), n);
    }

    juce::FloatVectorOperations::clear (sumLeft.data(), n);
    juce::FloatVectorOperations::clear (sumRight.data(), n);

    for (int r = 0; snapshot != nullptr && r < snapshot->getNumRecorders(); ++r)
    {
        juce::FloatVectorOperations::clear (scratchLeft.data(), n);
        juce::FloatVectorOperations::clear (scratchRight.data(), n);
        snapshot->getRecorder (r)->process (itemIn, scratch, n);
        juce::FloatVectorOperations::add (sumLeft.data(), scratchLeft.data(), n);
        juce::FloatVectorOperations::add (sumRight.data(), scratchRight.data(), n);
    }

    juce::FloatVectorOperations::add (out[0], rhythmLeft.data(), sumLeft.data(), n);
    juce::FloatVectorOperations::add (out[1], rhythmRight.data(), sumRight.data(), n);

    auto flush = [&out, n]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                kill_denormal_by_quantization (out[ch][i]);
    };

    flush();
    volumePedal->processReplacingF (out, out, n);
    flush();

    Synchronizer::getInstance()->Forward (n);
}

bool DspMain::startMixDown (const juce::File& output) { return mixDown->start (output); }

//==============================================================================
void DspMain::timerCallback() { collectRetiredSnapshots(); }

void DspMain::collectRetiredSnapshots()
{
    const auto scope = retiredFifo.read (retiredFifo.getNumReady());

    scope.forEach ([this] (int index)
    {
        auto*& slot = retired[(size_t) index];
        slot->decReferenceCount();
        slot = nullptr;
    });
}

void DspMain::publishSnapshot()
{
    auto* snapshot = new JamArray (*items);
    snapshot->incReferenceCount();

    if (auto* unused = published.exchange (snapshot))
        unused->decReferenceCount();

    collectRetiredSnapshots();
}

JamArray::Ptr DspMain::snapshotForCaller() const
{
    if (t_blockSnapshot != nullptr)
        return JamArray::Ptr (t_blockSnapshot);

    return copyJamArray();
}

JamArray::Ptr DspMain::copyJamArray() const { return new JamArray (*items); }

void DspMain::setItemFactory (JamArray::ItemFactory factory) { items->setItemFactory (std::move (factory)); }

//==============================================================================
void DspMain::setMaster (float level) { volumePedal->setLevel (level); }

juce::String DspMain::getMasterdB() const
{
    juce::String text;
    volumePedal->getPrmDisp (1, text);
    return text;
}

bool DspMain::addItem (PlayableItem::PlayableItemType type)
{
    const bool added = items->addItem (type, {});
    publishSnapshot();
    return added;
}

bool DspMain::removeItem (PlayableItem::PlayableItemType type, int index)
{
    const bool removed = items->removeItem (type, index);
    publishSnapshot();
    return removed;
}

void DspMain::updateByProject (const Project& toolSet)
{
    items->update (toolSet);
    publishSnapshot();
}

bool DspMain::doRhythmMachineExists() const
{
    const juce::ScopedLock sl (items->getLock());
    return items->getRhythmItem() != nullptr;
}

juce::uint32 DspMain::getLongestSongOfRecorders() const
{
    const juce::ScopedLock sl (items->getLock());
    juce::uint32 longest = 0;

    for (int i = 0; i < items->getNumRecorders(); ++i)
        longest = juce::jmax (longest, items->getRecorder (i)->getSongLength());

    return longest;
}

juce::uint32 DspMain::getLongestSong() const
{
    const juce::ScopedLock sl (items->getLock());
    auto longest = getLongestSongOfRecorders();

    if (auto* rhythm = items->getRhythmItem())
        longest = juce::jmax (longest, rhythm->getSongLength());

    return longest;
}

void DspMain::stopAll()
{
    auto snapshot = copyJamArray();

    if (auto* rhythm = snapshot->getRhythmItem())
        rhythm->Stop();

    // Each stop waits while its own fade-out is still pending, and only then; nothing more is
    // needed here.
    for (int i = 0; i < snapshot->getNumRecorders(); ++i)
        snapshot->getRecorder (i)->Stop();
}

juce::StringArray DspMain::finishAllRecordings()
{
    juce::StringArray problems;
    auto snapshot = copyJamArray();

    for (int i = 0; i < snapshot->getNumRecorders(); ++i)
    {
        try
        {
            snapshot->getRecorder (i)->finishRecording();
        }
        catch (const YException& failure)
        {
            problems.add (failure.getMessage());
        }
    }

    return problems;
}

void DspMain::recorderExcludingControl (PlayableItem* exclusive)
{
    auto snapshot = snapshotForCaller();

    for (int i = 0; i < snapshot->getNumRecorders(); ++i)
        if (auto* r = snapshot->getRecorder (i); r != exclusive)
            r->recorderExcludingControl (exclusive);
}

bool DspMain::doRecOrRecWaitExists()
{
    auto snapshot = snapshotForCaller();

    for (int i = 0; i < snapshot->getNumRecorders(); ++i)
        if (snapshot->getRecorder (i)->isRecOrRecWait())
            return true;

    return false;
}

void DspMain::stoppedOrLooped()
{
    auto snapshot = snapshotForCaller();

    if (auto* rhythm = snapshot->getRhythmItem())
        rhythm->StreamerStoppedOrLooped();

    for (int i = 0; i < snapshot->getNumRecorders(); ++i)
        snapshot->getRecorder (i)->StreamerStoppedOrLooped();
}

void DspMain::locateHadJumped (juce::uint32 position)
{
    auto snapshot = snapshotForCaller();

    if (auto* rhythm = snapshot->getRhythmItem(); rhythm != nullptr && rhythm->followsSharedState())
        rhythm->LocateHadJumped (position);

    for (int i = 0; i < snapshot->getNumRecorders(); ++i)
        if (auto* r = snapshot->getRecorder (i); r->followsSharedState())
            r->LocateHadJumped (position);
}

//==============================================================================
bool DspMain::songRead (const juce::String& file, const juce::String& folder)
{
    if (items->getRhythmItem() == nullptr)
    {
        const bool made = items->addItem (PlayableItem::RhythmMachine, file) && items->getRhythmItem() != nullptr;
        publishSnapshot();
        return made;
    }

    PlayableItem::Ptr rhythm (items->getRhythmItem());
    auto* rhythmer = dynamic_cast<Rhythmer*> (rhythm.get());

    if (rhythmer == nullptr || ! rhythmer->isPreview())
    {
        if (! rhythm->getCurrentState()->isStopped())
            rhythm->Stop();

        rhythm->Zero();
    }

    return rhythm->readSetting (items->resolvePath (file), folder);
}

bool DspMain::readOnePattern (const juce::String& file)
{
    if (items->getRhythmItem() == nullptr)
    {
        items->addItem (PlayableItem::RhythmMachine, file);
        publishSnapshot();
    }

    return items->getRhythmItem() != nullptr;
}

void DspMain::songPreviewEnter()
{
    if (previewing)
        return;

    const juce::ScopedLock sl (items->getLock());
    stopAll();

    for (int i = 0; i < items->getNumRecorders(); ++i)
    {
        items->getRecorder (i)->Stop();
        items->getRecorder (i)->enterDummyState();
    }

    if (auto* rhythm = items->getRhythmItem())
        rhythm->Stop();

    auto preview = items->createItem (PlayableItem::RhythmMachine);

    if (preview != nullptr)
    {
        preview->enterDummyState();
        preview->prepare (s_sampleRate.load(), s_blockSize.load());

        if (auto* rhythmer = dynamic_cast<Rhythmer*> (preview.get()))
            rhythmer->setPreview (true);

        preview->readSetting ({}, items->getToolSetFolder());
        preview->Stop();
    }

    savedRhythmItem = items->swapRhythmItem (preview);
    previewing = true;
    publishSnapshot();
}

void DspMain::songPreviewPlay()
{
    stopAll();
    PlayableItem::Ptr rhythm (items->getRhythmItem());

    if (rhythm == nullptr)
        return;

    if (auto* rhythmer = dynamic_cast<Rhythmer*> (rhythm.get()))
        rhythmer->setRepeat (true);

    rhythm->Start();
}

void DspMain::songPreviewZero()
{
    stopAll();

    if (PlayableItem::Ptr rhythm (items->getRhythmItem()); rhythm != nullptr)
        rhythm->Zero();
}

void DspMain::songPreviewExit()
{
    if (! previewing)
        return;

    const juce::ScopedLock sl (items->getLock());
    stopAll();

    for (int i = 0; i < items->getNumRecorders(); ++i)
        items->getRecorder (i)->exitDummyState();

    items->swapRhythmItem (savedRhythmItem);
    savedRhythmItem = nullptr;
    previewing = false;
    publishSnapshot();
}

} // namespace K390
