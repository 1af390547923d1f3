#include "LinuxBackend.h"

#include "PedalIdentity.h"

namespace K390
{
namespace
{
int readHexFile (const juce::File& f)
{
    const auto text = f.loadFileAsString().trim();
    return text.isNotEmpty() && text.containsOnly ("0123456789abcdefABCDEF") ? text.getHexValue32() : -1;
}
} // namespace

LinuxBackend::LinuxBackend (juce::File sysfsUsbDevices) : usbDevices (std::move (sysfsUsbDevices)) {}

bool LinuxBackend::isPedalDeviceFolder (const juce::File& folder)
{
    return readHexFile (folder.getChildFile ("idVendor")) == PedalIdentity::vendorId
        && readHexFile (folder.getChildFile ("idProduct")) == PedalIdentity::productId
        && folder.getChildFile ("product").loadFileAsString().containsIgnoreCase (PedalIdentity::productName);
}

bool LinuxBackend::isPedalPresent()
{
    for (const auto& entry : juce::RangedDirectoryIterator (usbDevices, false, "*", juce::File::findDirectories))
        if (isPedalDeviceFolder (entry.getFile()))
            return true;

    return false;
}

} // namespace K390
