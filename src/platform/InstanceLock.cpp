#include "InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace K390::InstanceLock
{

juce::File folder()
{
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
        runtime != nullptr && juce::File::isAbsolutePath (runtime) && juce::File (runtime).isDirectory())
        return juce::File (runtime);

    if (const char* state = std::getenv ("XDG_STATE_HOME"); state != nullptr && juce::File::isAbsolutePath (state))
        return juce::File (state).getChildFile ("qel-tools");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/state/qel-tools");
}

bool take (const juce::String& holder, juce::String& otherHolder)
{
    const auto dir = folder();
    dir.createDirectory();
    const auto path = dir.getChildFile (fileName).getFullPathName();

    // Kept open (and locked) until the process ends.
    const int fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

    if (fd < 0)
        return true;

    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        const bool held = errno == EWOULDBLOCK;
        char name[64] = {};
        const auto n = ::pread (fd, name, sizeof (name) - 1, 0);
        otherHolder = n > 0 ? juce::String::fromUTF8 (name, (int) n).trim() : juce::String();
        ::close (fd);
        return ! held;
    }

    const auto text = holder + "\n";

    if (::ftruncate (fd, 0) == 0) [[maybe_unused]]
        const auto written = ::pwrite (fd, text.toRawUTF8(), text.getNumBytesAsUTF8(), 0);

    return true;
}

} // namespace K390::InstanceLock
