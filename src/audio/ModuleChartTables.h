// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/LaderChart.h"

namespace K390
{
class EngineOwner;

namespace LaderChart
{
/** InitPrmTable() with the modules' own descriptors, read through module wrappers made with
    `owner` (may be null): only each module's descriptor is read, neither the module nor its
    pictures load. Message thread. */
void InitPrmTable (SE_ModuleCatalogue& catalogue, EngineOwner* owner);
} // namespace LaderChart
} // namespace K390
