#include "Utilities.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Utilities
{
void SplitString (juce::StringArray& array, const juce::String& text, juce::juce_wchar character)
{
    int start = 0;

    for (;;)
    {
        const int found = text.indexOfChar (start, character);

        if (found < 0)
        {
            array.add (text.substring (start));
            return;
        }

        array.add (text.substring (start, found));
        start = found + 1;
    }
}

bool writeFileAtomically (const juce::File& file, const juce::String& text)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    const auto temp = file.getSiblingFile ("." + file.getFileName() + ".tmp-"
                                          + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));

    bool written = false;

    {
        juce::FileOutputStream out (temp);

        if (out.openedOk())
        {
            written = out.writeText (text, false, false, nullptr);
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }

    // The data reaches the disk before the name does, and rename() replaces the old file in one
    // step: a crash or a failure at any point leaves either the old or the new file in place.
    if (written)
    {
        const int fd = ::open (temp.getFullPathName().toRawUTF8(), O_RDONLY);
        written = fd >= 0 && ::fsync (fd) == 0;

        if (fd >= 0)
            ::close (fd);
    }

    if (written && ::rename (temp.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0)
        return true;

    temp.deleteFile();
    return false;
}

bool writeXmlAtomically (const juce::File& file, const juce::XmlElement& root)
{
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.newLineChars = "\n";
    return writeFileAtomically (file, root.toString (format));
}
} // namespace Utilities
