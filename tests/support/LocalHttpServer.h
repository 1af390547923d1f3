// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <map>

namespace QelTest
{

/** A small HTTP/1.1 server on 127.0.0.1 (a free port) that serves a folder, one connection at a
    time, for download tests. A path can be given a fault instead of its file: another status,
    a body cut short of its announced length, a body of a given size, a body sent without a
    length, or a body sent slowly. It stops with the object; every connection it accepts is
    answered and closed. */
class LocalHttpServer : private juce::Thread
{
public:
    struct Fault
    {
        enum Kind
        {
            status,      // answers `code` with a short text
            truncated,   // announces `bytes` but sends half of the file's content, then closes
            sized,       // a body of `bytes` bytes with its length announced
            unannounced, // a body of `bytes` bytes without a length (ended by closing)
            redirect,    // answers `code` with `location` as the Location header
            trickle      // a body of `bytes` bytes with its length announced, sent at `bytesPerSecond`
        };

        Kind kind = status;
        int code = 404;
        juce::int64 bytes = 0;
        juce::String location = {};
        int bytesPerSecond = 0;
    };

    explicit LocalHttpServer (const juce::File& rootToServe) : juce::Thread ("test http server"), root (rootToServe)
    {
        // A client that stops reading (a body over its limit) closes the connection under the
        // writer: that is an answer cut short, not a reason to end the test program.
        std::signal (SIGPIPE, SIG_IGN);

        for (int attempt = 0; attempt < 50 && port == 0; ++attempt)
        {
            const int candidate = 20000 + juce::Random::getSystemRandom().nextInt (30000);

            if (listener.createListener (candidate, "127.0.0.1"))
                port = candidate;
        }

        startThread();
    }

    ~LocalHttpServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (5000);
    }

    int getPort() const noexcept { return port; }
    juce::String getBaseUrl() const { return "http://127.0.0.1:" + juce::String (port); }

    /** Gives `path` ("/a/b.xml") a fault. */
    void setFault (const juce::String& path, Fault fault)
    {
        const juce::ScopedLock sl (lock);
        faults[path] = fault;
    }

    void clearFaults()
    {
        const juce::ScopedLock sl (lock);
        faults.clear();
    }

    /** The paths requested so far, in order. */
    juce::StringArray getRequests() const
    {
        const juce::ScopedLock sl (lock);
        return requests;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

            if (client == nullptr || threadShouldExit())
                break;

            answer (*client);
        }
    }

    void answer (juce::StreamingSocket& client)
    {
        juce::MemoryBlock request;
        char buffer[4096];

        while (request.getSize() < 65536 && ! request.toString().contains ("\r\n\r\n"))
        {
            if (client.waitUntilReady (true, 5000) != 1)
                return;

            const int n = client.read (buffer, sizeof (buffer), false);

            if (n <= 0)
                return;

            request.append (buffer, (size_t) n);
        }

        const auto line = request.toString().upToFirstOccurrenceOf ("\r\n", false, false);
        const auto path = line.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);

        Fault fault;
        bool hasFault = false;

        {
            const juce::ScopedLock sl (lock);
            requests.add (path);

            if (auto found = faults.find (path); found != faults.end())
            {
                fault = found->second;
                hasFault = true;
            }
        }

        const auto file = root.getChildFile (juce::URL::removeEscapeChars (path.substring (1)));
        juce::MemoryBlock body;
        const bool exists = file.isAChildOf (root) && file.existsAsFile() && file.loadFileAsData (body);

        if (hasFault && fault.kind == Fault::status)
            return send (client, fault.code, "status", juce::MemoryBlock ("no", 2), 2);

        if (hasFault && fault.kind == Fault::redirect)
            return send (client, fault.code, "Moved", juce::MemoryBlock ("moved", 5), 5, "Location: " + fault.location + "\r\n");

        if (hasFault && fault.kind == Fault::trickle)
            return trickle (client, fault.bytes, fault.bytesPerSecond);

        if (! exists && ! (hasFault && (fault.kind == Fault::sized || fault.kind == Fault::unannounced)))
            return send (client, 404, "Not Found", juce::MemoryBlock ("missing", 7), 7);

        if (hasFault && fault.kind == Fault::truncated)
        {
            juce::MemoryBlock half (body.getData(), body.getSize() / 2);
            return send (client, 200, "OK", half, (juce::int64) body.getSize());
        }

        if (hasFault && (fault.kind == Fault::sized || fault.kind == Fault::unannounced))
        {
            juce::MemoryBlock filler ((size_t) fault.bytes, true);
            return send (client, 200, "OK", filler, fault.kind == Fault::sized ? fault.bytes : -1);
        }

        send (client, 200, "OK", body, (juce::int64) body.getSize());
    }

    /** Announces `bytes` bytes and sends them a tenth of a second's worth at a time, until all are
        sent, the client goes away or the server stops. */
    void trickle (juce::StreamingSocket& client, juce::int64 bytes, int bytesPerSecond)
    {
        juce::String head;
        head << "HTTP/1.1 200 OK\r\nContent-Length: " << bytes
             << "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
        client.write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());

        const int chunk = juce::jmax (1, bytesPerSecond / 10);
        const juce::HeapBlock<char> filler ((size_t) chunk, true);

        for (juce::int64 sent = 0; sent < bytes && ! threadShouldExit();)
        {
            const int n = (int) juce::jmin ((juce::int64) chunk, bytes - sent);

            if (client.write (filler.get(), n) != n)
                break;

            sent += n;
            wait (100);
        }

        client.close();
    }

    static void send (juce::StreamingSocket& client, int code, const juce::String& text, const juce::MemoryBlock& body,
                      juce::int64 announced, const juce::String& moreHeaders = {})
    {
        juce::String head;
        head << "HTTP/1.1 " << code << " " << text << "\r\n";

        if (announced >= 0)
            head << "Content-Length: " << announced << "\r\n";

        // Further headers after the usual ones: the framework's HTTP client loses the first line
        // after the status line, as servers commonly send Date or Server there.
        head << "Content-Type: application/octet-stream\r\nConnection: close\r\n" << moreHeaders << "\r\n";
        client.write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());

        // The accepted socket does not block: a full send buffer is waited out, a bounded number
        // of times.
        for (size_t done = 0, waits = 0; done < body.getSize() && waits < 1000;)
        {
            const int chunk = (int) juce::jmin ((size_t) 65536, body.getSize() - done);
            const int n = client.write (static_cast<const char*> (body.getData()) + done, chunk);

            if (n > 0)
            {
                done += (size_t) n;
                continue;
            }

            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && client.waitUntilReady (false, 5000) == 1)
            {
                ++waits;
                continue;
            }

            break;
        }

        client.close();
    }

    juce::File root;
    juce::StreamingSocket listener;
    int port = 0;
    juce::CriticalSection lock;
    std::map<juce::String, Fault> faults;
    juce::StringArray requests;
};

} // namespace QelTest
