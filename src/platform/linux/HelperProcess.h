#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>

#include <sys/types.h>

// The helper program (zy-helper) that does the work on other programs' files which may take
// unbounded time inside one library call (a calendar rule libical follows for minutes). It runs
// as a process of its own, so that Zy can always stop waiting for it: started on the first
// request in a process group of its own, with RLIMIT_AS set (and no core files), no descriptor of
// Zy's but one end of a socket pair as its standard input, and killed, group and all, when an
// answer is late, when it ends without one or when the answer is malformed. Each request may use
// cpuSeconds of processor time (RLIMIT_CPU, moved on before each request by what the helper used
// so far), so a helper that served many files never runs out on an innocent one. It goes with this
// object; a killed helper is reaped without waiting for it.
//
// Requests and answers are plain data: each a frame of a 4-byte length (big-endian) and that
// many bytes. A helper first says it is ready with an empty frame, once it has loaded what it
// needs: its start, which may take seconds on a loaded machine, is waited for on its own (at most
// startMs) and counts against no request's budget. Used from one thread at a time.
class HelperProcess
{
public:
    // Whether this build runs under AddressSanitizer, which reserves terabytes of address space
    // (no RLIMIT_AS then) and runs the helper a few times slower (longer budgets).
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool sanitized = true;
#else
    static constexpr bool sanitized = false;
#endif
#else
    static constexpr bool sanitized = false;
#endif

    // What a helper may hold: a request (a calendar file with its overhead), an answer.
    static constexpr qint64 maxRequestBytes = 8 * 1024 * 1024;
    static constexpr qint64 maxAnswerBytes = 32 * 1024 * 1024;
    // How long a new helper may take to say it is ready, in ms.
    static constexpr int startMs = 30000;
    // Seconds of processor time a helper may use for one request, and bytes of address space.
    static constexpr int cpuSeconds = 30;
    static constexpr qint64 addressSpaceBytes = qint64(2) * 1024 * 1024 * 1024;

    // `mode` is the helper's one argument: what work it does.
    explicit HelperProcess(QByteArray mode, QString program = defaultProgram());
    ~HelperProcess();
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    enum class Failure {
        none,
        cannotStart, // no helper program, or it could not be started (or never said it was ready)
        late, // no answer within the budget: killed
        ended, // ended or crashed without an answer, or answered with no frame
        canceled // `cancel` was set while waiting: killed
    };

    // Sends one request and waits for its answer while the helper has spent at most budgetMs on
    // it (after a new helper said it is ready): the processor time it used and the time it waited
    // for anything else, but not the time it waited for a processor, so a loaded machine does not
    // spend the budget of a helper at work. On a failure the helper is killed (the next request
    // starts a new one) and failure() says why.
    std::optional<QByteArray> exchange(
        const QByteArray &request, int budgetMs, const std::atomic_bool *cancel = nullptr);
    Failure failure() const
    {
        return m_failure;
    }

    // The processor time each request may take, in whole seconds; cpuSeconds unless set (tests).
    void setCpuSeconds(int seconds) { m_cpuSeconds = seconds; }
    // The helper's process id while one runs (its process group has the same id), else 0.
    pid_t pid() const { return m_pid; }

    // Called by the helper on itself, first thing: it can make no processes from then on (fork,
    // vfork and clone without CLONE_THREAD fail with EPERM; threads are still allowed). False
    // when the system refuses the filter.
    static bool forbidChildren();

    // The helper beside the program (as in the build folder), else lib/zy/zy-helper beside an
    // installed bin/zy, else (for the tests and benchmarks) the build folder's (BuildTree.h);
    // empty when there is none.
    static QString defaultProgram();

private:
    bool start();
    void stop();
    // Waits for a new helper's empty frame; why not, when it did not come.
    std::optional<Failure> awaitReady(const std::atomic_bool *cancel);
    // Gives the running helper cpuSeconds more of processor time than it used so far.
    void allowNextRequest();

    QByteArray m_mode;
    QString m_program;
    pid_t m_pid = 0;
    int m_socket = -1;
    bool m_ready = false;
    int m_cpuSeconds = cpuSeconds;
    Failure m_failure = Failure::none;
};
