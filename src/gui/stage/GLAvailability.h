// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

namespace K390::GLAvailability
{
/** Whether the display offers an OpenGL frame buffer configuration of the kind the framework's
    context asks for (RGBA, double-buffered, 8 bits per component with alpha, a 16-bit depth
    buffer). The framework dereferences a missing configuration when it creates a context (a crash
    on a display without GLX), so a stage makes no OpenGL view without one. Checked once, on the
    first call; message thread. */
bool hasStageConfig();
} // namespace K390::GLAvailability
