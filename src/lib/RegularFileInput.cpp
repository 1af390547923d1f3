// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "RegularFileInput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFileInput::RegularFileInput (const juce::File& file, juce::int64 maxBytes) : status (juce::Result::ok())
{
    // O_NONBLOCK: opening a pipe returns at once instead of waiting for a writer. The kind is
    // checked on the descriptor, so it cannot change between the check and the reads.
    const int opened = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (opened < 0)
    {
        status = juce::Result::fail ("cannot open it (" + juce::String (std::strerror (errno)) + ")");
        return;
    }

    struct stat info;

    if (::fstat (opened, &info) != 0 || ! S_ISREG (info.st_mode))
        status = juce::Result::fail ("not a regular file");
    else if ((juce::int64) info.st_size > maxBytes)
        status = juce::Result::fail ("larger than " + juce::String (maxBytes) + " bytes");

    if (status.failed())
    {
        ::close (opened);
        return;
    }

    fd = opened;
    length = (juce::int64) info.st_size;
}

RegularFileInput::~RegularFileInput()
{
    if (fd >= 0)
        ::close (fd);
}

int RegularFileInput::read (void* destBuffer, int maxBytesToRead)
{
    if (fd < 0 || maxBytesToRead <= 0)
        return 0;

    auto* dest = static_cast<char*> (destBuffer);
    const auto wanted = (int) juce::jmin ((juce::int64) maxBytesToRead, length - position);
    int done = 0;

    while (done < wanted)
    {
        const auto got = ::pread (fd, dest + done, (size_t) (wanted - done), (off_t) (position + done));

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            break;

        done += (int) got;
    }

    position += done;
    return done;
}

bool RegularFileInput::setPosition (juce::int64 newPosition)
{
    if (fd < 0 || newPosition < 0)
        return false;

    position = juce::jmin (newPosition, length);
    return true;
}
