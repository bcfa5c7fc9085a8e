#include "platform/linux/HelperProcess.h"
#include "platform/linux/IcsExpansion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// The test program is its own stand-in helper: started with one of these modes as its argument,
// it says it is ready and answers on its standard input as zy-helper does, and misbehaves as the
// mode says.
namespace StandIn {

bool readAll(char *data, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::read(0, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::optional<QByteArray> readFrame()
{
    unsigned char header[4];
    if (!readAll(reinterpret_cast<char *>(header), 4))
        return std::nullopt;
    const quint32 length = quint32(header[0]) << 24 | quint32(header[1]) << 16 | quint32(header[2]) << 8 | header[3];
    QByteArray frame(qsizetype(length), Qt::Uninitialized);
    if (!readAll(frame.data(), length))
        return std::nullopt;
    return frame;
}

void writeFrame(const QByteArray &bytes)
{
    const quint32 length = quint32(bytes.size());
    const char header[4] = { char(length >> 24), char(length >> 16), char(length >> 8), char(length) };
    const QByteArray frame = QByteArray(header, 4) + bytes;
    for (qsizetype done = 0; done < frame.size();) {
        const ssize_t n = ::write(0, frame.constData() + done, size_t(frame.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ::_exit(3);
        done += n;
    }
}

[[noreturn]] void hang()
{
    for (;;)
        ::pause();
}

double cpuSeconds()
{
    struct timespec used = {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

// The first request makes a child that holds the socket and waits for good; the answer is its
// pid. Any later request is never answered.
int forks()
{
    writeFrame({});
    for (int requests = 0; readFrame(); ++requests) {
        if (requests > 0)
            hang();
        const pid_t child = ::fork();
        if (child == 0)
            hang();
        writeFrame(QByteArray::number(child));
    }
    return 0;
}

// Each request names the milliseconds of processor time to use before answering.
int burns()
{
    writeFrame({});
    while (const std::optional<QByteArray> request = readFrame()) {
        const double until = cpuSeconds() + request->toDouble() / 1000.0;
        volatile quint64 spin = 0;
        while (cpuSeconds() < until)
            spin = spin + 1;
        writeFrame("done");
    }
    return 0;
}

// The processor time the kernel holds RLIMIT_CPU against: the tick-counted user and system time
// (this process's CPUCLOCK_PROF clock).
double tickedSeconds()
{
    struct timespec used = {};
    ::clock_gettime(clockid_t(~unsigned(::getpid()) << 3), &used);
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

double wallSeconds()
{
    struct timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Each request names the milliseconds of tick-counted time to use before answering, used in
// slivers across the kernel's ticks: asleep between ticks, awake a moment before each until it
// has counted, so each tick is charged whole for a fraction of its time. The tick-counted time
// runs far ahead of the precise one, as it does by a few per cent on a loaded machine.
int ticks()
{
    writeFrame({});
    while (const std::optional<QByteArray> request = readFrame()) {
        const double until = tickedSeconds() + request->toDouble() / 1000.0;
        // A tick is seen where the count steps; its length is the step.
        double tick = 0;
        double counted = tickedSeconds();
        double stepped = 0;
        while (counted < until) {
            volatile quint64 spin = 0;
            double now = tickedSeconds();
            while (now == counted) {
                spin = spin + 1;
                now = tickedSeconds();
            }
            stepped = wallSeconds();
            tick = now - counted;
            counted = now;
            // Asleep until a little before the next tick.
            const double wake = stepped + tick - std::min(0.0005, tick / 4);
            struct timespec at = { time_t(wake), long((wake - double(time_t(wake))) * 1e9) };
            while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) { }
        }
        writeFrame("done");
    }
    return 0;
}

// Takes long to get ready, as a helper on a loaded machine may, then answers each request at once.
int startsSlowly()
{
    ::usleep(2500 * 1000);
    writeFrame({});
    while (readFrame())
        writeFrame("done");
    return 0;
}

// Answers once and then waits; any process may trace it.
int hangs()
{
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    writeFrame({});
    if (readFrame())
        writeFrame("ready");
    hang();
}

// What the helper can still do once it forbade itself children. The exit code names the first
// thing that went otherwise.
int noChildren()
{
    if (!HelperProcess::forbidChildren())
        return 10;
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    if (child > 0 || errno != EPERM)
        return 11;
    pid_t spawned = 0;
    char program[] = "/bin/true";
    char *argv[] = { program, nullptr };
    if (::posix_spawn(&spawned, program, nullptr, nullptr, argv, environ) == 0)
        return 12;
    bool ran = false;
    try {
        std::thread([&ran] { ran = true; }).join();
    } catch (...) {
        return 13;
    }
    return ran ? 0 : 14;
}

// Starts the real helper with one end of a socket, leaves a request on the other that keeps it
// busy for good (a rule that never occurs), tells the helper's pid and ends at once: most often
// before the helper got as far as asking to go with its starter.
int orphans()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return 10;
    const QByteArray program = QFile::encodeName(HelperProcess::defaultProgram());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    char mode[] = "calendar";
    char *argv[] = { const_cast<char *>(program.constData()), mode, nullptr };
    pid_t helper = 0;
    if (::posix_spawn(&helper, program.constData(), &actions, nullptr, argv, environ) != 0)
        return 11;
    IcsExpansion::Request request;
    request.from = QDateTime(QDate(2024, 3, 4), QTime(0, 0), Qt::UTC);
    request.to = request.from.addDays(1);
    request.fileName = QStringLiteral("never.ics");
    request.data = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:never\r\nDTSTART:20240101T090000Z\r\n"
                   "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\nSUMMARY:Never\r\nEND:VEVENT\r\n"
                   "END:VCALENDAR\r\n";
    const QByteArray body = IcsExpansion::encode(request);
    const quint32 length = quint32(body.size());
    const unsigned char header[4] = { uchar(length >> 24), uchar(length >> 16), uchar(length >> 8), uchar(length) };
    const QByteArray frame = QByteArray(reinterpret_cast<const char *>(header), 4) + body;
    if (::write(ends[0], frame.constData(), size_t(frame.size())) != frame.size())
        return 12;
    const QByteArray pid = QByteArray::number(helper) + '\n';
    if (::write(1, pid.constData(), size_t(pid.size())) != pid.size())
        return 13;
    ::_exit(0);
}

} // namespace StandIn

namespace {

bool gone(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return errno == ESRCH;
    // Ended but not yet collected by whoever took it over.
    QFile stat(QStringLiteral("/proc/") + QString::number(pid) + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype after = line.lastIndexOf(')');
    return after > 0 && line.mid(after + 2, 1) == "Z";
}

QByteArray statusLine(pid_t pid, const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/") + QString::number(pid) + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

} // namespace

class TestHelperProcess : public QObject
{
    Q_OBJECT

private slots:
    void killedHelperTakesItsChildren();
    void aSlowStartIsNoRequestsFault();
    void helperMakesNoChildren();
    void realHelperRunsAlone();
    void eachRequestGetsItsOwnProcessorTime_data();
    void eachRequestGetsItsOwnProcessorTime();
    void aLoadedMachineDoesNotSpendTheBudget();
    void killingNeverWaitsForTheEnd();
    void aHelperWhoseStarterEndedStaysNot();

private:
    static QString standIn() { return QCoreApplication::applicationFilePath(); }
};

void TestHelperProcess::killedHelperTakesItsChildren()
{
    std::optional<HelperProcess> helper(std::in_place, "forks", standIn());
    const std::optional<QByteArray> answer = helper->exchange("go", 10000);
    QVERIFY(answer);
    const pid_t child = pid_t(answer->toInt());
    QVERIFY(child > 0);
    const auto cleanUp = qScopeGuard([child] { ::kill(child, SIGKILL); });
    QVERIFY(!gone(child));

    // Late: the helper is killed, and the child it made goes with it.
    QVERIFY(!helper->exchange("again", 200));
    QCOMPARE(helper->failure(), HelperProcess::Failure::late);
    QTRY_VERIFY_WITH_TIMEOUT(gone(child), 10000);

    // The same when the helper goes with its owner.
    const std::optional<QByteArray> next = helper->exchange("go", 10000);
    QVERIFY(next);
    const pid_t nextChild = pid_t(next->toInt());
    QVERIFY(nextChild > 0);
    const auto cleanUpNext = qScopeGuard([nextChild] { ::kill(nextChild, SIGKILL); });
    helper.reset();
    QTRY_VERIFY_WITH_TIMEOUT(gone(nextChild), 10000);
}

// The helper's start is waited for on its own: a request's budget is for the request alone.
void TestHelperProcess::aSlowStartIsNoRequestsFault()
{
    HelperProcess helper("starts-slowly", standIn());
    QCOMPARE(helper.exchange("go", 1500), std::optional<QByteArray>("done"));
    QCOMPARE(helper.failure(), HelperProcess::Failure::none);
    QCOMPARE(helper.exchange("again", 1500), std::optional<QByteArray>("done"));
}

void TestHelperProcess::helperMakesNoChildren()
{
    QProcess process;
    process.start(standIn(), { QStringLiteral("no-children") });
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // 10: no filter; 11: fork worked; 12: posix_spawn worked; 13, 14: no thread.
    QCOMPARE(process.exitCode(), 0);
}

void TestHelperProcess::realHelperRunsAlone()
{
    const QString program = HelperProcess::defaultProgram();
    QVERIFY(!program.isEmpty());
    HelperProcess helper("calendar", program);
    IcsExpansion::Request request;
    request.from = QDateTime(QDate(2024, 3, 4), QTime(0, 0), Qt::UTC);
    request.to = request.from.addDays(1);
    request.fileName = QStringLiteral("cal.ics");
    request.data = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
    QVERIFY(helper.exchange(IcsExpansion::encode(request), 10000));
    const pid_t pid = helper.pid();
    QVERIFY(pid > 0);
    // A group of its own, and a filter on the calls that make processes.
    QCOMPARE(::getpgid(pid), pid);
    QCOMPARE(statusLine(pid, "Seccomp"), QByteArray("2"));
}

void TestHelperProcess::eachRequestGetsItsOwnProcessorTime_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QList<int>>("requests");
    QTest::addColumn<int>("answered");

    // Together far more than one request's second, each well within it.
    QTest::newRow("many short requests") << QByteArray("burns") << QList<int> { 400, 400, 400, 400 } << 4;
    QTest::newRow("one that runs on") << QByteArray("burns") << QList<int> { 600, 5000, 600 } << 1;
    // The kernel's count runs ahead of the precise clock: by the third request a limit set from
    // the precise time alone is passed within it.
    QTest::newRow("ticks counted ahead") << QByteArray("ticks") << QList<int> { 700, 700, 700 } << 3;
}

// RLIMIT_CPU counts a process's whole life; the helper's is moved on before each request, so the
// request that runs out is the one that used the time.
void TestHelperProcess::eachRequestGetsItsOwnProcessorTime()
{
    QFETCH(QByteArray, mode);
    QFETCH(QList<int>, requests);
    QFETCH(int, answered);
    HelperProcess helper(mode, standIn());
    helper.setCpuSeconds(1);
    // What each request met, for the message of a failing check: the helper's processor time on
    // the precise clock and on the kernel's tick-counted one (which the limit is held against, and
    // which runs ahead on a loaded machine), its limit as the request went out (the limit is
    // moved on as it goes), and how it ended.
    QStringList seen;
    const auto state = [&helper] {
        const pid_t pid = helper.pid();
        if (pid <= 0)
            return QStringLiteral("not started");
        clockid_t clock = 0;
        struct timespec used = {};
        struct timespec ticked = {};
        struct rlimit bound = {};
        if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0
            || ::clock_gettime(clockid_t(~unsigned(pid) << 3), &ticked) != 0
            || ::prlimit(pid, RLIMIT_CPU, nullptr, &bound) != 0)
            return QStringLiteral("gone");
        const auto seconds = [](const timespec &time) { return double(time.tv_sec) + double(time.tv_nsec) / 1e9; };
        return QStringLiteral("used %1 s (ticks %2 s) of %3 s")
            .arg(seconds(used), 0, 'f', 3)
            .arg(seconds(ticked), 0, 'f', 3)
            .arg(bound.rlim_cur == RLIM_INFINITY ? QStringLiteral("no limit") : QString::number(bound.rlim_cur));
    };
    int count = 0;
    HelperProcess::Failure failure = HelperProcess::Failure::none;
    for (const int ms : std::as_const(requests)) {
        const QString before = state();
        QElapsedTimer took;
        took.start();
        // Time on the wall is not what is limited here; a loaded machine may take long.
        const bool ok = helper.exchange(QByteArray::number(ms), 60000).has_value();
        seen.append(QStringLiteral("%1 ms (helper %2, before): %3 after %4 ms on the wall")
                        .arg(ms)
                        .arg(before)
                        .arg(ok ? QStringLiteral("answered") : QStringLiteral("failure %1").arg(int(helper.failure())))
                        .arg(took.elapsed()));
        if (!ok) {
            failure = helper.failure();
            break;
        }
        ++count;
    }
    const QByteArray transcript = seen.join(QLatin1String("; ")).toUtf8();
    QVERIFY2(count == answered, transcript.constData());
    QVERIFY2(failure == (count < requests.size() ? HelperProcess::Failure::ended : HelperProcess::Failure::none),
        transcript.constData());
}

// The budget is the helper's own time: what it waits for a processor on a loaded machine is not
// spent. Here the helper shares one processor with a thread of this program that the scheduler
// much prefers, so it waits far longer for the processor than it works.
void TestHelperProcess::aLoadedMachineDoesNotSpendTheBudget()
{
    HelperProcess helper("burns", standIn());
    // Started and ready before the machine is loaded: the start has a time of its own.
    QVERIFY(helper.exchange("0", 60000));
    const pid_t pid = helper.pid();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    QCOMPARE(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed))
        ++cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    QCOMPARE(::sched_setaffinity(pid, sizeof one, &one), 0);
    QCOMPARE(::setpriority(PRIO_PROCESS, id_t(pid), 19), 0);
    std::atomic_bool stop = false;
    std::thread busy([&stop, one] {
        ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
        while (!stop.load(std::memory_order_relaxed)) { }
    });
    const auto end = qScopeGuard([&] {
        stop = true;
        busy.join();
    });

    // 30 ms of work; a budget of 500 ms that the wall's time would spend several times over.
    constexpr int budgetMs = 500;
    QElapsedTimer wall;
    wall.start();
    const std::optional<QByteArray> answer = helper.exchange("30", budgetMs);
    const qint64 tookMs = wall.elapsed();
    QVERIFY2(answer, qPrintable(QStringLiteral("no answer after %1 ms on the wall").arg(tookMs)));
    QCOMPARE(*answer, QByteArray("done"));
    if (tookMs <= budgetMs)
        QSKIP("the scheduler did not keep the helper waiting here: the budget was not put to the test");
}

// A killed helper that cannot be collected yet (here one that another process traces, whose end
// only the tracer sees first) costs its owner no wait.
void TestHelperProcess::killingNeverWaitsForTheEnd()
{
    std::optional<HelperProcess> helper(std::in_place, "hangs", standIn());
    QVERIFY(helper->exchange("go", 10000));
    const pid_t pid = helper->pid();

    int attached[2];
    int release[2];
    QCOMPARE(::pipe2(attached, O_CLOEXEC), 0);
    QCOMPARE(::pipe2(release, O_CLOEXEC), 0);
    const pid_t tracer = ::fork();
    if (tracer == 0) {
        ::close(release[1]);
        char ok = ::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) == 0 ? 'y' : 'n';
        (void)!::write(attached[1], &ok, 1);
        // Holds the helper's end until the test lets it go, or for a minute at most, then lets
        // it go to its parent.
        struct pollfd told = { release[0], POLLIN, 0 };
        while (::poll(&told, 1, 60000) < 0 && errno == EINTR) { }
        ::_exit(0);
    }
    QVERIFY(tracer > 0);
    ::close(attached[1]);
    ::close(release[0]);
    const auto letGo = [&release] {
        if (release[1] >= 0)
            ::close(std::exchange(release[1], -1));
    };
    const auto reapTracer = qScopeGuard([tracer, &letGo] {
        letGo();
        ::waitpid(tracer, nullptr, 0);
    });
    char ok = 0;
    QCOMPARE(::read(attached[0], &ok, 1), ssize_t(1));
    ::close(attached[0]);
    if (ok != 'y')
        QSKIP("this system lets no process trace another");

    // Waiting for the helper to be collected would last as long as the tracer holds it: until
    // the test lets it go, or its minute is out. The owner returns while the tracer still holds
    // it, however slow the machine.
    helper.reset();
    QVERIFY2(::waitpid(tracer, nullptr, WNOHANG) == 0, "the owner waited for the killed helper to be collected");
    // Collected once the tracer lets go.
    letGo();
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0 && errno == ESRCH, 60000);
}

void TestHelperProcess::aHelperWhoseStarterEndedStaysNot()
{
    QProcess starter;
    starter.start(standIn(), { QStringLiteral("orphans") });
    QVERIFY(starter.waitForFinished(30000));
    QCOMPARE(starter.exitCode(), 0);
    const pid_t pid = pid_t(starter.readAllStandardOutput().trimmed().toInt());
    QVERIFY(pid > 0);
    const auto cleanUp = qScopeGuard([pid] { ::kill(pid, SIGKILL); });
    // Left to itself it would follow the rule until its processor time ran out.
    QTRY_VERIFY_WITH_TIMEOUT(gone(pid), 10000);
}

int main(int argc, char *argv[])
{
    if (argc == 2) {
        const QByteArray mode = argv[1];
        if (mode == "forks")
            return StandIn::forks();
        if (mode == "burns")
            return StandIn::burns();
        if (mode == "ticks")
            return StandIn::ticks();
        if (mode == "hangs")
            return StandIn::hangs();
        if (mode == "starts-slowly")
            return StandIn::startsSlowly();
        // Ended without the exit handlers: a sanitizer's leak check at the exit needs a process
        // of its own, which the filter refuses, and would fail the exit code.
        if (mode == "no-children")
            ::_exit(StandIn::noChildren());
        if (mode == "orphans")
            return StandIn::orphans();
    }
    QCoreApplication application(argc, argv);
    TestHelperProcess test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestHelperProcess.moc"
