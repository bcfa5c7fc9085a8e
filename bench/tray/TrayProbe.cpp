// Starts a tray program under the current X display, waits for its tray icon to be embedded by
// the panel, then watches it idle. Prints, one "key value" per line:
//
//   startup_ms       exec to the icon's window being embedded (reparented away from the root)
//                    and mapped
//   rss_kb           resident memory after the settle time
//   wakeups_per_s    voluntary context switches of all its threads per second over the watch
//                    time: each is a thread going to sleep, so a wake-up follows it
//   preempted_per_s  involuntary context switches (the scheduler taking the processor away)
//   cpu_percent      CPU time of all its threads over the watch time, in percent of one core
//
//   TrayProbe [--settle SECONDS] [--watch SECONDS] -- PROGRAM [ARGUMENT...]
//
// bench/tray-idle.sh runs it against zy and against a bare Qt tray program.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return result;
}

std::optional<uint32_t> windowPid(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t pidAtom)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<uint32_t> pid;
    if (reply && xcb_get_property_value_length(reply) == 4)
        pid = *static_cast<uint32_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return pid;
}

bool viewable(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t *reply
        = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return result;
}

// A window of the process that sits below some other client's window (the panel) and is shown.
bool embedded(xcb_connection_t *connection, xcb_window_t parent, xcb_window_t root, pid_t pid, xcb_atom_t pidAtom)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr);
    if (!tree)
        return false;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        const xcb_window_t child = children[i];
        if (parent != root && windowPid(connection, child, pidAtom) == uint32_t(pid) && viewable(connection, child))
            found = true;
        else
            found = embedded(connection, child, root, pid, pidAtom);
    }
    std::free(tree);
    return found;
}

struct Usage
{
    unsigned long long cpuNs = 0;
    unsigned long long voluntary = 0;
    unsigned long long involuntary = 0;
};

// Summed over every thread: time on a CPU (schedstat, in ns) and context switches.
Usage usage(pid_t pid)
{
    Usage total;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return total;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string base = tasks + "/" + entry->d_name;
        std::ifstream schedstat(base + "/schedstat");
        unsigned long long ns = 0;
        if (schedstat >> ns)
            total.cpuNs += ns;
        std::ifstream status(base + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total.voluntary += std::stoull(line.substr(line.find(':') + 1));
            else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total.involuntary += std::stoull(line.substr(line.find(':') + 1));
        }
    }
    closedir(dir);
    return total;
}

long rssKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

}

int main(int argc, char **argv)
{
    double settle = 30;
    double watch = 30;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string arg = argv[first];
        if (arg == "--settle" && first + 1 < argc)
            settle = std::atof(argv[++first]);
        else if (arg == "--watch" && first + 1 < argc)
            watch = std::atof(argv[++first]);
        else if (arg == "--") {
            ++first;
            break;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: TrayProbe [--settle S] [--watch S] -- PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "TrayProbe: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");

    pid_t pid = 0;
    const auto start = Clock::now();
    if (posix_spawn(&pid, argv[first], nullptr, nullptr, argv + first, environ) != 0) {
        std::fprintf(stderr, "TrayProbe: cannot start %s\n", argv[first]);
        return 2;
    }
    std::optional<double> startupMs;
    while (Clock::now() - start < std::chrono::seconds(10)) {
        if (embedded(connection, root, root, pid, pidAtom)) {
            startupMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "TrayProbe: %s ended early\n", argv[first]);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (!startupMs) {
        std::fprintf(stderr, "TrayProbe: no tray icon within 10 s\n");
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return 1;
    }
    std::printf("startup_ms %.1f\n", *startupMs);
    std::fflush(stdout);

    std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    std::printf("rss_kb %ld\n", rssKb(pid));
    const Usage before = usage(pid);
    const auto from = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(watch));
    const Usage after = usage(pid);
    const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
    std::printf("wakeups_per_s %.2f\n", double(after.voluntary - before.voluntary) / seconds);
    std::printf("preempted_per_s %.2f\n", double(after.involuntary - before.involuntary) / seconds);
    std::printf("cpu_percent %.4f\n", double(after.cpuNs - before.cpuNs) / 1e9 / seconds * 100);

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    xcb_disconnect(connection);
    return 0;
}
