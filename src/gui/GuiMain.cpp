#include "GuiMain.h"

#include "floor/SectionEditor.h"
#include "../lib/InstContMes.h"

namespace
{
/** Where the effects editor sits in the main component. */
const juce::Point<int> editorPosition (1, 354);
} // namespace

namespace K390
{

GuiMain::GuiMain (InstController* c) : controller (c)
{
    const juce::MessageManagerLock mml;
    setSize (700, 500);

    editor = std::make_unique<SectionEditor> (controller);
    editor->setTopLeftPosition (editorPosition);
    addAndMakeVisible (*editor);
}

GuiMain::~GuiMain() = default;

void GuiMain::UpdateAndDraw (int updateState)
{
    if ((updateState & UpdateEditor) != 0)
        editor->UpdateAndDrawReq();
}

void GuiMain::RepaintUI (int repaintState)
{
    if ((repaintState & 0xFFFF) != 0)
    {
        repaint();

        if (auto* window = getTopLevelComponent(); window != this)
            window->repaint();
    }

    if ((repaintState & RepaintEditor) != 0)
        editor->repaint();
}

// The tuner and the pedal assign section are not part of the main component yet: until they
// are, the main view drops tuner pitches, and pedal messages reach only the effects editor.
void GuiMain::pitchDetected (float) {}

void GuiMain::updateToolTip() { editor->updateTooltip(); }

void GuiMain::midiReceived (const MidiRecvEv& ev) { editor->midiReceived (ev); }

void GuiMain::stopUpdatingJamSection() { ++jamUpdateStopCount; }

void GuiMain::startUpdatingJamSection() { --jamUpdateStopCount; }

void GuiMain::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff16181c)); }

} // namespace K390
