// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "gui/jam/JamImages.h"
#include "gui/component/CommandControls.h"
#include "gui/component/EmbeddedPictures.h"

namespace JamImages
{
// Returns whatever EmbeddedPictures::get gives for the bytes, so panels and buttons share one
// route to their pictures.
juce::Image get (const char* data, int size) { return EmbeddedPictures::get (data, size); }

namespace
{
std::unique_ptr<juce::DrawableImage> drawable (const juce::Image& image, float opacity = 1.0f,
                                               juce::Colour overlay = {})
{
    // An invalid image gives no drawable, so a picture missing from the resources leaves that
    // button state empty.
    if (! image.isValid())
        return nullptr;

    auto d = std::make_unique<juce::DrawableImage>();
    EmbeddedPictures::show (*d, image);
    d->setOpacity (opacity);

    if (! overlay.isTransparent())
        d->setOverlayColour (overlay);

    return d;
}
} // namespace

// The DrawableButton copies the drawables it is given in setImages, so the local unique_ptrs can
// go when this returns.
std::unique_ptr<juce::DrawableButton> makeButton (const juce::String& name, const juce::Image& normal,
                                                  const juce::Image& down, const juce::Image& on,
                                                  const juce::Image& onDown)
{
    auto button = std::make_unique<K390::LeftClickButton<juce::DrawableButton>> (name, juce::DrawableButton::ImageRaw);
    const auto hover = juce::Colours::white.withAlpha (0.10f);
    // Fallbacks: with no `on` picture, a toggled button looks just like an untoggled one; with
    // `on` but no `onDown`, pressing while on keeps showing `on`.
    const auto& onImage = on.isValid() ? on : normal;
    const auto& onDownImage = onDown.isValid() ? onDown : (on.isValid() ? on : down);

    // Each state is derived from one picture: the hover state is the same picture under a 10 %
    // white overlay, and the disabled state is drawn at 40 % opacity.
    auto n = drawable (normal), o = drawable (normal, 1.0f, hover), d = drawable (down), x = drawable (normal, 0.4f);
    auto nOn = drawable (onImage), oOn = drawable (onImage, 1.0f, hover), dOn = drawable (onDownImage),
         xOn = drawable (onImage, 0.4f);
    button->setImages (n.get(), o.get(), d.get(), x.get(), nOn.get(), oOn.get(), dOn.get(), xOn.get());
    button->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    button->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    button->setWantsKeyboardFocus (false);
    return button;
}
} // namespace JamImages
