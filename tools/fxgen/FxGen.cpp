// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Generates the effects content from one table (FxTable): the module catalogue, one folder per
// effect with its descriptor and pictures, and the common control strips.
//
//     qel-fxgen OUTPUT_FOLDER
//
// writes OUTPUT_FOLDER/Module.xml, OUTPUT_FOLDER/<Key>/EfxType.xml and
// OUTPUT_FOLDER/<Key>/resource/*.png for every effect, OUTPUT_FOLDER/Common/resource/*.png, and the
// pedal assign strip's level knob in OUTPUT_FOLDER/Assigner/resource/M-00.png ... M-48.png.
// Every picture "name.png" comes with its sharp twin "name@2x.png", the same drawing at twice
// the size, for a scaled window. Each folder becomes one resource archive "<Key>.yrc". The
// output is deterministic.

#include "FxLayout.h"
#include "FxTable.h"
#include "PedalArt.h"

#include "common/RenderScale.h"
#include "lib/ModuleCatalogue.h"
#include "lib/PictureScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// This text is printed for --help or -h. Wrong arguments get a one-line message on stderr instead.
constexpr const char* usage = "usage: qel-fxgen OUTPUT_FOLDER\n"
                              "Writes the effects catalogue (Module.xml), each effect's descriptor and pictures,\n"
                              "and the common control pictures into OUTPUT_FOLDER, one folder per archive.\n";

// These two names appear both in each descriptor and in the picture file names that generate
// writes. Both uses read these constants, so they stay in step.
constexpr const char* backgroundName = "bg";
constexpr const char* thumbName = "thumb";

void addText (juce::XmlElement& parent, const juce::String& tag, const juce::String& text)
{
    parent.createNewChildElement (tag)->addTextElement (text);
}

void addInt (juce::XmlElement& parent, const juce::String& tag, int value)
{
    addText (parent, tag, juce::String (value));
}

// This builds one control's descriptor element from the layout, with every position and size given
// in layout units.
std::unique_ptr<juce::XmlElement> ctrlElement (const FxLayout::Ctrl& c)
{
    auto e = std::make_unique<juce::XmlElement> ("Ctrl");
    e->setAttribute ("index", c.index);
    e->setAttribute ("prm", c.prm);
    addText (*e, "Type", c.type);
    addText (*e, "Img", FxLayout::commonName (c.strip));

    // Non-slider controls declare their frame count as Max. Sliders give their cap's size further
    // down instead.
    if (c.type != "Slider")
        addInt (*e, "Max", c.strip.frames);

    addInt (*e, "PosX", c.bounds.getX());
    addInt (*e, "PosY", c.bounds.getY());
    addInt (*e, "Width", c.bounds.getWidth());
    addInt (*e, "Height", c.bounds.getHeight());

    // A positive hit radius adds a circular collision area centred on the control. For example,
    // 40×40 bounds give a centre of 20,20.
    if (c.hitRadius > 0)
    {
        addInt (*e, "CenterX", c.bounds.getWidth() / 2);
        addInt (*e, "CenterY", c.bounds.getHeight() / 2);
        auto* area = e->createNewChildElement ("CollisionAreas")->createNewChildElement ("CollisionArea");
        area->setAttribute ("shape", "Circle");
        addInt (*area, "Radius", c.hitRadius);
    }

    if (c.onIfNotMin)
        addInt (*e, "OnIfNotMin", 1);

    if (c.initWhenCommandClick)
        addInt (*e, "InitWhenCtrlClick", 1);

    if (c.type == "Slider")
    {
        addInt (*e, "SlWidth", c.strip.width);
        addInt (*e, "SlHeight", c.strip.height);
    }

    // Parameter fields are written only for controls that describe one. A text table is added only
    // when FxTable gives texts for that parameter.
    if (c.describes)
    {
        const auto& p = c.param;
        addInt (*e, "DspMax", p.dspMax);
        addInt (*e, "PrmOffset", p.offset);
        addText (*e, "PrmName", p.label);
        addText (*e, "PrmUnit", p.unit);
        addInt (*e, "InitDspVal", p.init);

        if (const auto texts = FxTable::textsOf (p); !texts.isEmpty())
        {
            addInt (*e, "UsePrmTable", 1);
            auto* table = e->createNewChildElement ("PrmTable");

            for (const auto& t : texts)
                addText (*table, "String", t);
        }
    }

    return e;
}

// Builds EfxType.xml: the panel size, the background and thumb picture names, the two jacks, the
// type-change area, and then the controls in the layout's order.
juce::String descriptorOf (const FxTable::Effect& effect, const FxLayout::Panel& panel)
{
    juce::XmlElement root ("EfxType");
    root.setAttribute ("name", effect.name);

    auto* total = root.createNewChildElement ("Total");
    addInt (*total, "Width", panel.bounds.getWidth());
    addInt (*total, "Height", panel.bounds.getHeight());
    addText (*total->createNewChildElement ("BkgdImg"), "Img", backgroundName);
    addText (*total, "Thumb", thumbName);

    // Both jacks share the table's one jack height and differ only in x.
    for (const auto& [tag, x] : {std::pair<const char*, int>{"Inputs", panel.inJackX}, {"Outputs", panel.outJackX}})
    {
        auto* jack = total->createNewChildElement (tag)->createNewChildElement ("Jack");
        addInt (*jack, "PosX", x);
        addInt (*jack, "PosY", FxTable::jackY);
    }

    auto* area = total->createNewChildElement ("TypeChangeArea");
    addInt (*area, "X", panel.typeChangeArea.getX());
    addInt (*area, "Y", panel.typeChangeArea.getY());
    addInt (*area, "Width", panel.typeChangeArea.getWidth());
    addInt (*area, "Height", panel.typeChangeArea.getHeight());

    auto* ctrls = root.createNewChildElement ("Ctrls");

    for (const auto& c : panel.ctrls)
        ctrls->addChildElement (ctrlElement (c).release());

    return root.toString();
}

// Builds the module catalogue. Categories are numbered from 1 in the order FxTable lists them.
juce::String catalogueText()
{
    juce::XmlElement root ("Module");
    int number = 1;

    for (const auto& category : FxTable::categories())
    {
        auto* node = root.createNewChildElement (category.tag);
        // The category's 1-based position is compared with the catalogue's drive and amp numbers.
        // Only entries in those two categories carry a modeling attribute.
        const bool modeling = number == SE_ModuleCatalogue::catDrive || number == SE_ModuleCatalogue::catAmp;

        for (const auto& entry : category.entries)
        {
            auto* type = node->createNewChildElement (SE_ModuleCatalogue::entryTag);
            type->setAttribute ("name", entry.name);

            if (modeling)
                type->setAttribute ("modeling", entry.modeling ? 1 : 0);

            // An entry with an empty key gets no text, only its name.
            if (entry.key.isNotEmpty())
                type->addTextElement (entry.key);
        }

        ++number;
    }

    return root.toString();
}

bool writePng (const juce::File& file, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;

    // An invalid image or a failed encoding returns false before the file is touched.
    if (!image.isValid() || !png.writeImageToStream (image, out))
        return false;

    return file.replaceWithData (out.getData(), out.getDataSize());
}

bool writeText (const juce::File& file, const juce::String& text)
{
    // The text is written without a Unicode header and with "\n" line ends, which keeps the output
    // identical from one build machine to the next.
    return file.replaceWithText (text, false, false, "\n");
}

/** Draws a picture at its own size and again at twice it, and writes both as `file` and its
    sharp twin beside it; checks the size (in units) when `size` is not empty. */
template <typename Draw>
bool writePictures (const juce::File& file, juce::Rectangle<int> size, Draw draw)
{
    // The factor is global state read by canvas() and bounds(). It is set only for the duration of
    // draw() and put back to 1, so drawing elsewhere stays at unit scale.
    for (const int factor : { 1, 2 })
    {
        RenderScale::factor() = factor;
        const auto image = draw();
        RenderScale::factor() = 1;

        // The picture must be the expected size times the factor. For example, a 40×60 size needs
        // 80×120 at factor 2. An empty size skips this check.
        if (! size.isEmpty()
            && (image.getWidth() != size.getWidth() * factor || image.getHeight() != size.getHeight() * factor))
            return false;

        // The twin goes beside the picture under the name PictureScale derives from it.
        const auto target =
            factor == 1 ? file : file.getSiblingFile (K390::PictureScale::sharpName (file.getFileName()));

        if (! writePng (target, image))
            return false;
    }

    return true;
}

// This returns false so that callers can write "return fail(...)".
bool fail (const juce::String& message)
{
    std::cerr << "qel-fxgen: " << message << "\n";
    return false;
}

bool generate (const juce::File& out)
{
    // The output is cleared first, so that files from an earlier run cannot outlive this one.
    if (out.exists() && !out.deleteRecursively())
        return fail ("cannot clear " + out.getFullPathName());

    if (!out.createDirectory())
        return fail ("cannot create " + out.getFullPathName());

    if (!writeText (out.getChildFile (SE_ModuleCatalogue::fileName), catalogueText()))
        return fail ("cannot write the catalogue");

    const auto common = out.getChildFile ("Common").getChildFile ("resource");

    if (!common.createDirectory())
        return fail ("cannot create " + common.getFullPathName());

    // Each of these seven strips is written frame by frame into Common.
    for (const auto& strip : {FxLayout::knob, FxLayout::ledRed, FxLayout::ledGreen, FxLayout::footSwitch,
                              FxLayout::toggle, FxLayout::timeKey, FxLayout::sliderCap})
    {
        for (int frame = 0; frame < strip.frames; ++frame)
        {
            // Strips with several frames get a two-digit frame number, so a knob's frame 7 ends in
            // "07". A single-frame strip is just its name.
            const auto name = strip.frames > 1 ? juce::String (strip.name) + juce::String (frame).paddedLeft ('0', 2)
                                               : juce::String (strip.name);

            if (! writePictures (common.getChildFile (name + ".png"), { strip.width, strip.height },
                                 [&strip, frame] { return PedalArt::drawFrame (strip, frame); }))
                return fail ("cannot draw or write " + name);
        }
    }

    // The level knob belongs in its own group's folder, apart from the common strips.
    const auto assigner = out.getChildFile (FxLayout::levelKnobGroup).getChildFile ("resource");

    if (! assigner.createDirectory())
        return fail ("cannot create " + assigner.getFullPathName());

    for (int frame = 0; frame < FxLayout::levelKnob.frames; ++frame)
    {
        // Every level-knob name carries the two-digit frame number, giving M-00 to M-48 for this
        // knob.
        const auto name = juce::String (FxLayout::levelKnob.name) + juce::String (frame).paddedLeft ('0', 2);

        if (! writePictures (assigner.getChildFile (name + ".png"),
                             { FxLayout::levelKnob.width, FxLayout::levelKnob.height },
                             [frame] { return PedalArt::drawFrame (FxLayout::levelKnob, frame); }))
            return fail ("cannot draw or write " + name);
    }

    for (const auto& effect : FxTable::effectsWithDescriptors())
    {
        const auto folder = out.getChildFile (effect.key);
        const auto resource = folder.getChildFile ("resource");
        const auto panel = FxLayout::layoutOf (effect);
        // Only the panel's width and height take part in the picture size check.
        const auto size = panel.bounds.withZeroOrigin();

        // The steps stop at the first failure. The thumb is drawn from a panel drawn inside its
        // own lambda, at the same factor, so the twin thumb comes from the twin panel.
        if (! resource.createDirectory()
            || ! writeText (folder.getChildFile ("EfxType.xml"), descriptorOf (effect, panel))
            || ! writePictures (resource.getChildFile (juce::String (backgroundName) + ".png"), size,
                                [&] { return PedalArt::drawPanel (effect, panel); })
            || ! writePictures (resource.getChildFile (juce::String (thumbName) + ".png"), {},
                                [&] { return PedalArt::drawThumb (PedalArt::drawPanel (effect, panel)); }))
            return fail ("cannot write the effect " + effect.key);
    }

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    // Help is recognised only as the sole argument.
    if (argc == 2 && (juce::String (argv[1]) == "--help" || juce::String (argv[1]) == "-h"))
    {
        std::cout << usage;
        return 0;
    }

    // Any other leading dash is refused, so a folder whose name starts with "-" must be given as a
    // path such as "./-x".
    if (argc != 2 || juce::String (argv[1]).startsWith ("-"))
    {
        std::cerr << "qel-fxgen: expected one output folder (see --help)\n";
        return 2;
    }

    // The framework's GUI side is set up before anything is drawn into images.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative folder resolves against the working directory, and an absolute one is kept as it
    // is.
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    return generate (out) ? 0 : 1;
}
