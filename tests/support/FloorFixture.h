// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "lib/ArchiveWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace QelTest
{

/** Colour-coded effects content for the editor's tests: every picture is a solid colour that
    says what it is, so a test reads a control's frame or a panel's identity from one pixel.

    Knob frame n ("Common:fk") is red n × 5, green 0x40, blue 0x80; a switch ("Common:fs") is
    dark grey released and white pressed; an LED ("Common:fl") is dark off and pure red on; a
    slider knob ("Common:fc") is magenta. Each panel's background is its module's own colour.
*/
namespace FloorFixture
{
constexpr int knobSize = 12, ledSize = 8, capWidth = 12, capHeight = 6;
constexpr int panelSize = 100;

inline juce::Colour knobFrameColour (int frame) { return juce::Colour ((juce::uint8) (frame * 5), 0x40, 0x80); }
inline int frameOfKnobColour (juce::Colour c) { return c.getRed() / 5; }
const juce::Colour switchReleased (0xff202020), switchPressed (0xffffffff);
const juce::Colour ledOff (0xff301010), ledOn (0xffff0000);
const juce::Colour sliderCap (0xffff00ff);

/** One control of a fixture descriptor. */
struct Ctrl
{
    int index = 0, prm = 0;
    juce::String type = "Knob";
    juce::Rectangle<int> bounds{10, 10, knobSize, knobSize};
    int dspMax = 15, offset = 0, init = 0;
    juce::StringArray texts;
    juce::String name = "P";
    juce::String extraXml; // more child elements, verbatim
    bool describe = true;
};

/** One fixture module: a panel of panelSize × panelSize with its jacks at the left and right
    edges, at y = 30, and a type-change area along its bottom. */
struct Module
{
    juce::String key;
    juce::Colour background;
    std::vector<Ctrl> ctrls;
    int width = panelSize;
    int outJackX = -1; // -1: at the right edge
};

inline juce::String imageOf (const juce::String& type)
{
    if (type == "Knob")
        return "Common:fk";
    if (type == "Led")
        return "Common:fl";
    if (type == "Slider" || type == "LedSlider")
        return "Common:fc";
    return "Common:fs";
}

inline juce::String descriptorOf (const Module& m)
{
    juce::String x;
    x << "<?xml version=\"1.0\"?><EfxType><Total><Width>" << m.width << "</Width><Height>" << panelSize << "</Height>"
      << "<BkgdImg><Img>bg</Img></BkgdImg><Thumb>bg</Thumb>"
      << "<Inputs><Jack><PosX>0</PosX><PosY>30</PosY></Jack></Inputs>"
      << "<Outputs><Jack><PosX>" << (m.outJackX >= 0 ? m.outJackX : m.width)
      << "</PosX><PosY>30</PosY></Jack></Outputs>"
      << "<TypeChangeArea><X>10</X><Y>80</Y><Width>" << (m.width - 20)
      << "</Width><Height>15</Height></TypeChangeArea></Total><Ctrls>";

    for (const auto& c : m.ctrls)
    {
        x << "<Ctrl index=\"" << c.index << "\" prm=\"" << c.prm << "\"><Type>" << c.type << "</Type><Img>"
          << imageOf (c.type) << "</Img><PosX>" << c.bounds.getX() << "</PosX><PosY>" << c.bounds.getY()
          << "</PosY><Width>" << c.bounds.getWidth() << "</Width><Height>" << c.bounds.getHeight() << "</Height>";

        if (c.type == "Knob")
            x << "<Max>49</Max>";
        else if (c.type != "Slider")
            x << "<Max>2</Max>";

        if (c.type == "Slider")
            x << "<SlWidth>" << capWidth << "</SlWidth><SlHeight>" << capHeight << "</SlHeight>";

        if (c.describe)
        {
            x << "<DspMax>" << c.dspMax << "</DspMax><PrmOffset>" << c.offset << "</PrmOffset><PrmName>" << c.name
              << "</PrmName><InitDspVal>" << c.init << "</InitDspVal>";

            if (!c.texts.isEmpty())
            {
                x << "<UsePrmTable>1</UsePrmTable><PrmTable>";

                for (const auto& t : c.texts)
                    x << "<String>" << t << "</String>";

                x << "</PrmTable>";
            }
        }

        x << c.extraXml << "</Ctrl>";
    }

    return x + "</Ctrls></EfxType>";
}

inline bool writePng (const juce::File& file, const juce::Image& image)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

inline juce::Image solid (int w, int h, juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    image.clear (image.getBounds(), c);
    return image;
}

/** Packs `folder` into resources/<name>.yrc. */
inline bool pack (const juce::File& folder, const juce::File& resources, const juce::String& name)
{
    return ArchiveWriter().archive (folder, resources.getChildFile (name + ".yrc"));
}

/** Writes the common strips and `modules` into `resources`, each module as its archive. */
inline bool writeModules (const juce::File& resources, const std::vector<Module>& modules)
{
    const auto work = resources.getChildFile ("fixture-source");
    work.deleteRecursively();
    const auto common = work.getChildFile ("Common").getChildFile ("resource");
    bool ok = common.createDirectory();

    for (int frame = 0; frame < 49; ++frame)
        ok = ok && writePng (common.getChildFile ("fk" + juce::String (frame).paddedLeft ('0', 2) + ".png"),
                             solid (knobSize, knobSize, knobFrameColour (frame)));

    ok = ok && writePng (common.getChildFile ("fs00.png"), solid (knobSize, knobSize, switchReleased));
    ok = ok && writePng (common.getChildFile ("fs01.png"), solid (knobSize, knobSize, switchPressed));
    ok = ok && writePng (common.getChildFile ("fl00.png"), solid (ledSize, ledSize, ledOff));
    ok = ok && writePng (common.getChildFile ("fl01.png"), solid (ledSize, ledSize, ledOn));
    ok = ok && writePng (common.getChildFile ("fc.png"), solid (capWidth, capHeight, sliderCap));
    ok = ok && pack (work.getChildFile ("Common"), resources, "Common");

    for (const auto& m : modules)
    {
        const auto folder = work.getChildFile (m.key);
        ok = ok && folder.getChildFile ("resource").createDirectory();
        ok = ok && folder.getChildFile ("EfxType.xml").replaceWithText (descriptorOf (m));
        ok = ok && writePng (folder.getChildFile ("resource").getChildFile ("bg.png"),
                             solid (m.width, panelSize, m.background));
        ok = ok && pack (folder, resources, m.key);
    }

    work.deleteRecursively();
    return ok;
}

/** A knob on `prm` at (x, y). */
inline Ctrl knob (int index, int prm, int x, int y, int dspMax, int init = 0, juce::StringArray texts = {})
{
    Ctrl c;
    c.index = index;
    c.prm = prm;
    c.bounds = {x, y, knobSize, knobSize};
    c.dspMax = dspMax;
    c.init = init;
    c.texts = std::move (texts);
    return c;
}

/** A foot switch on `prm` at (x, y). */
inline Ctrl footSwitch (int index, int prm, int x, int y, int init = 0)
{
    Ctrl c;
    c.index = index;
    c.prm = prm;
    c.type = "PushKey";
    c.bounds = {x, y, knobSize, knobSize};
    c.dspMax = 1;
    c.init = init;
    c.texts = {"OFF", "ON"};
    return c;
}

/** Delay texts of the real content's scheme: hundredths up to 99, then the pedal's long times. */
inline juce::StringArray delayTexts (int maxStep)
{
    juce::StringArray t;

    for (int s = 0; s <= maxStep; ++s)
        t.add (s <= 98   ? juce::String (s + 1)
               : s == 99 ? juce::String ("1.00")
                         : juce::String ((99 + 10 * (s - 99)) / 100.0, 2));

    return t;
}

/** The whole fixture floor: every category has a module, so that every position shows a panel.

        category 1: FxA, FxB     2: DrvA, AmpX (amp model)    3: EQ       4: Gate
        category 5: ModA, Delay1 6: DlyA, Reverse            7: RevA     8: -, AmpX
        category 9: CabA, CabB, CabC; and shieldDrive, UltraClean, ShieldCabinet

    Every effect panel has its main knob at (10, 10), a second knob at (30, 10) and a foot switch
    at (10, 40); the amplifiers have knobs for 1 (EQ switch) and 4-6 too. */
inline bool writeFloor (const juce::File& resources)
{
    const auto effect = [] (const char* key, juce::uint32 colour, std::vector<Ctrl> knobs)
    {
        Module m{key, juce::Colour (colour), std::move (knobs)};
        m.ctrls.push_back (footSwitch ((int) m.ctrls.size(), 0, 10, 40));
        return m;
    };

    juce::StringArray reverse;

    for (int s = 0; s <= 129; ++s)
        reverse.add (s <= 89 ? juce::String (s + 1) : juce::String ((s - 80) / 10.0, 1));

    const std::vector<Module> modules = {
        effect ("FxA", 0xff102030, {knob (0, 2, 10, 10, 15)}),
        effect ("FxB", 0xff102040, {knob (0, 2, 10, 10, 15, 5)}),
        effect ("DrvA", 0xff103010, {knob (0, 3, 10, 10, 30, 12)}),
        effect ("AmpX", 0xff103020,
                {knob (0, 3, 10, 10, 30, 20), knob (1, 1, 30, 10, 1, 1), knob (2, 4, 50, 10, 36, 18),
                 knob (3, 5, 70, 10, 36, 18), knob (4, 6, 50, 30, 36, 18)}),
        effect ("Gate", 0xff203010, {knob (0, 2, 10, 10, 8, 3)}),
        effect ("ModA", 0xff301010, {knob (0, 3, 10, 10, 49, 10), knob (1, 2, 30, 10, 15, 7)}),
        effect ("Delay1", 0xff301020, {knob (0, 3, 10, 10, 109, 29, delayTexts (109)), knob (1, 2, 30, 10, 15, 7)}),
        effect ("DlyA", 0xff302010, {knob (0, 3, 10, 10, 139, 39, delayTexts (139)), knob (1, 2, 30, 10, 15, 8)}),
        effect ("Reverse", 0xff302020, {knob (0, 3, 10, 10, 129, 49, reverse), knob (1, 2, 30, 10, 15, 9)}),
        effect ("RevA", 0xff303010, {knob (0, 3, 10, 10, 29, 7), knob (1, 2, 30, 10, 15, 6)}),
        Module{"UltraClean",
               juce::Colour (0xff303030),
               {knob (0, 1, 30, 10, 1, 1), knob (1, 4, 50, 10, 36, 18), knob (2, 5, 70, 10, 36, 18),
                knob (3, 6, 50, 30, 36, 18)}},
        Module{"shieldDrive", juce::Colour (0xff404040), {}},
        Module{"CabA", juce::Colour (0xff405060), {}},
        Module{"CabB", juce::Colour (0xff506070), {}},
        Module{"CabC", juce::Colour (0xff607080), {}},
        Module{"ShieldCabinet", juce::Colour (0xff708090), {}},
    };

    const juce::String catalogue =
        "<?xml version=\"1.0\"?><Module>"
        "<COMPEFX><Type name=\"Effect A\">FxA</Type><Type name=\"Effect B\">FxB</Type></COMPEFX>"
        "<DRIVE><Type name=\"Drive A\">DrvA</Type><Type name=\"Amp X\" modeling=\"1\">AmpX</Type></DRIVE>"
        "<EQ><Type>EQ</Type></EQ>"
        "<ZNR><Type name=\"Gate\">Gate</Type></ZNR>"
        "<MOD><Type name=\"Mod A\">ModA</Type><Type name=\"Echo\">Delay1</Type></MOD>"
        "<DELAY><Type name=\"Delay A\">DlyA</Type><Type name=\"Backwards\">Reverse</Type></DELAY>"
        "<REVERB><Type name=\"Reverb A\">RevA</Type></REVERB>"
        "<AMP><Type modeling=\"0\"></Type><Type name=\"Amp X\" modeling=\"1\">AmpX</Type></AMP>"
        "<CABINET><Type name=\"Cab A\">CabA</Type><Type name=\"Cab B\">CabB</Type><Type name=\"Cab "
        "C\">CabC</Type></CABINET>"
        "</Module>";

    return writeModules (resources, modules) && resources.getChildFile ("Module.xml").replaceWithText (catalogue);
}
} // namespace FloorFixture

} // namespace QelTest
