// The controller's menu commands: what each is called, when it is enabled or ticked, and what it
// does. The main component is the framework's command target and asks here.

#include "InstController.h"

#include "../audio/DspMain.h"
#include "../audio/MidiMain.h"

namespace K390
{
namespace
{
using Ids = CommandIds;

// One row of the menu table: the command's id, the name shown for it, the menu it is listed under
// and its shortcut letter.
struct CommandEntry
{
    int id;
    const char* name;
    const char* category;
    char key; // with the command modifier (Ctrl); 0 for none
};

// Looked up by id through findEntry, so the order of the rows does not decide which entry a
// command gets.
constexpr CommandEntry commandTable[] = {
    {Ids::newToolSet, "New", "File", 'n'},
    {Ids::open, "Open", "File", 'o'},
    {Ids::save, "Save", "File", 's'},
    {Ids::saveAs, "Save As", "File", 'a'},
    {Ids::importToolSet, "Tool Set", "File", 0},
    {Ids::importRhythm, "Rhythm", "File", 0},
    {Ids::exportToolSet, "Tool Set", "File", 0},
    {Ids::mixDown, "Mix Down", "File", 'm'},
    {Ids::exit, "Exit", "File", 'q'},
    {Ids::undo, "Undo", "Edit", 'z'},
    {Ids::redo, "Redo", "Edit", 'y'},
    {Ids::connect, "Connect", "Device", 'e'},
    {Ids::connectionSetting, "Connection setting", "Device", 't'},
    {Ids::autoRun, "Auto Run", "Device", 'r'},
    {Ids::cpuMeter, "CPU Meter", "Device", 'p'},
    {Ids::drummerAndBassist, "Drummer & Bassist", "Device", 'd'},
    {Ids::version, "Version", "Help", 'v'},
};

// Checks only that the table has as many rows as CommandIds::fixed has ids, not that every id
// appears in it.
static_assert (std::size (commandTable) == std::size (CommandIds::fixed));

// Linear search over the table; demo ids and any other id not in the table give nullptr.
const CommandEntry* findEntry (int id)
{
    for (const auto& entry : commandTable)
        if (entry.id == id)
            return &entry;

    return nullptr;
}

} // namespace

//==============================================================================
void InstController::getAllCommands (juce::Array<juce::CommandID>& ids)
{
    // The fixed commands come first, then one id per demo Tool Set counted up from demoFirst: with
    // three demos, demoFirst, demoFirst + 1 and demoFirst + 2.
    for (int id : CommandIds::fixed)
        ids.add (id);

    for (int i = 0; i < demoList.size(); ++i)
        ids.add (CommandIds::demoFirst + i);
}

void InstController::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const bool preview = songPreview.load();
    // A demo id is recognised by its offset from demoFirst: with three demos, demoFirst + 2 gives
    // index 2 and is a demo, while demoFirst + 3 or any id below demoFirst (a negative index)
    // falls through to the table.
    const int demoIndex = id - CommandIds::demoFirst;

    if (juce::isPositiveAndBelow (demoIndex, demoList.size()))
    {
        info.setInfo (demoList[demoIndex].getFileNameWithoutExtension(), {}, "File", 0);
        // Demos cannot be loaded during a song preview.
        info.setActive (!preview);
        return;
    }

    const auto* entry = findEntry (id);

    // An id in neither range leaves info as the framework passed it.
    if (entry == nullptr)
        return;

    info.setInfo (entry->name, {}, entry->category, 0);

    if (entry->key != 0)
        info.addDefaultKeypress (entry->key, juce::ModifierKeys::commandModifier);

    // Redo also answers the key most programs give it.
    if (id == Ids::redo)
        info.addDefaultKeypress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);

    // During a song preview every table command starts disabled; the cases below can only narrow
    // enabled further, never widen it.
    bool enabled = !preview;
    bool ticked = false;

    switch (id)
    {
        case Ids::mixDown:
        case Ids::connectionSetting:
            enabled = enabled && DspMain::s_isConnected.load();
            break;

        case Ids::undo:
            // The same threshold as _undoOrRedo and nextHistoryStep use; the three must change
            // together or the menu offers an Undo that does nothing.
            enabled = enabled && history != nullptr && history->getNumUndo() >= 2;
            break;

        case Ids::redo:
            enabled = enabled && history != nullptr && history->getNumRedo() > 0;
            break;

        case Ids::connect:
            enabled = enabled && attached.load();
            // The tick shows whether the audio device is open, whether or not the item is enabled.
            ticked = isAudioDeviceOpen();
            break;

        case Ids::autoRun:
            // Shown unticked during a preview even when the setting is on.
            ticked = settings.EasyBoot && !preview;
            break;

        case Ids::drummerAndBassist:
            ticked = settings.Character;
            break;

        default:
            break;
    }

    info.setActive (enabled);
    info.setTicked (ticked);
}

bool InstController::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    // Demo ids are tested first, with the same range test as getCommandInfo.
    const int id = info.commandID;
    const int demoIndex = id - CommandIds::demoFirst;

    if (juce::isPositiveAndBelow (demoIndex, demoList.size()))
    {
        loadDemoProject (demoList[demoIndex]);
        return true;
    }

    switch (id)
    {
        case Ids::newToolSet:
            newProject();
            return true;

        case Ids::open:
            openProject();
            return true;

        case Ids::save:
            saveProject();
            return true;

        case Ids::saveAs:
            saveProjectAs();
            return true;

        case Ids::importToolSet:
        case Ids::importRhythm:
            importToolSet (id == Ids::importRhythm);
            return true;

        case Ids::exportToolSet:
            exportToolSet();
            return true;

        case Ids::exit:
            // PrepareToClose answers 0 when the user declines to drop unsaved edits; returning
            // false then keeps the application running.
            if (DirectCall (PrepareToClose, 0, 0, 0, nullptr) == 0)
                return false;

            ui.requestQuit();
            return true;

        case Ids::mixDown:
            mixDown();
            return true;

        case Ids::cpuMeter:
            ui.showCpuMeter();
            return true;

        case Ids::connectionSetting:
            _connectionSetting();
            return true;

        case Ids::undo:
            _undoOrRedo (true);
            return true;

        case Ids::redo:
            _undoOrRedo (false);
            return true;

        case Ids::connect:
            // Toggles the audio connection only; MIDI stays as it is.
            dsp->stopAll();
            _connect (!isAudioDeviceOpen(), false);

            // The window's notice follows (the audio may be busy, or free again).
            _postUpdate (UpdateProj);
            return true;

        case Ids::autoRun:
            // Only the setting changes; nothing is restarted here.
            settings.EasyBoot = !settings.EasyBoot;
            return true;

        case Ids::drummerAndBassist:
            // The jam section makes its characters again when it sees the setting change.
            settings.Character = !settings.Character;
            _postUpdate (UpdateJam);
            return true;

        case Ids::version:
            ui.showVersion (midi->getVersion());
            return true;

        // Unknown ids are reported as not performed so the framework can try another target.
        default:
            return false;
    }
}

// Works out, with the same thresholds as the menu, whether the Tool Set history and the patch
// library's history can each step, and lets undoOrder pick which of the two the next step belongs
// to (or none).
std::optional<UndoOrder::History> InstController::nextHistoryStep (bool undo) const
{
    const bool toolSetCan = history != nullptr && (undo ? history->getNumUndo() >= 2 : history->getNumRedo() > 0);
    auto& library = const_cast<PatchManager&> (patches).getHistory();
    const bool libraryCan = undo ? library.canUndo() : library.canRedo();
    return undo ? undoOrder.nextUndo (toolSetCan, libraryCan) : undoOrder.nextRedo (toolSetCan, libraryCan);
}

void InstController::_undoOrRedo (bool undo)
{
    // Returns before anything is stopped when there is no step to take.
    if (history == nullptr || (undo ? history->getNumUndo() < 2 : history->getNumRedo() == 0))
        return;

    // The jam display and the engine stop before the history replaces the project; afterwards the
    // pedal, the engine and the windows follow the restored project, and the jam display restarts
    // last.
    _stopJam();
    dsp->stopAll();

    if (undo)
        history->Undo();
    else
        history->Redo();

    midi->sendEditBuf (&project.editBuf); // the pedal follows
    dsp->updateByProject (project);
    _postUpdate (UpdateAll);
    _startJam();
}

// Replaces the list whole; the demo command ids are derived from it, so the menus must be told
// their commands changed.
void InstController::rebuildDemoList() { demoList = findDemoProjects(); }

bool InstController::isAudioDeviceOpen() { return _isAudioOpen(); }

} // namespace K390
