#pragma once

#include <juce_core/juce_core.h>

namespace K390
{

/** One program per user drives the pedal at a time: the application, or qel-pedal.

    The lock is a file lock on "qel-tools.lock" in the user's runtime folder ($XDG_RUNTIME_DIR, or
    the state folder ~/.local/state/qel-tools), held for the rest of the process's life. The
    holder writes its name into the file, so that a program refused can say who has the pedal.
    Without a place for the lock, the lock counts as taken (the program still runs).
*/
namespace InstanceLock
{
/** Takes the lock for `holder` ("qel-tools", "qel-pedal"). False when another process holds it;
    its name (empty when unknown) goes to `otherHolder`. */
bool take (const juce::String& holder, juce::String& otherHolder);

/** The folder of the lock file. */
juce::File folder();

constexpr const char* fileName = "qel-tools.lock";
} // namespace InstanceLock

} // namespace K390
