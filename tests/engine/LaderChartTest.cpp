// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "audio/ModuleChartTables.h"
#include "lib/AppInfo.h"
#include "lib/LaderChart.h"
#include "lib/YXMLLib.h"
#include "lib/YXMLParser.h"

#include <gtest/gtest.h>

#include <map>

using namespace K390;
namespace L = K390::LaderChart;

namespace
{
/** Categories 1-8; the drive category's first entry has no key, and "Missing" has no
    descriptor. */
const char* catalogueText = R"(<Module>
  <COMPEFX><Type>Comp</Type><Type>Wah</Type></COMPEFX>
  <DRIVE><Type></Type><Type>Fuzz</Type><Type>Dist</Type><Type>Missing</Type></DRIVE>
  <EQ><Type>EQ</Type></EQ>
  <ZNR><Type>NoiseGate</Type></ZNR>
  <MOD><Type>Delay1</Type><Type>HPS</Type><Type>MonoPitch</Type><Type>Texts</Type><Type>Plain</Type></MOD>
  <DELAY><Type>Digi</Type><Type>Simple</Type></DELAY>
  <REVERB><Type>Hall</Type></REVERB>
  <AMP><Type>Amp</Type></AMP>
</Module>)";

/** A descriptor with controls 0 and 1, each given as its inner XML. */
juce::String descriptor (const juce::String& ctrl0, const juce::String& ctrl1 = {})
{
    return "<EfxType><Ctrls><Ctrl index=\"0\">" + ctrl0 + "</Ctrl><Ctrl index=\"1\">" + ctrl1
           + "</Ctrl></Ctrls></EfxType>";
}

/** A time table of 121 settings: "5" at 3 and 20, "1.2" at 4 and 120, "abc" at 5; the others
    empty. */
juce::String timeTexts (bool withOffset)
{
    juce::String t = "<DspMax>120</DspMax><UsePrmTable>1</UsePrmTable>";

    if (withOffset)
        t << "<PrmOffset>0</PrmOffset>";

    t << "<PrmTable>";

    for (int i = 0; i <= 120; ++i)
    {
        const char* text = i == 3 || i == 20 ? "5" : i == 4 || i == 120 ? "1.2" : i == 5 ? "abc" : "";
        t << "<String>" << text << "</String>";
    }

    return t + "</PrmTable>";
}

const std::map<juce::String, juce::String> descriptors = {
    { "Comp", descriptor ("<DspMax>10</DspMax>") },
    { "Wah", descriptor ("<DspMax>10</DspMax><PrmOffset>0</PrmOffset>") },
    { "Fuzz", descriptor ("<DspMax>100</DspMax>") },
    { "Dist", descriptor ("<DspMax>100</DspMax>") },
    { "EQ", descriptor ("") },
    { "NoiseGate", descriptor ("<DspMax>10</DspMax>") },
    { "Delay1", descriptor (timeTexts (true), "<DspMax>15</DspMax>") },
    { "HPS", descriptor ("<DspMax>8</DspMax><UsePrmTable>1</UsePrmTable>", "<DspMax>15</DspMax>") },
    { "MonoPitch", descriptor ("<DspMax>4</DspMax><PrmOffset>-2</PrmOffset><UsePrmTable>1</UsePrmTable>"
                               "<PrmTable><String>9</String></PrmTable>") },
    { "Texts", descriptor ("<DspMax>2</DspMax><UsePrmTable>1</UsePrmTable>"
                           "<PrmTable><String>5</String><String>1.5</String></PrmTable>") },
    { "Plain", descriptor ("<DspMax>3</DspMax><PrmOffset>7</PrmOffset>") },
    { "Digi", descriptor (timeTexts (false), "<DspMax>15</DspMax>") },
    { "Simple", descriptor ("<DspMax>3</DspMax>") },
    { "Hall", descriptor ("<DspMax>29</DspMax>", "<DspMax>15</DspMax><PrmOffset>0</PrmOffset>") },
    { "Amp", descriptor ("<DspMax>10</DspMax>") },
};

/** Reads controls from a descriptor as a module wrapper does. */
struct XmlSource : L::ControlSource
{
    explicit XmlSource (const juce::String& text)
    {
        juce::String error;
        root = YXMLParser::parse (text, error);
    }
    juce::XmlElement* ReadCtrlInfo (int k) override
    {
        return YXMLLib::searchQuery (root.get(), "Ctrls/Ctrl,index=" + juce::String (k));
    }
    void ReadCtrlPrmTable (juce::XmlElement* ctrl, int, juce::StringArray& texts) override
    {
        if (auto* table = ctrl != nullptr ? ctrl->getChildByName ("PrmTable") : nullptr)
            for (auto* s : table->getChildWithTagNameIterator ("String"))
                texts.add (s->getAllSubText());
    }
    std::unique_ptr<juce::XmlElement> root;
};

SE_ModuleCatalogue withTables()
{
    SE_ModuleCatalogue c;
    EXPECT_TRUE (c.loadFromText (catalogueText));
    L::InitPrmTable (c,
                     [] (const juce::String& key, const std::function<void (L::ControlSource&)>& fill)
                     {
                         const auto found = descriptors.find (key);

                         if (found == descriptors.end())
                             return false;

                         XmlSource source (found->second);
                         fill (source);
                         return true;
                     });
    return c;
}

const SE_ModulePrms& list (const SE_ModuleCatalogue& c, int category, int t, int k)
{
    return c.getCategory (category)->prmTables.getReference (t).getReference (k);
}

/** A patch whose parameters are all 0 apart from `values`. */
EditBuf patchWith (std::initializer_list<std::tuple<int, int, int>> values)
{
    EditBuf b;

    for (int m = 0; m < EditBuf::numModules; ++m)
        for (int p = 0; p < EditBuf::numParams; ++p)
            b.setPrm (m, p, 0);

    for (auto [m, p, v] : values)
        b.setPrm (m, p, v);

    return b;
}
} // namespace

TEST (LaderChart, EveryEntryKeepsItsPlaceAndEachCategoryFillsItsLists)
{
    const auto c = withTables();

    // One table per entry: the keyless drive entry and the one without descriptor stay empty.
    const auto& drives = c.getCategory (2)->prmTables;
    ASSERT_EQ (drives.size(), 4);
    EXPECT_TRUE (drives[0].isEmpty());
    EXPECT_TRUE (drives[3].isEmpty());
    EXPECT_EQ (list (c, 2, 1, 0).size(), 101);
    EXPECT_EQ (list (c, 2, 1, 0)[0], 0.0f); // drives count from 0 by default
    EXPECT_EQ (list (c, 2, 1, 0)[100], 100.0f);

    EXPECT_EQ (list (c, 1, 0, 0).getFirst(), 1.0f); // effects count from 1 by default
    EXPECT_EQ (list (c, 1, 0, 0).size(), 11);
    EXPECT_EQ (list (c, 1, 1, 0).getFirst(), 0.0f); // ... unless the descriptor says otherwise

    EXPECT_EQ (list (c, 3, 0, 0).size(), 38);
    EXPECT_EQ (list (c, 3, 0, 0).getFirst(), -18.0f);
    EXPECT_EQ (list (c, 3, 0, 0).getLast(), 19.0f);

    EXPECT_TRUE (c.getCategory (4)->prmTables[0].isEmpty());
    EXPECT_TRUE (c.getCategory (8)->prmTables[0].isEmpty());

    // Modulation's second list by module.
    EXPECT_EQ (list (c, 5, 1, 1).size(), 9); // HPS: m + 1 zeros
    EXPECT_TRUE (std::all_of (list (c, 5, 1, 1).begin(), list (c, 5, 1, 1).end(), [] (float v) { return v == 0.0f; }));
    EXPECT_EQ (list (c, 5, 2, 1).size(), 5); // MonoPitch: o..o+m, its texts unused
    EXPECT_EQ (list (c, 5, 2, 1).getFirst(), -2.0f);
    EXPECT_EQ (list (c, 5, 3, 1)[0], 5.0f); // texts as numbers, without the time prefix
    EXPECT_EQ (list (c, 5, 3, 1)[1], 1.5f);
    EXPECT_EQ (list (c, 5, 3, 1)[2], 0.0f); // missing text
    EXPECT_EQ (list (c, 5, 4, 1).getFirst(), 7.0f);
    EXPECT_EQ (list (c, 6, 1, 1).getFirst(), 1.0f); // a delay without table counts from 1

    // Reverb: list 0 from control 1, list 1 from control 0.
    EXPECT_EQ (list (c, 7, 0, 0).size(), 16);
    EXPECT_EQ (list (c, 7, 0, 0).getFirst(), 0.0f);
    EXPECT_EQ (list (c, 7, 0, 1).size(), 30);
    EXPECT_EQ (list (c, 7, 0, 1).getFirst(), 1.0f);
}

TEST (LaderChart, TimeTextsReadAsFractionsForTheFirst99Settings)
{
    const auto c = withTables();

    struct Case
    {
        int setting;
        float modulation, delay;
    };

    const Case cases[] = {
        { 3, 0.05f, 0.05f }, // "5" -> "0.05"
        { 20, 0.5f, 0.5f },  // "5" -> "0.5"
        { 120, 1.2f, 1.2f }, // unchanged from 99 on
        { 4, 0.0f, 0.0f },   // "0.01.2" is not a number
        { 5, 0.0f, 0.0f },   // "abc"
        { 10, 0.10f, 0.0f }, // empty: the modulation uses the setting (+ offset 0); the delay reads 0
        { 121, 0.0f, 0.0f }, // beyond the list
        { -1, 0.0f, 0.0f },
    };

    for (const auto& k : cases)
    {
        EXPECT_FLOAT_EQ (L::D (c, 5, 0, 1, k.setting), k.modulation) << k.setting;
        EXPECT_FLOAT_EQ (L::D (c, 6, 0, 1, k.setting), k.delay) << k.setting;
    }

    // Beyond the categories, tables and lists.
    EXPECT_EQ (L::D (c, 0, 0, 0, 0), 0.0f);
    EXPECT_EQ (L::D (c, 9, 0, 0, 0), 0.0f);
    EXPECT_EQ (L::D (c, 5, 99, 0, 0), 0.0f);
    EXPECT_EQ (L::D (c, 5, 0, 2, 0), 0.0f);
}

TEST (LaderChart, ChartValues)
{
    const auto c = withTables();

    struct Case
    {
        const char* what;
        EditBuf patch;
        L::Values expected;
    };

    // Every case's EQ bands sit at their middle (18 reads 0 dB; the catalogue here has one EQ, whose
    // table the mid and high bands read through too) and the reverb's second list at 0 (reads 1):
    // scoop (18 + 18 + 18) x 0.00462963 and air 0.00466667 unless a case says otherwise.
    const float scoop0 = 54 * 0.00462963f, air0 = 0.00466667f;
    const auto base = [] (std::initializer_list<std::tuple<int, int, int>> more)
    {
        auto p = patchWith ({ { 3, 2, 18 }, { 3, 3, 18 }, { 3, 4, 18 } });

        for (auto [m, q, v] : more)
            p.setPrm (m, q, v);

        return p;
    };

    const Case cases[] = {
        { "module 2 off: a hundredth of the drive's display value",
          base ({ { 2, 0, 0 }, { 2, 1, 2 }, { 2, 3, 40 } }),
          { 0.4f, scoop0, air0, 0, 0 } },
        { "module 2 on: weight plus scaled drive, and the scoop weight",
          base ({ { 2, 0, 1 }, { 2, 1, 2 }, { 2, 3, 40 } }),
          { 0.35f + 0.4f, scoop0, air0, 0, 0 } },
        { "a drive above 1 draws as 0, not 1",
          base ({ { 2, 0, 1 }, { 2, 1, 2 }, { 2, 3, 80 } }),
          { 0, scoop0, air0, 0, 0 } },
        { "a type beyond every table reads 0",
          base ({ { 2, 0, 1 }, { 2, 1, 50 }, { 2, 3, 40 } }),
          { 0, scoop0, air0, 0, 0 } },
        { "a value beyond the list reads 0",
          base ({ { 2, 0, 0 }, { 2, 1, 2 }, { 2, 3, 500 } }),
          { 0, scoop0, air0, 0, 0 } },
        { "the EQ's low band raises the scoop", base ({ { 3, 2, 28 } }), { 0, 64 * 0.00462963f, air0, 0, 0 } },
        { "a cut in the mid band and a lift in the high band raise it too",
          base ({ { 3, 3, 8 }, { 3, 4, 24 } }),
          { 0, (54 + 10 + 6) * 0.00462963f, air0, 0, 0 } },
        { "compression from module 1's first type",
          base ({ { 1, 0, 1 }, { 1, 1, 0 }, { 1, 2, 5 } }),
          { 0, scoop0, air0, 0, 0.111111f * 6 } },
        { "modulation: effects from its two lists",
          base ({ { 5, 0, 1 }, { 5, 1, 0 }, { 5, 2, 2 }, { 5, 3, 20 } }),
          { 0, scoop0, air0, 0.0277778f * 3 + 0.005f * 0.5f, 0 } },
        { "reverb off: its second list weighs 0.00466667",
          base ({ { 7, 3, 9 } }),
          { 0, scoop0, 0.00466667f * 10, 0, 0 } },
        { "reverb on: weight and both lists",
          base ({ { 7, 0, 1 }, { 7, 2, 4 }, { 7, 3, 9 } }),
          { 0, scoop0, 0.252f + 0.0155556f * 4 + 0.00466667f * 10, 0, 0 } },
        // Delay on: 0.00833333 x 6 for the mix, 0.075 x ln 0.5 / ln 5000 for the time.
        { "delay on",
          base ({ { 6, 0, 1 }, { 6, 2, 5 }, { 6, 3, 20 } }),
          { 0, scoop0, air0 + 0.00833333f * 6 - 0.00610371f, 0, 0 } },
        // A time of 0 reads as 0.01: the air goes below 0 and draws as 0.
        { "air below 0 draws as 0", base ({ { 6, 0, 1 }, { 6, 2, 0 }, { 6, 3, 5 } }), { 0, scoop0, 0, 0, 0 } },
    };

    for (const auto& k : cases)
    {
        const auto v = L::CalcRaderchart (k.patch, c);
        EXPECT_NEAR (v.drive, k.expected.drive, 1e-5) << k.what;
        EXPECT_NEAR (v.scoop, k.expected.scoop, 1e-5) << k.what;
        EXPECT_NEAR (v.air, k.expected.air, 1e-5) << k.what;
        EXPECT_NEAR (v.effects, k.expected.effects, 1e-5) << k.what;
        EXPECT_NEAR (v.compression, k.expected.compression, 1e-5) << k.what;
    }
}

TEST (LaderChart, WeightTablesReadZeroOutsideAndNumbersAreStrict)
{
    EXPECT_EQ (L::weight (L::LADERCHART_PRM9, 2), 0.35f);
    EXPECT_EQ (L::weight (L::LADERCHART_PRM9, 30), 0.0f);
    EXPECT_EQ (L::weight (L::LADERCHART_PRM17, -1), 0.0f);
    EXPECT_EQ (L::weight (L::LADERCHART_PRM10, 29), 0.03f);

    EXPECT_EQ (L::readNumber ("1.25"), 1.25f);
    EXPECT_EQ (L::readNumber (" 7 "), 7.0f);
    EXPECT_EQ (L::readNumber ("-3"), -3.0f);
    EXPECT_EQ (L::readNumber ("1.2ms"), 0.0f);
    EXPECT_EQ (L::readNumber ("nan"), 0.0f);
    EXPECT_EQ (L::readNumber (""), 0.0f);
}

TEST (LaderChart, TablesFromTheBuiltModuleDescriptors)
{
    AppInfo::setContentsRootOverride (juce::File (QEL_TEST_RESOURCES_DIR).getParentDirectory());
    SE_ModuleCatalogue c;
    ASSERT_TRUE (c.LoadModuleName());
    L::InitPrmTable (c, nullptr);
    AppInfo::setContentsRootOverride ({});

    for (int category = 1; category <= 8; ++category)
        EXPECT_EQ (c.getCategory (category)->prmTables.size(), c.getCategory (category)->size()) << category;

    // The first delay's time list: its first settings read as hundredths of a second.
    const auto& delayTimes = list (c, 6, 0, 1);
    ASSERT_GT (delayTimes.size(), 99);
    EXPECT_GT (delayTimes[1], 0.0f);
    EXPECT_LT (delayTimes[1], 1.0f);
}
