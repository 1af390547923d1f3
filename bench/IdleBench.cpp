// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Qel Tools developers

// What the application costs while nobody touches it: the real `qel-tools --simulated-pedal`
// (the one beside this program) started as a child process with a fresh home, left alone, and
// measured from outside through /proc:
//   - floor: an empty window of the framework and nothing else (this program, run as
//     `qel-bench-idle --bare-window`): what any application with a window costs here at the least;
//   - idle: a fresh start (a Tool Set with one recorder), nothing playing;
//   - minimised: the same window iconified as a window manager does it (WM_STATE Iconic, unmapped);
//   - demo jam: `--demo-jam`, the rhythm machine and a recorder playing.
// Each phase waits for the main window and lets start-up settle, then counts the process's
// processor time (utime + stime) and every thread's context switches over the measured time.
//
//     xvfb-run -a qel-bench-idle [SECONDS] [--app PATH]
//
// Prints the process's share of one core (goal at idle: under 1 %) and, per thread name, its
// share and its wake-ups per second (voluntary context switches: the thread went to sleep and was
// woken again). JUCE's window peer repaints from a vertical blank timer of its own (100 Hz under
// Xvfb, which reports no refresh rate; the display's rate elsewhere); its wake-ups are in the
// "JUCE Timer" and main threads, and the floor shows them alone. The simulated pedal's audio
// thread ("qel-sim-audio") paces the blocks and runs the audio callback.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

int runBareWindow (int argc, char** argv);

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double goalPercent = 1.0;
constexpr int settleSeconds = 3;
constexpr int windowTimeoutSeconds = 60;

/** Processor time and context switches of one thread (or of the whole process). */
struct Sample
{
    std::string name;
    long long ticks = 0;     // utime + stime, in clock ticks
    long long voluntary = 0; // context switches the thread asked for by sleeping
};

std::optional<std::string> readFile (const fs::path& path)
{
    std::ifstream in (path);

    if (! in)
        return std::nullopt;

    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/** utime + stime from a stat line; the command name in parentheses may hold spaces. */
long long statTicks (const std::string& stat)
{
    const auto close = stat.rfind (')');

    if (close == std::string::npos)
        return 0;

    std::istringstream fields (stat.substr (close + 2));
    std::string field;
    long long utime = 0, stime = 0;

    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14)
            utime = std::atoll (field.c_str());
        else if (i == 15)
            stime = std::atoll (field.c_str());
    }

    return utime + stime;
}

long long voluntarySwitches (const std::string& status)
{
    constexpr const char* key = "\nvoluntary_ctxt_switches:";
    const auto at = status.find (key);
    return at == std::string::npos ? 0 : std::atoll (status.c_str() + at + std::strlen (key));
}

long long processTicks (pid_t pid)
{
    const auto stat = readFile ("/proc/" + std::to_string (pid) + "/stat");
    return stat ? statTicks (*stat) : 0;
}

/** Every thread of `pid` now, by thread id. */
std::map<long, Sample> threadSamples (pid_t pid)
{
    std::map<long, Sample> samples;
    std::error_code error;

    for (const auto& entry : fs::directory_iterator ("/proc/" + std::to_string (pid) + "/task", error))
    {
        const auto stat = readFile (entry.path() / "stat");
        const auto status = readFile (entry.path() / "status");
        auto name = readFile (entry.path() / "comm");

        if (! stat || ! status || ! name)
            continue;

        while (! name->empty() && name->back() == '\n')
            name->pop_back();

        samples[std::atol (entry.path().filename().c_str())] = { *name, statTicks (*stat),
                                                                 voluntarySwitches (*status) };
    }

    return samples;
}

//==============================================================================
/** The running application: a child process with its own home and runtime folder. */
class App
{
public:
    App (const std::string& program, const std::vector<std::string>& arguments)
    {
        char pattern[] = "/tmp/qel-bench-idle-XXXXXX";

        if (mkdtemp (pattern) == nullptr)
            return;

        folder = pattern;
        const auto home = folder / "home", runtime = folder / "runtime";
        fs::create_directories (home);
        fs::create_directories (runtime);
        fs::permissions (runtime, fs::perms::owner_all);

        std::vector<std::string> environment;

        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);

            // Nothing of the caller's own folders: a fresh user.
            if (entry.rfind ("HOME=", 0) != 0 && entry.rfind ("XDG_", 0) != 0)
                environment.push_back (entry);
        }

        environment.push_back ("HOME=" + home.string());
        environment.push_back ("XDG_RUNTIME_DIR=" + runtime.string());

        std::vector<char*> argv{ const_cast<char*> (program.c_str()) }, envp;

        for (const auto& a : arguments)
            argv.push_back (const_cast<char*> (a.c_str()));

        argv.push_back (nullptr);

        for (auto& e : environment)
            envp.push_back (e.data());

        envp.push_back (nullptr);

        log = folder / "output.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);

        if (posix_spawn (&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&actions);
    }

    ~App()
    {
        stop();

        if (! folder.empty())
        {
            std::error_code ignored;
            fs::remove_all (folder, ignored);
        }
    }

    bool isRunning()
    {
        if (pid <= 0)
            return false;

        int status = 0;

        if (waitpid (pid, &status, WNOHANG) == pid)
        {
            pid = -1;
            return false;
        }

        return true;
    }

    /** SIGTERM (the application's normal way out), then SIGKILL after ten seconds. */
    void stop()
    {
        if (! isRunning())
            return;

        kill (pid, SIGTERM);

        for (int i = 0; i < 100 && isRunning(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));

        if (isRunning())
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
            pid = -1;
        }
    }

    pid_t getPid() const noexcept { return pid; }

    std::string output() const { return readFile (log).value_or (""); }

private:
    fs::path folder, log;
    pid_t pid = -1;
};

//==============================================================================
/** The X side: finds the application's main window and iconifies it as a window manager would. */
class XDisplay
{
public:
    XDisplay() : display (XOpenDisplay (nullptr))
    {
        // Windows come and go while they are looked at (the splash): such errors are not fatal.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

        // A window manager makes WM_STATE before any window appears; the application reads the
        // iconified state only through an atom that existed when it started.
        if (display != nullptr)
            XInternAtom (display, "WM_STATE", False);
    }
    ~XDisplay()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const noexcept { return display != nullptr; }

    /** The viewable top-level window "Qel Tools" of `pid`, or 0. */
    Window findMainWindow (pid_t pid)
    {
        const Atom pidAtom = XInternAtom (display, "_NET_WM_PID", False);
        Window root = DefaultRootWindow (display), parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;

        if (XQueryTree (display, root, &root, &parent, &children, &count) == 0)
            return 0;

        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            XWindowAttributes attributes{};

            if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;

            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;

            if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                    &after, &data)
                    == Success
                && data != nullptr)
            {
                const bool ours =
                    items == 1 && format == 32 && (pid_t) * reinterpret_cast<unsigned long*> (data) == pid;
                XFree (data);

                // The title is UTF-8 (UTF8_STRING), which XFetchName does not return.
                XTextProperty name{};

                if (ours && XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
                {
                    if (std::string (reinterpret_cast<const char*> (name.value), name.nitems) == "Qel Tools")
                        found = children[i];

                    XFree (name.value);
                }
            }
        }

        if (children != nullptr)
            XFree (children);

        return found;
    }

    /** Iconified (true) or normal again: WM_STATE and the mapping, as a window manager sets them. */
    void setIconified (Window window, bool iconic)
    {
        const Atom state = XInternAtom (display, "WM_STATE", False);
        const long value[2] = { iconic ? IconicState : NormalState, 0 };
        XChangeProperty (display, window, state, state, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (value), 2);

        if (iconic)
            XUnmapWindow (display, window);
        else
            XMapWindow (display, window);

        XSync (display, False);
    }

private:
    Display* display;
};

//==============================================================================
struct Figures
{
    double percent = 0.0;
    std::vector<std::pair<std::string, Sample>> perName; // ticks and switches over the time
    double seconds = 0.0;
};

Figures measure (pid_t pid, int seconds)
{
    const auto before = threadSamples (pid);
    const auto ticksBefore = processTicks (pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for (std::chrono::seconds (seconds));
    const auto ticksAfter = processTicks (pid);
    const auto after = threadSamples (pid);
    const double elapsed = std::chrono::duration<double> (Clock::now() - t0).count();
    const double hz = (double) sysconf (_SC_CLK_TCK);

    Figures f;
    f.seconds = elapsed;
    f.percent = 100.0 * (double) (ticksAfter - ticksBefore) / hz / elapsed;

    std::map<std::string, Sample> byName;

    for (const auto& [tid, a] : after)
    {
        Sample d{ a.name, a.ticks, a.voluntary };

        // A thread that started during the measurement counts from zero.
        if (const auto b = before.find (tid); b != before.end())
        {
            d.ticks -= b->second.ticks;
            d.voluntary -= b->second.voluntary;
        }

        auto& sum = byName[a.name];
        sum.name = a.name;
        sum.ticks += d.ticks;
        sum.voluntary += d.voluntary;
    }

    for (const auto& [name, s] : byName)
        f.perName.emplace_back (name, s);

    std::sort (f.perName.begin(), f.perName.end(),
               [] (const auto& x, const auto& y) { return x.second.voluntary > y.second.voluntary; });
    return f;
}

void print (const char* phase, const Figures& f, bool withGoal)
{
    const double hz = (double) sysconf (_SC_CLK_TCK);
    std::printf ("\n%s: %.2f %% of one core over %.1f s", phase, f.percent, f.seconds);

    if (withGoal)
        std::printf (" (goal under %.0f %%: %s)", goalPercent, f.percent < goalPercent ? "met" : "NOT met");

    std::printf ("\n  %-20s %10s %12s\n", "thread", "% of core", "wake-ups/s");
    double total = 0.0;

    for (const auto& [name, s] : f.perName)
    {
        const double wakeups = (double) s.voluntary / f.seconds;
        total += wakeups;

        if (s.voluntary == 0 && s.ticks == 0)
            continue;

        std::printf ("  %-20s %10.2f %12.1f\n", name.c_str(), 100.0 * (double) s.ticks / hz / f.seconds, wakeups);
    }

    std::printf ("  %-20s %10s %12.1f\n", "(all threads)", "", total);
}

/** Starts the application, waits for its window, lets it settle and measures it. A start `atRest`
    (nothing playing) is held against the goal and then measured again iconified. Answers the
    first measurement; nothing when the program did not show its window or ended early. */
std::optional<Figures> run (const std::string& program, const std::vector<std::string>& arguments, int seconds,
                            bool atRest, const char* name)
{
    App app (program, arguments);
    XDisplay screen;

    if (app.getPid() <= 0)
    {
        std::fprintf (stderr, "qel-bench-idle: cannot start %s\n", program.c_str());
        return std::nullopt;
    }

    Window window = 0;
    const auto deadline = Clock::now() + std::chrono::seconds (windowTimeoutSeconds);

    while (window == 0 && Clock::now() < deadline && app.isRunning())
    {
        window = screen.findMainWindow (app.getPid());
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    if (window == 0)
    {
        std::fprintf (stderr, "qel-bench-idle: %s showed no main window; its output:\n%s\n", program.c_str(),
                      app.output().c_str());
        return std::nullopt;
    }

    std::this_thread::sleep_for (std::chrono::seconds (settleSeconds));
    const auto figures = measure (app.getPid(), seconds);
    print (name, figures, atRest);

    if (atRest)
    {
        screen.setIconified (window, true);
        std::this_thread::sleep_for (std::chrono::seconds (2));
        print ("  minimised", measure (app.getPid(), seconds), false);
        screen.setIconified (window, false);
    }

    if (! app.isRunning())
    {
        std::fprintf (stderr, "qel-bench-idle: the application ended during the measurement; its output:\n%s\n",
                      app.output().c_str());
        return std::nullopt;
    }

    return figures;
}

double threadPercent (const Figures& f, const std::string& name)
{
    for (const auto& [threadName, s] : f.perName)
        if (threadName == name)
            return 100.0 * (double) s.ticks / (double) sysconf (_SC_CLK_TCK) / f.seconds;

    return 0.0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc > 1 && std::string (argv[1]) == "--bare-window")
        return runBareWindow (argc, argv);

    int seconds = 20;
    std::string program;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);

        if (arg == "--help" || arg == "-h")
        {
            std::printf ("usage: qel-bench-idle [SECONDS] [--app PATH]\n"
                         "Measures an empty framework window, then qel-tools --simulated-pedal at rest,\n"
                         "minimised and with the demo jam (SECONDS each, 20 by default); needs a display\n"
                         "(run it under xvfb-run).\n");
            return 0;
        }

        if (arg == "--app" && i + 1 < argc)
            program = argv[++i];
        else if (std::atoi (arg.c_str()) > 0)
            seconds = std::atoi (arg.c_str());
        else
        {
            std::fprintf (stderr, "qel-bench-idle: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }

    if (program.empty())
        program = (fs::read_symlink ("/proc/self/exe").parent_path() / "qel-tools").string();

    if (! fs::exists (program))
    {
        std::fprintf (stderr, "qel-bench-idle: no application at %s\n", program.c_str());
        return 1;
    }

    // Open for the whole run: the display keeps the atoms made through it while a client is there.
    XDisplay display;

    if (! display.isOpen())
    {
        std::fprintf (stderr, "qel-bench-idle: needs a display (run it under xvfb-run)\n");
        return 1;
    }

    std::printf ("qel-tools --simulated-pedal left alone (%d s per phase, fresh home each start)\n", seconds);

    const auto self = fs::read_symlink ("/proc/self/exe").string();
    const auto floor = run (self, { "--bare-window" }, seconds, false, "floor: an empty framework window");
    const auto idle = run (program, { "--simulated-pedal" }, seconds, true, "idle");
    const auto jam = run (program, { "--simulated-pedal", "--demo-jam" }, seconds, false, "demo jam playing");

    if (floor && idle)
    {
        // What the application adds at rest to an empty window and to the simulated device's own
        // audio thread (which paces the blocks and runs the audio callback).
        const double audio = threadPercent (*idle, "qel-sim-audio");
        std::printf ("\nAt rest: %.2f %% = empty window %.2f %% + simulated audio thread %.2f %% + the rest %.2f %%\n",
                     idle->percent, floor->percent, audio, idle->percent - floor->percent - audio);
    }

    return floor && idle && jam ? 0 : 1;
}
