#include "Locate.h"

juce::CriticalSection g_cLocateLock;
