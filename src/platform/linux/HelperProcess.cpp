#include "platform/linux/HelperProcess.h"

#include "platform/linux/BuildTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr char programName[] = "zy-helper";

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// The processor time the process has used so far; nothing where it cannot be read.
std::optional<std::chrono::nanoseconds> processorTime(pid_t pid)
{
    clockid_t clock = 0;
    struct timespec used = {};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0)
        return std::nullopt;
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// The processor time the kernel holds RLIMIT_CPU against: its tick-counted user and system time
// (the process's CPUCLOCK_PROF clock, which clock_getcpuclockid does not give). Nothing where it
// cannot be read.
std::optional<std::chrono::nanoseconds> tickCountedProcessorTime(pid_t pid)
{
    const clockid_t clock = clockid_t(~unsigned(pid) << 3);
    struct timespec used = {};
    if (::clock_gettime(clock, &used) != 0)
        return std::nullopt;
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// Whether the process is waiting for something other than a processor (asleep on a pipe, a
// lock or a timer, in a disk's wait, stopped): the state in /proc/<pid>/stat is neither running
// nor ready to run. Nothing where it cannot be read.
std::optional<bool> waitingForOtherThanAProcessor(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    text[n] = '\0';
    // The name in parentheses may hold anything; the state follows the last ')'.
    const char *after = std::strrchr(text, ')');
    if (!after || after[1] != ' ' || after[2] == '\0')
        return std::nullopt;
    return after[2] != 'R';
}

// A request's time as the helper lives it: the processor time it used, and the time it spent
// waiting for anything but a processor (looked at each time the time is asked for, which is at
// least every 50 ms while an answer is awaited). The time it waited, ready, for a processor,
// which a loaded machine takes and its work does not, is left out. Where the kernel does not
// tell, every moment counts.
class HelperTime
{
public:
    explicit HelperTime(pid_t pid)
        : m_pid(pid)
        , m_start(Clock::now())
        , m_lastLook(m_start)
        , m_processorAtStart(processorTime(pid))
    { }

    std::chrono::nanoseconds spent()
    {
        const Clock::time_point now = Clock::now();
        const std::optional<std::chrono::nanoseconds> processor = processorTime(m_pid);
        const std::optional<bool> waiting = waitingForOtherThanAProcessor(m_pid);
        if (!m_processorAtStart || !processor || !waiting)
            m_wall = true;
        if (m_wall)
            return now - m_start;
        // Since the last look, counted as the helper is now: a helper that went to sleep a
        // moment ago has its step counted whole, one that just woke up loses it.
        if (*waiting)
            m_waited += now - m_lastLook;
        m_lastLook = now;
        return *processor - *m_processorAtStart + m_waited;
    }

private:
    pid_t m_pid;
    Clock::time_point m_start;
    Clock::time_point m_lastLook;
    std::optional<std::chrono::nanoseconds> m_processorAtStart;
    std::chrono::nanoseconds m_waited { 0 };
    bool m_wall = false;
};

// Collects a killed child's exit. SIGKILL ends a process at once unless it is inside the kernel
// (a disk that does not answer); then a thread of its own waits for it, never the caller.
void reap(pid_t pid)
{
    pid_t done = 0;
    while ((done = ::waitpid(pid, nullptr, WNOHANG)) < 0 && errno == EINTR) { }
    if (done != 0)
        return;
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
    }).detach();
}

// The architecture the system call filter is written for.
#if defined(__x86_64__)
constexpr __u32 filterArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr __u32 filterArch = AUDIT_ARCH_AARCH64;
#endif

} // namespace

HelperProcess::HelperProcess(QByteArray mode, QString program)
    : m_mode(std::move(mode))
    , m_program(std::move(program))
{ }

HelperProcess::~HelperProcess()
{
    stop();
}

QString HelperProcess::defaultProgram()
{
    QStringList paths;
    if (QCoreApplication::instance()) {
        const QDir program(QCoreApplication::applicationDirPath());
        paths << program.filePath(QString::fromLatin1(programName))
              << program.filePath(QStringLiteral("../lib/zy/") + QString::fromLatin1(programName));
    }
    const QString tree = BuildTree::folder();
    if (!tree.isEmpty())
        paths << tree + QLatin1Char('/') + QString::fromLatin1(programName);
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return {};
}

bool HelperProcess::forbidChildren()
{
#if defined(__x86_64__) || defined(__aarch64__)
    // The low half of clone's flags, its first argument on both architectures (little-endian).
    constexpr __u32 flags = offsetof(struct seccomp_data, args[0]);
    constexpr __u32 allow = SECCOMP_RET_ALLOW;
    constexpr __u32 refuse = SECCOMP_RET_ERRNO | EPERM;
    // A jump's two numbers are how many instructions it passes over when the test holds and
    // when it does not.
    struct sock_filter program[] =
    {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, filterArch, 1, 0),
        // Calls of another ABI (32-bit ones) are all refused.
        BPF_STMT(BPF_RET | BPF_K, refuse),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
#if defined(__x86_64__)
        // The x32 calls, and the two that only make processes.
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refuse),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fork, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refuse),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_vfork, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, refuse),
#endif
        // clone3 keeps its flags in memory, out of the filter's sight: "not there" makes the C
        // library use clone.
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, allow),
        // clone makes a thread of this process, or nothing.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, flags),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, allow),
        BPF_STMT(BPF_RET | BPF_K, refuse),
    };
    const struct sock_fprog filter = { static_cast<unsigned short>(std::size(program)), program };
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
#else
    return false;
#endif
}

bool HelperProcess::start()
{
    if (m_program.isEmpty())
        return false;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;

    // The helper's end becomes its standard input (and output of answers); its standard output
    // and error lead nowhere, and every other descriptor is closed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // Handlers go with the exec anyway; what the starter ignores would stay ignored.
    sigset_t ignored;
    sigemptyset(&ignored);
    for (const int signal : { SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGTERM, SIGXCPU })
        sigaddset(&ignored, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &ignored);
    // A group of its own, so that whatever it started goes with it.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    const QByteArray path = QFile::encodeName(m_program);
    char *argv[] = { const_cast<char *>(path.constData()), m_mode.data(), nullptr };
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return false;
    }
    m_pid = pid;
    m_socket = ends[0];
    m_ready = false;

    // The limits are in place before the first request reaches it: it reads nothing until then.
    // A helper already gone (ESRCH) is found out by the exchange.
    const auto limit = [pid](enum __rlimit_resource resource, qint64 value) {
        const struct rlimit bound = { rlim_t(value), rlim_t(value) };
        return ::prlimit(pid, resource, &bound, nullptr) == 0 || errno == ESRCH;
    };
    // A helper that crashes or runs out of time leaves no core behind. Its processor time is
    // moved on before each request (allowNextRequest); until then the first request's.
    const auto firstRequest = [this, pid] {
        struct rlimit processor = {};
        if (::prlimit(pid, RLIMIT_CPU, nullptr, &processor) != 0)
            return errno == ESRCH;
        processor.rlim_cur = std::min(processor.rlim_max, rlim_t(std::max(1, m_cpuSeconds)));
        return ::prlimit(pid, RLIMIT_CPU, &processor, nullptr) == 0 || errno == ESRCH;
    };
    if (!firstRequest() || !limit(RLIMIT_CORE, 0) || (!sanitized && !limit(RLIMIT_AS, addressSpaceBytes))) {
        stop();
        return false;
    }
    return true;
}

void HelperProcess::allowNextRequest()
{
    // RLIMIT_CPU counts the helper's whole life: the next request may use m_cpuSeconds more than
    // what is used now (in whole seconds, rounded up). Past it the helper gets SIGXCPU and ends.
    // The kernel holds the limit against its own tick-counted time, which on a loaded machine
    // runs several per cent ahead of the precise clock: what is used is the later of the two, so
    // the drift of a long life is not taken from the next request. A helper already gone is
    // found out by the exchange; a clock that cannot be read leaves the limit where it was.
    const std::optional<std::chrono::nanoseconds> precise = processorTime(m_pid);
    struct rlimit bound = {};
    if (!precise || ::prlimit(m_pid, RLIMIT_CPU, nullptr, &bound) != 0)
        return;
    const std::chrono::nanoseconds used = std::max(*precise, tickCountedProcessorTime(m_pid).value_or(*precise));
    const auto whole = std::chrono::ceil<std::chrono::seconds>(used).count();
    const rlim_t wanted = rlim_t(whole) + rlim_t(std::max(1, m_cpuSeconds));
    // Only a privileged process may raise the hard limit; the soft one stays below it.
    bound.rlim_cur = std::min(wanted, bound.rlim_max);
    ::prlimit(m_pid, RLIMIT_CPU, &bound, nullptr);
}

void HelperProcess::stop()
{
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    if (m_pid > 0) {
        // Killed, not asked: it may be inside a call that never returns. Its group goes with it
        // (the group lives on while the helper is unreaped, so its id names nothing else).
        if (::kill(-m_pid, SIGKILL) != 0)
            ::kill(m_pid, SIGKILL);
        reap(m_pid);
        m_pid = 0;
    }
}

std::optional<HelperProcess::Failure> HelperProcess::awaitReady(const std::atomic_bool *cancel)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(startMs);
    char frame[4];
    size_t got = 0;
    while (got < sizeof frame) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return Failure::canceled;
        const int left = msLeft(deadline);
        if (left <= 0)
            return Failure::late;
        struct pollfd ready = { m_socket, POLLIN, 0 };
        const int n = ::poll(&ready, 1, std::min(left, 50));
        if (n < 0 && errno != EINTR)
            return Failure::ended;
        if (n <= 0)
            continue;
        const ssize_t received = ::recv(m_socket, frame + got, sizeof frame - got, MSG_DONTWAIT);
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (received <= 0)
            return Failure::ended;
        got += size_t(received);
    }
    if (frame[0] != 0 || frame[1] != 0 || frame[2] != 0 || frame[3] != 0)
        return Failure::ended;
    return std::nullopt;
}

std::optional<QByteArray> HelperProcess::exchange(
    const QByteArray &request, int budgetMs, const std::atomic_bool *cancel)
{
    m_failure = Failure::none;
    if (request.size() > maxRequestBytes) {
        m_failure = Failure::ended;
        return std::nullopt;
    }
    if (m_pid <= 0 && !start()) {
        m_failure = Failure::cannotStart;
        return std::nullopt;
    }
    if (!m_ready) {
        // A helper that ended or stayed silent before it was ready never saw the request.
        if (const std::optional<Failure> why = awaitReady(cancel)) {
            stop();
            m_failure = *why == Failure::canceled ? Failure::canceled : Failure::cannotStart;
            return std::nullopt;
        }
        m_ready = true;
    }
    allowNextRequest();
    HelperTime helperTime(m_pid);
    const auto budget = std::chrono::milliseconds(budgetMs);
    const auto fail = [this](Failure why) -> std::optional<QByteArray> {
        stop();
        m_failure = why;
        return std::nullopt;
    };
    // Waits for the socket in short steps, so that a cancel is seen soon.
    const auto wait = [&](short events) -> std::optional<Failure> {
        for (;;) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return Failure::canceled;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(budget - helperTime.spent()).count();
            if (left <= 0)
                return Failure::late;
            struct pollfd ready = { m_socket, events, 0 };
            const int n = ::poll(&ready, 1, int(std::min<qint64>(left, 50)));
            if (n < 0 && errno != EINTR)
                return Failure::ended;
            if (n > 0)
                return std::nullopt;
        }
    };

    // The length first, then the request itself, without a copy of it.
    const quint32 length = quint32(request.size());
    const char header[4] = { char(length >> 24), char(length >> 16), char(length >> 8), char(length) };
    for (const QByteArrayView part : { QByteArrayView(header, 4), QByteArrayView(request) }) {
        qsizetype sent = 0;
        while (sent < part.size()) {
            if (const std::optional<Failure> why = wait(POLLOUT))
                return fail(*why);
            const ssize_t n
                = ::send(m_socket, part.data() + sent, size_t(part.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (n <= 0)
                return fail(Failure::ended);
            sent += n;
        }
    }

    // The answer's length, then the answer, read straight into its place.
    const auto receive = [&](char *into, qint64 size) -> std::optional<Failure> {
        qint64 got = 0;
        while (got < size) {
            if (const std::optional<Failure> why = wait(POLLIN))
                return why;
            const ssize_t n = ::recv(m_socket, into + got, size_t(size - got), MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (n <= 0)
                return Failure::ended;
            got += n;
        }
        return std::nullopt;
    };
    unsigned char lengthBytes[4];
    if (const std::optional<Failure> why = receive(reinterpret_cast<char *>(lengthBytes), 4))
        return fail(*why);
    const qint64 expected = qint64(quint32(lengthBytes[0]) << 24 | quint32(lengthBytes[1]) << 16
        | quint32(lengthBytes[2]) << 8 | quint32(lengthBytes[3]));
    if (expected > maxAnswerBytes)
        return fail(Failure::ended);
    QByteArray answer(qsizetype(expected), Qt::Uninitialized);
    if (const std::optional<Failure> why = receive(answer.data(), expected))
        return fail(*why);
    return answer;
}
