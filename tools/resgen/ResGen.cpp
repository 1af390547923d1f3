// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Draws the application's embedded images and writes them as PNG files plus a C++ source that
// embeds them (one namespace per image set, like "ResGlobal::version_png"), with an index of
// their names (ResImageIndex) by which a scaled window finds their sharp twins.
//
//     qel-resgen OUTPUT_FOLDER
//     qel-resgen --sharp OUTPUT_FOLDER
//     qel-resgen --icons OUTPUT_FOLDER
//
// The second form draws the same pictures at twice their size into
// OUTPUT_FOLDER/<sharpArchive>/resource/<Set>_<name>, a folder packed into the resource archive
// the application reads them from. The third writes the application's icon: icon-<N>.png for each
// size of the hicolor theme, and icon.svg. The output is deterministic: the same source draws the
// same pixels.

#include "AppIcon.h"
#include "Artwork.h"
#include "common/RenderScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>

namespace
{
/** PNG, or JPEG for names ending in ".jpg". */
juce::MemoryBlock encode (const juce::Image& image, const juce::String& name)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.92f);

    const bool written = name.endsWithIgnoreCase (".jpg")
                             ? jpeg.writeImageToStream (image.convertedToFormat (juce::Image::RGB), out)
                             : png.writeImageToStream (image, out);

    return written ? out.getMemoryBlock() : juce::MemoryBlock();
}

bool writeFile (const juce::File& file, const juce::MemoryBlock& data)
{
    return file.replaceWithData (data.getData(), data.getSize());
}

bool writeFile (const juce::File& file, const juce::String& text)
{
    return writeFile (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

juce::String bytesAsInitialiser (const juce::MemoryBlock& data)
{
    juce::String out;
    out.preallocateBytes (data.getSize() * 5);
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());

    for (size_t i = 0; i < data.getSize(); ++i)
    {
        out << (int) bytes[i] << ',';

        if (i % 24 == 23)
            out << '\n';
    }

    return out;
}
} // namespace

namespace
{
constexpr const char* usage = "usage: qel-resgen [--sharp | --icons] OUTPUT_FOLDER\n";

/** The archive (folder) of the sharp twins; the application reads it under this name. */
constexpr const char* sharpArchive = "Embedded2x";

int fail (const juce::String& message)
{
    std::cerr << "qel-resgen: " << message << "\n";
    return 1;
}

/** Draws every picture at RenderScale::factor(); `write` takes each one's file name
    ("<Set>_<name>"), its set and item, and its encoded bytes. */
int drawAll (const std::function<bool (const juce::String&, const Artwork::ImageSet&, const Artwork::ImageItem&,
                                       const juce::MemoryBlock&)>& write)
{
    const int f = RenderScale::factor();

    for (const auto& set : Artwork::getImageSets())
    {
        for (const auto& item : set.images)
        {
            const auto image = item.draw();

            if (image.getWidth() != item.width * f || image.getHeight() != item.height * f)
                return fail (item.name + " has the wrong size");

            const auto encoded = encode (image, item.name);

            if (encoded.isEmpty() || ! write (set.ns + "_" + item.name, set, item, encoded))
                return fail ("cannot write " + item.name);
        }
    }

    return 0;
}

int writeSharp (const juce::File& outFolder)
{
    const auto folder = outFolder.getChildFile (sharpArchive).getChildFile ("resource");

    if ((outFolder.exists() && ! outFolder.deleteRecursively()) || ! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    RenderScale::factor() = 2;
    return drawAll ([&folder] (const juce::String& fileName, const Artwork::ImageSet&, const Artwork::ImageItem&,
                               const juce::MemoryBlock& encoded)
                    { return writeFile (folder.getChildFile (fileName), encoded); });
}

int writeIcons (const juce::File& outFolder)
{
    if (! outFolder.createDirectory())
        return fail ("cannot create " + outFolder.getFullPathName());

    for (const int size : AppIcon::sizes)
    {
        const auto png = encode (AppIcon::draw (size), "icon.png");

        if (png.isEmpty() || ! writeFile (outFolder.getChildFile ("icon-" + juce::String (size) + ".png"), png))
            return fail ("cannot write the icon of " + juce::String (size) + " pixels");
    }

    return writeFile (outFolder.getChildFile ("icon.svg"), AppIcon::svg()) ? 0 : fail ("cannot write icon.svg");
}

int writeEmbedded (const juce::File& outFolder)
{
    if (! outFolder.createDirectory())
        return fail ("cannot create " + outFolder.getFullPathName());

    juce::String header, source, index;
    header << "// Generated by qel-resgen. Do not edit.\n#pragma once\n\n";
    source << "// Generated by qel-resgen. Do not edit.\n#include \"ResImages.h\"\n\n";
    juce::String currentSet;
    int count = 0;

    const auto closeSet = [&]
    {
        if (currentSet.isNotEmpty())
        {
            header << "} // namespace " << currentSet << "\n\n";
            source << "} // namespace " << currentSet << "\n\n";
        }
    };

    const int result = drawAll (
        [&] (const juce::String& fileName, const Artwork::ImageSet& set, const Artwork::ImageItem& item,
             const juce::MemoryBlock& encoded)
        {
            if (set.ns != currentSet)
            {
                closeSet();
                currentSet = set.ns;
                header << "namespace " << set.ns << "\n{\n";
                source << "namespace " << set.ns << "\n{\n";
            }

            const auto id = item.name.replaceCharacter ('.', '_');
            header << "extern const char* " << id << ";\nconstexpr int " << id << "Size = " << (int) encoded.getSize()
                   << ";\n";
            source << "static const unsigned char " << id << "_data[] = {\n"
                   << bytesAsInitialiser (encoded) << "0 };\n"
                   << "const char* " << id << " = (const char*) " << id << "_data;\n";
            index << "    { " << set.ns << "::" << id << ", \"" << fileName << "\" },\n";
            ++count;
            return writeFile (outFolder.getChildFile (fileName), encoded);
        });

    if (result != 0)
        return result;

    closeSet();
    header << "/** Every picture above by its data, with the name of its file (\"<Set>_<name>\"): the name of\n"
              "    its sharp twin in the archive \""
           << sharpArchive << "\". */\n"
           << "namespace ResImageIndex\n{\nstruct Entry\n{\n    const char* data;\n    const char* name;\n};\n\n"
           << "constexpr const char* sharpArchive = \"" << sharpArchive << "\";\n"
           << "constexpr int numEntries = " << count << ";\nextern const Entry entries[numEntries];\n"
           << "} // namespace ResImageIndex\n";
    source << "namespace ResImageIndex\n{\nconst Entry entries[numEntries] = {\n"
           << index << "};\n"
           << "} // namespace ResImageIndex\n";

    if (! writeFile (outFolder.getChildFile ("ResImages.h"), header)
        || ! writeFile (outFolder.getChildFile ("ResImages.cpp"), source))
        return fail ("cannot write the sources");

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);
    const bool sharp = args.size() == 2 && args[0] == "--sharp";
    const bool icons = args.size() == 2 && args[0] == "--icons";

    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
    {
        std::cout << usage;
        return 0;
    }

    if (! (args.size() == 1 || sharp || icons) || args[args.size() - 1].startsWith ("-"))
    {
        std::cerr << usage;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto outFolder = juce::File::getCurrentWorkingDirectory().getChildFile (args[args.size() - 1]);
    return sharp ? writeSharp (outFolder) : icons ? writeIcons (outFolder) : writeEmbedded (outFolder);
}
