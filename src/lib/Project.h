// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "EditBuf.h"

namespace K390
{

/** A Tool Set: the user's whole working state. Its document is "<name>.xml" beside the folder
    "<name>" that holds the rhythm machine's song setting and the recorders' files. */
class Project : public UserData
{
public:
    Project();
    Project (const Project& other);
    Project& operator= (const Project& other);

    /** Every field back to its initial value; one recorder with no file yet. */
    void New();

    /** False (and nothing changed) for a document of another device model. Song and recorder file
        entries that are not plain file names are skipped and logged. Linear in the document. */
    bool ReadXML (juce::XmlElement* e) override;

    /** Paths in CurrentPatchSet, SongFile and RecorderFile are written as their file names. */
    bool WriteXML (juce::XmlElement* e) override;

    juce::String Name;
    juce::String CurrentPatchSet;
    int CurrentPatchIdx = 0;
    EditBuf editBuf;
    juce::StringArray SongFile;
    juce::StringArray RecorderFile;
    int PreCount = 0;
    juce::String VersionInfo;
    bool edited = false;
    bool demo = false;

    static constexpr const char* rootTag = "Project";
    static constexpr const char* deviceModel = "P4v";
    static constexpr const char* newName = "New Tool Set";

    /** The characters a name taken from a file name may keep (the last one is a space). */
    static constexpr const char* allowedNameCharacters =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&'()+,-.;=@[]^_`{}~ ";

    /** `name` with every character outside allowedNameCharacters dropped. */
    static juce::String filterName (const juce::String& name);

    /** Whether `name` can name a file inside a Tool Set folder: not empty, no separator, not "." or
        "..", not taken for an absolute path (as "~name" is). Song and recorder file names from
        documents must pass this; others are skipped. */
    static bool isPlainFileName (const juce::String& name);

    /** The document of the Tool Set with folder `folder`: parent + "/" + last component + ".xml". */
    static juce::File documentOf (const juce::File& folder);

    JUCE_LEAK_DETECTOR (Project)
};

} // namespace K390
