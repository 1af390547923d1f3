#include "GuiMain.h"

namespace K390
{

GuiMain::GuiMain (InstController* c) : controller (c)
{
    const juce::MessageManagerLock mml;
    setSize (700, 500);
}

GuiMain::~GuiMain() = default;

void GuiMain::UpdateAndDraw (int) {}

void GuiMain::RepaintUI (int repaintState)
{
    if ((repaintState & 0xFFFF) != 0)
    {
        repaint();

        if (auto* window = getTopLevelComponent(); window != this)
            window->repaint();
    }
}

// The tuner, the effects editor and the pedal assign section are not part of the main component
// yet: until they are, the main view drops tuner pitches, tool-tip refreshes and pedal messages.
void GuiMain::pitchDetected (float) {}

void GuiMain::updateToolTip() {}

void GuiMain::midiReceived (const MidiRecvEv&) {}

void GuiMain::stopUpdatingJamSection() { ++jamUpdateStopCount; }

void GuiMain::startUpdatingJamSection() { --jamUpdateStopCount; }

void GuiMain::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff16181c)); }

} // namespace K390
