// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#include "DL_Core.h"

#include "AppInfo.h"
#include "OutputFile.h"
#include "PatchManager.h"
#include "PatchSet.h"
#include "Song.h"
#include "SongManager.h"
#include "Utilities.h"
#include "YXMLDocument.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace
{
/** The first child of `parent` called `tag`, compared without case. */
juce::XmlElement* childNamed (const juce::XmlElement* parent, const char* tag)
{
    // Looks at direct children only and returns the first match. A null parent gives null, so
    // callers can pass the result of an earlier lookup without checking it.
    if (parent == nullptr)
        return nullptr;

    for (auto* child : parent->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

// Reads one Item element. The name and comment are cut to DL_Core's maximum lengths. "new" counts
// only as the text "true" in any case. A missing rhythm attribute gives -1, and a non-numeric one
// gives 0 through getIntValue.
DL_ItemInfo readItem (const juce::XmlElement& e, int kind)
{
    DL_ItemInfo item;
    item.kind = kind;
    item.name = e.getStringAttribute ("name").substring (0, DL_Core::maxNameLength);
    item.isNew = e.getStringAttribute ("new").trim().equalsIgnoreCase ("true");
    item.rhythmNumber = e.hasAttribute ("rhythm") ? e.getStringAttribute ("rhythm").trim().getIntValue() : -1;

    if (auto* comment = childNamed (&e, "Comment"))
        item.comment = comment->getAllSubText().substring (0, DL_Core::maxCommentLength);

    if (auto* urls = childNamed (&e, "Urls"))
    {
        // Every child of Urls counts as a URL, whatever its tag. For a rhythm, the Url marked
        // song="true" supplies songFile as the file name at the end of its URL. If several are
        // marked, the last one wins.
        for (auto* u : urls->getChildIterator())
        {
            const auto url = u->getAllSubText().trim();
            item.urls.add (url);

            if (kind == DL_ItemInfo::rhythm && u->getStringAttribute ("song").trim().equalsIgnoreCase ("true"))
                item.songFile = DL_ItemInfo::fileNameOf (url);
        }
    }

    return item;
}

// True for exactly `length` digits: "1999" passes for 4, while "99" and "19a9" do not.
bool isDigits (const juce::String& piece, int length)
{
    return piece.length() == length && piece.containsOnly ("0123456789");
}

/** Whether `file` reads as what an item of `kind` brings to the library (a group, a song);
    other files (patterns) are not examined here. */
juce::Result checkContent (const DL_ItemInfo& item, int index, const juce::File& file)
{
    // Only what enters a library is parsed: the patch group, or a rhythm's song file. A rhythm's
    // other files (patterns, MIDI) answer ok unread.
    if (item.kind == DL_ItemInfo::patchGroup)
    {
        K390::PatchSet group;

        if (juce::String reason; ! group.readFromFile (file, &reason))
            return juce::Result::fail ("not a patch group: " + reason);
    }
    else if (item.isSongFile (index))
    {
        juce::String error;
        YXMLDocument document (Utilities::loadTextFile (file, K390::Song::maxFileSize, &error));
        auto* root = document.getRoot();

        // The load error is tested before the root, so a file that could not be read is reported
        // as such, not as having the wrong root.
        if (error.isNotEmpty())
            return juce::Result::fail ("not a song: " + error);

        if (root == nullptr || ! root->getTagName().equalsIgnoreCase (K390::Song::rootTag))
            return juce::Result::fail ("not a song file");

        if (K390::Song song; ! song.ReadXML (root))
            return juce::Result::fail ("not a song: " + song.getReadError());
    }

    return juce::Result::ok();
}
} // namespace

//==============================================================================
DL_Core::Folders DL_Core::Folders::user()
{
    // The user's patch set, preset song and rhythm folders from AppInfo. targetFolder later picks
    // among these three by item kind.
    return { juce::File (AppInfo::getPatchSetPath (true)), juce::File (AppInfo::getPresetSongPath (true)),
             juce::File (AppInfo::getRhythmPath (true)) };
}

// The base is trimmed once here. indexUrlFor trims again, so a base given elsewhere gets the same
// treatment.
DL_Core::DL_Core (const juce::String& base) : baseUrl (base.trim()) {}

// An empty or blank base gives an empty URL, which RequestHeaderInfo reports as no server set.
// Trailing slashes are dropped first, so "BASE", "BASE/" and "BASE//" all give BASE + indexPath.
juce::String DL_Core::indexUrlFor (const juce::String& base)
{
    auto trimmed = base.trim();

    if (trimmed.isEmpty())
        return {};

    while (trimmed.endsWithChar ('/'))
        trimmed = trimmed.dropLastCharacters (1);

    return trimmed + indexPath;
}

juce::Result DL_Core::checkUrl (const juce::String& url)
{
    const auto scheme = url.upToFirstOccurrenceOf (":", false, false).toLowerCase();

    // The ':' test is needed because upToFirstOccurrenceOf returns the whole string when ':' is
    // missing, so a bare "http" would otherwise pass. The scheme is lowercased, so "HTTPS:"
    // passes.
    if (! url.containsChar (':') || (scheme != "http" && scheme != "https"))
        return juce::Result::fail ("only http and https addresses are followed");

    const auto rest = url.fromFirstOccurrenceOf (":", false, false);

    if (! rest.startsWith ("//") || rest.substring (2).upToFirstOccurrenceOf ("/", false, false).isEmpty())
        return juce::Result::fail ("the address names no server");

    // Every character at or below space fails, and DEL fails too, so tabs, line breaks and spaces
    // are all refused.
    for (auto c : url)
        if (c <= ' ' || c == 0x7f)
            return juce::Result::fail ("the address holds a space or a control character");

    return juce::Result::ok();
}

// The order of the tests decides the message. "." and ".." are tested before the leading-dot rule,
// so they are reported as naming a folder rather than as hidden.
juce::Result DL_Core::checkFileName (const juce::String& name)
{
    if (name.isEmpty())
        return juce::Result::fail ("the file name is empty");

    if (name.containsAnyOf ("/\\"))
        return juce::Result::fail ("the file name \"" + name + "\" holds a path separator");

    if (name == "." || name == "..")
        return juce::Result::fail ("the file name \"" + name + "\" names a folder");

    if (name.startsWithChar ('.'))
        return juce::Result::fail ("the file name \"" + name + "\" would be hidden");

    for (auto c : name)
        if (c < ' ' || c == 0x7f)
            return juce::Result::fail ("the file name holds a control character");

    if (name.containsChar ('%'))
        return juce::Result::fail ("the file name \"" + name + "\" holds an escape (%)");

    // The limit is counted in UTF-8 bytes, not characters, so a name of 128 two-byte characters
    // (256 bytes) fails.
    if (name.getNumBytesAsUTF8() > 255)
        return juce::Result::fail ("the file name is longer than 255 bytes");

    return juce::Result::ok();
}

// Reads the 19-character form build() writes, "YYYY-MM-DD HH:MM:SS". Only the six digit fields are
// examined, and text past the nineteenth character is ignored.
bool DL_Core::parseLastTime (const juce::String& text, juce::Time& time)
{
    if (text.length() < 19)
        return false;

    const juce::String pieces[] = { text.substring (0, 4),   text.substring (5, 7),   text.substring (8, 10),
                                    text.substring (11, 13), text.substring (14, 16), text.substring (17, 19) };

    if (! isDigits (pieces[0], 4))
        return false;

    for (int i = 1; i < 6; ++i)
        if (! isDigits (pieces[i], 2))
            return false;

    const int year = pieces[0].getIntValue(), month = pieces[1].getIntValue(), day = pieces[2].getIntValue();
    const int hour = pieces[3].getIntValue(), minute = pieces[4].getIntValue(), second = pieces[5].getIntValue();

    // Years before 1970 and out-of-range fields are refused. `time` is left as it was on any
    // failure.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return false;

    // juce::Time counts months from 0, so month 3 is passed as 2. The last argument reads the
    // fields as local time.
    time = juce::Time (year, month - 1, day, hour, minute, second, 0, true);
    return true;
}

bool DL_Core::parseIndex (const juce::String& text, DL_Index& index)
{
    // `index` is reset first, so every false answer leaves it empty. A true answer needs at least
    // one of Patchsets or Rhythms.
    index = {};

    if (text.isEmpty())
        return false;

    YXMLDocument document (text);
    auto* root = document.getRoot();

    if (root == nullptr)
        return false;

    auto* patchsets = childNamed (root, "Patchsets");
    auto* rhythms = childNamed (root, "Rhythms");

    if (patchsets == nullptr && rhythms == nullptr)
        return false;

    // LastTime is optional. When it fails to parse, index.lastTime keeps the value the reset gave
    // it and the index is still accepted.
    if (auto* lastTime = childNamed (root, "LastTime"))
        parseLastTime (lastTime->getAllSubText().trim(), index.lastTime);

    // Text nodes between items are skipped. At most maxItemsPerSection items are kept per section;
    // the rest are counted and reported in one log line, not one line each.
    const auto readSection = [] (const juce::XmlElement* section, int kind, std::vector<DL_ItemInfo>& into)
    {
        if (section == nullptr)
            return;

        int skipped = 0;

        for (auto* e : section->getChildIterator())
        {
            if (e->isTextElement())
                continue;

            if ((int) into.size() < maxItemsPerSection)
                into.push_back (readItem (*e, kind));
            else
                ++skipped;
        }

        if (skipped > 0)
            juce::Logger::writeToLog ("Download index: " + juce::String (skipped) + " items of " + section->getTagName()
                                      + " left out (at most " + juce::String (maxItemsPerSection) + " are listed).");
    };

    readSection (patchsets, DL_ItemInfo::patchGroup, index.patchsets);
    readSection (rhythms, DL_ItemInfo::rhythm, index.rhythms);

    return true;
}

//==============================================================================
namespace
{
/** Where a redirect's Location leads from `from`: an absolute URL as it stands (checked by the
    caller like any other), a path from the root of `from`'s server; empty for anything else (a
    relative path is not followed). */
juce::String redirectTarget (const juce::String& from, const juce::String& location)
{
    const auto target = location.trim();

    if (target.contains ("://"))
        return target;

    if (target.startsWithChar ('/') && ! target.startsWith ("//"))
    {
        // `from` has passed checkUrl, so it holds "://". The search for the path's '/' starts
        // after the server name.
        const int hostStart = from.indexOf ("://") + 3;
        const int pathStart = from.indexOfChar (hostStart, '/');
        return (pathStart < 0 ? from : from.substring (0, pathStart)) + target;
    }

    return {};
}
/** Seconds as a message shows them: "60 s", "0.6 s". */
juce::String secondsText (double seconds) { return juce::String (seconds, seconds < 10.0 ? 1 : 0) + " s"; }

/** Watches one request from a thread of its own and ends it (through `cancelRequest`) when its
    deadline passes, or when a window of the minimum rate goes by with too few bytes; the reason
    is kept for the request to give. */
class RequestWatch
{
public:
    // The watch thread starts running watch() as the object is built, so the deadline is counted
    // from construction. fetch() creates the watch before opening the first connection.
    RequestWatch (const DL_Core::TimeLimits& limitsToApply, double deadlineSeconds, juce::String deadlineWhat,
                  std::function<void()> cancelRequest)
        : limits (limitsToApply),
          deadline (deadlineSeconds),
          what (std::move (deadlineWhat)),
          cancel (std::move (cancelRequest)),
          thread ([this] { watch(); })
    {
    }

    // Sets `finished` under the lock and wakes the thread. watch() then returns without calling
    // `cancel`, so destroying the watch never cancels a request that already ended. join() waits
    // for the thread either way.
    ~RequestWatch()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }

        wake.notify_all();
        thread.join();
    }

    /** A new deadline, counted from the request's start (once the announced size is known). */
    void setDeadline (double seconds, const juce::String& deadlineWhat)
    {
        // The deadline stays measured from the start taken in watch(), not from this call. Raising
        // it extends the same request.
        const std::lock_guard<std::mutex> lock (mutex);
        deadline = seconds;
        what = deadlineWhat;
    }

    // fetch() calls this after each read. The count feeds both the rate check and the byte figure
    // in a deadline message.
    void addBytes (juce::int64 count)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        bytes += count;
    }

    /** Which limit ended the request; empty while none has. */
    juce::String exceeded() const
    {
        // Once set, `reason` stays set, because watch() leaves its loop straight after setting it.
        const std::lock_guard<std::mutex> lock (mutex);
        return reason;
    }

private:
    using Clock = std::chrono::steady_clock;

    static double secondsBetween (Clock::time_point a, Clock::time_point b)
    {
        return std::chrono::duration<double> (b - a).count();
    }

    void watch()
    {
        const auto start = Clock::now();
        auto windowStart = start;
        juce::int64 bytesAtWindowStart = 0;
        // Checks eight times per rate window, limited to between 10 ms and 250 ms. A 4 s window
        // gives 0.5 s, limited to 0.25 s. A 0.04 s window gives 0.005 s, raised to 0.01 s.
        const auto tick = std::chrono::duration<double> (juce::jlimit (0.01, 0.25, limits.windowSeconds / 8.0));
        std::unique_lock<std::mutex> lock (mutex);

        while (! finished)
        {
            // wait_for releases the mutex while it waits, so addBytes, setDeadline and the
            // destructor can take it. The destructor's notify ends the wait early.
            wake.wait_for (lock, tick);

            if (finished)
                return;

            const auto now = Clock::now();

            if (secondsBetween (start, now) > deadline)
            {
                reason = "took longer than the " + secondsText (deadline) + " allowed for " + what + " ("
                         + juce::String (bytes) + " bytes had arrived)";
                break;
            }

            // At the end of each window, the bytes that arrived in it are compared with
            // minimumBytesPerSecond × windowSeconds. At 1000 bytes a second over 5 s, 4999 bytes
            // ends the request, while 5000 bytes starts a new window from now.
            if (secondsBetween (windowStart, now) >= limits.windowSeconds)
            {
                const auto arrived = bytes - bytesAtWindowStart;

                if ((double) arrived < limits.minimumBytesPerSecond * limits.windowSeconds)
                {
                    reason = "arrived slower than the slowest rate a download may have, "
                             + juce::String ((juce::int64) limits.minimumBytesPerSecond) + " bytes a second ("
                             + juce::String (arrived) + " bytes in " + secondsText (limits.windowSeconds) + ")";
                    break;
                }

                windowStart = now;
                bytesAtWindowStart = bytes;
            }
        }

        // `reason` is set before the lock is released and `cancel` runs. The request's failed or
        // short read then finds the reason through exceeded(). Without the unlock, that call would
        // wait on the mutex while the stream is being cancelled.
        lock.unlock();
        cancel();
    }

    const DL_Core::TimeLimits limits;
    // Guards deadline, what, reason, bytes and finished, which the watch thread and the request's
    // thread both use.
    mutable std::mutex mutex;
    std::condition_variable wake;
    double deadline;
    juce::String what, reason;
    juce::int64 bytes = 0;
    bool finished = false;
    std::function<void()> cancel;
    std::thread thread; // last: it starts once everything it uses is made
};
} // namespace

// A factor of 2 doubles every time allowance and halves the file rate, so fileDeadline doubles
// too. minimumBytesPerSecond is kept as it is.
DL_Core::TimeLimits DL_Core::TimeLimits::scaled (double factor) const
{
    auto limits = *this;
    limits.indexSeconds *= factor;
    limits.fileFloorSeconds *= factor;
    limits.fileBytesPerSecond /= factor;
    limits.windowSeconds *= factor;
    return limits;
}

DL_Core::TimeLimits DL_Core::TimeLimits::standard()
{
    // A missing variable, or a value of zero, a negative value or text that is not a number
    // (getDoubleValue gives 0), leaves the standard limits.
    if (const char* scale = std::getenv ("QEL_DOWNLOAD_TIME_SCALE"))
        if (const auto factor = juce::String (scale).getDoubleValue(); factor > 0.0)
            return TimeLimits().scaled (factor);

    return {};
}

double DL_Core::fileDeadline (const TimeLimits& limits, juce::int64 announcedBytes, juce::int64 maxBytes)
{
    // An announced size is capped at maxBytes, since a larger one is refused anyway. An unknown
    // size (negative) counts as maxBytes.
    const auto bytes = announcedBytes >= 0 ? juce::jmin (announcedBytes, maxBytes) : maxBytes;
    // The larger of the floor and the time the file takes at fileBytesPerSecond. At 100000 bytes a
    // second, a 10000000-byte file gets 100 s, and a tiny file gets the floor.
    return juce::jmax (limits.fileFloorSeconds, (double) bytes / limits.fileBytesPerSecond);
}

juce::Result DL_Core::openFollowingRedirects (const juce::String& url, const std::function<juce::String()>& exceeded,
                                              std::unique_ptr<juce::WebInputStream>& opened)
{
    // Redirects are followed here, not by the transport, so that every address on the way is
    // checked as the first one is (the transport would follow other schemes too).
    constexpr int maxRedirects = 5;
    juce::String address = url;

    for (int hop = 0;; ++hop)
    {
        // Every hop's address is checked before it is opened. The first address's failure is
        // returned as it stands, and later ones are marked as redirects.
        if (auto checked = checkUrl (address); checked.failed())
            return hop == 0
                       ? checked
                       : juce::Result::fail ("redirected to an address not followed: " + checked.getErrorMessage());

        // Checked before each connection, so a deadline that passes during a chain of redirects
        // stops the chain before another connection is opened.
        if (const auto reason = exceeded(); reason.isNotEmpty())
            return juce::Result::fail (reason);

        // A fresh stream per hop. Assigning to `opened` destroys the previous hop's stream.
        // Following no redirects in the transport brings redirect statuses back to this loop.
        opened = std::make_unique<juce::WebInputStream> (juce::URL (address), false);
        opened->withConnectionTimeout (timeoutMs);
        opened->withNumRedirectsToFollow (0);

        {
            // The stream is published and `cancelled` tested under the same lock that cancel()
            // takes, so a cancel() either sees this stream or is seen here.
            const juce::ScopedLock sl (streamLock);

            if (cancelled)
                return juce::Result::fail (cancelledText);

            activeStream = opened.get();
        }

        // Clears activeStream at the end of every hop, on return too. fetch() publishes the final
        // stream again.
        const juce::ScopeGuard forget{ [this]
                                       {
                                           const juce::ScopedLock sl (streamLock);
                                           activeStream = nullptr;
                                       } };

        // connect() may wait until the connection timeout, or until cancel() or the watch cancels
        // the stream.
        const bool connected = opened->connect (nullptr);
        const int status = opened->getStatusCode();

        if (cancelled)
            return juce::Result::fail (cancelledText);

        if (const auto reason = exceeded(); reason.isNotEmpty())
            return juce::Result::fail (reason);

        if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308)
        {
            // hop 0 is the first request, so five redirects are followed and a redirect answer on
            // the sixth request fails.
            if (hop == maxRedirects)
                return juce::Result::fail ("more than " + juce::String (maxRedirects) + " redirects");

            const auto next = redirectTarget (address, opened->getResponseHeaders()["Location"]);

            if (next.isEmpty())
                return juce::Result::fail ("a redirect without an address that is followed");

            address = next;
            continue;
        }

        // A known status other than 200 is reported by number. Status 0, or a failed connect,
        // means no HTTP answer arrived at all.
        if (status != 0 && status != 200)
            return juce::Result::fail ("the server answered HTTP " + juce::String (status));

        if (! connected || status == 0)
            return juce::Result::fail ("no answer from the server");

        return juce::Result::ok();
    }
}

juce::Result DL_Core::fetch (const juce::String& url, juce::OutputStream& out, juce::int64 maxBytes, bool isIndex)
{
    // The whole request is watched: connecting, redirects and reading.
    RequestWatch watch (timeLimits, isIndex ? timeLimits.indexSeconds : timeLimits.fileFloorSeconds,
                        isIndex ? "the index" : "a file",
                        [this]
                        {
                            const juce::ScopedLock sl (streamLock);

                            if (activeStream != nullptr)
                                activeStream->cancel();
                        });

    // A read that fails because the watch cancelled the stream is reported with the watch's reason
    // rather than as a broken connection.
    const auto limitExceeded = [&watch] (const juce::Result& otherwise)
    {
        const auto reason = watch.exceeded();
        return reason.isNotEmpty() ? juce::Result::fail (reason) : otherwise;
    };

    std::unique_ptr<juce::WebInputStream> opened;

    if (auto result = openFollowingRedirects (url, [&watch] { return watch.exceeded(); }, opened); result.failed())
        return result;

    auto& stream = *opened;

    // The reads below may wait: cancel() ends them through the stream.
    {
        // openFollowingRedirects' guard cleared activeStream, so the stream is published again for
        // the reads below. `cancelled` is tested under the lock for the same reason as in that
        // loop.
        const juce::ScopedLock sl (streamLock);

        if (cancelled)
            return juce::Result::fail (cancelledText);

        activeStream = &stream;
    }

    const juce::ScopeGuard forget{ [this]
                                   {
                                       const juce::ScopedLock sl (streamLock);
                                       activeStream = nullptr;
                                   } };

    // Negative when the server announced no length. The deadline and the final length check then
    // rely on maxBytes alone.
    const auto announced = stream.getTotalLength();

    if (announced > maxBytes)
        return juce::Result::fail ("larger than " + juce::String (maxBytes) + " bytes");

    // A file may take the longer the larger it says it is.
    if (! isIndex)
        watch.setDeadline (fileDeadline (timeLimits, announced, maxBytes),
                           announced >= 0 ? "a file of " + juce::String (announced) + " bytes"
                                          : juce::String ("a file of unannounced size"));

    // The transport's read waits until it has all it was asked for: asked for a few seconds' worth
    // at the slowest rate allowed, the bytes reach the watch while they arrive.
    constexpr int bufferSize = 65536;
    // A quarter of the bytes the slowest allowed rate brings in one window, limited to between 1
    // KiB and the buffer size. At 1000 bytes a second over 8 s that is 2000 bytes, so several
    // reads land in each window.
    const int chunk =
        juce::jlimit (1024, bufferSize, (int) (timeLimits.minimumBytesPerSecond * timeLimits.windowSeconds / 4.0));
    juce::HeapBlock<char> buffer (bufferSize);
    juce::int64 total = 0;

    for (;;)
    {
        // Tested on every pass, so a cancel() that lands between reads stops the loop before the
        // next one.
        if (cancelled)
            return juce::Result::fail (cancelledText);

        const int read = stream.read (buffer.get(), chunk);

        if (read < 0)
            return limitExceeded (juce::Result::fail ("the connection failed while reading"));

        if (read == 0)
            break;

        total += read;
        watch.addBytes (read);

        // Counted while reading, so a server that sends more than it announced, or announces
        // nothing, is stopped once it passes maxBytes.
        if (total > maxBytes)
            return juce::Result::fail ("larger than " + juce::String (maxBytes) + " bytes");

        if (! out.write (buffer.get(), (size_t) read))
            return juce::Result::fail ("could not write what was received");
    }

    // A request ended by its watch reads as a short body: the limit tells why.
    if (const auto reason = watch.exceeded(); reason.isNotEmpty())
        return juce::Result::fail (reason);

    // A transfer that failed part-way reads as a short body: the transport's error tells.
    if (stream.isError())
        return juce::Result::fail ("the connection ended after " + juce::String (total) + " bytes, before the end");

    // With an announced length, a short body fails even when neither the watch nor the transport
    // reported an error.
    if (announced >= 0 && total != announced)
        return juce::Result::fail ("the connection ended after " + juce::String (total) + " of "
                                   + juce::String (announced) + " bytes");

    return juce::Result::ok();
}

void DL_Core::cancel()
{
    const juce::ScopedLock sl (streamLock);
    // Set under the same lock fetch() uses to publish its stream, so a request is either cancelled
    // here or sees the flag before it starts.
    cancelled = true;

    if (activeStream != nullptr)
        activeStream->cancel();
}

// Every refusal goes to the log with its URL and returns the same "url: reason" text to the
// caller.
juce::Result DL_Core::refuse (const juce::String& url, const juce::String& reason) const
{
    const auto message = url + ": " + reason;
    juce::Logger::writeToLog ("Download refused: " + message + ".");
    return juce::Result::fail (message);
}

juce::Result DL_Core::RequestHeaderInfo (juce::String& text)
{
    // Cleared first, so `text` is empty after any failure. On success lastIndexText keeps a copy
    // of what was received.
    text.clear();
    const auto url = indexUrlFor (baseUrl);

    if (url.isEmpty())
        return juce::Result::fail ("no download server is set");

    juce::MemoryOutputStream body;

    // A cancellation is returned without a log line. Other failures are logged through refuse().
    if (auto fetched = fetch (url, body, maxIndexBytes, true); fetched.failed())
        return cancelled ? juce::Result::fail (url + ": " + cancelledText) : refuse (url, fetched.getErrorMessage());

    text = body.toUTF8();
    lastIndexText = text;
    return juce::Result::ok();
}

//==============================================================================
juce::File DL_Core::targetFolder (const DL_ItemInfo& item, int urlIndex, const Folders& folders)
{
    // A patch group's files go to the patch sets folder. A rhythm's song file goes to the songs
    // folder, and its other files go to the rhythms folder.
    if (item.kind == DL_ItemInfo::patchGroup)
        return folders.patchsets;

    return item.isSongFile (urlIndex) ? folders.songs : folders.rhythms;
}

// True only when every named file exists in its folder. Empty names are skipped, so an item that
// names no files counts as downloaded.
bool DL_Core::isDownloaded (const DL_ItemInfo& item, const Folders& folders)
{
    for (int i = 0; i < item.GetFileNums(); ++i)
    {
        const auto name = item.GetFilename (i);

        if (name.isEmpty())
            continue;

        // A hostile name is never looked up (and never counts as present).
        if (checkFileName (name).failed() || ! targetFolder (item, i, folders).getChildFile (name).existsAsFile())
            return false;
    }

    return true;
}

// Checks the item before anything is fetched. Every URL must pass checkUrl, every named file
// checkFileName. No name may appear twice, since both URLs would write the same file. A rhythm
// must list its songFile among the names.
juce::Result DL_Core::checkItem (const DL_ItemInfo& item) const
{
    if (item.kind != DL_ItemInfo::patchGroup && item.kind != DL_ItemInfo::rhythm)
        return juce::Result::fail (item.name + ": not a patch group or a rhythm");

    juce::StringArray names;

    for (int i = 0; i < item.GetFileNums(); ++i)
    {
        const auto& url = item.urls[i];

        if (auto checked = checkUrl (url); checked.failed())
            return refuse (url, checked.getErrorMessage());

        const auto name = item.GetFilename (i);

        if (name.isEmpty())
            continue;

        if (auto checked = checkFileName (name); checked.failed())
            return refuse (url, checked.getErrorMessage());

        if (names.contains (name))
            return refuse (url, "the item names the file \"" + name + "\" twice");

        names.add (name);
    }

    if (names.isEmpty())
        return juce::Result::fail (item.name + ": the item has no files");

    if (item.kind == DL_ItemInfo::rhythm && ! names.contains (item.songFile))
        return juce::Result::fail (item.name + ": the item has no song file");

    return juce::Result::ok();
}

// Works in two phases. Each file is fetched into a temporary file beside its target and checked.
// Only when all have arrived are they committed, so a failed fetch or check leaves every file
// already in place untouched.
juce::Result DL_Core::downloadItem (const DL_ItemInfo& item, const Folders& folders, const Libraries& libraries)
{
    if (auto checked = checkItem (item); checked.failed())
        return checked;

    std::vector<std::unique_ptr<K390::OutputFile>> pending;
    const int count = item.GetFileNums();

    for (int i = 0; i < count; ++i)
    {
        const auto name = item.GetFilename (i);

        if (name.isEmpty())
            continue;

        const auto& url = item.urls[i];
        const auto folder = targetFolder (item, i, folders);

        // The target folder is created on first use. A folder that exists is used as it is.
        if (! folder.isDirectory() && ! folder.createDirectory())
            return refuse (url, "cannot create the folder " + folder.getFullPathName());

        auto output = std::make_unique<K390::OutputFile> (folder.getChildFile (name));

        if (output->getStatus().failed())
            return refuse (url, output->getTarget().getFullPathName() + ": " + output->getStatus().getErrorMessage());

        {
            // The block closes the stream before checkContent reads the temporary file, so
            // everything written is in the file when it is checked.
            juce::FileOutputStream stream (output->getTemporary());

            if (stream.failedToOpen())
                return refuse (url, "cannot write " + output->getTemporary().getFullPathName());

            if (auto fetched = fetch (url, stream, fileLimit); fetched.failed())
                return refuse (url, fetched.getErrorMessage());

            // Flushing first makes a write error, such as a full disk, show in getStatus() before
            // the file is accepted.
            stream.flush();

            if (stream.getStatus().failed())
                return refuse (url, "cannot write " + output->getTarget().getFullPathName() + ": "
                                        + stream.getStatus().getErrorMessage());
        }

        if (auto content = checkContent (item, i, output->getTemporary()); content.failed())
            return refuse (url, content.getErrorMessage());

        pending.push_back (std::move (output));

        // Progress counts every URL, named or not. With three files it reports 1/3, 2/3, then 1.
        if (onProgress)
            onProgress ((double) (i + 1) / count);
    }

    // Everything arrived whole: only now does any file take its place.
    for (auto& output : pending)
        if (auto committed = output->commit(); committed.failed())
            return refuse (output->getTarget().getFullPathName(), committed.getErrorMessage());

    // Only after every file has taken its place do the libraries learn of the item.
    addToLibraries (item, folders, libraries);
    return juce::Result::ok();
}

// Names that fail checkFileName are skipped, as checkItem would have refused them. Only patch
// groups and song files enter a library; a rhythm's other files are left on disk.
void DL_Core::addToLibraries (const DL_ItemInfo& item, const Folders& folders, const Libraries& libraries)
{
    for (int i = 0; i < item.GetFileNums(); ++i)
    {
        const auto name = item.GetFilename (i);

        if (name.isEmpty() || checkFileName (name).failed())
            continue;

        const auto file = targetFolder (item, i, folders).getChildFile (name);

        // An entry whose file was replaced is read again in place: the sections hold pointers to
        // the library's groups and songs, which must stay valid.
        if (item.kind == DL_ItemInfo::patchGroup && libraries.patches != nullptr)
        {
            // A group already in the library is found by full path. It is read again from the new
            // file rather than imported a second time.
            if (auto* group = libraries.patches->findGroup (file.getFullPathName()))
            {
                if (juce::String reason; ! group->readFromFile (file, &reason))
                    juce::Logger::writeToLog ("Download: " + file.getFullPathName() + " not read again: " + reason
                                              + ".");
            }
            else
                libraries.patches->patchListImport (file);
        }
        else if (item.isSongFile (i) && libraries.songs != nullptr)
        {
            // Songs are matched by full path. If several match, the last one in the list is the
            // one read again.
            K390::Song* known = nullptr;

            for (auto* s : libraries.songs->getList())
                if (s->filePath == file.getFullPathName())
                    known = s;

            if (known == nullptr)
                libraries.songs->songListImport (file);
            else if (YXMLDocument document (file); ! known->ReadXML (document.getRoot()))
                juce::Logger::writeToLog ("Download: " + file.getFullPathName()
                                          + " not read again: " + known->getReadError() + ".");
        }
    }
}

//==============================================================================
juce::File DL_Core::getAuditionFolder()
{
    // The folder is created when missing. It is made readable by the user alone on every call.
    const auto folder = AppInfo::getPreviewFolder();

    if (! folder.isDirectory())
        folder.createDirectory();

    // Readable by the user alone, the cache folder above it too (when this made it).
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    ::chmod (folder.getParentDirectory().getFullPathName().toRawUTF8(), 0700);
    return folder;
}

// Fetches the item into `folder` for listening without adding it to a library. A file already
// there is reused as it is, without a fetch or a check. Each new file is checked and committed as
// soon as it arrives, and `written` receives the files this call wrote.
juce::Result DL_Core::fetchForAudition (const DL_ItemInfo& item, const juce::File& folder, juce::File& path,
                                        juce::Array<juce::File>* written)
{
    if (auto checked = checkItem (item); checked.failed())
        return checked;

    juce::File first;

    for (int i = 0; i < item.GetFileNums(); ++i)
    {
        const auto name = item.GetFilename (i);

        if (name.isEmpty())
            continue;

        const auto file = folder.getChildFile (name);

        // Records the first named file, whether it was fetched or already present, as the path for
        // a patch group.
        if (first == juce::File())
            first = file;

        if (file.existsAsFile())
            continue;

        const auto& url = item.urls[i];
        K390::OutputFile output (file);

        if (output.getStatus().failed())
            return refuse (url, file.getFullPathName() + ": " + output.getStatus().getErrorMessage());

        {
            juce::FileOutputStream stream (output.getTemporary());

            if (stream.failedToOpen())
                return refuse (url, "cannot write " + output.getTemporary().getFullPathName());

            if (auto fetched = fetch (url, stream, fileLimit); fetched.failed())
                return refuse (url, fetched.getErrorMessage());

            stream.flush();

            if (stream.getStatus().failed())
                return refuse (url, "cannot write " + file.getFullPathName());
        }

        if (auto content = checkContent (item, i, output.getTemporary()); content.failed())
            return refuse (url, content.getErrorMessage());

        if (auto committed = output.commit(); committed.failed())
            return refuse (url, committed.getErrorMessage());

        if (written != nullptr)
            written->addIfNotAlreadyThere (file);
    }

    // For a rhythm the song file is what gets played. Otherwise it is the first named file.
    path = item.kind == DL_ItemInfo::rhythm ? folder.getChildFile (item.songFile) : first;
    return juce::Result::ok();
}
