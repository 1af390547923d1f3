// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "Recorder.h"
#include "TakeOperations.h"
#include "WavStreamWriter.h"

#include "DspMain.h"
#include "Locate.h"
#include "Synchronizer.h"
#include "lib/Denormal.h"
#include "lib/EngineOwner.h"
#include "lib/Project.h"
#include "lib/Utilities.h"
#include "lib/YException.h"
#include "lib/YXMLDocument.h"

namespace K390
{
namespace
{
/** An end position that means: to the end of the file. */
constexpr juce::int64 toEndOfFile = 0xffffffffLL;

/** How often the message thread looks for a finished recording. */
constexpr int punchOutPollMs = 20;

/** The pan moves this far towards its setting every sample. */
constexpr double panStep = 0.1;

// The count-in click before a loop pass.
constexpr double clickSeconds = 0.025;
constexpr double clickLevel = 0.5;
constexpr double accentClickHz = 1760.0;
constexpr double beatClickHz = 1320.0;

/** 10 ms of the device's rate. */
int fadeLength() noexcept { return juce::jmax (1, (int) DspMain::s_sampleRate.load (std::memory_order_relaxed) / 100); }

/** The round trip from the output to the input: input that arrives at song position p was played
    along with position p - L. */
juce::int64 latency() noexcept
{
    return (juce::int64) DspMain::s_inLatencyInSample.load (std::memory_order_relaxed)
           + (juce::int64) DspMain::s_outLatencyInSample.load (std::memory_order_relaxed);
}

/** Pan gain of one side: 1 at the centre, 0 at the far other side. */
inline float panGain (double offCentre) noexcept
{
    const double x = offCentre / 50.0;
    return (float) (1.0 - x * x);
}

juce::uint32 toPosition (juce::int64 p) noexcept
{
    return (juce::uint32) juce::jlimit ((juce::int64) 0, (juce::int64) 0xffffffffLL, p);
}
} // namespace

//==============================================================================
InstContMesPunchOut::InstContMesPunchOut (Recorder* r) : InstContMesBase (MesPunchOut), recorder (r) {}
InstContMesPunchOut::~InstContMesPunchOut() = default;
Recorder* InstContMesPunchOut::getRecorder() const noexcept { return recorder.get(); }

/** Turns a recording the audio thread has ended into a punch-out on the message thread. It runs
    from arming until nothing is left to pick up: the track is idle and no punch-out waits. */
class Recorder::PunchOutPump : private juce::Timer
{
public:
    explicit PunchOutPump (Recorder& r) : recorder (r) {}
    ~PunchOutPump() override { stopTimer(); }

    void start()
    {
        if (! isTimerRunning())
            startTimer (punchOutPollMs);
    }

    bool isRunning() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        recorder.pollPunchOut();

        if (! recorder.needsPunchOutPolling())
        {
            stopTimer();
            recorder.releaseUnusedRecordFile();
        }
    }

    Recorder& recorder;
};

//==============================================================================
Recorder::Recorder (EngineOwner* ownerToUse)
    : PlayableItem (RecorderItem, ownerToUse),
      status (std::make_unique<RecorderStatus>()),
      levelStage (std::make_unique<TypeLibVolumePdl> (ownerToUse)),
      analyser (new FreqRes16Band (analyserGain)),
      dummy (&getDummyState())
{
    status->New();
    PlayableItem::setName (status->name);
    prepare (DspMain::s_sampleRate.load(), initialBlockSize);
    applySettings();
    pump = std::make_unique<PunchOutPump> (*this);
}

Recorder::~Recorder()
{
    pump.reset();

    if (loopOwner)
    {
        Synchronizer::getInstance()->getState().setLocateRange ({});
        getLocalState().setLocateRange ({});
    }

    recordFile.reset();
}

juce::File Recorder::nextFreeFile (const juce::File& folder, const juce::String& prefix, const juce::String& suffix)
{
    auto candidate = folder.getChildFile (prefix + suffix);

    for (int n = 2; candidate.exists() || candidate.isSymbolicLink(); ++n)
        candidate = folder.getChildFile (prefix + juce::String (n) + suffix);

    return candidate;
}

juce::File Recorder::recoveredFile (const juce::File& folder)
{
    const auto stem = juce::String (recoveredPrefix) + juce::Time::getCurrentTime().formatted ("-%Y%m%d-%H%M%S");
    auto candidate = folder.getChildFile (stem + audioSuffix);

    for (int n = 2; candidate.exists() || candidate.isSymbolicLink(); ++n)
        candidate = folder.getChildFile (stem + "-" + juce::String (n) + audioSuffix);

    return candidate;
}

void Recorder::setName (const juce::String& newName)
{
    PlayableItem::setName (newName);
    status->name = newName;
}

//==============================================================================
void Recorder::clearFades()
{
    const LocateHold sl;
    fadeInPoint = fadeOutPoint = noFade;
    lastPlayed = -1;
}

void Recorder::Start()
{
    clearFades();
    PlayableItem::Start();
}

void Recorder::Stop()
{
    clearFades();
    PlayableItem::Stop();
}

void Recorder::Zero()
{
    clearFades();
    PlayableItem::Zero();
}

void Recorder::Skip (int samples)
{
    clearFades();
    PlayableItem::Skip (samples);
}

void Recorder::Jump (juce::uint32 position)
{
    clearFades();
    PlayableItem::Jump (position);
}

void Recorder::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    levelStage->setSampleRate (newSampleRate);
    levelStage->setBlockSize (newBlockSize);

    if (auto* stage = speedStage.load (std::memory_order_acquire))
        stage->prepare (newSampleRate, newBlockSize);

    // A short decaying tone per beat, higher on the first; 25 ms at the device's rate.
    const auto makeClick = [newSampleRate] (std::vector<float>& click, double hz)
    {
        click.resize ((size_t) juce::jmax (1, juce::roundToInt (newSampleRate * clickSeconds)));

        for (size_t i = 0; i < click.size(); ++i)
        {
            const double time = (double) i / newSampleRate;
            click[i] = (float) (clickLevel * std::exp (-time / (clickSeconds / 5.0))
                                * std::sin (juce::MathConstants<double>::twoPi * hz * time));
        }
    };

    makeClick (accentClick, accentClickHz);
    makeClick (beatClick, beatClickHz);
}

juce::uint32 Recorder::getSongLength() { return status->currentTake.getLength(); }

//==============================================================================
// Audio thread

void Recorder::requestPunchOut() noexcept
{
    // The flag first: the message thread's pump, which stops once the track is idle with nothing
    // pending, then never sees the track idle before the punch-out is pending.
    punchOutPending = true;
    recState = Idle;
}

void Recorder::renderTake (juce::int64 position, float** out, int offset, int count) noexcept
{
    if (count > 0)
        status->currentTake.processPlay (position, out, offset, count, fadeLength());
}

void Recorder::applyTakeFades (juce::int64 position, float** out, int offset, int count) noexcept
{
    const int fade = fadeLength();
    const auto blockEnd = position + count;

    for (auto* point : { &fadeInPoint, &fadeOutPoint })
    {
        if (*point < 0)
            continue;

        for (int ch = 0; ch < 2; ++ch)
            Utilities::IPExec (point == &fadeInPoint, fade, position, *point, count, out[ch] + offset);

        if (*point + fade <= blockEnd)
            *point = noFade;
    }
}

void Recorder::renderBlock (juce::int64 p, const float** in, float** out, int offset, int count, bool mayRecord,
                            bool& feedInput) noexcept
{
    const auto& st = *status;
    const int fade = fadeLength();
    const juce::int64 blockEnd = p + count;
    const juce::int64 L = latency();
    const juce::int64 punchStart = st.punch.start, punchEnd = st.punch.end;
    const juce::int64 punchIn = punchStart + L, punchOut = punchEnd + L;

    auto play = [&] (juce::int64 from, juce::int64 to)
    {
        from = juce::jmax (from, p);
        to = juce::jmin (to, blockEnd);

        if (from < to)
            renderTake (from, out, offset + (int) (from - p), (int) (to - from));
    };

    auto queue = [&] (juce::int64 from, juce::int64 to)
    {
        from = juce::jmax (from, p);
        to = juce::jmin (to, blockEnd);

        if (from < to && recordFile != nullptr)
        {
            recordFile->processRec (from, offset + (int) (from - p), in, (int) (to - from));
            queuedEnd = to;
        }
    };

    // A transport that jumped back under a recording ends it: its blocks would no longer follow
    // on in the file.
    if (mayRecord && recState == Recording && queuedEnd >= 0 && p < queuedEnd)
        requestPunchOut();

    // The record file stopped taking blocks (a write failed, the disk fell behind): the recording
    // ends where the file does.
    if (mayRecord && recState == Recording && recordFile != nullptr && recordFile->hasFailed())
        requestPunchOut();

    if (mayRecord && recState == Recording)
    {
        feedInput = true;

        if (st.punch.on)
        {
            if (punchOut <= blockEnd)
            {
                queue (p, punchOut);
                requestPunchOut();
            }
            else
            {
                queue (p, blockEnd);
            }

            if (punchEnd < blockEnd)
            {
                play (punchEnd, blockEnd);

                if (punchEnd >= p)
                    fadeInPoint = punchEnd;
            }
        }
        else
        {
            // Input only exists from the round trip on: it belongs to song position 0 and later.
            queue (L, blockEnd);
        }
    }
    else if (st.punch.on)
    {
        if (punchStart - fade >= p && punchStart - fade < blockEnd)
            fadeOutPoint = punchStart - fade;

        if (punchEnd >= p && punchEnd < blockEnd)
            fadeInPoint = punchEnd;

        play (p, punchStart);

        if (mayRecord && recState == Armed && recordFile != nullptr)
        {
            const juce::int64 d = juce::jmax ((juce::int64) 0, punchIn - p);

            if (d <= count && punchOut >= p)
            {
                if (punchOut > blockEnd)
                {
                    queue (p + d, blockEnd);
                    recState = Recording;
                }
                else
                {
                    queue (p + d, punchOut);
                    requestPunchOut();
                }
            }
        }
        else if (recState == Idle)
        {
            feedInput = punchStart < p && punchEnd > blockEnd;
        }

        if (punchEnd < blockEnd)
            play (punchEnd, blockEnd);
    }
    else
    {
        play (p, blockEnd);
    }

    applyTakeFades (p, out, offset, count);
}

void Recorder::processPlay (juce::uint32 position, const float** in, float** out, int offset, int count)
{
    if (count <= 0)
        return;

    if (fadeInPoint == fadeAtNextBlock)
        fadeInPoint = position;

    if (inDummyState())
        recState = Idle;

    const auto& st = *status;

    if (recState == Armed && ! st.punch.on)
        recState = Recording;

    if (! st.on)
    {
        slowedNext = -1;
        return;
    }

    bool feedInput = false;

    if (auto* stage = shiftingStage())
    {
        if (st.practice.trainer.on)
            followTrainer (position, *stage);

        // Slowed or transposed: the take is read from where the module's reading stands, which
        // follows the transport's position block by block; after a jump, a stop or a loop the
        // module starts afresh at the transport's position. The module's output lags what it
        // reads, so it reads that much ahead: what sounds is the take at the transport's position.
        if (slowedNext < 0 || std::abs (slowedNext - (juce::int64) position) > 1)
        {
            stage->reset();
            slowedNext = position;
        }

        const auto ahead = stage->getReadAhead();

        for (int done = 0; done < count;)
        {
            const int n = juce::jmin (count - done, stage->getCapacity());
            bool unused = false;
            renderBlock (slowedNext + ahead, in, out, offset + done, n, false, unused);
            slowedNext += stage->process (out, offset + done, n);
            done += n;
        }
    }
    else
    {
        slowedNext = -1;
        renderBlock (position, in, out, offset, count, true, feedInput);
    }

    finishBlock (in, out, offset, count, feedInput);
}

void Recorder::followTrainer (juce::uint32 position, SpeedStage& stage) noexcept
{
    const auto& loop = status->loop;

    // The transport puts a wrapped loop exactly at its start; a command that moves it back
    // clears lastPlayed first.
    if (loop.on && lastPlayed >= 0 && (juce::int64) position < lastPlayed && position == loop.start)
        trainer.loopWrapped();

    lastPlayed = position;

    if (const int wanted = trainer.getSpeed(); wanted != appliedSpeed.load (std::memory_order_relaxed))
    {
        getCurrentState()->setSpeedInBlock (wanted);
        stage.setSpeed (wanted);
        appliedSpeed.store (wanted, std::memory_order_relaxed);
    }
}

void Recorder::finishBlock (const float** in, float** out, int offset, int count, bool feedInput) noexcept
{
    const auto& st = *status;

    if (st.mute)
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::clear (out[ch] + offset, count);

    analyser->process (feedInput ? static_cast<const float* const*> (in) : static_cast<const float* const*> (out),
                       offset, count);

    float* channels[2] = { out[0] + offset, out[1] + offset };
    levelStage->processReplacingF (channels, channels, count);

    for (auto* ch : channels)
        for (int i = 0; i < count; ++i)
            kill_denormal_by_quantization (ch[i]);

    const double target = st.pan;

    for (int i = 0; i < count; ++i)
    {
        if (currentPan != target)
            currentPan = std::abs (target - currentPan) <= panStep
                             ? target
                             : currentPan + (target > currentPan ? panStep : -panStep);

        if (currentPan > 50.0)
            channels[0][i] *= panGain (currentPan - 50.0);
        else if (currentPan < 50.0)
            channels[1][i] *= panGain (50.0 - currentPan);
    }
}

void Recorder::processPreCnt (juce::uint32 elapsed, const float** in, float** out, int offset, int count)
{
    slowedNext = -1;

    if (status->on && recState != Idle)
        analyser->process (in, offset, count);

    // Before a loop pass the loop owner clicks, unless an item processed before it in this block
    // (the rhythm machine) sounded its own count-in on the same transport.
    const auto& st = *getCurrentState();

    if (loopOwner.load (std::memory_order_relaxed) && st.isCountingInPass()
        && ! st.wasCountInVoiced (Synchronizer::getInstance()->getClock()))
        renderPassClick (st, elapsed, out, offset, count);
}

void Recorder::renderPassClick (const PlayState& st, juce::uint32 elapsed, float** out, int offset, int count) noexcept
{
    for (int beat = 0; beat < PlayState::passCountInBeats; ++beat)
    {
        const auto& click = beat == 0 ? accentClick : beatClick;
        const auto at = (juce::int64) st.beatsLength (beat);
        const auto from = juce::jmax ((juce::int64) elapsed, at);
        const auto to = juce::jmin ((juce::int64) elapsed + count, at + (juce::int64) click.size());

        for (auto i = from; i < to; ++i)
            for (int ch = 0; ch < 2; ++ch)
                out[ch][offset + (int) (i - elapsed)] += click[(size_t) (i - at)];
    }
}

void Recorder::processIdle (const float** in, int offset, int count)
{
    slowedNext = -1;

    if (status->on && recState == Armed)
        analyser->process (in, offset, count);
}

void Recorder::StreamerStoppedOrLooped()
{
    // The transport stopped or wrapped: an armed track lets go, a recording one ends.
    if (recState == Armed)
        recState = Idle;
    else if (recState == Recording)
        requestPunchOut();
}

//==============================================================================
// Message thread

bool Recorder::needsPunchOutPolling() const noexcept
{
    // In this order: requestPunchOut() sets the flag before the track turns idle.
    return recState.load() != Idle || (punchOutPending.load() && ! punchOutPosted);
}

bool Recorder::isPunchOutPumpRunning() const noexcept { return pump->isRunning(); }

void Recorder::pollPunchOut()
{
    // A punch-out is taken once the audio thread has let go of the recording (the flag is set
    // just before the track turns idle).
    if (! punchOutPending.load() || punchOutPosted || recState.load() == Recording)
        return;

    if (auto* owner = getOwner())
    {
        punchOutPosted = true;
        owner->RequestMessage (new InstContMesPunchOut (this));
    }
    else
    {
        PunchOut();
    }
}

void Recorder::report (const YException& failure)
{
    // The failure's message is in the log already; the owner shows it to the user.
    if (auto* owner = getOwner())
        owner->RequestMessage (new InstContMesRecorderError (failure.getMessage()));
}

std::unique_ptr<WavStreamWriter> Recorder::takeRecordFile()
{
    const LocateHold sl;
    return std::move (recordFile);
}

void Recorder::releaseUnusedRecordFile()
{
    // Only an idle track, and only a file that never took a frame: a recording, even one whose
    // punch-out is still to come, is finished by completeRecording().
    if (recState.load() != Idle || punchOutPending.load() || recordFile == nullptr
        || recordFile->getFirstWrittenPosition() >= 0 || recordFile->_getUnrecordedSize() > 0
        || recordFile->getDroppedFrames() > 0 || recordFile->hasFailed())
        return;

    takeRecordFile().reset(); // closed outside the lock
}

void Recorder::RecPressed (bool on)
{
    if (! on)
    {
        const bool wasRecording = recState.exchange (Idle) == Recording;

        if (! getCurrentState()->isStopped())
        {
            {
                const LocateHold sl;
                fadeInPoint = fadeAtNextBlock;
            }

            PunchOut();
        }
        else if (wasRecording || punchOutPending.load())
        {
            // The transport was stopped without the audio thread ending the recording (stopped at
            // once): what was recorded still becomes a region.
            PunchOut();
        }

        releaseUnusedRecordFile();
        return;
    }

    if (dataFolder.isEmpty())
        throw YExceptionProjectFolderNeeded();

    if (appliedSpeed != 0 || appliedPitch != 0)
    {
        juce::Logger::writeToLog ("A slowed or transposed recorder does not record: " + status->name);
        return;
    }

    // A recording still running, or ended but not finished yet, is finished first, not thrown
    // away; a "temp.wav" a killed program left behind is kept aside before a new one is made.
    finishRecording();
    takeRecordFile().reset(); // closed outside the lock

    const juce::File folder (dataFolder);
    folder.createDirectory();
    recoverRecordFile();

    const auto recordPath = folder.getChildFile (recordFileName);
    auto file = std::make_unique<WavStreamWriter> (recordPath);

    if (! file->isPlayable() || ! file->startStreaming())
        throw YExceptionWavWrite ("Cannot record into " + recordPath.getFullPathName() + ": " + file->getFailureReason()
                                  + ".");

    // The pump looks for the end of the recording from now on; its first look comes after this
    // returns (it runs on this thread), and it is started outside the transport lock.
    pump->start();

    auto* st = getCurrentState();
    const LocateHold sl;
    recordFile = std::move (file);
    queuedEnd = -1;

    const auto position = st->getPosition();
    const auto& punch = status->punch;
    const bool running = ! st->isStopped();
    recState = running && (! punch.on || (punch.start < position && position < punch.end)) ? Recording : Armed;
}

void Recorder::PunchOut()
{
    // A recording still running finishes with its own punch-out.
    if (recState == Recording)
        return;

    try
    {
        completeRecording();
    }
    catch (const YException& failure)
    {
        report (failure);
    }
}

void Recorder::finishRecording()
{
    {
        const LocateHold sl;
        recState = Idle; // the audio thread queues nothing more
    }

    if (recordFile != nullptr || punchOutPending.load())
        completeRecording();
}

void Recorder::completeRecording()
{
    punchOutPending = false;
    punchOutPosted = false;

    auto file = takeRecordFile();

    if (file == nullptr || ! file->isPlayable())
        return;

    const bool whole = file->recFlush();
    const auto first = file->getFirstWrittenPosition();
    const auto end = file->getEndOfLastWrite();
    const auto recorded = file->getFile();

    if (first < 0 || end <= first)
    {
        // Nothing was written: the file is closed (a bare header, which the next arming
        // replaces), and with it go its FIFO and writer thread.
        if (whole)
            return;

        const auto reason = file->getFailureReason();
        file.reset();
        throw YExceptionWavWrite ("Recording stopped: " + reason + ". Nothing of it reached "
                                  + recorded.getFullPathName() + ".");
    }

    const auto reason = file->getFailureReason();
    file.reset(); // the final header; the file is closed

    // From here on the recording is only ever renamed, never deleted.
    const auto L = latency();
    const juce::File folder (dataFolder);
    const auto target = nextFreeFile (folder, audioPrefix, audioSuffix);
    juce::String problem;

    if (! recorded.moveFileTo (target))
    {
        const auto kept = keepAside (recorded, "it could not be renamed to " + target.getFileName());
        problem = "The recording could not be added to the take; it is kept in " + kept.getFullPathName() + ".";
    }
    else if (juce::String whyNot; addRecord (target, first - L, end - L, &whyNot))
    {
        Flush();
    }
    else
    {
        const auto kept = keepAside (target, whyNot);
        problem =
            "The recording could not join the take (" + whyNot + "); it is kept in " + kept.getFullPathName() + ".";
    }

    if (! whole)
        problem = "Recording stopped: " + reason + ". "
                  + (problem.isNotEmpty()
                         ? problem
                         : "What was recorded up to then is in the take, in " + target.getFullPathName() + ".");

    const bool settingWritten = writeSetting (folder.getParentDirectory().getFullPathName());

    if (problem.isNotEmpty())
        throw YExceptionWavWrite (problem);

    if (! settingWritten)
        throw YExceptionRecorderFileWrite();
}

juce::File Recorder::keepAside (const juce::File& recording, const juce::String& why)
{
    const auto kept = recoveredFile (recording.getParentDirectory());

    if (recording.moveFileTo (kept))
    {
        juce::Logger::writeToLog ("Kept a recording beside the take as " + kept.getFullPathName() + ": " + why + ".");
        return kept;
    }

    juce::Logger::writeToLog ("Kept a recording as " + recording.getFullPathName() + " (" + why
                              + "; it could not be renamed to " + kept.getFileName() + ").");
    return recording;
}

void Recorder::recoverRecordFile()
{
    if (dataFolder.isEmpty() || recordFile != nullptr)
        return;

    const auto leftOver = juce::File (dataFolder).getChildFile (recordFileName);

    if (! leftOver.exists() && ! leftOver.isSymbolicLink())
        return;

    juce::int64 size = 0;

    if (! WaveFile::isRegularFile (leftOver, &size))
    {
        juce::Logger::writeToLog ("Left " + leftOver.getFullPathName() + " alone: it is not a regular file.");
        return;
    }

    // A bare header holds nothing to keep; the next recording replaces it.
    if (size <= WavFormat::headerSize)
        return;

    juce::int64 frames = 0;
    const auto repaired = TakeOperations::repairInterruptedRecording (leftOver, frames);
    keepAside (leftOver, repaired.wasOk()
                             ? "a recording that was cut short ("
                                   + juce::String ((double) frames / WavFormat::sampleRate, 1) + " s), recovered"
                             : "a file left where recordings are made (" + repaired.getErrorMessage() + ")");
}

bool Recorder::addRecord (const juce::File& file, juce::int64 start, juce::int64 end, juce::String* whyNot)
{
    auto region = std::make_unique<OneRecord> (toPosition (start), toPosition (end), file.getFileName());
    region->reader = std::make_unique<WaveFile> (file);

    if (! region->canPlay())
    {
        if (whyNot != nullptr)
            *whyNot =
                file.getFileName() + " cannot be played back"
                + (region->reader->getFailureReason().isNotEmpty() ? " (" + region->reader->getFailureReason() + ")"
                                                                   : juce::String());
        return false;
    }

    if (end == toEndOfFile || end <= start)
        region->end = toPosition (start + region->reader->getLength());

    std::unique_ptr<OneRecord> merged;
    const auto& take = status->currentTake;

    if (take.size() >= 2)
    {
        merged = TakeOperations::mergeWavAndCreateRecord (nextFreeFile (file.getParentDirectory(), audioPrefix, audioSuffix),
                                                    *take[1], *take[0]);

        if (merged == nullptr)
        {
            if (whyNot != nullptr)
                *whyNot = "the take's older recordings could not be merged";

            return false;
        }
    }

    status->currentTake.addRegion (std::move (region), std::move (merged));
    return true;
}

bool Recorder::wavImport (const juce::File& file) { return importAudio (file).wasOk(); }

juce::Result Recorder::importAudio (const juce::File& file, const AudioFileImport::Progress& progress,
                                    const AudioFileImport::Limits& limits)
{
    juce::File target;

    if (const auto prepared = importTarget (target); prepared.failed())
        return prepared;

    if (const auto converted = TakeOperations::copyWaveFileAndResampleIfNeeded (target, file, progress, limits);
        converted.failed())
        return converted;

    if (! adoptImportedTake (target, TakeBeatGrid::analyse (target)))
        return juce::Result::fail ("\"" + file.getFileName() + "\": its take cannot be played");

    return juce::Result::ok();
}

juce::Result Recorder::importTarget (juce::File& target) const
{
    if (dataFolder.isEmpty())
        throw YExceptionProjectFolderNeeded();

    const juce::File folder (dataFolder);

    if (const auto made = folder.createDirectory(); made.failed())
        return juce::Result::fail ("\"" + folder.getFullPathName() + "\" cannot be made: " + made.getErrorMessage());

    target = nextFreeFile (folder, audioPrefix, audioSuffix);
    return juce::Result::ok();
}

bool Recorder::adoptImportedTake (const juce::File& converted, const TakeBeatGrid& grid)
{
    TakeStatus previous;
    status->currentTake.swapTakes (previous);

    if (! addRecord (converted, 0, toEndOfFile))
    {
        status->currentTake.swapTakes (previous);
        return false;
    }

    status->beatGrid = grid;

    Flush();
    writeSetting (juce::File (dataFolder).getParentDirectory().getFullPathName());
    return true;
}

void Recorder::setBeatGrid (const TakeBeatGrid& grid)
{
    status->beatGrid = grid;

    if (dataFolder.isNotEmpty())
        writeSetting (juce::File (dataFolder).getParentDirectory().getFullPathName());
}

int Recorder::tapTempo (juce::int64 position)
{
    if (! tempoTaps.empty() && (position <= tempoTaps.back() || position - tempoTaps.back() > tapGapLimit))
        tempoTaps.clear();

    tempoTaps.push_back (position);

    if (tempoTaps.size() >= 2)
    {
        auto grid = status->beatGrid;

        if (grid.tap (tempoTaps, juce::jmax<juce::int64> (status->currentTake.getLength(), position + 1)))
            setBeatGrid (grid);
    }

    return (int) tempoTaps.size();
}

void Recorder::clearRec()
{
    {
        const LocateHold sl;
        status->resetSettings();
        trainer.setSettings (status->practice.trainer);
        recState = Idle;
    }

    status->currentTake.clear();
    applySettings();

    if (loopOwner)
    {
        SetLoopPointToStreamer();
        loopOwner = false;
    }

    Flush();

    if (dataFolder.isNotEmpty())
        writeSetting (juce::File (dataFolder).getParentDirectory().getFullPathName());
}

void Recorder::Undo()
{
    status->readerFolder = juce::File (dataFolder);
    status->history->Undo();
}

void Recorder::Redo()
{
    status->readerFolder = juce::File (dataFolder);
    status->history->Redo();
}

void Recorder::Flush() { status->history->Flush(); }

} // namespace K390
