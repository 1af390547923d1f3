// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// The pedal's audio through a real JACK server: the controller's own device path (the framework's
// ALSA and JACK device types, with the simulated pedal's MIDI) against `jackd -d dummy`, with a
// client standing in for the pedal as PipeWire's JACK shows it.

#include "support/AppRig.h"

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace K390;

namespace
{
/** The jackd program on the PATH, or an empty file. */
juce::File findJackd()
{
    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (const auto candidate =
                juce::File::getCurrentWorkingDirectory().getChildFile (folder).getChildFile ("jackd");
            candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;

    return {};
}

/** A JACK server of its own (a unique name, the dummy back end: no sound card), stopped when the
    test ends, and killed with the test program should that die first. Every wait is bounded. */
class JackServer
{
public:
    JackServer (const juce::File& jackd, int rate, const juce::File& logFile)
        : name ("qel-test-" + juce::String (::getpid()) + "-" + juce::String (rate) + "-"
                + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()))
    {
        const auto path = jackd.getFullPathName().toStdString();
        const auto serverName = name.toStdString();
        const auto rateText = std::to_string (rate);
        const auto logPath = logFile.getFullPathName().toStdString();

        pid = ::fork();

        if (pid == 0)
        {
            // The server goes with the test program, however that ends.
            ::prctl (PR_SET_PDEATHSIG, SIGKILL);
            const int log = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

            if (log >= 0)
            {
                ::dup2 (log, STDOUT_FILENO);
                ::dup2 (log, STDERR_FILENO);
            }

            ::execl (path.c_str(), "jackd", "--no-realtime", "--name", serverName.c_str(), "-d", "dummy", "--rate",
                     rateText.c_str(), "--period", "256", "--capture", "2", "--playback", "2", (char*) nullptr);
            ::_exit (127);
        }
    }

    ~JackServer()
    {
        if (pid <= 0)
            return;

        ::kill (pid, SIGTERM);

        for (int i = 0; i < 100 && ! reaped(); ++i)
            juce::Thread::sleep (50);

        if (! reaped())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    /** Waits (at most `ms`) until a client can connect; false when the server died or never answered. */
    bool waitUntilReady (int ms)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;

        while (pid > 0 && juce::Time::getMillisecondCounter() < end)
        {
            if (reaped())
                return false;

            jack_status_t status{};

            if (auto* client = jack_client_open (
                    "qel-test-probe", (jack_options_t) (JackNoStartServer | JackServerName), &status, name.toRawUTF8()))
            {
                jack_client_close (client);
                return true;
            }

            juce::Thread::sleep (50);
        }

        return false;
    }

    const juce::String name;

private:
    bool reaped()
    {
        if (exited)
            return true;

        exited = ::waitpid (pid, nullptr, WNOHANG) == pid;
        return exited;
    }

    pid_t pid = -1;
    bool exited = false;
};

/** The pedal as PipeWire's JACK shows it: a client named after the card, two capture ports
    carrying a tone (440 Hz at half of full scale) and two playback ports. */
class PedalClient
{
public:
    static constexpr float amplitude = 0.5f;

    explicit PedalClient (const juce::String& server)
    {
        jack_status_t status{};
        client = jack_client_open ("USB Audio CODEC",
                                   (jack_options_t) (JackNoStartServer | JackServerName | JackUseExactName), &status,
                                   server.toRawUTF8());

        if (client == nullptr)
            return;

        for (const char* port : { "capture_1", "capture_2" })
            captures.push_back (jack_port_register (client, port, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));

        for (const char* port : { "playback_1", "playback_2" })
            jack_port_register (client, port, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

        jack_set_process_callback (client, process, this);
        active = jack_activate (client) == 0;
    }

    ~PedalClient()
    {
        if (client == nullptr)
            return;

        jack_deactivate (client);
        jack_client_close (client);
    }

    bool isRunning() const { return client != nullptr && active; }

    /** Who reads the first capture port, e.g. "Qel Tools:in_1". */
    juce::StringArray readersOfCapture() const
    {
        juce::StringArray names;

        if (const char** ports = jack_port_get_all_connections (client, captures[0]))
        {
            for (auto** p = ports; *p != nullptr; ++p)
                names.add (*p);

            jack_free (ports);
        }

        return names;
    }

private:
    static int process (jack_nframes_t frames, void* arg)
    {
        auto& self = *static_cast<PedalClient*> (arg);
        const double step = 2.0 * juce::MathConstants<double>::pi * 440.0 / jack_get_sample_rate (self.client);

        for (auto* port : self.captures)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (port, frames));
            double phase = self.phase;

            for (jack_nframes_t i = 0; i < frames; ++i, phase += step)
                out[i] = amplitude * (float) std::sin (phase);
        }

        self.phase = std::fmod (self.phase + step * frames, 2.0 * juce::MathConstants<double>::pi);
        return 0;
    }

    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> captures;
    double phase = 0.0;
    bool active = false;
};

/** The real Linux audio device types (the framework's ALSA and JACK) with the simulated pedal's
    MIDI and presence: the application's device path without a pedal's USB audio. */
class RealAudioBackend : public QelTest::RigBackend
{
public:
    using RigBackend::RigBackend;

    void addAudioDeviceTypes (juce::AudioDeviceManager&) override {}
};

/** Points the JACK library at `server` for this process while it lives. */
class DefaultServer
{
public:
    explicit DefaultServer (const juce::String& server) { ::setenv ("JACK_DEFAULT_SERVER", server.toRawUTF8(), 1); }
    ~DefaultServer() { ::unsetenv ("JACK_DEFAULT_SERVER"); }
};

/** A JACK server of our own at one rate, made the default, with the pedal's client on it. */
struct JackWithPedal
{
    JackWithPedal (const juce::File& jackd, int rate) : server (jackd, rate, serverLog) {}
    ~JackWithPedal() { serverLog.deleteFile(); }

    /** Waits for the server, then starts the pedal's client on it; false when either fails. */
    bool start()
    {
        if (! server.waitUntilReady (10000))
            return false;

        useIt = std::make_unique<DefaultServer> (server.name);
        pedalClient = std::make_unique<PedalClient> (server.name);
        return pedalClient->isRunning();
    }

    juce::String serverLogText() const { return serverLog.loadFileAsString(); }

    const juce::File serverLog = juce::File::createTempFile ("jackd.log");
    JackServer server;
    std::unique_ptr<DefaultServer> useIt;
    std::unique_ptr<PedalClient> pedalClient;
};

/** The controller on RealAudioBackend in private folders. */
struct RealAudioRig
{
    RealAudioRig() { folders.createUserFolders(); }
    ~RealAudioRig() { controller.reset(); }

    InstController& start()
    {
        controller = std::make_unique<InstController> (backend, ui);
        return *controller;
    }

    juce::String logText() const
    {
        return folders.userFolder ("setting").getChildFile ("ErrLogP4v.log").loadFileAsString();
    }

    QelTest::TempFolders folders;
    Sim::SimPedal pedal;
    RealAudioBackend backend{ pedal };
    QelTest::HeadlessUi ui;
    std::unique_ptr<InstController> controller;
};
} // namespace

TEST (JackAudio, ThePedalAsAJackClientIsChosenProcessesBlocksAndItsInputMeterSeesTheTone)
{
    const auto jackd = findJackd();

    if (jackd == juce::File())
        GTEST_SKIP() << "jackd is not installed (Debian: apt install jackd2); this test needs a JACK server";

    JackWithPedal jack (jackd, 44100);
    ASSERT_TRUE (jack.start()) << jack.serverLogText();
    auto& pedalClient = *jack.pedalClient;

    RealAudioRig rig;
    auto& c = rig.start();

    ASSERT_TRUE (c.isPedalAttached());
    auto& devices = c.pedal().getAudioDeviceManager();
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << rig.logText();
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (devices.getCurrentAudioDevice()->getName(), "USB Audio CODEC");
    EXPECT_EQ (devices.getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);
    EXPECT_TRUE (DspMain::s_isConnected.load());
    EXPECT_TRUE (rig.logText().contains ("Audio: opened JACK \"USB Audio CODEC\".")) << rig.logText();

    // The application's JACK client carries its name, so a patchbay shows who reads the pedal.
    EXPECT_TRUE (pedalClient.readersOfCapture().contains ("Qel Tools:in_1"))
        << pedalClient.readersOfCapture().joinIntoString (", ");

    // Blocks run on JACK's thread; the input meter (511 at full scale, square-root law) reads the
    // tone's peak of one half on both channels.
    int meter[2] = { -1, -1 };
    const bool seen = QelTest::AppRig::waitFor (
        [&]
        {
            for (int ch = 0; ch < 2; ++ch)
                if (const int v = c.DirectCall (InstController::ReadInputPeak, ch, 0, 0, nullptr); v >= 0)
                    meter[ch] = v;

            return c.getDspMain()->getBlocksProcessed() >= 50 && meter[0] >= 0 && meter[1] >= 0;
        },
        10000);

    ASSERT_TRUE (seen) << "blocks " << c.getDspMain()->getBlocksProcessed();
    const int expected = (int) (511.0 * std::sqrt (PedalClient::amplitude));

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (meter[ch], expected, 8) << "channel " << ch;

    // The type that worked is remembered for the next start.
    rig.controller.reset();
    EXPECT_TRUE (rig.folders.userFolder ("setting")
                     .getChildFile ("QelToolsP4v.xml")
                     .loadFileAsString()
                     .contains ("<AudioDeviceType>JACK</AudioDeviceType>"));
    EXPECT_FALSE (DspMain::s_isConnected.load());
}

TEST (JackAudio, AJackServerAtAnotherRateIsPassedOverAndTheLogSaysWhy)
{
    const auto jackd = findJackd();

    if (jackd == juce::File())
        GTEST_SKIP() << "jackd is not installed (Debian: apt install jackd2); this test needs a JACK server";

    JackWithPedal jack (jackd, 48000);
    ASSERT_TRUE (jack.start()) << jack.serverLogText();
    auto& pedalClient = *jack.pedalClient;

    RealAudioRig rig;
    auto& c = rig.start();

    EXPECT_TRUE (c.isPedalAttached());
    EXPECT_EQ (c.pedal().getAudioDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (DspMain::s_isConnected.load());
    EXPECT_TRUE (pedalClient.readersOfCapture().isEmpty()) << "the probe let go of the pedal's ports";

    const auto log = rig.logText();
    EXPECT_TRUE (
        log.contains ("Audio: JACK \"USB Audio CODEC\" did not open: it runs at 48000 Hz, and the pedal at 44100 Hz."))
        << log;
    EXPECT_TRUE (log.contains (InstController::logAudioInit));
    EXPECT_TRUE (c.pedal().getAudioBusyNotice().isEmpty()) << "nothing was busy";
}
