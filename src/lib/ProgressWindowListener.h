// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

/** What a progress window polls while long work runs on another thread. */
class ProgressWindowListener
{
public:
    virtual ~ProgressWindowListener() = default;

    /** The fraction done, 0 to 1. */
    virtual float getCurrentPercentage() = 0;

    /** The user closed the progress window: stop the work if it can be stopped. */
    virtual void cancelProgressWindow() = 0;

    /** Whether the work has ended. */
    virtual bool isProgressEnd() = 0;
};
