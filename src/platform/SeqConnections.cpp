// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "SeqConnections.h"

#include "AlsaMessages.h"

#include <alsa/asoundlib.h>

namespace K390
{
namespace
{
/** The largest client and port numbers the sequencer hands out. */
constexpr int maxClient = 255;
// Together with maxClient, this bounds what fromIdentifier accepts, so its parsed numbers fit the
// unsigned char fields below.
constexpr int maxPort = 255;

/** A subscription record of `from` to `to`, for the calls below. */
struct Subscription
{
    // If allocation fails, record stays null and connect and disconnect return without calling the
    // sequencer.
    Subscription (SeqConnections::Address from, SeqConnections::Address to)
    {
        snd_seq_port_subscribe_malloc (&record);

        if (record == nullptr)
            return;

        // Narrowing to unsigned char holds only for numbers up to 255, the range that
        // fromIdentifier accepts.
        const snd_seq_addr_t sender{ (unsigned char) from.client, (unsigned char) from.port };
        const snd_seq_addr_t dest{ (unsigned char) to.client, (unsigned char) to.port };
        snd_seq_port_subscribe_set_sender (record, &sender);
        snd_seq_port_subscribe_set_dest (record, &dest);
    }

    ~Subscription()
    {
        if (record != nullptr)
            snd_seq_port_subscribe_free (record);
    }

    snd_seq_port_subscribe_t* record = nullptr;
};
} // namespace

SeqConnections::Address SeqConnections::Address::fromIdentifier (const juce::String& identifier)
{
    // For "20-0" this gives client "20" and port "0".
    const auto client = identifier.upToFirstOccurrenceOf ("-", false, false);
    const auto port = identifier.fromFirstOccurrenceOf ("-", false, false);

    const auto number = [] (const juce::String& text, int limit)
    {
        // Up to three digits and no sign, so "", "-1", "+5" and "1000" all give -1, which
        // isValid() then rejects.
        if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
            return -1;

        const int value = text.getIntValue();
        return value <= limit ? value : -1;
    };

    // An identifier with no dash, such as "20", is refused at once.
    if (! identifier.containsChar ('-'))
        return {};

    const Address address{ number (client, maxClient), number (port, maxPort) };
    // When either part is -1, the result is the default invalid address, never one that is half
    // filled.
    return address.isValid() ? address : Address{};
}

SeqConnections::~SeqConnections()
{
    if (seq != nullptr)
        snd_seq_close (seq);
}

bool SeqConnections::open()
{
    // Opening is tried only once: after a failure, seq stays null and every later call returns
    // false without trying again.
    if (! triedToOpen)
    {
        triedToOpen = true;
        AlsaMessages::routeToLog();

        if (snd_seq_open (&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) == 0)
            snd_seq_set_client_name (seq, "Qel Tools");
        else
            seq = nullptr;
    }

    return seq != nullptr;
}

bool SeqConnections::connect (Address from, Address to)
{
    if (! from.isValid() || ! to.isValid() || ! open())
        return false;

    const Subscription subscription (from, to);

    if (subscription.record == nullptr)
        return false;

    // A subscription that already exists counts as success, so connecting twice returns true
    // without subscribing again.
    if (snd_seq_get_port_subscription (seq, subscription.record) == 0)
        return true;

    return snd_seq_subscribe_port (seq, subscription.record) == 0;
}

void SeqConnections::disconnect (Address from, Address to)
{
    if (! from.isValid() || ! to.isValid() || ! open())
        return;

    const Subscription subscription (from, to);

    // The result is ignored, so a connection that is already gone is not an error.
    if (subscription.record != nullptr)
        snd_seq_unsubscribe_port (seq, subscription.record);
}

} // namespace K390
