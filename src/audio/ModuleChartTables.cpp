// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "ModuleChartTables.h"

#include "TypeLib.h"
#include "lib/AppInfo.h"
#include "lib/ArchiveReader.h"

namespace K390::LaderChart
{
namespace
{
/** A module wrapper's descriptor as a control source. */
struct WrapperSource : ControlSource
{
    // Adapts a stack-held TypeLib to ControlSource by forwarding both reads to it; it keeps only a
    // reference, so it must not outlive the wrapper it was made with.
    explicit WrapperSource (TypeLib& w) : wrapper (w) {}
    juce::XmlElement* ReadCtrlInfo (int k) override { return wrapper.ReadCtrlInfo (k); }
    void ReadCtrlPrmTable (juce::XmlElement* ctrl, int prm, juce::StringArray& texts) override
    {
        wrapper.ReadCtrlPrmTable (ctrl, prm, texts);
    }
    TypeLib& wrapper;
};
} // namespace

void InitPrmTable (SE_ModuleCatalogue& catalogue, EngineOwner* owner)
{
    // For each module key the callback builds a throw-away wrapper and reads only "EfxType.xml"
    // from that key's resource folder. It answers false without calling `fill` when that
    // descriptor fails to load.
    InitPrmTable (catalogue,
                  [owner] (const juce::String& key, const std::function<void (ControlSource&)>& fill)
                  {
                      TypeLib wrapper (key, owner, false, false);
                      const auto path =
                          AppInfo::getResourcePathOf (key) + juce::File::getSeparatorString() + "EfxType.xml";

                      if (! wrapper.loadDescriptor (ArchiveReader::createString (path)))
                          return false;

                      // `source` and `wrapper` live only until this lambda returns, so `fill` must
                      // not keep the ControlSource after it returns.
                      WrapperSource source (wrapper);
                      fill (source);
                      return true;
                  });
}

} // namespace K390::LaderChart
