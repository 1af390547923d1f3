#pragma once

#include <juce_core/juce_core.h>

/** The transport lock. The audio callback holds it for a whole block, and every transport command
    that changes a play state while the device runs takes it for the change, so commands and
    blocks never interleave. Re-entrant. */
extern juce::CriticalSection g_cLocateLock;
