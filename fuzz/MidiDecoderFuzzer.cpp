// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// Messages from the pedal are outside input: whatever bytes arrive, decoding them must not crash,
// and an event that comes out must hold only what the pedal can carry.

#include "audio/MidiMain.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace
{
struct Checker : K390::MidiMainListener
{
    void midiReceived (K390::MidiRecvEv* ev) override
    {
        const std::unique_ptr<K390::MidiRecvEv> owned (ev);

        if (ev->kind == K390::RecvPrmChg)
        {
            const auto& c = static_cast<K390::MidiRecvPrmChg*> (ev)->prmChg;

            if (! K390::EditBuf::isValid (c.module, c.prm) || c.value > 16383)
                __builtin_trap();
        }

        if (ev->kind == K390::RecvEditBuf || ev->kind == K390::RecvPatchDat)
        {
            const auto& buf = ev->kind == K390::RecvEditBuf ? static_cast<K390::MidiRecvEditBuf*> (ev)->buf
                                                            : static_cast<K390::MidiRecvPatchDat*> (ev)->data.buf;

            if (buf.getName().length() > K390::PackedPatch::nameLength)
                __builtin_trap();

            for (int m = 0; m < K390::EditBuf::numModules; ++m)
                for (int p = 0; p < K390::EditBuf::numParams; ++p)
                    if (buf.getPrm (m, p) != K390::PackedPatch::maskToField (m, p, buf.getPrm (m, p)))
                        __builtin_trap();
        }
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The decoder logs its first malformed message; a fuzz run makes millions.
    FuzzSupport::silenceLog();

    Checker checker;
    K390::MidiMain midi (&checker);

    // The body as the framework hands it over (between F0 and F7)...
    midi.handleIncomingMidiMessage (nullptr, juce::MidiMessage::createSysExMessage (data, (int) size));

    // ...and straight into the decoder, with bytes the framework would not pass (top bit set).
    if (auto ev = midi.decodeSysEx (data, (int) size))
        checker.midiReceived (ev.release());

    if (midi.getVersion().text.length() > K390::P4vSysEx::versionLength)
        __builtin_trap();

    return 0;
}
