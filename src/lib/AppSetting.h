// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "MidiControlMap.h"
#include "UserData.h"

/** What the settings need of the main window: where it stands on the desktop. */
class MainWindowPosition
{
public:
    virtual ~MainWindowPosition() = default;
    virtual int getWindowX() const = 0;
    virtual int getWindowY() const = 0;
};

/** The main window, once it exists; the settings take its position when they are written. */
extern MainWindowPosition* g_pcMainWin;

namespace K390
{

/** The application settings, stored as "QelToolsP4v.xml" in the settings folder.

    Fields are named after their XML elements. The record lives in the controller and is touched
    only on the message thread.
*/
class AppSetting : public UserData
{
public:
    juce::String HostVersion;
    bool EasyBoot = true;
    int WindowX = 0;
    int WindowY = 0;
    juce::String CurrentProject;
    int MasterLv = 100;
    bool Character = true;
    /** Whether the first start's hint over the jam has been dismissed (a settings file from
        before the hint counts as dismissed: only a first start shows it). */
    bool FirstHintShown = false;
    juce::Time TimeLastDownloadInfo { 0 };
    int BufferSize = 0;
    int DrummerX = 0;
    int DrummerY = 0;
    int BassistX = 0;
    int BassistY = 0;

    /** The audio device type ("JACK", "ALSA") through which the pedal's audio last opened; tried
        first at the next start. Empty until one has opened. */
    juce::String AudioDeviceType;

    /** The window's scale (screen pixels per layout pixel, 1 to 4) chosen by the user; 0 leaves
        it to the environment and the display. Read once at start-up, before the window stands. */
    double Scale = 0.0;

    /** The base URL of the download server ("https://example.org/qel"): the index and the files
        are fetched below it. Empty (the default) when none is set: nothing is then fetched. Only
        an http or https address is kept. */
    juce::String DownloadServer;

    /** The MIDI control's mappings (foot switches and controllers to transport commands). Kept
        here rather than in the Tool Set, so that they stay when a Tool Set or patch changes.
        Written only when there is at least one; a file without them reads as none. */
    MidiControlMap MidiControl;

    bool ReadXML (juce::XmlElement* e) override;

    /** Takes the version text and the main window's position first, then appends the other
        elements in file order. */
    bool WriteXML (juce::XmlElement* e) override;

    /** The settings file: settings folder + "QelToolsP4v.xml". */
    static juce::File getSettingFile();

    static constexpr const char* fileName = "QelToolsP4v.xml";
    static constexpr const char* rootTag = "Setting";
    static constexpr const char* timeFormat = "%Y%m%d_%H%M%S";
};

} // namespace K390
