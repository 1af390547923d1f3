// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SimPedalMidi.h"

#include "lib/ThreadName.h"

#include "FactoryPatches.h"
#include "SimMemoryFile.h"
#include "SimPedal.h"
#include "lib/MidiCodec.h"
#include "lib/FileKeeping.h"

namespace K390::Sim
{
namespace
{
using namespace P4vSysEx;

// Builds the body maker, 0x00, model, function, then the payload, then `moreSize` bytes from
// `more`; all of it must fit the 64-byte array. createSysExMessage adds the F0 and F7 framing.
juce::MidiMessage ownMessage (juce::uint8 function, std::initializer_list<juce::uint8> payload = {},
                              const juce::uint8* more = nullptr, int moreSize = 0)
{
    juce::uint8 body[64];
    int size = 0;

    for (auto b : { maker, (juce::uint8) 0x00, model, function })
        body[size++] = b;

    for (auto b : payload)
        body[size++] = b;

    for (int i = 0; i < moreSize; ++i)
        body[size++] = more[i];

    return juce::MidiMessage::createSysExMessage (body, size);
}

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

SimPedalMidi::SimPedalMidi (SimPedal& pedalToUse)
    : juce::Thread ("Simulated Pedal MIDI"),
      pedal (pedalToUse)
{
    // Factory patches come first; resize then pads with default patches or cuts the list to
    // defaultMemorySize.
    for (const auto& patch : factoryPatches())
        memory.push_back (patch.buf);

    memory.resize ((size_t) defaultMemorySize);

    // With a memory size of zero, the edit buffer keeps its default.
    if (! memory.empty())
        editBuf = memory.front();

    // The delivery thread starts only after memory and edit buffer are set.
    startThread (juce::Thread::Priority::high);
}

SimPedalMidi::~SimPedalMidi()
{
    // The memory is saved before the thread stops. The signal wakes a waiting run() so it sees the
    // exit request, and stopThread (-1) waits without a time limit.
    saveMemory();
    signalThreadShouldExit();
    queueChanged.signal();
    stopThread (-1);
}

//==============================================================================
void SimPedalMidi::receive (const juce::MidiMessage& message)
{
    // Messages sent while unplugged are dropped without being recorded.
    if (! pedal.isPlugged())
        return;

    // Saving and unplugging run after stateLock is released. saveMemory takes fileLock before
    // stateLock, so calling it from inside this block would take the two locks in the opposite
    // order.
    bool unplugNow = false;
    bool writeEnded = false;

    {
        const juce::ScopedLock sl (stateLock);
        // Every message is recorded, including ones the pedal ignores.
        received.push_back (message);

        // Bypass listens on channel 1 only: values 64 to 127 bypass, 0 to 63 engage.
        if (message.isControllerOfType (bypassController) && message.getChannel() == 1)
        {
            bypassed = message.getControllerValue() >= 64;
            return;
        }

        if (! message.isSysEx())
            return;

        const auto request = handleSysEx (message.getSysExData(), message.getSysExDataSize());
        // For the request chosen by setUnplugOn, answer() sends nothing and the pedal unplugs
        // right after, as if it vanished mid-exchange.
        unplugNow = request.has_value() && faults.unplugOn == request;
        writeEnded = request == Request::endWrite;
    }

    if (writeEnded)
        saveMemory();

    if (unplugNow)
        pedal.unplug();
}

std::optional<SimPedalMidi::Request> SimPedalMidi::handleSysEx (const juce::uint8* b, int size)
{
    // Byte 1 (the device id) is not checked, so any identity request gets a reply.
    if (size >= 4 && b[0] == universalNonRealTime && b[2] == generalInformation && b[3] == identityRequest)
    {
        // The rest of the reply stays zero; the version text fills at most versionLength bytes
        // from versionOffset.
        juce::uint8 reply[identityReplyBodySize] = { universalNonRealTime, 0x00, generalInformation, identityReply, maker, model };

        for (int i = 0; i < versionLength && i < version.length(); ++i)
            reply[versionOffset + i] = PackedPatch::nameByte (version[i]);

        answer (Request::identity, juce::MidiMessage::createSysExMessage (reply, identityReplyBodySize));
        return Request::identity;
    }

    // The pedal's own messages must carry its maker and model bytes; byte 1 is ignored.
    if (size < 4 || b[0] != maker || b[2] != model)
        return {};

    switch (b[3])
    {
        case editorModeOn:
            editorMode = true;
            return {};

        case editorModeOff:
            editorMode = false;
            return {};

        case parameterChange:
            // The value has two 7-bit bytes, low first: b[6] = 0x10 and b[7] = 0x02 give 2 * 128 +
            // 16 = 272, then masked to the field's width. An unknown or zero-width parameter is
            // ignored, and no reply is sent in either case.
            if (size >= parameterChangeBodySize && EditBuf::isValid (b[4], b[5]) && PackedPatch::widthOf (b[4], b[5]) > 0)
                editBuf.setPrm (b[4], b[5], PackedPatch::maskToField (b[4], b[5], (b[7] & 0x7F) * 128 + (b[6] & 0x7F)));

            return {};

        case editBuffer:
            // A shorter message is ignored. Otherwise the image from byte 4 replaces the whole
            // edit buffer, with no reply.
            if (size >= editBufferBodySize)
            {
                juce::uint8 image[PackedPatch::size];
                Decode7to8 (encodedSize (PackedPatch::size), b + 4, image);
                ExpandEditBuf (image, &editBuf);
            }

            return {};

        case editBufferRequest:
            answer (Request::editBuffer, makeEditBufferMessage());
            return Request::editBuffer;

        case patchCountRequest:
        {
            // A reportedCount of 0 or more overrides the true count. It is sent low 7 bits first:
            // 200 goes out as 0x48, 0x01.
            const int count = faults.reportedCount >= 0 ? faults.reportedCount : (int) memory.size();
            answer (Request::patchCount, ownMessage (patchCount, { (juce::uint8) (count & 0x7F), (juce::uint8) ((count >> 7) & 0x7F) }));
            return Request::patchCount;
        }

        case onePatchRequest:
        {
            if (size < 6)
                return {};

            // The patch number is low byte first; a number outside the memory gets
            // errorNoSuchPatch.
            const int number = (b[5] & 0x7F) * 128 + (b[4] & 0x7F);
            answer (Request::onePatch, juce::isPositiveAndBelow (number, (int) memory.size()) ? makeStoredPatchMessage (number)
                                                                                              : makeResponse (errorNoSuchPatch));
            return Request::onePatch;
        }

        case P4vSysEx::startAllDump:
            // Stored patches are accepted only between this start and endOfData.
            writing = true;
            answer (Request::startWrite, makeResponse (0));
            return Request::startWrite;

        case storedPatch:
        {
            if (size < storedPatchBodySize)
                return {};

            const int number = (b[5] & 0x7F) * 128 + (b[4] & 0x7F);
            juce::uint8 image[PackedPatch::size];
            Decode7to8 (encodedSize (PackedPatch::size), b + 8, image);
            // The check value comes in five 7-bit groups at bytes 35 to 39, lowest first. It must
            // equal the complement of the CRC-32 of the decoded image.
            const juce::uint32 check = (juce::uint32) b[35] + ((juce::uint32) b[36] << 7) + ((juce::uint32) b[37] << 14)
                                     + ((juce::uint32) b[38] << 21) + ((juce::uint32) b[39] << 28);

            int code = 0;

            // The order sets the reported error: not writing comes before a bad check, and that
            // before a bad number. An injected writePatch error skips the store, and answer() then
            // sends that code in place of the response.
            if (! writing)
                code = errorNotWriting;
            else if (~check != CRCLib::CalcCRC32 (image, PackedPatch::size))
                code = errorBadCheck;
            else if (! juce::isPositiveAndBelow (number, (int) memory.size()))
                code = errorNoSuchPatch;
            else if (faults.errorCode[(size_t) Request::writePatch] == 0)
            {
                // The injected corruption toggles the first name byte between 'X' and something
                // else, so the stored patch differs from the one sent.
                if (faults.corruptWriteOf == number)
                    image[PackedPatch::nameOffset] = image[PackedPatch::nameOffset] == 'X' ? 'Y' : 'X';

                // The store counts as a change; the file is written when endOfData arrives, not
                // per patch.
                ExpandEditBuf (image, &memory[(size_t) number]);
                writtenLog.push_back (number);
                memoryChanged = true;
            }

            answer (Request::writePatch, makeResponse (code));
            return Request::writePatch;
        }

        case endOfData:
            // Ends write mode; receive() then saves the memory.
            writing = false;
            answer (Request::endWrite, makeResponse (0));
            return Request::endWrite;

        default:
            return {};
    }
}

void SimPedalMidi::answer (Request request, juce::MidiMessage message)
{
    const auto r = (size_t) request;

    // A negative answersLeft means no limit; only a positive count is counted down. With a limit
    // of 2, two answers go out and later ones are dropped until the limit is reset.
    if (faults.silent[r] || faults.unplugOn == request || faults.answersLeft[r] == 0)
        return;

    if (faults.answersLeft[r] > 0)
        --faults.answersLeft[r];

    // (Not by assigning to `message`: the framework's move assignment of a long message leaks
    // the old one's bytes.)
    deliverAfter (faults.delayMs[r], faults.errorCode[r] != 0 ? makeResponse (faults.errorCode[r]) : std::move (message));
}

void SimPedalMidi::deliverAfter (int ms, juce::MidiMessage message)
{
    {
        const juce::ScopedLock sl (queueLock);
        // The queue is ordered by due time, so run() always takes its first entry.
        queue.emplace (nowMs() + ms, std::move (message));
    }

    // Signalled after the lock is released, so run() wakes and recomputes its wait.
    queueChanged.signal();
}

// Only the low 7 bits of `code` are sent.
juce::MidiMessage SimPedalMidi::makeResponse (int code) { return ownMessage (response, { (juce::uint8) (code & 0x7F) }); }

juce::MidiMessage SimPedalMidi::makeEditBufferMessage() const
{
    juce::uint8 image[PackedPatch::size];
    PackEditBuf (image, &editBuf);

    juce::uint8 encoded[encodedSize (PackedPatch::size)];
    const int n = Encode8to7 (PackedPatch::size, image, 0, encoded);
    return ownMessage (editBuffer, {}, encoded, n);
}

juce::MidiMessage SimPedalMidi::makeStoredPatchMessage (int number) const
{
    juce::uint8 image[PackedPatch::size];
    PackEditBuf (image, &memory[(size_t) number]);

    // The five extra bytes hold the check value after the encoded image.
    juce::uint8 data[encodedSize (PackedPatch::size) + 5];
    const int n = Encode8to7 (PackedPatch::size, image, 0, data);
    // The complement of the CRC-32 is split into 7-bit groups, low first. The fifth group holds
    // the top 4 bits.
    const juce::uint32 check = ~CRCLib::CalcCRC32 (image, PackedPatch::size);

    data[n] = (juce::uint8) (check & 0x7F);
    data[n + 1] = (juce::uint8) ((check >> 7) & 0x7F);
    data[n + 2] = (juce::uint8) ((check >> 14) & 0x7F);
    data[n + 3] = (juce::uint8) ((check >> 21) & 0x7F);
    data[n + 4] = (juce::uint8) (check >> 28);

    // Flipping the lowest bit of the last check byte makes the receiver's check fail.
    if (faults.corruptCheckByte)
        data[n + 4] ^= 0x01;

    // With these four header bytes, the encoded image starts at body offset 8, where handleSysEx
    // decodes stored patches.
    return ownMessage (storedPatch,
                       { (juce::uint8) (number & 0x7F), (juce::uint8) ((number >> 7) & 0x7F), (juce::uint8) PackedPatch::size, 0x00 },
                       data, n + 5);
}

//==============================================================================
void SimPedalMidi::run()
{
    setShortThreadName ("qel-sim-midi");

    while (! threadShouldExit())
    {
        std::optional<juce::MidiMessage> next;
        int waitMs = -1;

        {
            const juce::ScopedLock sl (queueLock);

            if (! queue.empty())
            {
                const auto first = queue.begin();
                const double wait = first->first - nowMs();

                if (wait <= 0.0)
                {
                    next = std::move (first->second);
                    queue.erase (first);
                }
                else
                {
                    // Rounds up to whole milliseconds, at least 1: with 0.3 ms left it waits 1 ms
                    // rather than spinning.
                    waitMs = juce::jmax (1, (int) std::ceil (wait));
                }
            }
        }

        if (! next.has_value())
        {
            // A wait of -1 lasts until deliverAfter or the destructor signals.
            queueChanged.wait (waitMs);
            continue;
        }

        // The callback lock is held during delivery, so setInputCallback (nullptr) returns only
        // after any delivery under way has ended. A message due while there is no callback or the
        // pedal is unplugged is dropped, not kept.
        const juce::ScopedLock sl (callbackLock);

        if (callback != nullptr && pedal.isPlugged())
            callback->handleIncomingMidiMessage (nullptr, *next);
    }
}

void SimPedalMidi::setInputCallback (juce::MidiInputCallback* newCallback)
{
    const juce::ScopedLock sl (callbackLock);
    callback = newCallback;
}

void SimPedalMidi::unplugged()
{
    {
        const juce::ScopedLock sl (queueLock);
        // Pending replies are discarded, so none arrive after the pedal is plugged in again.
        queue.clear();
    }

    // The computer's input port went with the device.
    setInputCallback (nullptr);

    const juce::ScopedLock sl (stateLock);
    // Editor mode, bypass and an unfinished write do not survive an unplug.
    editorMode = false;
    bypassed = false;
    writing = false;
}

//==============================================================================
void SimPedalMidi::turnKnob (int module, int param, int value)
{
    const juce::ScopedLock sl (stateLock);

    if (! EditBuf::isValid (module, param) || PackedPatch::widthOf (module, param) == 0)
        return;

    const int masked = PackedPatch::maskToField (module, param, value);
    editBuf.setPrm (module, param, masked);

    // A knob change is reported at once, and only in editor mode while plugged in.
    if (editorMode && pedal.isPlugged())
        deliverAfter (0, ownMessage (parameterChange, { (juce::uint8) module, (juce::uint8) param, (juce::uint8) (masked & 0x7F),
                                                        (juce::uint8) ((masked >> 7) & 0x7F) }));
}

bool SimPedalMidi::selectPatch (int number)
{
    const juce::ScopedLock sl (stateLock);

    if (! juce::isPositiveAndBelow (number, (int) memory.size()))
        return false;

    // The edit buffer gets a copy; later edits leave the stored patch as it was.
    editBuf = memory[(size_t) number];

    if (editorMode && pedal.isPlugged())
        deliverAfter (0, makeEditBufferMessage());

    return true;
}

std::vector<juce::MidiMessage> SimPedalMidi::getReceived() const
{
    const juce::ScopedLock sl (stateLock);
    return received;
}

void SimPedalMidi::clearReceived()
{
    const juce::ScopedLock sl (stateLock);
    received.clear();
}

EditBuf SimPedalMidi::getEditBuf() const
{
    const juce::ScopedLock sl (stateLock);
    return editBuf;
}

int SimPedalMidi::getPrm (int module, int param) const
{
    const juce::ScopedLock sl (stateLock);
    // An unknown parameter reads as 0.
    return EditBuf::isValid (module, param) ? editBuf.getPrm (module, param) : 0;
}

bool SimPedalMidi::isEditorMode() const
{
    const juce::ScopedLock sl (stateLock);
    return editorMode;
}

bool SimPedalMidi::isBypassed() const
{
    const juce::ScopedLock sl (stateLock);
    return bypassed;
}

int SimPedalMidi::getMemorySize() const
{
    const juce::ScopedLock sl (stateLock);
    return (int) memory.size();
}

void SimPedalMidi::setMemorySize (int patches)
{
    {
        const juce::ScopedLock sl (stateLock);
        // The size is clamped to 0 to maxPatches. Growing adds default patches; shrinking drops
        // patches from the end.
        memory.resize ((size_t) juce::jlimit (0, SimMemoryFile::maxPatches, patches));
        memoryChanged = true;
    }

    saveMemory();
}

void SimPedalMidi::resetMemory()
{
    {
        const juce::ScopedLock sl (stateLock);
        memory.clear();

        for (const auto& patch : factoryPatches())
            memory.push_back (patch.buf);

        memory.resize ((size_t) defaultMemorySize);
        memoryChanged = true;
    }

    saveMemory();
}

juce::String SimPedalMidi::useMemoryFile (const juce::File& file, bool reset)
{
    juce::String problem;

    {
        const juce::ScopedLock fl (fileLock);
        // The file is recorded first, so the saves below go to it even when reading fails.
        memoryFile = file;
    }

    std::vector<EditBuf> read;

    // With `reset`, the file is not read and is replaced by the factory memory.
    if (! reset && file.existsAsFile())
    {
        problem = SimMemoryFile::read (file, read);

        if (problem.isEmpty())
        {
            {
                const juce::ScopedLock sl (stateLock);
                memory = std::move (read);
                // Memory just read matches the file, so there is nothing to save.
                memoryChanged = false;
            }

            return {};
        }

        // Moved aside, never copied: a pipe or a device (a link to /dev/zero) is left alone.
        juce::File kept;
        // The unreadable file is moved aside before the reset, so the save below does not
        // overwrite it.
        const auto keptAside = FileKeeping::keepAside (file, kept);
        problem =
            "the simulated pedal's memory file " + file.getFullPathName() + " cannot be read (" + problem
            + "); it starts with its factory memory"
            + (keptAside.wasOk() ? " (the unreadable file is kept as " + kept.getFileName() + ")"
                                 : " (the unreadable file is not kept aside: " + keptAside.getErrorMessage() + ")");
    }

    resetMemory();

    // resetMemory already tried to save. If that failed, memoryChanged is set again, so this call
    // retries and reports the result; if it worked, this call writes nothing and succeeds.
    if (! saveMemory())
        problem << (problem.isEmpty() ? "" : "; ") << "the simulated pedal's memory file " << file.getFullPathName()
                << " cannot be written";

    return problem;
}

bool SimPedalMidi::saveMemory()
{
    const juce::ScopedLock fl (fileLock);

    // With no file chosen, nothing is written and the save counts as done.
    if (memoryFile == juce::File())
        return true;

    std::vector<EditBuf> copy;

    {
        const juce::ScopedLock sl (stateLock);

        if (! memoryChanged)
            return true;

        // The memory is copied under stateLock and written outside it, so file I/O never blocks
        // MIDI handling; fileLock keeps two saves from writing at once.
        copy = memory;
        memoryChanged = false;
    }

    if (SimMemoryFile::write (memoryFile, copy))
        return true;

    const juce::ScopedLock sl (stateLock);
    // A failed write marks the memory changed again, so the next save retries.
    memoryChanged = true;
    return false;
}

EditBuf SimPedalMidi::getStoredPatch (int number) const
{
    const juce::ScopedLock sl (stateLock);
    // A number outside the memory reads as a default patch.
    return juce::isPositiveAndBelow (number, (int) memory.size()) ? memory[(size_t) number] : EditBuf();
}

void SimPedalMidi::setStoredPatch (int number, const EditBuf& patch)
{
    {
        const juce::ScopedLock sl (stateLock);

        if (! juce::isPositiveAndBelow (number, (int) memory.size()))
            return;

        // Through the packed image, so that the memory holds only what the pedal can store.
        juce::uint8 image[PackedPatch::size];
        PackEditBuf (image, &patch);
        ExpandEditBuf (image, &memory[(size_t) number]);
        memoryChanged = true;
    }

    saveMemory();
}

void SimPedalMidi::setVersion (const juce::String& text)
{
    const juce::ScopedLock sl (stateLock);
    // Only the first versionLength characters are kept.
    version = text.substring (0, versionLength);
}

void SimPedalMidi::setSilent (Request request, bool silent)
{
    const juce::ScopedLock sl (stateLock);
    faults.silent[(size_t) request] = silent;
}

void SimPedalMidi::setErrorCode (Request request, int code)
{
    const juce::ScopedLock sl (stateLock);
    faults.errorCode[(size_t) request] = code;
}

void SimPedalMidi::setReplyDelay (Request request, int ms)
{
    const juce::ScopedLock sl (stateLock);
    // Negative delays become 0.
    faults.delayMs[(size_t) request] = juce::jmax (0, ms);
}

void SimPedalMidi::setCorruptCheckByte (bool corrupt)
{
    const juce::ScopedLock sl (stateLock);
    faults.corruptCheckByte = corrupt;
}

void SimPedalMidi::setReportedCount (int count)
{
    const juce::ScopedLock sl (stateLock);
    faults.reportedCount = count;
}

void SimPedalMidi::setUnplugOn (std::optional<Request> request)
{
    const juce::ScopedLock sl (stateLock);
    faults.unplugOn = request;
}

void SimPedalMidi::setAnswerLimit (Request request, int answers)
{
    const juce::ScopedLock sl (stateLock);
    // Any negative value is stored as -1, the value answer() treats as unlimited.
    faults.answersLeft[(size_t) request] = answers < 0 ? -1 : answers;
}

void SimPedalMidi::setCorruptWriteOf (std::optional<int> number)
{
    const juce::ScopedLock sl (stateLock);
    faults.corruptWriteOf = number;
}

std::vector<int> SimPedalMidi::getWrittenLog() const
{
    const juce::ScopedLock sl (stateLock);
    return writtenLog;
}

void SimPedalMidi::clearWrittenLog()
{
    const juce::ScopedLock sl (stateLock);
    writtenLog.clear();
}

void SimPedalMidi::clearFaults()
{
    const juce::ScopedLock sl (stateLock);
    // Every fault goes back to its default, including reportedCount, unplugOn and corruptWriteOf.
    faults = {};
}

} // namespace K390::Sim
