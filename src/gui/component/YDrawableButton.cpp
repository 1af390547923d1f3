#include "YDrawableButton.h"

YDrawableButton::YDrawableButton (const juce::String& name, ButtonStyle style)
    : juce::DrawableButton (name, style)
{
}

void YDrawableButton::mouseExit (const juce::MouseEvent& event)
{
    if (yListener != nullptr)
    {
        auto* parent = getParentComponent();
        yListener->YDrawableButtonMouseExit (this, parent != nullptr ? event.getEventRelativeTo (parent) : event);
    }

    juce::DrawableButton::mouseExit (event);
}
