// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The framework's VST2 host includes this path; the project's VST layer answers it.
#include "vst/VstSdk.h"
