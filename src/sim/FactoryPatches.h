#pragma once

#include "../lib/EditBuf.h"

#include <vector>

namespace K390::Sim
{

/** One patch of the factory memory. */
struct FactoryPatch
{
    EditBuf buf;
    juce::String keyword;
};

/** The pedal's factory memory: the project's own 100 patches (resources/factory/FactoryPatches.txt,
    built into the program), slot 0 first. Parsed once; any thread. */
const std::vector<FactoryPatch>& factoryPatches();

/** Reads a patch table in the format of FactoryPatches.txt into `out`. Answers an empty text on
    success, else what is wrong and on which line (`out` then holds the patches read before it).
    Every value must fit its field's width and every name the pedal's 8 characters. */
juce::String parseFactoryPatchTable (const juce::String& text, std::vector<FactoryPatch>& out);

} // namespace K390::Sim
