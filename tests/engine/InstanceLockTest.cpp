// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The per-user lock: where it is taken, that it fails closed, and whom a refused program names.
// Two takes in one process conflict as two processes do (each opens the lock file anew), so the
// second "program" here is a second take; qel_pedal.sh runs the same cases with real processes.

#include "platform/InstanceLock.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace K390;

namespace
{
/** Points HOME and XDG_RUNTIME_DIR at folders of the test, and puts them back afterwards. */
class InstanceLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto* name : { "HOME", "XDG_RUNTIME_DIR" })
            if (const char* value = std::getenv (name))
                saved[name] = value;

        home().createDirectory();
        runtime (1).createDirectory();
        runtime (2).createDirectory();
        useRuntime (1);
        ::setenv ("HOME", home().getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        for (auto* name : { "HOME", "XDG_RUNTIME_DIR" })
        {
            if (saved.count (name) != 0)
                ::setenv (name, saved[name].c_str(), 1);
            else
                ::unsetenv (name);
        }
    }

    juce::File home() const { return scratch / "home"; }
    juce::File runtime (int n) const { return scratch / ("run" + juce::String (n)); }
    juce::File homeLock() const { return home().getChildFile (".local/state/qel-tools/qel-tools.lock"); }

    void useRuntime (int n) { ::setenv ("XDG_RUNTIME_DIR", runtime (n).getFullPathName().toRawUTF8(), 1); }

    QelTest::ScratchFolder scratch;
    std::map<std::string, std::string> saved;
};

/** Takes the lock as `name`; the refusal's holder and problem in `other` and `problem`. */
std::unique_ptr<InstanceLock::Held> take (const juce::String& name, juce::String* other = nullptr,
                                          juce::String* problem = nullptr)
{
    juce::String holder, why;
    auto held = InstanceLock::take (name, holder, why);

    if (other != nullptr)
        *other = holder;

    if (problem != nullptr)
        *problem = why;

    return held;
}

/** A lock file held the way a program that has not yet written its name holds it. */
class RawHolder
{
public:
    RawHolder (const juce::File& file, const juce::String& content)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content, false, false, "\n");
        fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
        locked = fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0;
    }

    ~RawHolder() { ::close (fd); }

    void write (const juce::String& content) const
    {
        [[maybe_unused]] const auto written = ::pwrite (fd, content.toRawUTF8(), content.getNumBytesAsUTF8(), 0);
        [[maybe_unused]] const auto cut = ::ftruncate (fd, (off_t) content.getNumBytesAsUTF8());
    }

    int fd = -1;
    bool locked = false;
};

/** A pid no process has: above any pid_max Linux allows. */
constexpr const char* deadPid = "999999999";
} // namespace

TEST_F (InstanceLockTest, IsTakenInTheRuntimeFolderAndTheHomeAndNamesItsHolder)
{
    auto first = take ("qel-tools");
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getFiles(), juce::StringArray (runtime (1).getChildFile ("qel-tools.lock").getFullPathName(),
                                                     homeLock().getFullPathName()));

    const auto expected = "qel-tools " + juce::String ((int) ::getpid()) + "\n";
    EXPECT_EQ (runtime (1).getChildFile ("qel-tools.lock").loadFileAsString(), expected);
    EXPECT_EQ (homeLock().loadFileAsString(), expected);

    juce::String other, problem;
    EXPECT_EQ (take ("qel-pedal", &other, &problem), nullptr);
    EXPECT_EQ (other, "qel-tools");
    EXPECT_EQ (problem, "");

    first.reset();
    EXPECT_NE (take ("qel-pedal"), nullptr) << "released with its holder";
}

TEST_F (InstanceLockTest, FallsBackAndFailsClosed)
{
    const auto runtimeLock = runtime (1).getChildFile ("qel-tools.lock");

    struct Case
    {
        const char* what;
        bool runtimeUsable, homeUsable;
        bool taken;
        int filesHeld;
    };

    // A folder in the place of a lock file makes it impossible to open, for root as for anyone.
    const Case cases[] = {
        { "both usable", true, true, true, 2 },
        { "the runtime folder's lock cannot be opened: the home's", false, true, true, 1 },
        { "the home's lock cannot be opened: the runtime folder's", true, false, true, 1 },
        { "neither can be opened: refused", false, false, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        runtimeLock.deleteRecursively();
        homeLock().deleteRecursively();

        if (! c.runtimeUsable)
            runtimeLock.createDirectory();

        if (! c.homeUsable)
            homeLock().createDirectory();

        juce::String other, problem;
        auto held = take ("qel-tools", &other, &problem);
        EXPECT_EQ (held != nullptr, c.taken);
        EXPECT_EQ (held != nullptr ? (int) held->getFiles().size() : 0, c.filesHeld);

        if (c.taken)
        {
            juce::String second;
            EXPECT_EQ (take ("qel-pedal", &second), nullptr) << "the lock held is enough to refuse another";
            EXPECT_EQ (second, "qel-tools");
        }
        else
        {
            EXPECT_TRUE (problem.contains (runtimeLock.getFullPathName())) << problem;
            EXPECT_TRUE (problem.contains (homeLock().getFullPathName())) << problem;
            EXPECT_EQ (other, "");
        }
    }
}

TEST_F (InstanceLockTest, WithoutARuntimeFolderTheHomesLockIsTaken)
{
    ::unsetenv ("XDG_RUNTIME_DIR");
    auto held = take ("qel-tools");
    ASSERT_NE (held, nullptr);
    EXPECT_EQ (held->getFiles(), juce::StringArray (homeLock().getFullPathName()));
}

TEST_F (InstanceLockTest, TwoSessionsOfOneHomeDoNotBothRun)
{
    for (auto* name : { "qel-tools", "qel-pedal" })
    {
        SCOPED_TRACE (name);
        useRuntime (1);
        auto first = take (name);
        ASSERT_NE (first, nullptr);

        useRuntime (2);
        juce::String other;
        EXPECT_EQ (take ("qel-tools", &other), nullptr);
        EXPECT_EQ (other, name);
        EXPECT_FALSE (runtime (2).getChildFile ("qel-tools.lock").loadFileAsString().startsWith ("qel-tools"))
            << "the refused program wrote no name";
    }
}

TEST_F (InstanceLockTest, AHolderIsNamedOnlyOnceItHasWrittenItsName)
{
    const auto lock = runtime (1).getChildFile ("qel-tools.lock");
    const auto ownPid = juce::String ((int) ::getpid());

    struct Case
    {
        const char* what;
        juce::String content;
        juce::String named;
    };

    // What a refused program finds in the file of a holder that holds the lock.
    const Case cases[] = {
        { "a name left by a holder that has ended", "qel-tools " + juce::String (deadPid) + "\n", "" },
        { "nothing yet", "", "" },
        { "half a line", "qel-pe", "" },
        { "a name without its process", "qel-tools\n", "" },
        { "the holder's own line", "qel-pedal " + ownPid + "\n", "qel-pedal" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const RawHolder holder (lock, c.content);
        ASSERT_TRUE (holder.locked);

        juce::String other;
        EXPECT_EQ (take ("qel-pedal", &other), nullptr);
        EXPECT_EQ (other, c.named);
    }

    // The holder writes its name while the refused program looks: it is found.
    const RawHolder late (lock, "qel-tools " + juce::String (deadPid) + "\n");
    std::thread writer (
        [&late, &ownPid]
        {
            juce::Thread::sleep (60);
            late.write ("qel-pedal " + ownPid + "\n");
        });

    juce::String other;
    EXPECT_EQ (take ("qel-tools", &other), nullptr);
    writer.join();
    EXPECT_EQ (other, "qel-pedal");
}
