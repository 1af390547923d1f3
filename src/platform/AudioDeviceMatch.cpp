#include "AudioDeviceMatch.h"

namespace K390::AudioDeviceMatch
{
namespace
{
/** Higher is better: the direct hardware entry first, then any other match. */
int preference (const juce::String& listed)
{
    const auto lower = listed.toLowerCase();

    if (lower.contains ("direct hardware") || lower.startsWith ("hw:"))
        return 2;

    return 1;
}
} // namespace

bool nameMatches (const juce::String& listed, const juce::String& wanted)
{
    const auto w = wanted.trim();
    return w.isNotEmpty() && listed.trim().startsWithIgnoreCase (w);
}

Found find (juce::AudioDeviceManager& manager, const juce::String& wanted)
{
    Found best;
    int bestPreference = 0;

    for (auto* type : manager.getAvailableDeviceTypes())
    {
        for (const auto& name : type->getDeviceNames (false))
        {
            if (! nameMatches (name, wanted))
                continue;

            if (const int p = preference (name); p > bestPreference)
            {
                best = { type->getTypeName(), name };
                bestPreference = p;
            }
        }
    }

    return best;
}

int chooseBufferSize (int wanted, const juce::Array<int>& offered)
{
    if (offered.isEmpty())
        return 0;

    wanted = juce::jlimit (offered.getFirst(), offered.getLast(), wanted);

    for (int i = 0; i < offered.size(); ++i)
    {
        if (offered[i] == wanted)
            return wanted;

        if (offered[i] > wanted)
            return offered[juce::jmax (0, i - 1)];
    }

    return offered.getLast();
}
} // namespace K390::AudioDeviceMatch
