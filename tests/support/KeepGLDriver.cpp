// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Mesa's OpenGL driver stays mapped until the process ends, so that the leak checker can name the
// few blocks the driver keeps for the process (tests/support/lsan-gl.supp) instead of reporting
// them from an unknown module after the driver was unloaded. Linked into the test programs that
// make OpenGL stages.

#include <dlfcn.h>
#include <initializer_list>

namespace
{
[[maybe_unused]] const bool driverKept = []
{
    for (const char* name : { "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libGLX_mesa.so.0", "libglapi.so.0" })
        dlopen (name, RTLD_NOW | RTLD_NODELETE);

    return true;
}();
} // namespace
