// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "RecorderStatus.h"

#include "lib/YXMLLib.h"

namespace K390
{
namespace
{
constexpr const char* tagOn = "OnOff";
constexpr const char* tagName = "Name";
constexpr const char* tagPan = "Pan";
constexpr const char* tagLevel = "Level";
constexpr const char* tagMute = "Mute";
constexpr const char* tagLength = "Length";
constexpr const char* tagSnap = "Snap";
constexpr const char* tagSync = "Sync";
constexpr const char* tagSpeed = "Stretch";
constexpr const char* tagPitch = "Pitch";
constexpr const char* tagPunch = "PIOPoint";
constexpr const char* tagLoop = "LoopPoint";
constexpr const char* tagTake = "CurrentTake";
constexpr const char* tagUndo = "UndoBuf";
constexpr const char* tagRedo = "RedoBuf";
constexpr const char* tagSnapshot = "Take";

/** The snapshots of an "UndoBuf" or "RedoBuf": every child from the first "Take" on, at most
    as many as the history keeps. */
void readSnapshots (juce::XmlElement* list, juce::OwnedArray<TakeStatus>& into)
{
    if (list == nullptr)
        return;

    bool started = false;

    for (auto* child : list->getChildIterator())
    {
        started = started || child->getTagName().equalsIgnoreCase (tagSnapshot);

        if (! started)
            continue;

        if (into.size() >= RecorderStatus::historyDepth)
            break;

        auto* take = into.add (new TakeStatus());
        take->ReadXML (child);
    }
}

bool sameRegions (const TakeStatus& a, const TakeStatus& b)
{
    if (a.size() != b.size())
        return false;

    for (int i = 0; i < a.size(); ++i)
        if (a[i]->start != b[i]->start || a[i]->end != b[i]->end || a[i]->fileName != b[i]->fileName)
            return false;

    return true;
}
} // namespace

RecorderStatus::RecorderStatus() : history (std::make_unique<MementoCareTaker<TakeStatus>> (this, historyDepth)) {}

RecorderStatus::~RecorderStatus() = default;

void RecorderStatus::resetSettings()
{
    on = true;
    name = newName;
    pan = 50;
    level = 56;
    mute = false;
    length = 1;
    snap = false;
    sync = true;
    speed = normalSpeed;
    pitch = 0;
    punch = LocateRange();
    loop = LocateRange();
    practice = RecorderPractice();
}

void RecorderStatus::New()
{
    resetSettings();
    currentTake.clear();
    beatGrid = {};
    history->Init();
}

bool RecorderStatus::ReadXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    on = YXMLLib::searchGetInt (e, tagOn, 0) != 0;
    name = YXMLLib::searchGetString (e, tagName);
    pan = juce::jlimit (0, 100, YXMLLib::searchGetInt (e, tagPan, 50));
    level = juce::jlimit (0, 100, YXMLLib::searchGetInt (e, tagLevel, 56));
    mute = YXMLLib::searchGetInt (e, tagMute, 0) != 0;
    length = YXMLLib::searchGetInt (e, tagLength, 0);
    snap = YXMLLib::searchGetInt (e, tagSnap, 0) != 0;
    sync = YXMLLib::searchGetInt (e, tagSync, 0) != 0;

    // 0 and 100 both mean normal; a speed the recorder cannot play is taken as normal.
    speed = YXMLLib::searchGetInt (e, tagSpeed, normalSpeed);

    if (speed != 0 && (speed < slowestSpeed || speed > normalSpeed))
        speed = normalSpeed;

    // Written by newer versions only: a setting without it plays at the take's own pitch.
    pitch = juce::jlimit (-maxPitch, maxPitch, YXMLLib::searchGetInt (e, tagPitch, 0));

    punch = LocateRange();
    loop = LocateRange();
    punch.ReadXML (YXMLLib::search (e, tagPunch));
    loop.ReadXML (YXMLLib::search (e, tagLoop));
    practice.readFrom (*e);

    // Written by newer versions only.
    beatGrid.readFrom (YXMLLib::search (e, TakeBeatGrid::tag));

    TakeStatus take;

    if (auto* t = YXMLLib::search (e, tagTake))
        take.ReadXML (t);

    currentTake.swapTakes (take);

    juce::OwnedArray<TakeStatus> undo, redo;
    readSnapshots (YXMLLib::search (e, tagUndo), undo);
    readSnapshots (YXMLLib::search (e, tagRedo), redo);

    // The newest snapshot of the undo list is the current take; a stored history that does not
    // end with it gets it on top.
    if (undo.isEmpty() || ! sameRegions (*undo[0], currentTake))
        undo.insert (0, new TakeStatus (currentTake));

    history->Load (undo, redo);
    return true;
}

bool RecorderStatus::WriteXML (juce::XmlElement* e)
{
    if (e == nullptr)
        return false;

    YXMLLib::addTagAndText (e, tagOn, on ? "1" : "0");
    YXMLLib::addTagAndText (e, tagName, name);
    YXMLLib::addTagAndText (e, tagPan, juce::String (pan));
    YXMLLib::addTagAndText (e, tagLevel, juce::String (level));
    YXMLLib::addTagAndText (e, tagMute, mute ? "1" : "0");
    YXMLLib::addTagAndText (e, tagLength, juce::String (length));
    YXMLLib::addTagAndText (e, tagSnap, snap ? "1" : "0");
    YXMLLib::addTagAndText (e, tagSync, sync ? "1" : "0");
    YXMLLib::addTagAndText (e, tagSpeed, juce::String (speed));
    YXMLLib::addTagAndText (e, tagPitch, juce::String (pitch));

    auto* punchElement = e->createNewChildElement (tagPunch);
    punch.WriteXML (punchElement);
    auto* loopElement = e->createNewChildElement (tagLoop);
    loop.WriteXML (loopElement);
    currentTake.WriteXML (e->createNewChildElement (tagTake));

    auto* undoElement = e->createNewChildElement (tagUndo);
    history->forEachUndo ([undoElement] (const TakeStatus& t)
                          { t.writeTo (undoElement->createNewChildElement (tagSnapshot)); });
    auto* redoElement = e->createNewChildElement (tagRedo);
    history->forEachRedo ([redoElement] (const TakeStatus& t)
                          { t.writeTo (redoElement->createNewChildElement (tagSnapshot)); });
    practice.writeTo (*e);
    beatGrid.writeTo (*e);
    return true;
}

TakeStatus* RecorderStatus::CreateMemento() { return new TakeStatus (currentTake); }

void RecorderStatus::RestoreMemento (TakeStatus* m)
{
    std::unique_ptr<TakeStatus> snapshot (m);

    if (snapshot == nullptr)
        return;

    // Readers first (sharing the samples the current take already holds), then the swap; the
    // replaced regions go with the snapshot object, outside the lock.
    snapshot->openReaders (readerFolder, &currentTake);
    currentTake.swapTakes (*snapshot);
}

} // namespace K390
