#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours and shapes shared by all of the application's pictures: a dark, brushed-metal
    pedal look with an amber accent. */
namespace Palette
{
const juce::Colour background { 0xff16181c };
const juce::Colour panel { 0xff23262d };
const juce::Colour panelLight { 0xff33373f };
const juce::Colour edge { 0xff0b0c0e };
const juce::Colour text { 0xffe8e8ea };
const juce::Colour dimText { 0xff8d929c };
const juce::Colour amber { 0xffff9b00 };
const juce::Colour amberDark { 0xffb35f00 };
const juce::Colour led { 0xffff3b2f };

/** A vertical gradient of `base` lightened at the top and darkened at the bottom. */
inline juce::ColourGradient metal (juce::Colour base, juce::Rectangle<float> r, float amount = 0.25f)
{
    return juce::ColourGradient (base.brighter (amount), r.getX(), r.getY(), base.darker (amount), r.getX(),
                                 r.getBottom(), false);
}

inline juce::Font font (float height, bool bold = false)
{
    return juce::Font ("Liberation Sans", height, bold ? juce::Font::bold : juce::Font::plain);
}
} // namespace Palette
