// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "PitchReadout.h"

#include "look/Palette.h"

namespace K390
{
namespace
{
constexpr int maxSemitones = 12;
constexpr int maxCents = 50;
constexpr int centsStep = 5;
} // namespace

// The label starts as "Pitch 0", matching cents 0.
PitchReadout::PitchReadout() : juce::Label ("LabelPitch", textFor (0))
{
    setFont (Palette::font (11.0f, Palette::Weight::semibold));
    setColour (juce::Label::textColourId, Palette::textSecondary);
    setJustificationType (juce::Justification::centred);
    setTooltip ("Transpose the playback (independent of the speed)");
}

juce::String PitchReadout::textFor (int cents)
{
    // Whole semitones, rounded towards zero, and the cents left over.
    const int semitones = cents / 100;
    // For example, -325 gives semitones -3 and rest -25, which reads "Pitch -3 -25c"; 150 reads
    // "Pitch +1 +50c".
    const int rest = cents - 100 * semitones;
    juce::String text = "Pitch " + (semitones > 0 ? "+" + juce::String (semitones) : juce::String (semitones));

    if (rest != 0)
        text << ' ' << (rest > 0 ? "+" : "") << rest << 'c';

    return text;
}

void PitchReadout::setCents (int newCents)
{
    // Text is checked as well, so text set on the label by other code is put back even when cents
    // did not change.
    if (newCents == cents && getText() == textFor (cents))
        return;

    cents = newCents;
    setText (textFor (cents), juce::dontSendNotification);
}

void PitchReadout::choose (int newCents)
{
    setCents (newCents);

    if (onChange != nullptr)
        onChange (newCents);
}

void PitchReadout::mouseUp (const juce::MouseEvent& e)
{
    // Only a click without a drag opens the menu.
    if (! isEnabled() || ! e.mouseWasClicked())
        return;

    // Item ids: semitones + 1000, cents + 2000 (ids must not be zero).
    const int semitones = cents / 100;
    const int rest = cents - 100 * semitones;
    juce::PopupMenu fine;

    // A leftover that is not a multiple of 5, or is beyond ±50, ticks no fine entry.
    for (int c = -maxCents; c <= maxCents; c += centsStep)
        fine.addItem (2000 + c, (c > 0 ? "+" : "") + juce::String (c) + " cents", true, c == rest);

    juce::PopupMenu menu;

    for (int s = maxSemitones; s >= -maxSemitones; --s)
        menu.addItem (1000 + s,
                      (s > 0 ? "+" : "") + juce::String (s) + (std::abs (s) == 1 ? " semitone" : " semitones"), true,
                      s == semitones);

    menu.addSeparator();
    menu.addSubMenu ("Fine", fine);

    juce::Component::SafePointer<PitchReadout> safe (this);
    // The menu is asynchronous. The SafePointer drops a choice that arrives after the readout is
    // deleted, and id 0 means dismissed.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [safe] (int id)
                        {
                            if (safe == nullptr || id == 0)
                                return;

                            // Both parts are taken from the offset current when the choice
                            // arrives. A semitone choice keeps the cents: 325 then -2 gives -175,
                            // shown as "Pitch -1 -75c".
                            const int s = safe->cents / 100;
                            const int c = safe->cents - 100 * s;

                            if (id >= 2000 - maxCents && id <= 2000 + maxCents)
                                safe->choose (100 * s + (id - 2000));
                            else if (id >= 1000 - maxSemitones && id <= 1000 + maxSemitones)
                                safe->choose (100 * (id - 1000) + c);
                        });
}

} // namespace K390
