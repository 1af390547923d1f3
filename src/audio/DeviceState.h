// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "HostPosition.h"

#include <atomic>

namespace K390
{

/** The audio device's state: written by the engine when a device starts (DspMain), read from any
    thread. A header of its own, so that what only reads the rate or the block size needs nothing
    else of the engine. DspMain derives from it, so DspMain::s_sampleRate names the same value. */
struct DeviceState
{
    static inline std::atomic<double> s_sampleRate { 44100.0 };
    static inline std::atomic<int> s_blockSize { 512 };
    static inline std::atomic<int> s_inLatencyInSample { 0 };
    static inline std::atomic<int> s_outLatencyInSample { 0 };
    /** True while DspMain is installed on an open device (set by the controller). */
    static inline std::atomic<bool> s_isConnected { false };
    /** The transport's position for hosted plug-ins: zeroed at start, refreshed after every block
        by Synchronizer::Forward(). */
    static inline HostPosition s_posInf;
};

} // namespace K390
