// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SpeedTrainer.h"

namespace K390
{
namespace
{
constexpr const char* tagOn = "On";
constexpr const char* tagStart = "Start";
constexpr const char* tagStep = "Step";
constexpr const char* tagPasses = "Passes";
constexpr const char* tagTarget = "Target";

// A missing child gives fallback; text that is not a number reads as 0 and is then brought into
// range by normalised().
int childInt (const juce::XmlElement& e, const char* tag, int fallback)
{
    auto* child = e.getChildByName (tag);
    return child != nullptr ? child->getAllSubText().trim().getIntValue() : fallback;
}
} // namespace

SpeedTrainerSettings SpeedTrainerSettings::normalised() const noexcept
{
    SpeedTrainerSettings s = *this;
    // Start is clamped first, so target's lower bound uses the clamped start: start 30 with target
    // 40 become 50 and 50.
    s.start = juce::jlimit (slowestStart, fullSpeed, start);
    s.step = juce::jlimit (smallestStep, largestStep, step);
    s.passes = juce::jlimit (1, mostPasses, passes);
    s.target = juce::jlimit (s.start, fullSpeed, target);
    return s;
}

int SpeedTrainerSettings::speedAtPass (int passIndex) const noexcept
{
    const auto s = normalised();
    // With the defaults (start 60, step 5, passes 2, target 100), passes 0 and 1 play at 60,
    // passes 2 and 3 at 65, and pass 16 reaches 60 + 8 * 5 = 100; pass 20 would give 110 and is
    // capped at 100. A negative pass counts as 0, and 64-bit math keeps steps * step from
    // overflowing.
    const juce::int64 steps = juce::jmax (0, passIndex) / s.passes;
    return (int) juce::jmin ((juce::int64) s.target, (juce::int64) s.start + steps * s.step);
}

void SpeedTrainerSettings::readFrom (const juce::XmlElement& e)
{
    const SpeedTrainerSettings defaults;
    // Each value falls back to its default, then the whole set is normalised, so a file with start
    // 90 and target 70 ends with target 90.
    on = childInt (e, tagOn, defaults.on ? 1 : 0) != 0;
    start = childInt (e, tagStart, defaults.start);
    step = childInt (e, tagStep, defaults.step);
    passes = childInt (e, tagPasses, defaults.passes);
    target = childInt (e, tagTarget, defaults.target);
    *this = normalised();
}

void SpeedTrainerSettings::writeTo (juce::XmlElement& e) const
{
    const auto s = normalised();
    // The normalised values are written, so what is stored reads back unchanged.
    e.createNewChildElement (tagOn)->addTextElement (s.on ? "1" : "0");
    e.createNewChildElement (tagStart)->addTextElement (juce::String (s.start));
    e.createNewChildElement (tagStep)->addTextElement (juce::String (s.step));
    e.createNewChildElement (tagPasses)->addTextElement (juce::String (s.passes));
    e.createNewChildElement (tagTarget)->addTextElement (juce::String (s.target));
}

void SpeedTrainer::setSettings (const SpeedTrainerSettings& newSettings) noexcept
{
    // Normalising once here means loopWrapped() always compares against an in-range target.
    settings = newSettings.normalised();
    restart();
}

void SpeedTrainer::restart() noexcept
{
    // Back to pass 0 at the start speed.
    pass.store (0, std::memory_order_relaxed);
    speed.store (settings.speedAtPass (0), std::memory_order_relaxed);
}

int SpeedTrainer::loopWrapped() noexcept
{
    // Once at the target the count stops, so that it never overflows however long the loop runs.
    int next = pass.load (std::memory_order_relaxed);

    // The pass advances only while its speed is below the target: with the defaults, pass 16
    // already plays at 100, so it stays 16 and 100 is answered again.
    if (settings.speedAtPass (next) < settings.target)
        ++next;

    pass.store (next, std::memory_order_relaxed);
    const int s = settings.speedAtPass (next);
    speed.store (s, std::memory_order_relaxed);
    return s;
}

} // namespace K390
