// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "RecorderPractice.h"

namespace K390
{
namespace
{
// Element names of the Practice child; readFrom and writeTo both use them, so renaming one without
// the other leaves written data unread.
constexpr const char* tagTrainer = "Trainer";
constexpr const char* tagLoops = "Loops";
constexpr const char* tagLoop = "Loop";
constexpr const char* tagTitle = "Title";
constexpr const char* tagStart = "StartPoint";
constexpr const char* tagEnd = "EndPoint";
constexpr const char* tagCountIn = "CountIn";

/** A sample position stored as decimal text; false when it is not one. */
bool readPosition (const juce::XmlElement& loop, const char* tag, juce::uint32& into)
{
    auto* child = loop.getChildByName (tag);

    if (child == nullptr)
        return false;

    const auto text = child->getAllSubText().trim();

    // The ten-digit cap keeps getLargeIntValue inside int64, but ten digits can still overflow
    // uint32, e.g. "4294967296", which the next check rejects; signs, spaces inside or decimal
    // points fail here.
    if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 10)
        return false;

    const auto value = text.getLargeIntValue();

    if (value > (juce::int64) 0xffffffffLL)
        return false;

    into = (juce::uint32) value;
    return true;
}
} // namespace

juce::String RecorderPractice::cleanName (const juce::String& name)
{
    // Tabs and line breaks become spaces before trimming; the second trim drops a space that the
    // 64-character cut leaves at the end.
    return name.replaceCharacters ("\r\n\t", "   ").trim().substring (0, maxNameLength).trim();
}

void RecorderPractice::readFrom (const juce::XmlElement& recorder)
{
    *this = RecorderPractice();
    auto* practice = recorder.getChildByName (tag);

    if (practice == nullptr)
        return;

    if (auto* t = practice->getChildByName (tagTrainer))
        trainer.readFrom (*t);

    if (auto* c = practice->getChildByName (tagCountIn))
        countIn = c->getAllSubText().trim() == "1";

    if (auto* list = practice->getChildByName (tagLoops))
    {
        for (auto* loop : list->getChildWithTagNameIterator (tagLoop))
        {
            // Counts kept loops only, so entries dropped below do not use up the limit.
            if ((int) loops.size() >= maxLoops)
                break;

            NamedLoop l;
            auto* title = loop->getChildByName (tagTitle);
            l.name = cleanName (title != nullptr ? title->getAllSubText() : juce::String());

            // A loop is dropped silently when its title cleans to empty, a position is missing or
            // malformed, or end is not after start; the end is not read once the start fails.
            if (l.name.isNotEmpty() && readPosition (*loop, tagStart, l.start) && readPosition (*loop, tagEnd, l.end)
                && l.end > l.start)
                loops.push_back (l);
        }
    }
}

void RecorderPractice::writeTo (juce::XmlElement& recorder) const
{
    auto* practice = recorder.createNewChildElement (tag);
    trainer.writeTo (*practice->createNewChildElement (tagTrainer));
    auto* list = practice->createNewChildElement (tagLoops);

    // Prepended from the last to the first: appending walks every earlier sibling.
    for (auto it = loops.rbegin(); it != loops.rend(); ++it)
    {
        // Owned by list once prepended.
        auto* loop = new juce::XmlElement (tagLoop);
        loop->createNewChildElement (tagTitle)->addTextElement (it->name);
        loop->createNewChildElement (tagStart)->addTextElement (juce::String (it->start));
        loop->createNewChildElement (tagEnd)->addTextElement (juce::String (it->end));
        list->prependChildElement (loop);
    }

    // readFrom finds children by name, so CountIn after Loops does not matter when reading back.
    practice->createNewChildElement (tagCountIn)->addTextElement (countIn ? "1" : "0");
}

int RecorderPractice::addLoop (const juce::String& name, juce::uint32 start, juce::uint32 end)
{
    const NamedLoop loop{ cleanName (name), start, end };

    // A full list also answers -1, even for a valid name and range.
    if (loop.name.isEmpty() || loop.end <= loop.start || (int) loops.size() >= maxLoops)
        return -1;

    loops.push_back (loop);
    return (int) loops.size() - 1;
}

bool RecorderPractice::renameLoop (int index, const juce::String& name)
{
    const auto clean = cleanName (name);

    if (! juce::isPositiveAndBelow (index, (int) loops.size()) || clean.isEmpty())
        return false;

    loops[(size_t) index].name = clean;
    return true;
}

bool RecorderPractice::deleteLoop (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) loops.size()))
        return false;

    // Later loops move down one place, so indices held by callers now name other loops.
    loops.erase (loops.begin() + index);
    return true;
}

const NamedLoop* RecorderPractice::getLoop (int index) const
{
    // The pointer points into the vector; addLoop or deleteLoop can leave it dangling.
    return juce::isPositiveAndBelow (index, (int) loops.size()) ? &loops[(size_t) index] : nullptr;
}

} // namespace K390
