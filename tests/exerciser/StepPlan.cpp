// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "StepPlan.h"

namespace QelExercise
{
namespace
{
// Pairs each kind with the word that starts its line; toText and fromText both search this table,
// so a kind missing from it prints with no word and cannot be read back.
struct KindName
{
    Step::Kind kind;
    const char* name;
};

constexpr KindName kindNames[] = {
    {Step::Kind::command, "command"}, {Step::Kind::key, "key"},   {Step::Kind::button, "button"},
    {Step::Kind::click, "click"},     {Step::Kind::drag, "drag"}, {Step::Kind::wheel, "wheel"},
    {Step::Kind::wait, "wait"},       {Step::Kind::at, "at"},     {Step::Kind::expect, "expect"},
};

/** The keys a user of the window presses: its shortcuts, and the keys that move or confirm. */
const char* const keys[] = {
    "ctrl + n", "ctrl + o", "ctrl + s",  "ctrl + a",  "ctrl + m",   "ctrl + q",   "ctrl + z",      "ctrl + y",
    "ctrl + shift + z", "ctrl + e", "ctrl + t", "ctrl + r", "ctrl + p", "ctrl + d", "ctrl + v", "spacebar",
    "return", "escape", "tab", "home", "end", "delete", "backspace", "cursor left", "cursor right", "cursor up",
    "cursor down", "page up", "page down", "r", "l", "t", "k", "p", "[", "]", "-", "+", "shift + [", "shift + ]",
};

/** How often each kind is drawn, out of the sum. */
struct Weight
{
    Step::Kind kind;
    int weight;
};

// The weights add up to 100, so each is a percentage. The kinds at and expect are absent and are
// therefore never drawn; they only come from walks written by hand.
constexpr Weight weights[] = {
    {Step::Kind::command, 18}, {Step::Kind::key, 10}, {Step::Kind::button, 30}, {Step::Kind::click, 16},
    {Step::Kind::drag, 14},    {Step::Kind::wheel, 4}, {Step::Kind::wait, 8},
};

juce::String answerFor (juce::Random& random)
{
    // The thresholds are cumulative out of 100. For example, r = 40 is past ok (below 22) and
    // cancel (below 36) but below 44, so it gives rename. This makes ok 22%, type 15% and most
    // others between 5% and 8%.
    const int r = random.nextInt (100);

    if (r < 22)
        return "ok";
    if (r < 36)
        return "cancel";
    if (r < 44)
        return "rename";
    if (r < 50)
        return "save";
    if (r < 55)
        return "dontsave";
    if (r < 63)
        return "escape";
    if (r < 70)
        return "return";
    if (r < 75)
        return "button:" + juce::String (random.nextInt (4));
    // This draws a second random number, so a type answer moves the seed's sequence on one number
    // more than ok does.
    if (r < 90)
        return "type:" + typedNames()[random.nextInt (typedNames().size())];
    if (r < 95)
        return "pick:" + juce::String (random.nextInt (8));

    return "menu:" + juce::String (random.nextInt (12));
}
} // namespace

const juce::StringArray& typedNames()
{
    // Built once, on the first call. "My First Jam" is listed twice, so it is drawn twice as often
    // as each other name.
    static const juce::StringArray names {
        "My First Jam",       "My First Jam", "Take Two",     "New Tool Set", "Blues in A",
        juce::String::fromUTF8 ("J\xc3\xa4m S\xc3\xa9ssion"), "x",            "  ",
        juce::String::repeatedString ("long", 70), "../Elsewhere", "Default"};
    return names;
}

juce::String Step::toText() const
{
    juce::String text;

    // The kind's word is found by a linear search of the table; the arguments then follow in the
    // order fromText reads them.
    for (const auto& k : kindNames)
        if (k.kind == kind)
            text = k.name;

    switch (kind)
    {
        case Kind::command:
            // A command is written in hex with a 0x prefix, and fromText reads it back through
            // that prefix.
            text << " 0x" << juce::String::toHexString (command);
            break;
        case Kind::key:
            text << " " << key;
            break;
        case Kind::button:
            // The pick is widened to int64 so that a uint32 above the int range prints as a
            // positive number.
            text << " " << juce::String ((juce::int64) pick);
            break;
        case Kind::click:
            text << " " << juce::String ((juce::int64) pick) << (right ? " right" : " left") << (twice ? " double" : "");
            break;
        case Kind::drag:
            text << " " << juce::String ((juce::int64) pick) << " " << dx << " " << dy;
            break;
        case Kind::wheel:
            text << " " << juce::String ((juce::int64) pick) << " " << dy;
            break;
        case Kind::wait:
            text << " " << ms;
            break;
        case Kind::at:
            text << " " << target << " " << dx << " " << dy << (right ? " right" : " left") << (twice ? " double" : "");
            break;
        case Kind::expect:
            text << " " << target;
            break;
    }

    if (! answers.isEmpty())
        text << " | " << answers.joinIntoString ("; ");

    return text;
}

bool Step::fromText (const juce::String& line, Step& step, juce::String& error)
{
    step = Step();
    // Only the first "|" splits the action from the answers. Answers are split on ";", trimmed,
    // and dropped when empty, so "| ok;; cancel" gives two answers.
    const auto action = line.upToFirstOccurrenceOf ("|", false, false).trim();
    const auto answerText = line.fromFirstOccurrenceOf ("|", false, false);

    if (answerText.isNotEmpty())
        for (const auto& a : juce::StringArray::fromTokens (answerText, ";", ""))
            if (a.trim().isNotEmpty())
                step.answers.add (a.trim());

    const auto word = action.upToFirstOccurrenceOf (" ", false, false);
    const auto rest = action.fromFirstOccurrenceOf (" ", false, false).trim();
    auto numbers = juce::StringArray::fromTokens (rest, " ", "");
    numbers.removeEmptyStrings();

    const KindName* found = nullptr;

    for (const auto& k : kindNames)
        if (word == k.name)
            found = &k;

    if (found == nullptr)
    {
        error = "unknown step \"" + word + "\"";
        return false;
    }

    step.kind = found->kind;
    // A missing number reads as 0. For example, "drag 9912" gives dx = dy = 0.
    const auto number = [&numbers] (int i) { return i < numbers.size() ? numbers[i].getLargeIntValue() : 0; };

    switch (step.kind)
    {
        case Kind::command:
            // Without a 0x prefix the command is read as decimal.
            step.command = rest.startsWithIgnoreCase ("0x") ? rest.substring (2).getHexValue32() : rest.getIntValue();
            break;
        case Kind::key:
            step.key = rest;
            break;
        case Kind::button:
            step.pick = (juce::uint32) number (0);
            break;
        case Kind::click:
            step.pick = (juce::uint32) number (0);
            // "right" and "double" count wherever they appear among the tokens after the word.
            step.right = numbers.contains ("right");
            step.twice = numbers.contains ("double");
            break;
        case Kind::drag:
            step.pick = (juce::uint32) number (0);
            step.dx = (int) number (1);
            step.dy = (int) number (2);
            break;
        case Kind::wheel:
            step.pick = (juce::uint32) number (0);
            step.dy = (int) number (1);
            break;
        case Kind::wait:
            // A wait is clamped to between 0 and 60000 ms. For example, "wait 90000" waits 60000.
            step.ms = juce::jlimit (0, 60000, (int) number (0));
            break;
        case Kind::expect:
            // An expect target keeps the whole rest of the line, spaces included, so "PATH
            // contains TEXT" stays one string.
            step.target = rest;
            break;
        case Kind::at:
            step.target = numbers[0];
            step.dx = (int) number (1);
            step.dy = (int) number (2);
            step.right = numbers.contains ("right");
            step.twice = numbers.contains ("double");
            break;
    }

    // Every kind except wait and key needs some argument. This check runs after the switch, so
    // `step` may already hold parsed fields when false is returned.
    if (step.kind != Kind::wait && step.kind != Kind::key && rest.isEmpty())
    {
        error = "step \"" + word + "\" without its argument";
        return false;
    }

    return true;
}

std::vector<Step> planSteps (juce::int64 seed, int count, const juce::Array<int>& commands)
{
    juce::Random random (seed);
    std::vector<Step> steps;
    int total = 0;

    for (const auto& w : weights)
        total += w.weight;

    for (int i = 0; i < count; ++i)
    {
        Step step;
        // Picks a kind by subtracting weights in turn. For example, r = 30 fails command (18) and
        // leaves 12, fails key (10) and leaves 2, then 2 < 30 selects button.
        int r = random.nextInt (total);

        for (const auto& w : weights)
        {
            if (r < w.weight)
            {
                step.kind = w.kind;
                break;
            }

            r -= w.weight;
        }

        // A pick is drawn for every kind, even one that ignores it, so the random numbers are used
        // in a fixed order per step. Changing any draw here changes every later step of the same
        // seed.
        step.pick = (juce::uint32) random.nextInt (std::numeric_limits<int>::max());

        switch (step.kind)
        {
            case Step::Kind::command:
                step.command = commands.isEmpty() ? 0 : commands[random.nextInt (commands.size())];
                break;
            case Step::Kind::key:
                step.key = keys[random.nextInt ((int) std::size (keys))];
                break;
            case Step::Kind::click:
                step.right = random.nextInt (5) == 0;
                // A right click is never also a double click. For a left click the chance of a
                // double is 1 in 6.
                step.twice = ! step.right && random.nextInt (6) == 0;
                break;
            case Step::Kind::drag:
                // Offsets run from -60 to 60 inclusive.
                step.dx = random.nextInt (121) - 60;
                step.dy = random.nextInt (121) - 60;
                break;
            case Step::Kind::wheel:
                // A wheel step moves 1 to 5 notches up or down, never 0.
                step.dy = random.nextBool() ? random.nextInt (5) + 1 : -(random.nextInt (5) + 1);
                break;
            case Step::Kind::wait:
                // Waits fall between 200 and 2999 ms.
                step.ms = 200 + random.nextInt (2800);
                break;
            case Step::Kind::button:
            case Step::Kind::at:
            case Step::Kind::expect:
                break;
        }

        // Every step carries 1 to 3 answers, whether or not it opens a dialog.
        const int numAnswers = 1 + random.nextInt (3);

        for (int a = 0; a < numAnswers; ++a)
            step.answers.add (answerFor (random));

        steps.push_back (step);
    }

    return steps;
}

bool readSteps (const juce::File& file, std::vector<Step>& steps, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "no file " + file.getFullPathName();
        return false;
    }

    juce::StringArray lines;
    file.readLines (lines);
    int lineNumber = 0;

    // Lines are counted before blank and comment lines are skipped, so the error position matches
    // the file's own line numbers.
    for (const auto& raw : lines)
    {
        ++lineNumber;
        // Everything from the first "#" onward is dropped, including a "#" inside an answer.
        const auto line = raw.upToFirstOccurrenceOf ("#", false, false).trim();

        if (line.isEmpty())
            continue;

        Step step;
        juce::String why;

        // Parsed steps are appended to `steps` without clearing it. On an error, the steps read so
        // far stay in it.
        if (! Step::fromText (line, step, why))
        {
            error = file.getFileName() + ":" + juce::String (lineNumber) + ": " + why;
            return false;
        }

        steps.push_back (step);
    }

    return true;
}

} // namespace QelExercise
