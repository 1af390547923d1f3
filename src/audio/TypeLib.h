#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace K390
{
class InstController;

/** The audio engine's gain stage: the volume pedal module "Dadori_Rovur".

    The module object is bound by the module host; while the wrapper has none, processing is a
    plain copy through the 64-bit buffers and the level is not applied, which is how every module
    wrapper behaves without its module. Processing runs on the audio thread and never allocates:
    blocks larger than the capacity are processed in pieces.
*/
class TypeLibVolumePdl
{
public:
    explicit TypeLibVolumePdl (InstController* owner);

    /** Grows the 64-bit buffers to at least `n` samples (not on the audio thread). */
    void setBlockSize (int n);
    void setSampleRate (double rate);

    /** Parameter 1 ("Volume"), 0.0 to 1.0. */
    void setLevel (float level);

    /** Widens channels 0 and 1 of `in`, runs the module in place and narrows into `out`. */
    void processReplacingF (const float* const* in, float* const* out, int n);

    /** "Volume : <value> dB" from the module; false without a module. */
    bool getPrmDisp (int index, juce::String& text) const;

    bool hasModule() const noexcept { return false; }
    int getCapacity() const noexcept { return capacity; }

private:
    InstController* owner;
    int capacity = 0;
    std::vector<double> left, right;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypeLibVolumePdl)
};

/** The tuner's pitch detector: the module "Tuner". The audio engine feeds it the input while the
    tuner is visible; without a bound module the feed is skipped. */
class TypeLibTuner
{
public:
    explicit TypeLibTuner (InstController* owner);

    bool hasModule() const noexcept { return false; }
    void processReplacing (double** in, double** out, int n);

private:
    InstController* owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypeLibTuner)
};

} // namespace K390
