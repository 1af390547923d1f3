// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The menus' commands: names, keys, states and what each does.

#include "AppCommands.h"

#include "audio/DspMain.h"
#include "main/CommandIds.h"
#include "main/InstController.h"
#include "main/JamControl.h"
#include "main/PedalLink.h"
#include "main/ToolSetFiles.h"

namespace K390
{
namespace
{
using Ids = CommandIds;

// One menu command's fixed description. The table below holds one per fixed id, and findEntry()
// looks them up by id.
struct CommandEntry
{
    int id;
    const char* name;
    const char* category;
    int key;       // 0 for none
    int modifiers; // the key's modifiers
};

// Short names for the modifier flags the table's keys combine; commandModifier is the platform's
// command key (Ctrl, or Cmd on macOS).
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;

// Some keys differ only by modifier: Record ('r') and Auto Run (Ctrl+R), Set A ('[') and Previous
// Named Loop (Shift+[). "Tool Set" appears twice under File, for import and export, and the two
// are told apart only by id.
const CommandEntry commandTable[] = {
    {Ids::newToolSet, "New", "File", 'n', ctrl},
    {Ids::open, "Open", "File", 'o', ctrl},
    {Ids::save, "Save", "File", 's', ctrl},
    {Ids::saveAs, "Save As", "File", 'a', ctrl},
    {Ids::importToolSet, "Tool Set", "File", 0, 0},
    {Ids::importRhythm, "Rhythm", "File", 0, 0},
    {Ids::importAudio, "Audio File into the Selected Recorder...", "File", 0, 0},
    {Ids::exportToolSet, "Tool Set", "File", 0, 0},
    {Ids::mixDown, "Mix Down", "File", 'm', ctrl},
    {Ids::exit, "Exit", "File", 'q', ctrl},
    {Ids::undo, "Undo", "Edit", 'z', ctrl},
    {Ids::redo, "Redo", "Edit", 'y', ctrl},
    {Ids::connect, "Connect", "Device", 'e', ctrl},
    {Ids::connectionSetting, "Connection setting", "Device", 't', ctrl},
    {Ids::autoRun, "Auto Run", "Device", 'r', ctrl},
    {Ids::cpuMeter, "CPU Meter", "Device", 'p', ctrl},
    {Ids::drummerAndBassist, "Drummer & Bassist", "Device", 'd', ctrl},
    {Ids::midiControl, "MIDI Control...", "Device", 0, 0},
    {Ids::version, "Version", "Help", 'v', ctrl},
    {Ids::gettingStarted, "Getting Started", "Help", juce::KeyPress::F1Key, 0},
    {Ids::keyboardShortcuts, "Keyboard Shortcuts", "Help", 0, 0},
    {Ids::playStop, "Play / Stop", "Transport", juce::KeyPress::spaceKey, 0},
    {Ids::returnToZero, "Return to Zero", "Transport", juce::KeyPress::homeKey, 0},
    {Ids::record, "Record", "Transport", 'r', 0},
    {Ids::loopOnOff, "Loop On / Off", "Transport", 'l', 0},
    {Ids::setLoopStart, "Set A at the Play Position", "Transport", '[', 0},
    {Ids::setLoopEnd, "Set B at the Play Position", "Transport", ']', 0},
    {Ids::previousLoop, "Previous Named Loop", "Transport", '[', shift},
    {Ids::nextLoop, "Next Named Loop", "Transport", ']', shift},
    {Ids::slower, "Speed Down 5 %", "Transport", '-', 0},
    {Ids::faster, "Speed Up 5 %", "Transport", '+', 0},
    {Ids::tapTempo, "Tap Tempo", "Transport", 't', 0},
    {Ids::countIn, "Count-in On / Off", "Transport", 'k', 0},
    {Ids::trainerOnOff, "Speed Trainer On / Off", "Transport", 0, 0},
    {Ids::showTuner, "Tuner", "Transport", 0, 0},
};

// Keeps the table and CommandIds::fixed the same length, so an id added without an entry (or the
// reverse) fails to compile. It does not check that the ids themselves match.
static_assert (std::size (commandTable) == std::size (CommandIds::fixed));

// Linear search over the table. It returns null for an id the table does not hold, such as a demo
// id.
const CommandEntry* findEntry (int id)
{
    for (const auto& entry : commandTable)
        if (entry.id == id)
            return &entry;

    return nullptr;
}

} // namespace

//==============================================================================
void AppCommands::getAllCommands (juce::Array<juce::CommandID>& ids) const
{
    // The fixed ids come first, in CommandIds::fixed order, then demoFirst, demoFirst + 1, ...,
    // one per demo file, so the demo ids follow the current demo list.
    for (int id : CommandIds::fixed)
        ids.add (id);

    for (int i = 0; i < controller.toolSets().getDemoList().size(); ++i)
        ids.add (CommandIds::demoFirst + i);
}

void AppCommands::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) const
{
    // While a song preview runs, every command is shown disabled, demos included.
    const bool preview = controller.jam().isSongPreviewActive();
    const int demoIndex = id - CommandIds::demoFirst;
    const auto& demos = controller.toolSets().getDemoList();

    // A demo id is one whose offset from demoFirst lies in 0 ... demos.size() - 1. With three
    // demos, demoFirst + 2 names the third, shown by its file name without extension.
    if (juce::isPositiveAndBelow (demoIndex, demos.size()))
    {
        info.setInfo (demos[demoIndex].getFileNameWithoutExtension(), {}, "File", 0);
        info.setActive (! preview);
        return;
    }

    const auto* entry = findEntry (id);

    // An unknown id leaves info as the framework passed it in.
    if (entry == nullptr)
        return;

    info.setInfo (entry->name, {}, entry->category, 0);

    if (entry->key != 0)
        info.addDefaultKeypress (entry->key, entry->modifiers);

    // The keys a keyboard layout may report for the same press: Shift+[ as "{", + unshifted on
    // the "=" key or shifted, and the keypad's + and -.
    switch (id)
    {
        case Ids::previousLoop: info.addDefaultKeypress ('{', shift); info.addDefaultKeypress ('{', 0); break;
        case Ids::nextLoop: info.addDefaultKeypress ('}', shift); info.addDefaultKeypress ('}', 0); break;
        // These add to the table's key rather than replace it: Speed Up answers '+', Shift+'+',
        // '=' and the keypad's +.
        case Ids::faster:
            info.addDefaultKeypress ('+', shift);
            info.addDefaultKeypress ('=', 0);
            info.addDefaultKeypress (juce::KeyPress::numberPadAdd, 0);
            break;
        case Ids::slower: info.addDefaultKeypress (juce::KeyPress::numberPadSubtract, 0); break;
        default: break;
    }

    // Redo also answers the key most programs give it.
    if (id == Ids::redo)
        info.addDefaultKeypress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);

    // Starts from "enabled unless previewing"; the switch below only narrows this for commands
    // that need a connection, a recorder or the history.
    bool enabled = ! preview;
    bool ticked = false;
    auto* history = controller.getHistory();

    switch (id)
    {
        case Ids::mixDown:
        case Ids::connectionSetting:
            enabled = enabled && DspMain::s_isConnected.load();
            break;

        case Ids::importAudio:
            // Import needs at least one recorder, counted through the controller's direct call.
            enabled = enabled && controller.DirectCall (InstController::GetRecorderCount, 0, 0, 0, nullptr) > 0;
            break;

        case Ids::undo:
            // Undo is offered only when the history holds at least two undo steps; with no history
            // at all it stays disabled.
            enabled = enabled && history != nullptr && history->getNumUndo() >= 2;
            break;

        case Ids::redo:
            enabled = enabled && history != nullptr && history->getNumRedo() > 0;
            break;

        case Ids::connect:
            enabled = enabled && controller.isPedalAttached();
            // The tick shows whether the pedal's audio is open, independent of whether the item is
            // enabled.
            ticked = controller.pedal().isAudioOpen();
            break;

        case Ids::autoRun:
            // Auto Run shows unticked during a preview even when the setting is on.
            ticked = controller.getSettings().EasyBoot && ! preview;
            break;

        case Ids::drummerAndBassist:
            ticked = controller.getSettings().Character;
            break;

        default:
            break;
    }

    info.setActive (enabled);
    info.setTicked (ticked);
}

bool AppCommands::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    const int id = info.commandID;
    const int demoIndex = id - CommandIds::demoFirst;
    auto& files = controller.toolSets();

    // Demos are handled before the switch with the same offset test as getCommandInfo(), so both
    // agree on which ids are demos.
    if (juce::isPositiveAndBelow (demoIndex, files.getDemoList().size()))
    {
        files.openDemo (files.getDemoList()[demoIndex]);
        return true;
    }

    switch (id)
    {
        case Ids::newToolSet: files.newToolSet(); return true;
        case Ids::open: files.open(); return true;
        case Ids::save: files.save(); return true;
        case Ids::saveAs: files.saveAs(); return true;
        case Ids::importToolSet: files.importPackage (false); return true;
        case Ids::importRhythm: files.importPackage (true); return true;
        case Ids::exportToolSet: files.exportPackage(); return true;
        case Ids::mixDown: files.mixDown(); return true;
        // Exit passes on the controller's answer, so a quit the user refuses reports the command
        // as not handled.
        case Ids::exit: return controller.exitCommand();
        case Ids::cpuMeter: controller.showCpuMeter(); return true;
        case Ids::connectionSetting: controller.pedal().connectionSetting(); return true;
        case Ids::undo: controller.undoOrRedo (true); return true;
        case Ids::redo: controller.undoOrRedo (false); return true;
        case Ids::autoRun: controller.toggleAutoRun(); return true;
        case Ids::drummerAndBassist: controller.toggleStage(); return true;
        case Ids::version: controller.showVersion(); return true;

        case Ids::connect:
            // Toggles the audio connection only; MIDI stays as it is. The window's notice follows
            // (the audio may be busy, or free again).
            controller.pedal().toggleAudio();
            controller.postUpdate (UpdateProj);
            return true;

        // Ids without a case here, such as the Transport commands, Import Audio, MIDI Control and
        // the Help items other than Version, return false.
        default:
            return false;
    }
}

} // namespace K390
