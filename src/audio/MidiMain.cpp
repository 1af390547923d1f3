// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "MidiMain.h"

#include "lib/DirectCallCodes.h"
#include "platform/MidiControlQueue.h"
#include "platform/MidiLog.h"
#include "platform/MidiPorts.h"

namespace K390
{
namespace
{
using namespace P4vSysEx;

/** The body of one of the pedal's own messages so far: maker, device 00, model, function. */
struct Body
{
    // Starts every message with the four header bytes, so the function byte is always at index 3,
    // where decodeSysEx reads it on incoming messages.
    explicit Body (juce::uint8 function) { add ({ maker, 0x00, model, function }); }

    // Appends at `size` and advances it. Callers keep the total within storedPatchBodySize, the
    // largest body built here.
    void add (std::initializer_list<juce::uint8> values)
    {
        for (auto v : values)
            bytes[(size_t) size++] = v;
    }

    // The first free byte. Encode8to7 writes there, and its returned count is then added to `size`
    // by hand.
    juce::uint8* end() noexcept { return bytes.data() + size; }

    // Zero-filled, but only the first `size` bytes are sent.
    std::array<juce::uint8, storedPatchBodySize> bytes {};
    int size = 0;
};

// Splits a 14-bit number into two MIDI data bytes, low part first on the wire: 300 gives low7 = 44
// and high7 = 2, and 2 * 128 + 44 = 300. Bits above 14 are dropped.
juce::uint8 low7 (int value) noexcept { return (juce::uint8) (value & 0x7F); }
juce::uint8 high7 (int value) noexcept { return (juce::uint8) ((value >> 7) & 0x7F); }
} // namespace

MidiMain::MidiMain (MidiMainListener* listenerToUse) : listener (listenerToUse) {}

MidiMain::~MidiMain() = default;

void MidiMain::setMidiOutput (MidiOutputPort* newOutput)
{
    // Held until the send below returns, so this assignment waits for any send in progress on the
    // old output.
    const juce::ScopedLock sl (outputLock);
    output = newOutput;
}

bool MidiMain::hasMidiOutput() const
{
    const juce::ScopedLock sl (outputLock);
    return output != nullptr;
}

VersionInfo MidiMain::getVersion() const
{
    const juce::ScopedLock sl (versionLock);
    return version;
}

//==============================================================================
void MidiMain::send (const juce::MidiMessage& message)
{
    // Held across the log write and the send, so setMidiOutput cannot swap the output in the
    // middle of a message.
    const juce::ScopedLock sl (outputLock);

    if (output == nullptr)
        return;

    // Logged as outgoing (true) only when an output exists, so skipped sends never appear in the
    // log.
    if (auto* log = midiLog.load())
        log->write (true, message.getRawData(), message.getRawDataSize());

    output->sendMessageNow (message);
}

// createSysExMessage adds the F0 and F7 framing around the body.
void MidiMain::sendSysEx (const juce::uint8* body, int size) { send (juce::MidiMessage::createSysExMessage (body, size)); }

void MidiMain::sendFunction (juce::uint8 function)
{
    Body body (function);
    sendSysEx (body.bytes.data(), body.size);
}

void MidiMain::reqIdentity()
{
    const juce::uint8 body[] = { universalNonRealTime, 0x00, generalInformation, identityRequest };
    sendSysEx (body, (int) sizeof (body));
}

void MidiMain::enterSlaveMode()
{
    // With no output, neither message is built.
    if (! hasMidiOutput())
        return;

    sendFunction (editorModeOn);
    reqIdentity();
}

void MidiMain::exitSlaveMode() { sendFunction (editorModeOff); }

void MidiMain::sendPrmChg (const PrmChg* change)
{
    if (change == nullptr)
        return;

    Body body (parameterChange);
    // Body layout: header, module, parameter, value low, value high. decodeSysEx reads a change
    // from the pedal with the same layout.
    body.add ({ low7 (change->module), low7 (change->prm), low7 (change->value), high7 (change->value) });
    sendSysEx (body.bytes.data(), body.size);
}

void MidiMain::sendEditBuf (const EditBuf* buf)
{
    if (buf == nullptr)
        return;

    // Packed into local storage so the buffer's lock is released before any MIDI is sent.
    juce::uint8 image[PackedPatch::size];

    {
        const juce::ScopedLock sl (buf->getLock());
        PackEditBuf (image, buf);
    }

    Body body (editBuffer);
    // The 8-bit image is expanded to 7-bit MIDI data right after the four header bytes, where
    // decodeSysEx decodes an edit buffer from (b + 4).
    body.size += Encode8to7 (PackedPatch::size, image, 0, body.end());
    sendSysEx (body.bytes.data(), body.size);
}

void MidiMain::reqEditBuf() { sendFunction (editBufferRequest); }

void MidiMain::reqPatchDataInfo() { sendFunction (patchCountRequest); }

void MidiMain::reqOnePatch (int number)
{
    Body body (onePatchRequest);
    body.add ({ low7 (number), high7 (number) });
    sendSysEx (body.bytes.data(), body.size);
}

void MidiMain::dumpOnePatch (const PatchDumpData* data)
{
    if (data == nullptr)
        return;

    juce::uint8 image[PackedPatch::size];

    {
        const juce::ScopedLock sl (data->buf.getLock());
        PackEditBuf (image, &data->buf);
    }

    Body body (storedPatch);
    // Patch number (low, high), the unpacked image size and a zero byte. With the header this
    // makes eight bytes, and decodeSysEx decodes the image from b + 8.
    body.add ({ low7 (data->number), high7 (data->number), (juce::uint8) PackedPatch::size, 0x00 });
    body.size += Encode8to7 (PackedPatch::size, image, 0, body.end());

    // The CRC is stored complemented. decodeSysEx complements the received value again before
    // comparing.
    const juce::uint32 check = ~CRCLib::CalcCRC32 (image, PackedPatch::size);
    // 32 bits split into 7, 7, 7, 7 and 4 bits, low first. These are the five bytes decodeSysEx
    // reassembles from b[35] to b[39].
    body.add ({ (juce::uint8) (check & 0x7F), (juce::uint8) ((check >> 7) & 0x7F), (juce::uint8) ((check >> 14) & 0x7F),
                (juce::uint8) ((check >> 21) & 0x7F), (juce::uint8) (check >> 28) });

    jassert (body.size == storedPatchBodySize);
    sendSysEx (body.bytes.data(), body.size);
}

void MidiMain::startAllDump() { sendFunction (P4vSysEx::startAllDump); }

void MidiMain::sendEndOfData() { sendFunction (endOfData); }

// Bypass is a controller on channel 1: 127 enters, 0 exits.
void MidiMain::reqEnterBypass() { send (juce::MidiMessage::controllerEvent (1, bypassController, 127)); }

void MidiMain::reqExitBypass() { send (juce::MidiMessage::controllerEvent (1, bypassController, 0)); }

// Only ReqOnePatch uses `a`. `p` is cast to the type each code expects, so the caller must pass
// that type. A null `p` sends nothing.
bool MidiMain::sendRequest (int code, int a, void* p)
{
    switch (code)
    {
        case DirectCallCodes::SendPrmChg:
            sendPrmChg (static_cast<const PrmChg*> (p));
            return true;
        case DirectCallCodes::SendEditBuf:
            sendEditBuf (static_cast<const EditBuf*> (p));
            return true;
        case DirectCallCodes::ReqIdentity:
            reqIdentity();
            return true;
        case DirectCallCodes::ReqEditBuf:
            reqEditBuf();
            return true;
        case DirectCallCodes::ReqPatchDataInfo:
            reqPatchDataInfo();
            return true;
        case DirectCallCodes::ReqOnePatch:
            reqOnePatch (a);
            return true;
        case DirectCallCodes::DumpOnePatch:
            dumpOnePatch (static_cast<const PatchDumpData*> (p));
            return true;
        case DirectCallCodes::StartAllDump:
            startAllDump();
            return true;
        case DirectCallCodes::SendEndOfData:
            sendEndOfData();
            return true;
        default:
            return false;
    }
}

//==============================================================================
void MidiMain::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // Every incoming message is logged as incoming (false) before it is sorted.
    if (auto* log = midiLog.load())
        log->write (false, message.getRawData(), message.getRawDataSize());

    if (! message.isSysEx())
    {
        // Non-system-exclusive messages go only to the control queue and are never decoded. With
        // no queue they are dropped.
        if (auto* queue = controlQueue.load())
            queue->push (controlPort.load(), message);

        return;
    }

    auto event = decodeSysEx (message.getSysExData(), message.getSysExDataSize());

    // Ownership passes to the listener. With no listener, the unique_ptr deletes the event here.
    if (event != nullptr && listener != nullptr)
        listener->midiReceived (event.release());
}

void MidiMain::dropMalformed()
{
    // exchange makes only the first caller, on any thread, write the line. Later malformed
    // messages are dropped silently.
    if (! malformedLogged.exchange (true))
        juce::Logger::writeToLog (logMalformed);
}

std::unique_ptr<MidiRecvEv> MidiMain::decodeSysEx (const juce::uint8* b, int size)
{
    // Index 3 is read by both branches below, so at least four bytes are needed.
    if (b == nullptr || size <= 3)
        return {};

    if (b[0] == universalNonRealTime)
    {
        // b[1] (the device number) is not checked, so a reply addressed to any device is accepted.
        if (b[2] != generalInformation || b[3] != identityReply)
            return {};

        // Checked before b[4] and b[5] are read. A short reply is malformed, whereas a reply from
        // another maker or model is only ignored.
        if (size < identityReplyBodySize)
        {
            dropMalformed();
            return {};
        }

        if (b[4] != maker || b[5] != model)
            return {};

        {
            const juce::ScopedLock sl (versionLock);

            // Only the first reply sets the text. It stops at versionLength characters or at a
            // zero byte, whichever comes first. Later replies still produce an event.
            if (version.text.isEmpty())
                for (int i = 0; i < versionLength && b[versionOffset + i] != 0; ++i)
                    version.text += juce::String::charToString (PackedPatch::nameByte (b[versionOffset + i]));
        }

        return std::make_unique<MidiRecvIDReply>();
    }

    // As with identity replies, b[1] is ignored.
    if (b[0] != maker || b[2] != model)
        return {};

    // The returned bool tells the caller to go on. A message of the pedal's that is too short for
    // its function counts as malformed and is logged once.
    auto needs = [this, size] (int bodySize)
    {
        if (size >= bodySize)
            return true;

        dropMalformed();
        return false;
    };

    switch (b[3])
    {
        case response:
            if (! needs (responseBodySize))
                return {};

            return std::make_unique<MidiRecvRespondence> ((int) b[4]);

        case patchCount:
            if (! needs (patchCountBodySize))
                return {};

            // Low byte first: b[4] = 100 and b[5] = 1 give 1 * 128 + 100 = 228 patches.
            return std::make_unique<MidiRecvPatchDatInfo> ((b[5] & 0x7F) * 128 + (b[4] & 0x7F));

        case storedPatch:
        {
            if (! needs (storedPatchBodySize))
                return {};

            juce::uint8 image[PackedPatch::size];
            Decode7to8 (encodedSize (PackedPatch::size), b + 8, image);

            const juce::uint32 received = (juce::uint32) b[35] + ((juce::uint32) b[36] << 7) + ((juce::uint32) b[37] << 14)
                                        + ((juce::uint32) b[38] << 21) + ((juce::uint32) b[39] << 28);

            // A failed check still reaches the listener, as a response carrying checkFailedCode,
            // instead of being dropped.
            if (~received != CRCLib::CalcCRC32 (image, PackedPatch::size))
                return std::make_unique<MidiRecvRespondence> (checkFailedCode);

            auto event = std::make_unique<MidiRecvPatchDat>();
            event->data.number = (juce::uint16) ((b[5] & 0x7F) * 128 + (b[4] & 0x7F));
            ExpandEditBuf (image, &event->data.buf);
            return event;
        }

        case editBuffer:
        {
            if (! needs (editBufferBodySize))
                return {};

            juce::uint8 image[PackedPatch::size];
            Decode7to8 (encodedSize (PackedPatch::size), b + 4, image);

            auto event = std::make_unique<MidiRecvEditBuf>();
            ExpandEditBuf (image, &event->buf);
            return event;
        }

        case parameterChange:
        {
            if (! needs (parameterChangeBodySize))
                return {};

            // Out-of-range indexes are rejected here, so a PrmChg from the pedal always names a
            // real module and parameter.
            if (b[4] >= EditBuf::numModules || b[5] >= EditBuf::numParams)
            {
                dropMalformed();
                return {};
            }

            PrmChg change;
            change.module = b[4];
            change.prm = b[5];
            change.value = (juce::uint16) ((b[7] & 0x7F) * 128 + (b[6] & 0x7F));
            return std::make_unique<MidiRecvPrmChg> (change);
        }

        default:
            return {};
    }
}

} // namespace K390
