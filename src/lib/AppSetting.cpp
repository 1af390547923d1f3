// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "AppSetting.h"

#include "AppInfo.h"
#include "DL_Core.h"
#include "UiScale.h"
#include "YXMLLib.h"

// Null when no main window is registered; WriteXML() then writes the window position it last read.
MainWindowPosition* g_pcMainWin = nullptr;

namespace K390
{
namespace
{
/** The local time written as `text` in AppSetting::timeFormat (white space around it allowed);
    false when the text is not such a time. A text that does not read back as itself (a letter
    among the digits, month 13, 31 April, an hour the clock skipped) would be written back as
    another time, so it is refused too. */
bool parseDownloadTime (const juce::String& untrimmed, juce::Time& time)
{
    const auto text = untrimmed.trim();
    // Reads a leading integer from the characters [start, end) of the trimmed text.
    auto piece = [&text] (int start, int end) { return YXMLLib::parseLeadingInt (text.substring (start, end)); };

    // Year from characters 0–3, month 4–5, day 6–7, hour 9–10, minute 11–12 and second 13–14.
    // Character 8, the separator, is never read. The month is reduced by one because juce::Time
    // counts months from 0, and the final true makes it local time.
    const juce::Time parsed (piece (0, 4), piece (4, 6) - 1, piece (6, 8), piece (9, 11), piece (11, 13),
                             piece (13, 15), 0, true);

    // Formatting the result and comparing it with the text rejects any field that juce::Time
    // normalised or that failed to parse.
    if (parsed.formatted (AppSetting::timeFormat) != text)
        return false;

    time = parsed;
    return true;
}
} // namespace

// Each tag missing from `e` falls back to the default given with its read. Only a null element
// makes the call fail.
bool AppSetting::ReadXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    HostVersion = YXMLLib::searchGetString (e, "HostVersion");
    EasyBoot = YXMLLib::searchGetInt (e, "EasyBoot", 0) != 0;
    WindowX = YXMLLib::searchGetInt (e, "WindowX", 0);
    WindowY = YXMLLib::searchGetInt (e, "WindowY", 0);
    CurrentProject = YXMLLib::searchGetString (e, "CurrentProject");
    // Out-of-range levels are clamped: 150 reads as 100 and -5 reads as 0.
    MasterLv = juce::jlimit (0, 100, YXMLLib::searchGetInt (e, "MasterLv", 100));
    Character = YXMLLib::searchGetInt (e, "Character", 0) != 0;
    // Unlike the other flags, this one defaults to 1, so a file without the tag counts the hint as
    // already shown.
    FirstHintShown = YXMLLib::searchGetInt (e, "FirstHintShown", 1) != 0;

    const auto timeText = YXMLLib::searchGetString (e, "TimeLastDownloadInfo");

    // An empty or unreadable text keeps the time as it was.
    if (timeText.isNotEmpty() && !parseDownloadTime (timeText, TimeLastDownloadInfo))
        juce::Logger::writeToLog ("Ignored the setting TimeLastDownloadInfo \"" + timeText.substring (0, 40) +
                                  "\": not a time of the form YYYYMMDD_HHMMSS.");

    BufferSize = YXMLLib::searchGetInt (e, "BufferSize", 0);
    DrummerX = YXMLLib::searchGetInt (e, "DrummerX", 0);
    DrummerY = YXMLLib::searchGetInt (e, "DrummerY", 0);
    BassistX = YXMLLib::searchGetInt (e, "BassistX", 0);
    BassistY = YXMLLib::searchGetInt (e, "BassistY", 0);
    AudioDeviceType = YXMLLib::searchGetString (e, "AudioDeviceType").trim();

    const auto scaleText = YXMLLib::searchGetString (e, "Scale");
    // Reset first, so that a missing or unreadable value leaves 0, which means automatic, rather
    // than the previous scale.
    Scale = 0.0;

    if (const auto scale = UiScale::parse (scaleText))
        Scale = *scale;
    else if (scaleText.trim().isNotEmpty())
        juce::Logger::writeToLog ("Ignored the setting Scale \"" + scaleText.substring (0, 40)
                                  + "\": not a number (0 for automatic, or 1 to 4).");

    DownloadServer = YXMLLib::searchGetString (e, "DownloadServer").trim();

    // checkUrl() is called only on a non-empty address; an empty value stays empty without a log
    // entry.
    if (DownloadServer.isNotEmpty() && DL_Core::checkUrl (DownloadServer).failed())
    {
        juce::Logger::writeToLog ("Ignored the setting DownloadServer \"" + DownloadServer.substring (0, 80)
                                  + "\": not an http or https address.");
        // Cleared so that a rejected address is neither used nor written back by WriteXML().
        DownloadServer.clear();
    }

    MidiControl.read (*e);
    return true;
}

bool AppSetting::WriteXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    // Each write stamps the running version over whatever version was read.
    HostVersion = AppInfo::getVersionInfo();

    if (g_pcMainWin != nullptr)
    {
        WindowX = g_pcMainWin->getWindowX();
        WindowY = g_pcMainWin->getWindowY();
    }

    YXMLLib::Appender appender (e);
    auto add = [&appender] (const char* tag, const juce::String& text) { appender.addTagAndText (tag, text); };

    add ("HostVersion", HostVersion);
    add ("EasyBoot", juce::String (EasyBoot ? 1 : 0));
    add ("WindowX", juce::String (WindowX));
    add ("WindowY", juce::String (WindowY));
    add ("CurrentProject", CurrentProject);
    add ("MasterLv", juce::String (MasterLv));
    add ("Character", juce::String (Character ? 1 : 0));
    // Written in the same timeFormat that parseDownloadTime() accepts, so a written time reads
    // back unchanged.
    add ("TimeLastDownloadInfo", TimeLastDownloadInfo.formatted (timeFormat));
    add ("BufferSize", juce::String (BufferSize));
    add ("DrummerX", juce::String (DrummerX));
    add ("DrummerY", juce::String (DrummerY));
    add ("BassistX", juce::String (BassistX));
    add ("BassistY", juce::String (BassistY));
    add ("AudioDeviceType", AudioDeviceType);
    add ("Scale", UiScale::toText (Scale));
    add ("DownloadServer", DownloadServer);
    add ("FirstHintShown", juce::String (FirstHintShown ? 1 : 0));

    // Only a non-empty map gets an element, so a file without MIDI assignments has no such tag.
    if (! MidiControl.isEmpty())
        MidiControl.write (*appender.add (MidiControlMap::tag));

    return true;
}

juce::File AppSetting::getSettingFile()
{
    // Passes false so that finding the file never creates the setting folder or copies the presets
    // into it.
    return juce::File (AppInfo::getSettingPath (false)).getChildFile (fileName);
}

} // namespace K390
