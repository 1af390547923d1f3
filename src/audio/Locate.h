#pragma once

#include "../lib/UserData.h"

#include <juce_core/juce_core.h>

/** The transport lock. The audio callback holds it for a whole block, and every transport command
    that changes a play state while the device runs takes it for the change, so commands and
    blocks never interleave. Re-entrant. */
extern juce::CriticalSection g_cLocateLock;

namespace K390
{

/** A range of song positions with an on/off switch: the A-B loop of the transport and a
    recorder's punch-in and punch-out points.

    Stored as the children "StartPoint", "EndPoint" (samples) and "OnOff" (0 or 1). Plain value;
    the transport's copy is changed under g_cLocateLock.
*/
class LocateRange : public UserData
{
public:
    LocateRange() = default;
    LocateRange (juce::uint32 startPoint, juce::uint32 endPoint, bool isOn)
        : start (startPoint),
          end (endPoint),
          on (isOn)
    {
    }
    LocateRange (const LocateRange&) = default;
    LocateRange& operator= (const LocateRange&) = default;

    bool ReadXML (juce::XmlElement* e) override;
    bool WriteXML (juce::XmlElement* e) override;

    bool operator== (const LocateRange& other) const noexcept
    {
        return start == other.start && end == other.end && on == other.on;
    }

    juce::uint32 start = 0;
    juce::uint32 end = 0;
    bool on = false;
};

} // namespace K390
