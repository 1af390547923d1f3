// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

#pragma once

#include "DL_ItemInfo.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace K390
{
class PatchManager;
class SongManager;
} // namespace K390

/** The server's index once read: its publication time and the two item lists. */
struct DL_Index
{
    /** The publication time; null (0) when the index gives none or an unreadable one. */
    juce::Time lastTime{ 0 };

    std::vector<DL_ItemInfo> patchsets;
    std::vector<DL_ItemInfo> rhythms;
};

/** The download client: where the server's index is, reading it, and fetching items into the
    user's folders (adding them to the libraries) or into the audition folder.

    Everything that comes from the server is outside input: only http and https URLs are followed,
    an answer other than HTTP 200 is a failure, every body is size-capped while it is read, file
    names must be plain names, and every file is written to a temporary file beside its target
    and renamed into place only when all files of the item have arrived whole. A refused item
    leaves nothing behind, and its reason names the URL.

    The fetching functions block: call them off the message thread (the download thread, a
    progress thread, a command-line tool). One thread uses a core at a time, except cancel(),
    which any thread may call.
*/
class DL_Core
{
public:
    /** The index's path below the server's base URL. */
    static constexpr const char* indexPath = "/archive/qel_tools_data/P4v/DownloadInfo.xml";

    /** The largest index read. */
    static constexpr juce::int64 maxIndexBytes = 4 * 1024 * 1024;

    /** The largest single file read. */
    static constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;

    /** The most items read from each section of an index; the rest are left out (and logged). */
    static constexpr int maxItemsPerSection = 1000;

    /** The longest name and comment kept of an item, in characters. */
    static constexpr int maxNameLength = 200;
    static constexpr int maxCommentLength = 4000;

    /** Connection time-out of every request. */
    static constexpr int timeoutMs = 15000;

    /** How long a request may take as a whole, and how slowly it may arrive: a server that keeps
        sending a trickle never holds a download for ever. */
    struct TimeLimits
    {
        /** The index, whatever its size. */
        double indexSeconds = 60.0;
        /** A file: the time its announced size (or the file limit, when none is announced) takes
            at fileBytesPerSecond, and never less than fileFloorSeconds. */
        double fileFloorSeconds = 300.0;
        double fileBytesPerSecond = 32.0 * 1024.0;
        /** Every request: at least this many bytes a second over each window of windowSeconds
            (the first window starts when the request does, so connecting counts). */
        double minimumBytesPerSecond = 1024.0;
        double windowSeconds = 30.0;

        /** The same limits with every duration multiplied by `factor` (the rates kept). */
        TimeLimits scaled (double factor) const;

        /** The limits in force: these, scaled by $QEL_DOWNLOAD_TIME_SCALE when it holds a positive
            number (for tests of the command-line tool, which cannot wait minutes). */
        static TimeLimits standard();
    };

    /** The limits this core applies (standard() unless set). */
    void setTimeLimits (const TimeLimits& limits) noexcept { timeLimits = limits; }
    const TimeLimits& getTimeLimits() const noexcept { return timeLimits; }

    /** The deadline, in seconds, of a file request announcing `announcedBytes` (negative: none)
        under `limits`, with `maxBytes` read at most. */
    static double fileDeadline (const TimeLimits& limits, juce::int64 announcedBytes, juce::int64 maxBytes);

    /** Where a downloaded item's files go. */
    struct Folders
    {
        juce::File patchsets, songs, rhythms;

        /** The user's patch group, song and rhythm folders (created from the presets when
            missing). */
        static Folders user();
    };

    /** The libraries a download adds to (either may be null: the files are placed only; a
        value-initialised one, {}, has neither). */
    struct Libraries
    {
        K390::PatchManager* patches;
        K390::SongManager* songs;
    };

    explicit DL_Core (const juce::String& baseUrl = {});

    /** The server's base URL (a setting); empty when none is set. */
    void setBaseUrl (const juce::String& url) { baseUrl = url.trim(); }
    const juce::String& getBaseUrl() const noexcept { return baseUrl; }

    /** The index URL for `base` (a base ending in "/" gives no double slash); empty for an
        empty base. */
    static juce::String indexUrlFor (const juce::String& base);

    /** Ok for an absolute http or https URL with a host; otherwise why it is not followed. */
    static juce::Result checkUrl (const juce::String& url);

    /** Ok when `name` may be a file in one of the user's folders: not empty, no "/" or "\\", not
        "." or "..", no leading dot, no control character, no "%" (names are never decoded, so an
        escaped name is refused rather than kept with its escapes), at most 255 bytes. */
    static juce::Result checkFileName (const juce::String& name);

    /** Reads a LastTime text: digits at 0-3, 5-6, 8-9, 11-12, 14-15 and 17-18, whatever stands
        between them, as local time. False (time untouched) for a shorter text, a piece that is
        not two or four digits, or a date or time out of range. */
    static bool parseLastTime (const juce::String& text, juce::Time& time);

    /** Parses an index text. Accepted (true) when its root has a Patchsets or a Rhythms child;
        the root's own name is not examined, child names are compared without case. At most
        maxItemsPerSection items are read from each section. */
    static bool parseIndex (const juce::String& text, DL_Index& index);

    /** Fetches `url` into `out`: http or https only, HTTP status 200, at most `maxBytes` bytes
        (counted while reading), and a body as long as the server announced, within the time
        limits (the index's deadline when `isIndex`, else a file's, and the minimum rate). Ok, or
        why not, naming the limit exceeded (naming neither the URL nor the file: the caller
        does). */
    juce::Result fetch (const juce::String& url, juce::OutputStream& out, juce::int64 maxBytes, bool isIndex = false);

    /** Fetches the index of the base URL as text; `text` is empty when it failed (nothing set, a
        refused URL, any fetch failure), with the reason logged. Also keeps the text. */
    juce::Result RequestHeaderInfo (juce::String& text);

    /** The last index text fetched. */
    const juce::String& getLastIndexText() const noexcept { return lastIndexText; }

    /** The folder a file of `item` goes to: the patch group folder for a group, the song folder
        for a rhythm's song file and the rhythm folder for its other files. */
    static juce::File targetFolder (const DL_ItemInfo& item, int urlIndex, const Folders& folders);

    /** Whether every file of `item` (URLs with an empty name aside) exists as a file in its
        target folder; an item without files counts as downloaded. Read from the disk each time. */
    static bool isDownloaded (const DL_ItemInfo& item, const Folders& folders);

    /** Downloads `item` into `folders` and adds its group or song to `libraries` (the library
        calls belong to the message thread: leave them null off it and call addToLibraries()
        there). All of its URLs and names are checked first; every file is fetched to a temporary
        file beside its target, a group or song file must read as one, and only when all arrived
        whole are they renamed into place (replacing an older file of the same name). Any failure
        leaves the folders as they were; the result names the URL and the reason, which is also
        logged. */
    juce::Result downloadItem (const DL_ItemInfo& item, const Folders& folders, const Libraries& libraries = {});

    /** Adds a downloaded item's group or song file to the libraries (message thread). */
    static void addToLibraries (const DL_ItemInfo& item, const Folders& folders, const Libraries& libraries);

    /** The private folder auditions are fetched into (also where the rhythm machine's song
        preview looks for a song and its patterns); created, readable by the user alone. */
    static juce::File getAuditionFolder();

    /** Fetches the files of `item` missing from `folder` into it (each checked as downloadItem()
        does, and written whole or not at all), so that it can be auditioned. `path` becomes the
        file to audition: the song file for a rhythm, the first file for a group. Files written
        are added to `written`. Fails, with the reason logged, at the first refused file. */
    juce::Result fetchForAudition (const DL_ItemInfo& item, const juce::File& folder, juce::File& path,
                                   juce::Array<juce::File>* written = nullptr);

    /** The reason a fetch gives when cancel() ended it. */
    static constexpr const char* cancelledText = "cancelled";

    /** Whether `result` is a fetch or download that cancel() ended (the user's own doing). */
    static bool wasCancelled (const juce::Result& result)
    {
        const auto& text = result.getErrorMessage();
        return result.failed() && (text == cancelledText || text.endsWith (juce::String (": ") + cancelledText));
    }

    /** Asks a running fetch to end at once, a connection being made or a read waiting included
        (it then fails with "cancelled"). Any thread. */
    void cancel();
    void clearCancel() noexcept { cancelled = false; }

    /** The largest single file this core reads (maxFileBytes unless lowered). */
    void setFileLimit (juce::int64 bytes) noexcept { fileLimit = bytes; }

    /** Called now and then while an item is fetched, with the fraction of its files done. */
    std::function<void (double)> onProgress;

private:
    /** Opens `url`, following up to five redirects, every address on the way checked as the
        first one is; the stream is `opened` once the server answers 200. `exceeded` says why the
        request's time is up (empty while it is not). */
    juce::Result openFollowingRedirects (const juce::String& url, const std::function<juce::String()>& exceeded,
                                         std::unique_ptr<juce::WebInputStream>& opened);

    juce::Result refuse (const juce::String& url, const juce::String& reason) const;
    juce::Result checkItem (const DL_ItemInfo& item) const;

    juce::String baseUrl, lastIndexText;
    juce::int64 fileLimit = maxFileBytes;
    TimeLimits timeLimits = TimeLimits::standard();

    // The request in progress, so that cancel() can end a wait inside it.
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;
    std::atomic<bool> cancelled{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DL_Core)
};
