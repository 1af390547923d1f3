#include "MidiLog.h"

#include <fcntl.h>
#include <unistd.h>

namespace K390
{

MidiLog::MidiLog (const juce::File& file)
    : startMs (juce::Time::getMillisecondCounterHiRes())
{
    fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

MidiLog::~MidiLog()
{
    if (fd >= 0)
        ::close (fd);
}

juce::String MidiLog::formatLine (double seconds, bool outgoing, const juce::uint8* data, int size)
{
    juce::String line (seconds, 6);
    line << (outgoing ? " out" : " in");

    for (int i = 0; i < size; ++i)
        line << ' ' << juce::String::toHexString ((int) data[i]).paddedLeft ('0', 2).toUpperCase();

    return line;
}

void MidiLog::write (bool outgoing, const juce::uint8* data, int size)
{
    if (fd < 0)
        return;

    const double seconds = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    const auto line = formatLine (seconds, outgoing, data, size) + "\n";

    // One write per line with O_APPEND: lines from different threads never interleave, and
    // nothing waits in a buffer of ours.
    const auto* text = line.toRawUTF8();
    const auto length = strlen (text);

    // A full disk loses the line; the application goes on.
    const auto written = ::write (fd, text, length);
    juce::ignoreUnused (written);
}

} // namespace K390
