// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

/** An input stream over a regular file of at most a given size, for files from outside (the
    user's folders, packages, downloads).

    The file is opened without waiting (a pipe would otherwise block the open until a writer
    comes) and its kind is checked on what was opened: a pipe, a device such as /dev/zero, a folder
    or a file larger than the limit is refused at once, without reading it. A symbolic link is
    followed to what it names. The stream ends at the size the file had when it was opened, so a
    file that grows meanwhile is never read past it. Reads and seeks are positioned (pread), so
    nothing is buffered. One thread at a time. */
class RegularFileInput : public juce::InputStream
{
public:
    RegularFileInput (const juce::File& file, juce::int64 maxBytes);
    ~RegularFileInput() override;

    /** True when the file was opened; otherwise getStatus() says why not. */
    bool openedOk() const noexcept { return fd >= 0; }

    /** Ok, or why the file was refused ("not a regular file", "larger than N bytes", "cannot open
        it (No such file or directory)"). */
    const juce::Result& getStatus() const noexcept { return status; }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    int fd = -1;
    juce::int64 length = 0, position = 0;
    juce::Result status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegularFileInput)
};
