// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "GuiMain.h"

#include "main/InstController.h"
#include "look/MainLayout.h"
#include "Download/SectionDownload.h"
#include "AppCommands.h"
#include "main/CommandIds.h"
#include "main/JamControl.h"
#include "main/PedalLink.h"
#include "main/ToolSetFiles.h"
#include "Librarian/SectionLibrarian.h"
#include "Search/SectionSearch.h"
#include "SectionPedalAssign.h"
#include "Tuner/SectionTuner.h"
#include "floor/CompareOverlay.h"
#include "floor/SectionEditor.h"
#include "gui/SectionJam.h"
#include "ResImages.h"
#include "gui/component/CommandControls.h"
#include "gui/component/EmbeddedPictures.h"
#include "gui/component/ShortcutList.h"
#include "gui/component/YDialog.h"
#include "lib/AppInfo.h"
#include "lib/Dialogs.h"
#include "gui/component/MidiControlWindow.h"
#include "main/MidiControl.h"
#include "lib/PictureScale.h"

// Each user here reads this at call time and does nothing when it is null: the foot switch
// callback, the menus, the shortcut list and commandsChanged().
juce::ApplicationCommandManager* g_pcCommandManager = nullptr;

namespace K390
{
namespace
{
using Ids = CommandIds;

/** How long the mouse rests on a control before its tool tip shows, in milliseconds. */
constexpr int tooltipDelayMs = 600;

/** The pedal notice: at the foot of the jam section's place, clear of the editor's floor. */
const juce::Rectangle<int> noticeBounds{MainLayout::jamSection.x + 8,
                                        MainLayout::jamSection.y + MainLayout::jamSection.h - 8 - 58,
                                        MainLayout::jamSection.w - 16, 58};
} // namespace

// stageShown starts at the current Character setting. An UpdateJam refresh therefore calls
// Update2D3D only after that setting changes, never on the first refresh.
GuiMain::GuiMain (InstController* c)
    : controller (c),
      commands (c != nullptr ? std::make_unique<AppCommands> (*c) : nullptr),
      stageShown (c != nullptr && c->getSettings().Character)
{
    // Holds the message manager's lock while the child components are created and added. JUCE
    // needs this when construction runs on another thread; on the message thread the lock is held
    // at once.
    const juce::MessageManagerLock mml;
    setSize (MainLayout::mainComponent.w, MainLayout::mainComponent.h);
    setOpaque (true);
    background = EmbeddedPictures::get (ResGlobal::skin_png, ResGlobal::skin_pngSize);

    // The sections in their order: tab, project, jam, effects editor, pedal assign.
    tabSection = std::make_unique<SectionTab> (controller);
    // Runs on every page change. It tells the controller whether the tuner shows, and it records
    // the last of search, librarian or download that is showing. The tuner page itself is never
    // recorded, so lastPageBeforeTuner always names one of those three pages for the tuner command
    // to return to.
    tabSection->onPageChanged = [this]
    {
        controller->setTunerVisible (isTunerVisible());

        // The tuner key goes back to where the user was.
        for (auto page : { SectionTab::searchPage, SectionTab::librarianPage, SectionTab::downloadPage })
            if (tabSection->isShowing (page))
                lastPageBeforeTuner = page;
    };
    // Tool tips for this component's children. setWindowShown() drops this window on hide and
    // rebuilds it with the same delay on show.
    tooltips = std::make_unique<juce::TooltipWindow> (this, tooltipDelayMs);
    // The librarian and the search section get the same pointer to the project's edit buffer.
    tabSection->setLibrarian (std::make_unique<SectionLibrarian> (controller, &controller->getProject().editBuf));
    tabSection->setSearch (std::make_unique<SectionSearch> (controller, &controller->getProject().editBuf));
    addAndMakeVisible (*tabSection);

    projectSection = std::make_unique<SectionProj> (controller);
    addAndMakeVisible (*projectSection);

    jamSection = std::make_unique<SectionJam> (controller);
    addAndMakeVisible (*jamSection);

    editor = std::make_unique<SectionEditor> (controller);
    editor->setTopLeftPosition (MainLayout::editorSection.x, MainLayout::editorSection.y);
    addAndMakeVisible (*editor);

    pedalAssign = std::make_unique<SectionPedalAssign> (controller);
    pedalAssign->UpdateAndDrawReq();
    addAndMakeVisible (*pedalAssign);

    // The edit against the patch stored in the Tool Set's chosen place.
    compareOverlay = std::make_unique<CompareOverlay> (
        *editor,
        [this]() -> std::optional<EditBuf>
        {
            const auto& project = controller->getProject();
            auto* group = controller->getPatchManager().findGroup (project.CurrentPatchSet);

            // Finds the stored patch by the project's current patch set and index. With no such
            // group, or an index outside 0 to numPatches - 1, there is nothing to compare, and the
            // overlay gets nullopt.
            if (group == nullptr || ! juce::isPositiveAndBelow (project.CurrentPatchIdx, PatchSet::numPatches))
                return std::nullopt;

            return group->getPatch (project.CurrentPatchIdx).patch;
        },
        [this] (const EditBuf& patch)
        {
            // DirectCall takes the patch by pointer in its last argument, so the const patch is
            // copied into a local first. The copy is then sent as the edit buffer.
            auto copy = patch;
            controller->DirectCall (InstController::SendEditBuf, 0, 0, 0, &copy);
        });

    // Below a new Tool Set's first recorder and the add strip, where the jam is empty.
    firstHint.setTopLeftPosition (MainLayout::jamSection.x + 14, MainLayout::jamSection.y + 160);
    // Sets the settings flag that the visibility check below reads. While that flag stays set,
    // later constructions keep the hint hidden.
    firstHint.onDismissed = [this]
    {
        if (controller != nullptr)
            controller->getSettings().FirstHintShown = true;
    };
    addChildComponent (firstHint);
    // Added hidden above. It is shown only when there is a controller whose settings have not
    // recorded a dismissal.
    firstHint.setVisible (controller != nullptr && ! controller->getSettings().FirstHintShown);

    pedalNotice.setBounds (noticeBounds);
    addChildComponent (pedalNotice);
    // Picks the notice's text and visibility from the current device state. It is called again on
    // every UpdateProj refresh.
    updatePedalNotice();

    // A mapped foot switch does what the command's key does, and its control lights up.
    auto& midi = controller->midiControl();
    // CommandControls is one shared instance. It gets the MIDI control here and loses it in the
    // destructor, before this component goes.
    CommandControls::get().setMidiControl (&midi);
    // Captures nothing and looks up the global manager on each call, so a mapped command works
    // even if the manager appears after this component. invokeDirectly with true runs the command
    // asynchronously. The control flashes whether or not a manager exists.
    midi.onCommand = [] (int commandId)
    {
        if (g_pcCommandManager != nullptr)
            g_pcCommandManager->invokeDirectly (commandId, true);

        CommandControls::get().flash (commandId);
    };
}

GuiMain::~GuiMain()
{
    // Cleared first, so no foot switch reaches a command or a control while the sections are torn
    // down. The MIDI control window goes next because it was built on the controller's MIDI
    // control.
    controller->midiControl().onCommand = nullptr;
    CommandControls::get().setMidiControl (nullptr);
    midiControlWindow.reset();

    // The overlay was built on the editor, so it is destroyed before the editor. The other
    // sections follow in the order written here rather than in member order.
    compareOverlay.reset();
    pedalAssign.reset();
    editor.reset();
    jamSection.reset();
    projectSection.reset();
    tabSection.reset();
}

//==============================================================================
juce::String GuiMain::windowTitle (const juce::String& toolSetName, bool edited)
{
    // Trimmed, so a name of only spaces counts as empty. The title is then just the application
    // name, with no edited mark. Example: " Song " with edited true gives "*Song - Qel Tools".
    const auto name = toolSetName.trim();
    return name.isEmpty() ? juce::String ("Qel Tools") : (edited ? "*" : "") + name + " - Qel Tools";
}

void GuiMain::updateWindowTitle()
{
    if (controller == nullptr)
        return;

    // Only the application's own window, never a test's plain one.
    if (auto* window = dynamic_cast<juce::DocumentWindow*> (getTopLevelComponent()))
    {
        const auto& project = controller->getProject();
        const auto title = windowTitle (project.Name, project.edited);

        // Renames the window only on a change. This runs on every UpdateAndDraw, so most calls
        // leave the name alone.
        if (window->getName() != title)
            window->setName (title);
    }
}

// Each Update bit in s refreshes one section; the title is checked on every call whatever s holds.
// Example: s with UpdateProj and UpdateEditor refreshes the project section, the pedal notice and
// the editor, and nothing else.
void GuiMain::UpdateAndDraw (int s)
{
    updateWindowTitle();

    if ((s & UpdateTab) != 0)
        tabSection->UpdateAndDrawReq();

    if ((s & UpdateProj) != 0)
    {
        projectSection->UpdateAndDrawReq();
        updatePedalNotice();
    }

    if ((s & UpdateJam) != 0)
    {
        // The "Drummer & Bassist" command turned the 3D stage on or off.
        if (const bool stage = controller != nullptr && controller->getSettings().Character; stage != stageShown)
        {
            stageShown = stage;
            jamSection->Update2D3D();
        }

        jamSection->UpdateAndDrawReq();
    }

    if ((s & UpdateEditor) != 0)
        editor->UpdateAndDrawReq();

    if ((s & UpdatePedalAssign) != 0)
        pedalAssign->UpdateAndDrawReq();
}

void GuiMain::RepaintUI (int s)
{
    // Any set bit among the low sixteen bits of s repaints this component. When it sits inside
    // another top-level window, that window is repainted too. The Repaint bits below each repaint
    // one section, alone or along with this.
    if ((s & 0xFFFF) != 0)
    {
        repaint();

        if (auto* window = getTopLevelComponent(); window != this)
            window->repaint();
    }

    if ((s & RepaintTab) != 0)
        tabSection->repaint();

    if ((s & RepaintProj) != 0)
        projectSection->repaint();

    if ((s & RepaintJam) != 0)
        jamSection->repaint();

    if ((s & RepaintEditor) != 0)
        editor->repaint();

    if ((s & RepaintPedalAssign) != 0)
        pedalAssign->repaint();
}

void GuiMain::pitchDetected (float pitch) { tabSection->pitchDetected (pitch); }

void GuiMain::updateToolTip() { editor->updateTooltip(); }

void GuiMain::midiReceived (const MidiRecvEv& ev)
{
    editor->midiReceived (ev);
    pedalAssign->midiReceived (ev);

    // The tab section may have no librarian, so the event reaches the librarian only when one
    // exists.
    if (auto* librarian = tabSection->getLibrarian())
        librarian->midiReceived (ev);
}

// The download section starts over here once it is built.
void GuiMain::UpdateDLState()
{
    if (tabSection != nullptr)
        tabSection->getDownload().UpdateDLState();
}

void GuiMain::stopUpdatingJamSection()
{
    // Post-increment: only the call that raises the count from 0 pauses the jam section, and
    // nested calls only count. Example: stop, stop, start leaves the count at 1 and the section
    // still paused.
    if (jamUpdateStopCount++ == 0)
    {
        jamPaused = true;
        jamSection->stopUpdatingJamSection();
    }
}

void GuiMain::startUpdatingJamSection()
{
    // A start with no stop pending would take the count below 0, so it is clamped back to 0.
    // jamPaused makes sure the section's own start is called only once per pause.
    if (--jamUpdateStopCount <= 0)
    {
        jamUpdateStopCount = 0;

        if (jamPaused)
        {
            jamPaused = false;
            jamSection->startUpdatingJamSection();
        }
    }
}

void GuiMain::commandsChanged()
{
    // The demo commands follow the rebuilt list, in the key mappings and in the File menu.
    if (g_pcCommandManager != nullptr)
        g_pcCommandManager->registerAllCommandsForTarget (this);

    // Makes the menu bar ask getMenuForIndex() again, so the Demo submenu matches the new list.
    menuItemsChanged();
}

bool GuiMain::isTunerVisible() const { return tabSection != nullptr && tabSection->isShowing (SectionTab::tunerPage); }

void GuiMain::setWindowShown (bool shown)
{
    if (shown == windowShown)
        return;

    windowShown = shown;
    projectSection->setMetersPolling (shown);
    tabSection->getTuner().setPaused (! shown);
    controller->setTunerPaused (! shown);

    if (shown)
    {
        // The tool tip window is rebuilt on show instead of kept, so no hidden window watches the
        // mouse. The jam start here pairs with the single stop made on hide, and the early return
        // on an unchanged state keeps that pair balanced.
        tooltips = std::make_unique<juce::TooltipWindow> (this, tooltipDelayMs);
        startUpdatingJamSection();
    }
    else
    {
        tooltips.reset();
        stopUpdatingJamSection();
    }
}

void GuiMain::updatePedalNotice()
{
    // A nonzero DirectCall result counts as an attached device.
    const bool attached = controller->DirectCall (InstController::IsDeviceAttached, 0, 0, 0, nullptr) != 0;
    const auto& busy = controller->pedal().getAudioBusyNotice();

    // A missing device wins over the audio busy notice. With the device attached and no busy
    // notice, the text is left as it was and the notice is only hidden.
    if (! attached)
        pedalNotice.setText (PedalNotice::title, PedalNotice::detail);
    else if (! busy.isEmpty())
        pedalNotice.setText (busy.title, busy.detail);

    pedalNotice.setVisible (! attached || ! busy.isEmpty());
}

//==============================================================================
juce::StringArray GuiMain::getMenuBarNames() { return {"File", "Edit", "Transport", "Device", "Help"}; }

juce::PopupMenu GuiMain::getMenuForIndex (int index, const juce::String&)
{
    // The index follows getMenuBarNames(): 0 File, 1 Edit, 2 Transport, 3 Device, 4 Help. Any
    // other index, or a missing command manager, gives an empty menu.
    auto* commands = g_pcCommandManager;
    juce::PopupMenu menu;

    if (commands == nullptr)
        return menu;

    switch (index)
    {
        case 0:
        {
            menu.addCommandItem (commands, Ids::newToolSet);
            menu.addCommandItem (commands, Ids::open);
            menu.addCommandItem (commands, Ids::save);
            menu.addCommandItem (commands, Ids::saveAs);

            juce::PopupMenu import, exportMenu;
            import.addCommandItem (commands, Ids::importToolSet);
            import.addCommandItem (commands, Ids::importRhythm);
            import.addCommandItem (commands, Ids::importAudio);
            exportMenu.addCommandItem (commands, Ids::exportToolSet);
            menu.addSubMenu ("Import", import);
            menu.addSubMenu ("Export", exportMenu);
            menu.addSeparator();
            menu.addCommandItem (commands, Ids::mixDown);
            menu.addSeparator();

            // The Demo submenu appears only when the Tool Set list has demos. Their ids run on
            // from demoFirst, so three demos give demoFirst, demoFirst + 1 and demoFirst + 2.
            if (const int demos = controller->toolSets().getDemoList().size(); demos > 0)
            {
                juce::PopupMenu demo;

                for (int i = 0; i < demos; ++i)
                    demo.addCommandItem (commands, Ids::demoFirst + i);

                menu.addSubMenu ("Demo", demo);
                menu.addSeparator();
            }

            menu.addCommandItem (commands, Ids::exit);
            break;
        }

        case 1:
            menu.addCommandItem (commands, Ids::undo);
            menu.addCommandItem (commands, Ids::redo);
            break;

        case 2:
            menu.addCommandItem (commands, Ids::playStop);
            menu.addCommandItem (commands, Ids::returnToZero);
            menu.addCommandItem (commands, Ids::record);
            menu.addSeparator();
            menu.addCommandItem (commands, Ids::loopOnOff);
            menu.addCommandItem (commands, Ids::setLoopStart);
            menu.addCommandItem (commands, Ids::setLoopEnd);
            menu.addCommandItem (commands, Ids::previousLoop);
            menu.addCommandItem (commands, Ids::nextLoop);
            menu.addSeparator();
            menu.addCommandItem (commands, Ids::slower);
            menu.addCommandItem (commands, Ids::faster);
            menu.addCommandItem (commands, Ids::tapTempo);
            menu.addCommandItem (commands, Ids::countIn);
            menu.addCommandItem (commands, Ids::trainerOnOff);
            menu.addSeparator();
            menu.addCommandItem (commands, Ids::showTuner);
            break;

        case 3:
            menu.addCommandItem (commands, Ids::autoRun);
            menu.addCommandItem (commands, Ids::drummerAndBassist);
            menu.addSeparator();
            menu.addCommandItem (commands, Ids::cpuMeter);
            menu.addSeparator();
            menu.addCommandItem (commands, Ids::connect);
            menu.addSeparator();
            menu.addCommandItem (commands, Ids::connectionSetting);
            menu.addCommandItem (commands, Ids::midiControl);
            break;

        case 4:
            menu.addCommandItem (commands, Ids::gettingStarted);
            menu.addCommandItem (commands, Ids::keyboardShortcuts);
            menu.addSeparator();
            menu.addCommandItem (commands, Ids::version);
            break;

        default:
            break;
    }

    return menu;
}

// Commands this component does not handle go to the nearest parent component that is a command
// target.
juce::ApplicationCommandTarget* GuiMain::getNextCommandTarget() { return findFirstTargetParentComponent(); }

void GuiMain::getAllCommands (juce::Array<juce::CommandID>& ids)
{
    if (commands != nullptr)
        commands->getAllCommands (ids);
}

SectionLibrarian* GuiMain::librarianFor (juce::CommandID commandID) const
{
    if (controller == nullptr || (commandID != CommandIds::undo && commandID != CommandIds::redo))
        return nullptr;

    // Asks the controller which history the next undo or redo step belongs to. Only the library
    // history goes to the librarian; any other command id, or a missing controller, gives null.
    const auto next = controller->nextHistoryStep (commandID == CommandIds::undo);
    return next == UndoOrder::History::library ? tabSection->getLibrarian() : nullptr;
}

void GuiMain::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    // Undo and Redo belong to the history of what the user did last, wherever the focus is.
    if (auto* librarian = librarianFor (commandID))
        librarian->getCommandInfo (commandID, result);
    else if (commands != nullptr)
        commands->getCommandInfo (commandID, result);
}

// Tries handlers in a fixed order: MIDI Control, then library undo or redo, then the song
// preview's hold on the transport, then the commands handled here, and last AppCommands.
bool GuiMain::perform (const InvocationInfo& info)
{
    if (info.commandID == Ids::midiControl)
    {
        showMidiControl();
        return true;
    }

    if (auto* librarian = librarianFor (info.commandID))
        return librarian->perform (info);

    // While a song preview is active, a transport command is reported as done without acting.
    // Neither the jam section nor AppCommands sees it.
    if (controller != nullptr && controller->jam().isSongPreviewActive() && CommandIds::isTransport (info.commandID))
        return true; // the preview owns the transport

    switch (info.commandID)
    {
        case Ids::showTuner:
            // Toggles the tuner. On the tuner, it returns to the last search, librarian or
            // download page; elsewhere it opens the tuner. Example: from the librarian, one press
            // opens the tuner and a second press goes back to the librarian.
            tabSection->showPage (tabSection->isShowing (SectionTab::tunerPage) ? lastPageBeforeTuner
                                                                                 : SectionTab::tunerPage);
            return true;

        case Ids::keyboardShortcuts:
            showKeyboardShortcuts();
            return true;

        case Ids::gettingStarted:
            openUserGuide();
            return true;

        case Ids::importAudio:
            jamSection->importAudioIntoSelectedRecorder();
            return true;

        default:
            if (CommandIds::isTransport (info.commandID))
            {
                // Every other transport command is handled by the jam section and never reaches
                // AppCommands.
                jamSection->performTransport (info.commandID);
                return true;
            }

            break;
    }

    // With no AppCommands, as when there is no controller, any command not handled above reports
    // false.
    return commands != nullptr && commands->perform (info);
}

void GuiMain::showMidiControl()
{
    // Created on first use and kept until the destructor; later calls only show it again.
    if (midiControlWindow == nullptr)
        midiControlWindow = std::make_unique<MidiControlWindow> (controller->midiControl(), g_pcCommandManager);

    midiControlWindow->show();
}

//==============================================================================
juce::File GuiMain::userGuidePage()
{
    // The page is doc/user-guide.html in a folder beside the resource path, not inside it.
    return juce::File (AppInfo::getResourcePath()).getSiblingFile ("doc").getChildFile ("user-guide.html");
}

void GuiMain::openUserGuide()
{
    const auto page = userGuidePage();

    // A missing page and a failed launch each get their own message box, and both give the full
    // path.
    if (! page.existsAsFile())
    {
        Utilities::YMessageBox ("The user guide is not installed (" + page.getFullPathName() + ").", true);
        return;
    }

    if (! desktop.open (page))
        Utilities::YMessageBox ("No program could open the user guide. It is at " + page.getFullPathName() + ".", true);
}

void GuiMain::showKeyboardShortcuts()
{
    if (g_pcCommandManager == nullptr)
        return;

    // The rows are built from the command manager and the menu bar names. The dialog is run with
    // the top-level window as its parent.
    ShortcutList list (ShortcutList::rowsFor (*g_pcCommandManager, getMenuBarNames()),
                       "The transport's keys work wherever the focus is, except while typing into a text field. "
                       "The last recorder clicked is the selected one (outlined). "
                       "A foot switch or MIDI controller does the same: right-click a transport button, the "
                       "trainer or the tuner tab > Learn MIDI; Device > MIDI Control lists what is learnt.");
    YRunPlainDialog ("Keyboard Shortcuts", list, getTopLevelComponent());
}

//==============================================================================
void GuiMain::paint (juce::Graphics& g)
{
    // Without a valid skin picture, the background is plain black.
    if (background.isValid())
        K390::PictureScale::drawAt (g, background, 0, 0);
    else
        g.fillAll (juce::Colours::black);

    // Counted after each paint. It is atomic, so another thread can read it while it waits for the
    // first paint.
    ++paintCount;
}

} // namespace K390
