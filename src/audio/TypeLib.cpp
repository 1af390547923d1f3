#include "TypeLib.h"

namespace K390
{

TypeLibVolumePdl::TypeLibVolumePdl (InstController* ownerToUse) : owner (ownerToUse)
{
    setSampleRate (44100.0);
    setBlockSize (256);
}

void TypeLibVolumePdl::setBlockSize (int n)
{
    if (n > capacity)
    {
        left.assign ((size_t) n, 0.0);
        right.assign ((size_t) n, 0.0);
        capacity = n;
    }
}

void TypeLibVolumePdl::setSampleRate (double) {}

void TypeLibVolumePdl::setLevel (float) {}

void TypeLibVolumePdl::processReplacingF (const float* const* in, float* const* out, int n)
{
    for (int offset = 0; offset < n && capacity > 0; offset += capacity)
    {
        const int count = juce::jmin (capacity, n - offset);

        for (int i = 0; i < count; ++i)
        {
            left[(size_t) i] = in[0][offset + i];
            right[(size_t) i] = in[1][offset + i];
        }

        for (int i = 0; i < count; ++i)
        {
            out[0][offset + i] = (float) left[(size_t) i];
            out[1][offset + i] = (float) right[(size_t) i];
        }
    }
}

bool TypeLibVolumePdl::getPrmDisp (int, juce::String& text) const
{
    text.clear();
    return false;
}

TypeLibTuner::TypeLibTuner (InstController* ownerToUse) : owner (ownerToUse) {}

void TypeLibTuner::processReplacing (double**, double**, int) {}

} // namespace K390
