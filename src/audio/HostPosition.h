// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace K390
{

/** The transport's musical position as hosted plug-ins see it (tempo, time signature, seconds,
    quarter notes), written by the audio thread after every block and read by the module host's
    time query on any thread. Each field is one atomic value; a reader may see fields of two
    neighbouring blocks, which the time query tolerates. */
struct HostPosition
{
    std::atomic<double> bpm{0.0};
    std::atomic<int> timeSigNumerator{0};
    std::atomic<int> timeSigDenominator{0};
    std::atomic<double> timeInSeconds{0.0};
    std::atomic<double> editOriginTime{0.0};
    std::atomic<double> ppqPosition{0.0};
    std::atomic<double> ppqPositionOfLastBarStart{0.0};
    std::atomic<int> frameRate{0};
    std::atomic<bool> isPlaying{false};
    std::atomic<bool> isRecording{false};

    /** Every field back to zero. */
    void zero() noexcept
    {
        bpm = 0.0;
        timeSigNumerator = 0;
        timeSigDenominator = 0;
        timeInSeconds = 0.0;
        editOriginTime = 0.0;
        ppqPosition = 0.0;
        ppqPositionOfLastBarStart = 0.0;
        frameRate = 0;
        isPlaying = false;
        isRecording = false;
    }

    /** Fills the record from a song position in samples at `rate`, `tempo` beats per minute and
        `beatsPerBar` quarter notes per bar. */
    void update (juce::uint32 positionSamples, double rate, int tempo, int beatsPerBar, bool playing) noexcept
    {
        const double seconds = rate > 0.0 ? (double) positionSamples / rate : 0.0;
        const double ppq = seconds * tempo / 60.0;
        const int bar = juce::jmax (1, beatsPerBar);

        bpm = (double) tempo;
        timeSigNumerator = bar;
        timeSigDenominator = 4;
        timeInSeconds = seconds;
        ppqPosition = ppq;
        ppqPositionOfLastBarStart = std::floor (ppq / bar) * bar;
        isPlaying = playing;
    }
};

} // namespace K390
