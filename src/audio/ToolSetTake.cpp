// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "ToolSetTake.h"

#include "Recorder.h"
#include "TakeOperations.h"
#include "lib/AppSetting.h"
#include "lib/EngineOwner.h"
#include "lib/OutputFile.h"
#include "lib/Project.h"
#include "lib/YXMLDocument.h"

namespace K390
{
namespace
{
/** What a recorder asks of its owner, answered for a Tool Set on disk with no engine running. */
class DiskOwner : public EngineOwner
{
public:
    // Points the settings handed to recorders at the Tool Set's folder as the current project.
    explicit DiskOwner (const juce::File& toolSetFolder) { settings.CurrentProject = toolSetFolder.getFullPathName(); }

    // Answers only GetAppSetting, by pointing the caller at this owner's settings and returning
    // -1; every other code returns 0 and changes nothing.
    int DirectCall (int code, int, int, int, void* p) override
    {
        if (code == GetAppSetting && p != nullptr)
        {
            *static_cast<AppSetting**> (p) = &settings;
            return -1;
        }

        return 0;
    }

    // With no engine to receive posted messages, each one is deleted as soon as it arrives.
    void RequestMessage (InstContMesBase* m) override { delete m; }

private:
    AppSetting settings;
};
} // namespace

juce::Result ToolSetTake::add (const juce::File& toolSetFolder, int recorder, const juce::File& source, juce::File& take,
                               const AudioFileImport::Progress& progress)
{
    // Recorders count from 1, so 0 or 65 fail here, before the document is read.
    if (recorder < 1 || recorder > maxRecorders)
        return juce::Result::fail ("a Tool Set has recorders 1 to " + juce::String (maxRecorders));

    const auto document = Project::documentOf (toolSetFolder);
    Project toolSet;

    {
        YXMLDocument xml (document);

        // A missing document and one ReadXML rejects fail alike, before any file is touched.
        if (! document.existsAsFile() || ! toolSet.ReadXML (xml.getRoot()))
            return juce::Result::fail (document.getFullPathName() + ": not a Tool Set document this version can read");
    }

    // The file is checked before anything in the Tool Set changes.
    AudioSourceInfo info;

    // The source is probed first, so an unreadable file fails before any recorder is created.
    if (const auto probed = AudioFileImport::probe (source, info); probed.failed())
        return juce::Result::fail ("\"" + source.getFileName() + "\": " + probed.getErrorMessage());

    DiskOwner owner (toolSetFolder);
    const auto folderPath = toolSetFolder.getFullPathName();
    // Each new recorder adds both its setting file and its data folder here; undo deletes each
    // entry (folders recursively) and passes the reason through.
    juce::Array<juce::File> made; // what new recorders wrote, removed again on a failure
    auto undo = [&] (const juce::Result& why)
    {
        for (const auto& f : made)
            f.isDirectory() ? (void) f.deleteRecursively() : (void) f.deleteFile();

        return why;
    };

    // New recorders up to the one asked for, each with its setting written under a free name.
    const int had = toolSet.RecorderFile.size();

    // Example: a Tool Set with 2 recorders and recorder 5 asked for runs i = 2, 3, 4, creating
    // Recorder 3 to Recorder 5 and appending their setting names.
    for (int i = had; i < recorder; ++i)
    {
        Recorder added (&owner);
        added.setName ("Recorder " + juce::String (i + 1));

        if (! added.writeSetting (folderPath))
            return undo (juce::Result::fail (folderPath + ": a recorder's setting cannot be written there"));

        const auto setting = toolSetFolder.getChildFile (added.getSettingFileName());
        made.add (setting);
        made.add (juce::File (added.getDataFolder()));
        toolSet.RecorderFile.add (added.getSettingFileName());
    }

    Recorder target (&owner);
    // The entry may be empty (listed without a setting), in which case the recorder reads no
    // setting file and gets one written below.
    const auto settingName = toolSet.RecorderFile[recorder - 1];
    target.readSetting (settingName.isNotEmpty() ? toolSetFolder.getChildFile (settingName).getFullPathName()
                                                 : juce::String(),
                        folderPath);

    if (settingName.isEmpty())
    {
        // Listed without a setting yet: it gets one now.
        if (! target.writeSetting (folderPath))
            return undo (juce::Result::fail (folderPath + ": a recorder's setting cannot be written there"));

        toolSet.RecorderFile.set (recorder - 1, target.getSettingFileName());
    }

    // importTarget sets `take` to the file the new take goes to.
    if (const auto prepared = target.importTarget (take); prepared.failed())
        return undo (prepared);

    if (const auto converted = TakeOperations::copyWaveFileAndResampleIfNeeded (take, source, progress);
        converted.failed())
        return undo (converted);

    // The copied file is not listed in `made`, so it is deleted here by hand when the recorder
    // refuses it.
    if (! target.adoptImportedTake (take, TakeBeatGrid::analyse (take)))
    {
        take.deleteFile();
        return undo (juce::Result::fail ("\"" + source.getFileName() + "\": its take cannot be played"));
    }

    // The document is rewritten only when the recorder list changed: recorders appended, or an
    // empty entry given a setting name; otherwise it is left untouched.
    if (toolSet.RecorderFile.size() != had || settingName.isEmpty())
    {
        juce::XmlElement root (Project::rootTag);
        toolSet.WriteXML (&root);

        if (const auto written = OutputFile::writeXml (document, root); written.failed())
            return juce::Result::fail (document.getFullPathName() + " cannot be written: " + written.getErrorMessage());
    }

    return juce::Result::ok();
}

} // namespace K390
