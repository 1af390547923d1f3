// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "NetListItem.h"

#include "FxChain.h"

namespace K390
{

NetListItem::NetListItem (const juce::String& n, EngineOwner* o) : owner (o), name (n)
{
    linkages.reserve (8);
}

NetListItem::~NetListItem() = default;

void NetListItem::release()
{
    if (--refCount <= 0)
        delete this;
}

} // namespace K390
