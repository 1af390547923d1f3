// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace K390
{
class FxChainPanel;
class TypeLib;

/** Makes the on-floor panel of a module wrapper from its descriptor. The screen's code implements
    it and hands it in (TypeLib::createUIOnDemand), so that the engine never includes it.
    Message thread. */
class ModulePanelBuilder
{
public:
    virtual ~ModulePanelBuilder() = default;

    /** A new panel for `wrapper`, built from `descriptor` (the wrapper's own); null when none can
        be built. The wrapper owns the panel from then on. */
    virtual std::unique_ptr<FxChainPanel> createPanel (TypeLib& wrapper, juce::XmlElement& descriptor) = 0;
};

} // namespace K390
