// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "TakeWaveform.h"

#include "TakeStatus.h"
#include "WaveFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <deque>

namespace K390
{

/** The thread that computes envelopes, one region at a time, in the order asked. */
class TakeWaveform::Worker : public juce::Thread
{
public:
    explicit Worker (TakeWaveform& o) : juce::Thread ("take waveform"), owner (o) {}

    ~Worker() override
    {
        // cancel stops a computePeaks in progress at its next chunk and keeps run() from storing a
        // half-done envelope; the signal wakes a thread waiting up to 500 ms.
        cancel = true;
        signalThreadShouldExit();
        wake.signal();

        // Waited for, however long the region being read takes: a thread stopped by force
        // would leave its file and locks behind.
        stopThread (-1);
    }

    void add (const juce::String& name, std::unique_ptr<WaveFile> reader)
    {
        {
            const juce::ScopedLock sl (queueLock);
            // The job owns the reader from here; run() lets it go as soon as the peaks are
            // computed.
            queue.push_back ({ name, std::shared_ptr<WaveFile> (std::move (reader)) });
        }

        // The thread starts with the first job and then runs until this Worker is destroyed, since
        // run() returns only on cancel or exit.
        if (! isThreadRunning())
            startThread (juce::Thread::Priority::low);

        wake.signal();
    }

    bool isBusy() const
    {
        const juce::ScopedLock sl (queueLock);
        // working covers a job between leaving the queue and its envelope being stored, so no job
        // is invisible to isComplete.
        return ! queue.empty() || working;
    }

private:
    struct Job
    {
        juce::String name;
        std::shared_ptr<WaveFile> reader;
    };

    void run() override
    {
        while (! threadShouldExit())
        {
            Job job;

            {
                const juce::ScopedLock sl (queueLock);

                if (! queue.empty())
                {
                    job = std::move (queue.front());
                    queue.pop_front();
                    working = true;
                }
            }

            if (job.reader == nullptr)
            {
                // An empty queue waits for add() to signal, at most 500 ms before looking again.
                wake.wait (500);
                continue;
            }

            // Computed with neither lock held, so add(), isBusy() and getColumns() are not held up
            // while the file is read.
            auto peaks = std::make_shared<const std::vector<juce::uint8>> (computePeaks (*job.reader, &cancel));
            job.reader.reset();

            if (cancel)
                return;

            {
                const juce::ScopedLock sl (owner.lock);
                // Keyed by file name: a later envelope for the same name replaces the earlier one.
                owner.envelopes[job.name] = std::move (peaks);
            }

            {
                const juce::ScopedLock sl (queueLock);
                working = false;
            }

            owner.triggerAsyncUpdate();
        }
    }

    TakeWaveform& owner;
    juce::CriticalSection queueLock;
    std::deque<Job> queue;
    bool working = false;
    std::atomic<bool> cancel{ false };
    juce::WaitableEvent wake;
};

//==============================================================================
TakeWaveform::TakeWaveform() : worker (std::make_unique<Worker> (*this)) {}

TakeWaveform::~TakeWaveform()
{
    // The thread is joined first, so it cannot trigger an update after the pending one is
    // cancelled.
    worker.reset();
    cancelPendingUpdate();
}

// One byte per framesPerPeak frames, the largest magnitude in either channel scaled to 0..255: a
// peak of 0.5 gives lround(127.5) = 128, and full scale or beyond gives 255.
std::vector<juce::uint8> TakeWaveform::computePeaks (const WaveFile& reader, const std::atomic<bool>* cancel)
{
    const auto frames = reader.getLength();
    std::vector<juce::uint8> peaks;

    if (frames <= 0 || ! reader.isConvertible())
        return peaks;

    // One peak per started run of framesPerPeak frames, so frames of two and a half peaks reserve
    // 3.
    peaks.reserve ((size_t) ((frames + framesPerPeak - 1) / framesPerPeak));

    // Whole peaks per chunk, so that no peak straddles two reads.
    constexpr int chunk = framesPerPeak * 16;
    std::vector<float> left (chunk), right (chunk);
    float* out[2] = { left.data(), right.data() };

    for (juce::int64 at = 0; at < frames; at += chunk)
    {
        if (cancel != nullptr && cancel->load (std::memory_order_relaxed))
            break;

        const int n = (int) juce::jmin ((juce::int64) chunk, frames - at);
        if (reader.isPlayable())
            reader.processPlay (at, out, 0, n);
        else
            reader.read (at, out, 0, n);

        for (int p = 0; p < n; p += framesPerPeak)
        {
            // Since chunk is a multiple of framesPerPeak, only the file's last peak can cover
            // fewer frames.
            const int m = juce::jmin (framesPerPeak, n - p);
            const auto l = juce::FloatVectorOperations::findMinAndMax (left.data() + p, m);
            const auto r = juce::FloatVectorOperations::findMinAndMax (right.data() + p, m);
            const float peak = juce::jmax (-l.getStart(), l.getEnd(), -r.getStart(), r.getEnd());
            peaks.push_back ((juce::uint8) juce::jlimit (0, 255, (int) std::lround (peak * 255.0f)));
        }
    }

    return peaks;
}

void TakeWaveform::update (const TakeStatus& take)
{
    std::vector<Region> now;
    juce::StringArray names;

    for (int i = 0; i < take.size(); ++i)
    {
        const auto* r = take[i];
        now.push_back ({ r->fileName, r->start, r->end, r->canPlay() });
        names.add (r->fileName);
    }

    {
        const juce::ScopedLock sl (lock);

        // Envelopes of files no longer in the take are dropped, freeing their memory.
        for (auto it = envelopes.begin(); it != envelopes.end();)
            it = names.contains (it->first) ? std::next (it) : envelopes.erase (it);
    }

    // A region is asked for once, when it first appears in the take (its file never changes).
    for (int i = 0; i < take.size(); ++i)
    {
        const auto* r = take[i];
        // asked looks at the previous update's list: a region queued before is not queued again,
        // while one that could not play then is queued once it can.
        const bool asked = std::any_of (regions.begin(), regions.end(),
                                        [r] (const Region& g) { return g.fileName == r->fileName && g.computable; });

        if (! asked && r->canPlay())
            worker->add (r->fileName, WaveFile::shareReader (*r->reader));
    }

    regions = std::move (now);
}

bool TakeWaveform::isComplete() const
{
    if (worker->isBusy())
        return false;

    const juce::ScopedLock sl (lock);
    // A region that cannot play needs no envelope; one whose file held no frames counts as done,
    // since its empty envelope is stored too.
    return std::all_of (regions.begin(), regions.end(),
                        [this] (const Region& g) { return ! g.computable || envelopes.count (g.fileName) > 0; });
}

size_t TakeWaveform::getMemoryUsed() const
{
    const juce::ScopedLock sl (lock);
    size_t bytes = 0;

    for (const auto& e : envelopes)
        bytes += e.second->size();

    return bytes;
}

std::vector<float> TakeWaveform::getColumns (juce::int64 from, juce::int64 to, int numColumns) const
{
    std::vector<float> columns ((size_t) juce::jmax (0, numColumns), 0.0f);

    if (numColumns <= 0 || to <= from)
        return columns;

    // Column c spans floor(c * perColumn) to floor((c + 1) * perColumn) frames past `from`, at
    // least one frame wide: 0 to 1000 in 3 columns gives [0,333), [333,666) and [666,1000).
    const double perColumn = (double) (to - from) / numColumns;

    // Oldest first, so that a newer region's audio replaces an older one's where both lie.
    for (auto g = regions.rbegin(); g != regions.rend(); ++g)
    {
        std::shared_ptr<const std::vector<juce::uint8>> peaks;

        {
            const juce::ScopedLock sl (lock);

            // The shared pointer is copied under the lock, so a worker replacing this envelope
            // meanwhile leaves these peaks alive.
            if (auto it = envelopes.find (g->fileName); it != envelopes.end())
                peaks = it->second;
        }

        if (peaks == nullptr || g->end <= g->start)
            continue;

        for (int c = 0; c < numColumns; ++c)
        {
            const auto colStart = from + (juce::int64) std::floor (c * perColumn);
            const auto colEnd = juce::jmax (colStart + 1, from + (juce::int64) std::floor ((c + 1) * perColumn));
            const auto a = juce::jmax (colStart, (juce::int64) g->start);
            const auto b = juce::jmin (colEnd, (juce::int64) g->end);

            if (a >= b)
                continue;

            // Timeline frame a lies in peak (a - start) / framesPerPeak; last is clamped to the
            // envelope, and an empty envelope makes last -1, so this region gives the column 0.
            const auto first = (a - g->start) / framesPerPeak;
            const auto last = juce::jmin ((juce::int64) peaks->size() - 1, (b - 1 - g->start) / framesPerPeak);
            int peak = 0;

            for (auto k = first; k <= last; ++k)
                peak = juce::jmax (peak, (int) (*peaks)[(size_t) k]);

            // A region over the whole column hides what lies under it; one over a part of it
            // leaves the rest of the column showing.
            const float value = (float) peak / 255.0f;
            const bool covers = a == colStart && b == colEnd;
            columns[(size_t) c] = covers ? value : juce::jmax (columns[(size_t) c], value);
        }
    }

    return columns;
}

void TakeWaveform::handleAsyncUpdate()
{
    if (onReady)
        onReady();
}

} // namespace K390
