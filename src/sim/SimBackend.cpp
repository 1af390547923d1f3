#include "SimBackend.h"

#include "SimAudioDevice.h"

namespace K390::Sim
{

SimBackend::SimBackend (SimPedal& pedalToUse) : pedal (pedalToUse) {}

void SimBackend::addAudioDeviceTypes (juce::AudioDeviceManager& manager)
{
    manager.addAudioDeviceType (std::make_unique<SimAudioDeviceType> (pedal));
}

} // namespace K390::Sim
