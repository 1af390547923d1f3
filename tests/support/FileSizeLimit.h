// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <csignal>
#include <sys/resource.h>

namespace QelTest
{

/** While it lives, no file of this process may grow beyond `bytes`: a write past it fails with
    EFBIG, as on a full disk (RLIMIT_FSIZE; the SIGXFSZ the kernel sends with it is ignored
    meanwhile). Files the test does not mean to fill must stay below the limit. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit (long long bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = (rlim_t) bytes;
        applied = ::setrlimit (RLIMIT_FSIZE, &limit) == 0;
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    /** Whether the limit is in force. */
    bool isApplied() const noexcept { return applied; }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previousHandler) (int) = nullptr;
    bool applied = false;
};

} // namespace QelTest
