#include "platform/linux/BrowserBridgeLinux.h"

#include "platform/linux/AtspiBrowser.h"
#include "platform/linux/AtspiBus.h"

#include <QHash>
#include <QSet>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

namespace {

// Enough for any real process table; a /proc that goes on beyond it is not read further.
constexpr int maxProcesses = 100000;
// The kernel keeps at most 15 bytes of a program name in "comm".
constexpr qsizetype commLength = 15;

const QHash<QString, QStringList> &namesByApp()
{
    static const QHash<QString, QStringList> table = [] {
        const QStringList chrome { QStringLiteral("chrome") };
        const QStringList chromium { QStringLiteral("chromium"), QStringLiteral("chromium-browser") };
        const QStringList brave { QStringLiteral("brave") };
        const QStringList edge { QStringLiteral("msedge") };
        const QStringList vivaldi { QStringLiteral("vivaldi-bin") };
        const QStringList opera { QStringLiteral("opera") };
        const QStringList firefox { QStringLiteral("firefox"), QStringLiteral("firefox-bin"),
            QStringLiteral("firefox-esr") };
        const QStringList zen { QStringLiteral("zen"), QStringLiteral("zen-bin") };
        const QStringList librewolf { QStringLiteral("librewolf") };
        // The Flatpak ids of Chrome, Brave and Vivaldi are also their reverse-DNS ids.
        return QHash<QString, QStringList> {
            { QStringLiteral("google-chrome"), chrome },
            { QStringLiteral("google-chrome-beta"), chrome },
            { QStringLiteral("google-chrome-unstable"), chrome },
            { QStringLiteral("com.google.Chrome"), chrome },
            { QStringLiteral("chromium"), chromium },
            { QStringLiteral("chromium-browser"), chromium },
            { QStringLiteral("org.chromium.Chromium"), chromium },
            { QStringLiteral("brave-browser"), brave },
            { QStringLiteral("brave-browser-beta"), brave },
            { QStringLiteral("brave-browser-nightly"), brave },
            { QStringLiteral("com.brave.Browser"), brave },
            { QStringLiteral("microsoft-edge"), edge },
            { QStringLiteral("microsoft-edge-beta"), edge },
            { QStringLiteral("microsoft-edge-dev"), edge },
            { QStringLiteral("com.microsoft.Edge"), edge },
            { QStringLiteral("vivaldi-stable"), vivaldi },
            { QStringLiteral("vivaldi-snapshot"), vivaldi },
            { QStringLiteral("com.vivaldi.Vivaldi"), vivaldi },
            { QStringLiteral("opera"), opera },
            { QStringLiteral("com.opera.Opera"), opera },
            { QStringLiteral("firefox"), firefox },
            { QStringLiteral("firefox-esr"), firefox },
            { QStringLiteral("firefox-developer-edition"), firefox },
            { QStringLiteral("org.mozilla.firefox"), firefox },
            { QStringLiteral("org.mozilla.firefoxdeveloperedition"), firefox },
            { QStringLiteral("app.zen-browser.zen"), zen },
            { QStringLiteral("librewolf"), librewolf },
            { QStringLiteral("io.gitlab.librewolf-community"), librewolf },
        };
    }();
    return table;
}

// The short program name the kernel keeps for the process; empty when unreadable.
QString commOf(int procFd, const char *pid)
{
    char path[288]; // a directory entry name is at most 255 bytes
    std::snprintf(path, sizeof path, "%s/comm", pid);
    const int fd = ::openat(procFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::array<char, 64> buffer {};
    const ssize_t length = ::read(fd, buffer.data(), buffer.size() - 1);
    ::close(fd);
    if (length <= 0)
        return {};
    QString name = QString::fromLocal8Bit(buffer.data(), length);
    if (name.endsWith(QLatin1Char('\n')))
        name.chop(1);
    return name;
}

// The file name of the program the process runs; empty when it cannot be read (another
// user's process, a kernel thread).
QString executableOf(int procFd, const char *pid)
{
    char path[288]; // a directory entry name is at most 255 bytes
    std::snprintf(path, sizeof path, "%s/exe", pid);
    std::array<char, 4096> target {};
    const ssize_t length = ::readlinkat(procFd, path, target.data(), target.size() - 1);
    if (length <= 0)
        return {};
    QString file = QString::fromLocal8Bit(target.data(), length);
    // A program replaced by an update while it runs still counts as itself.
    const QLatin1String deleted(" (deleted)");
    if (file.endsWith(deleted))
        file.chop(deleted.size());
    return file.section(QLatin1Char('/'), -1);
}

bool isPid(const char *name)
{
    if (!*name)
        return false;
    for (const char *c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

} // namespace

QStringList BrowserBridgeLinux::processNames(const QString &appId)
{
    return namesByApp().value(appId);
}

namespace {

// Scans /proc for the user's own processes of a browser; stops at the first when `firstOnly`.
QList<qint32> scanProcesses(const QString &appId, bool firstOnly)
{
    QList<qint32> found;
    const QStringList names = BrowserBridgeLinux::processNames(appId);
    if (names.isEmpty())
        return found;
    QStringList shortNames;
    for (const QString &name : names)
        shortNames.append(name.left(commLength));

    const std::unique_ptr<DIR, int (*)(DIR *)> proc(::opendir("/proc"), ::closedir);
    if (!proc)
        return found;
    const int procFd = ::dirfd(proc.get());
    const uid_t me = ::getuid();
    int seen = 0;
    while (const dirent *entry = ::readdir(proc.get())) {
        if (++seen > maxProcesses)
            break;
        if (!isPid(entry->d_name))
            continue;
        // Only the user's own browser counts: another account's is not theirs to read.
        struct stat info
        {
        };
        if (::fstatat(procFd, entry->d_name, &info, 0) != 0 || info.st_uid != me)
            continue;
        bool matches = shortNames.contains(commOf(procFd, entry->d_name));
        if (!matches) {
            const QString executable = executableOf(procFd, entry->d_name);
            matches = !executable.isEmpty() && names.contains(executable);
        }
        if (matches) {
            found.append(qint32(std::atoi(entry->d_name)));
            if (firstOnly)
                break;
        }
    }
    return found;
}

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

using Ref = AtspiBus::Ref;
using Outcome = AtspiBus::Outcome;

// The backoff's keys for the registry and for reaching the bus at all (bus names never start
// with a space): a bus that does not answer is left alone as well.
const QString registryKey = QStringLiteral(" registry");
const QString busKey = QStringLiteral(" bus");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// Walks the browsers' trees on the accessibility bus. It keeps the applications there with
// their processes and the window last read in each, so a steady read is three short calls.
// Lives on the bridge's own thread.
struct TabWalker
{
    struct App
    {
        qint32 pid = 0;
        // Chromium builds its accessibility tree only once a client has asked for its address.
        bool woken = false;
        // The window (frame) read last.
        QString frame;
    };

    AtspiBus bus;
    AtspiBrowser::Backoff backoff { monotonicMs };
    quint64 generation = 0;
    QHash<QString, App> apps;

    // Up and caught up with a new connection; false without an accessibility bus.
    bool connect(const QDeadlineTimer &deadline)
    {
        if (!backoff.allows(registryKey) || !backoff.allows(busKey))
            return false;
        if (!bus.connect(deadline)) {
            backoff.failed(busKey);
            return false;
        }
        if (bus.generation() != generation) {
            generation = bus.generation();
            apps.clear();
            backoff.clear();
        }
        return true;
    }

    // A call of `service` ended this way: remembers a timeout and forgets what went away.
    // True when it answered.
    bool note(const QString &service, Outcome outcome)
    {
        switch (outcome) {
        case Outcome::answered:
            backoff.answered(service);
            return true;
        case Outcome::timedOut:
            backoff.failed(service);
            return false;
        case Outcome::gone:
            apps.remove(service);
            return false;
        case Outcome::failed:
            return false;
        }
        return false;
    }

    // Learns the registry's applications and their processes; false when it did not answer.
    bool refresh(const QDeadlineTimer &deadline)
    {
        Outcome outcome = Outcome::failed;
        const std::optional<QList<Ref>> list = bus.applications(deadline, &outcome);
        if (!list) {
            if (outcome == Outcome::timedOut)
                backoff.failed(registryKey);
            return false;
        }
        QSet<QString> present;
        for (const Ref &app : *list) {
            present.insert(app.service);
            if (apps.contains(app.service))
                continue;
            const std::optional<qint32> pid = bus.processOf(deadline, app.service, &outcome);
            if (!pid) {
                if (outcome == Outcome::timedOut) {
                    backoff.failed(registryKey);
                    return false;
                }
                continue;
            }
            apps.insert(app.service, App { *pid, false, {} });
        }
        for (auto it = apps.begin(); it != apps.end();) {
            if (present.contains(it.key()))
                ++it;
            else
                it = apps.erase(it);
        }
        return true;
    }

    QStringList appsOf(const QList<qint32> &pids) const
    {
        QStringList found;
        for (auto it = apps.cbegin(); it != apps.cend(); ++it) {
            if (pids.contains(it->pid))
                found.append(it.key());
        }
        found.sort();
        return found;
    }

    // The bus connections of this browser: the one of the front window's process, else (no
    // process, or one in another process namespace) every one of the browser's processes.
    QStringList candidates(const QString &appId, qint32 pid, const QDeadlineTimer &deadline)
    {
        if (pid > 0) {
            const QStringList cached = appsOf({ pid });
            if (!cached.isEmpty())
                return cached;
        }
        if (!refresh(deadline))
            return {};
        if (pid > 0) {
            const QStringList found = appsOf({ pid });
            if (!found.isEmpty())
                return found;
        }
        return appsOf(BrowserBridgeLinux::processIds(appId));
    }

    struct Frame
    {
        QString path;
        bool active = false;
    };

    // The application's active window, else the one read last (when it is still there).
    // Empty when there is none or the application did not answer.
    Frame frameOf(const QString &service, AtspiBrowser::Family family, const QDeadlineTimer &deadline)
    {
        Outcome outcome = Outcome::failed;
        if (family == AtspiBrowser::Family::chromium && !apps.value(service).woken) {
            outcome = bus.call(deadline, Ref { service, rootPath }, QStringLiteral("org.a11y.atspi.Application"),
                             QStringLiteral("GetApplicationBusAddress"))
                          .outcome;
            if (outcome == Outcome::timedOut || outcome == Outcome::gone) {
                note(service, outcome);
                return {};
            }
            apps[service].woken = true;
        }
        const QString last = apps.value(service).frame;
        bool lastLives = false;
        if (!last.isEmpty()) {
            const std::optional<QList<uint>> states = bus.states(deadline, Ref { service, last }, &outcome);
            if (outcome == Outcome::timedOut || outcome == Outcome::gone) {
                note(service, outcome);
                return {};
            }
            if (states && !AtspiBus::hasState(*states, AtspiBus::stateDefunct)) {
                if (AtspiBus::hasState(*states, AtspiBus::stateActive))
                    return { last, true };
                lastLives = true;
            }
        }
        const Frame fallback { lastLives ? last : QString(), false };
        const std::optional<QList<Ref>> windows = bus.children(deadline, Ref { service, rootPath }, &outcome);
        if (!note(service, outcome) || !windows)
            return fallback;
        for (const Ref &window : *windows) {
            if (window.path == last || window.service != service)
                continue;
            const std::optional<QList<uint>> states = bus.states(deadline, window, &outcome);
            if (outcome == Outcome::timedOut) {
                note(service, outcome);
                return {};
            }
            if (states && AtspiBus::hasState(*states, AtspiBus::stateActive))
                return { window.path, true };
        }
        return fallback;
    }

    // The window a read or close is about, as a connection and its frame: the active window of
    // the browser's process, else the window read last there.
    std::optional<Ref> window(const QString &appId, qint32 pid, const QDeadlineTimer &deadline)
    {
        const AtspiBrowser::Family family = AtspiBrowser::familyOf(appId);
        if (family == AtspiBrowser::Family::none || !connect(deadline))
            return std::nullopt;
        std::optional<Ref> fallback;
        for (const QString &service : candidates(appId, pid, deadline)) {
            // A browser that let a call run out is left alone for a while: a stopped or hung
            // one would otherwise cost the whole budget on every tick.
            if (!backoff.allows(service))
                continue;
            const Frame frame = frameOf(service, family, deadline);
            if (frame.path.isEmpty())
                continue;
            if (frame.active) {
                apps[service].frame = frame.path;
                return Ref { service, frame.path };
            }
            if (!fallback)
                fallback = Ref { service, frame.path };
        }
        return fallback;
    }

    // The host of the front tab; none when there is none, it is not ready or the browser did
    // not answer.
    std::optional<QString> read(const QString &appId, qint32 pid, const QDeadlineTimer &deadline)
    {
        const std::optional<Ref> frame = window(appId, pid, deadline);
        if (!frame)
            return std::nullopt;
        Outcome outcome = Outcome::failed;
        // The window embeds the document of its selected tab. Chromium answers with no
        // relation until its tree is built: not ready yet, the next read will do.
        const std::optional<QList<Ref>> documents = bus.related(deadline, *frame, AtspiBus::relationEmbeds, &outcome);
        if (!note(frame->service, outcome) || !documents || documents->isEmpty())
            return std::nullopt;
        const std::optional<QMap<QString, QString>> attributes
            = bus.attributes(deadline, documents->first(), QStringLiteral("org.a11y.atspi.Document"), &outcome);
        if (!note(frame->service, outcome) || !attributes)
            return std::nullopt;
        // The full address goes no further than this line.
        return AtspiBrowser::hostOf(attributes->value(AtspiBrowser::addressAttribute(AtspiBrowser::familyOf(appId))));
    }

    // Presses the close button of the front tab, once `mayPress` agrees; true when the
    // browser took it.
    bool close(const QString &appId, qint32 pid, const QDeadlineTimer &deadline, const std::function<bool()> &mayPress)
    {
        const std::optional<Ref> frame = window(appId, pid, deadline);
        if (!frame)
            return false;
        Outcome outcome = Outcome::failed;
        const std::optional<QList<Ref>> tabs
            = bus.matches(deadline, *frame, { AtspiBus::stateSelected }, { AtspiBus::rolePageTab }, &outcome);
        if (!note(frame->service, outcome) || !tabs)
            return false;

        // The first selected tab of the browser's own tab strip: a page's own tab widgets carry
        // the role they were given in "xml-roles", the browser's tabs do not.
        std::optional<Ref> tab;
        for (const Ref &candidate : *tabs) {
            const std::optional<QMap<QString, QString>> attributes
                = bus.attributes(deadline, candidate, QStringLiteral("org.a11y.atspi.Accessible"), &outcome);
            if (!note(frame->service, outcome) || !attributes)
                return false;
            if (!attributes->contains(QStringLiteral("xml-roles"))) {
                tab = candidate;
                break;
            }
        }
        if (!tab)
            return false;

        // Its close button: a shown push button, the one whose class names closing when the
        // browser gives classes (Chromium keeps a hidden mute button beside it), else the last.
        const std::optional<QList<Ref>> children = bus.children(deadline, *tab, &outcome);
        if (!note(frame->service, outcome) || !children)
            return false;
        std::optional<Ref> button;
        for (const Ref &child : *children) {
            const std::optional<uint> role = bus.role(deadline, child, &outcome);
            if (!note(frame->service, outcome))
                return false;
            if (role != AtspiBus::rolePushButton)
                continue;
            const std::optional<QList<uint>> states = bus.states(deadline, child, &outcome);
            if (!note(frame->service, outcome) || !states)
                return false;
            if (!AtspiBus::hasState(*states, AtspiBus::stateShowing))
                continue;
            const std::optional<QMap<QString, QString>> attributes
                = bus.attributes(deadline, child, QStringLiteral("org.a11y.atspi.Accessible"), &outcome);
            if (!note(frame->service, outcome) || !attributes)
                return false;
            if (attributes->value(QStringLiteral("hidden")) == QLatin1String("true"))
                continue;
            button = child;
            if (attributes->value(QStringLiteral("class")).contains(QLatin1String("close"), Qt::CaseInsensitive))
                break;
        }
        if (!button || !mayPress())
            return false;
        const AtspiBus::Reply pressed
            = bus.call(deadline, *button, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), { 0 });
        if (!note(frame->service, pressed.outcome))
            return false;
        return pressed.arguments.isEmpty() || pressed.arguments.first().toBool();
    }

    // Whether none of these processes is on the bus; false when that cannot be told.
    bool unregistered(const QList<qint32> &pids, const QDeadlineTimer &deadline)
    {
        if (!connect(deadline) || !refresh(deadline))
            return false;
        return appsOf(pids).isEmpty();
    }
};

} // namespace

// Runs the walker on a thread of its own. The caller waits for at most the budget; a browser
// that answers late (Firefox right after a tab switch) finishes on the thread and is simply
// asked again at the next read, while one that does not answer at all keeps the thread busy,
// so the next reads return at once instead of waiting again.
struct BrowserBridgeLinux::Tabs
{
    enum class Kind {
        read,
        close,
        unregistered,
    };
    struct Job
    {
        Kind kind = Kind::read;
        QString appId;
        qint32 pid = 0;
        QList<qint32> pids;
    };
    struct Result
    {
        std::optional<QString> host;
        bool yes = false;
    };

    // A QThread rather than a bare one: Qt D-Bus keeps per-thread data that Qt then frees.
    Tabs()
        : thread(QThread::create([this] { run(); }))
    {
        thread->start();
    }

    // Does not wait for a browser: a call under way is abandoned, so the walk ends at once.
    ~Tabs()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
            if (bus)
                bus->abandon();
        }
        wake.notify_all();
        thread->wait();
    }

    // The job's result, or none when the thread was busy or the budget ran out.
    std::optional<Result> submit(const Job &job, bool closing = false)
    {
        std::unique_lock lock(mutex);
        if (pending)
            return std::nullopt;
        const int waitMs = closing ? closeBudget : budget;
        pending = job;
        abandoned = false;
        const quint64 number = ++submitted;
        wake.notify_all();
        if (!done.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return finished == number; })) {
            abandoned = true;
            return std::nullopt;
        }
        return result;
    }

    void forgetMissingBus()
    {
        const std::lock_guard lock(mutex);
        busFound = true;
    }

    void setWaits(int callerMs, int threadMs)
    {
        const std::lock_guard lock(mutex);
        budget = callerMs > 0 ? callerMs : budgetMs;
        closeBudget = callerMs > 0 ? callerMs : closeBudgetMs;
        patience = threadMs > 0 ? threadMs : patienceMs;
    }

private:
    void run()
    {
        TabWalker walker;
        std::unique_lock lock(mutex);
        bus = &walker.bus;
        for (;;) {
            wake.wait(lock, [&] { return stopping || (pending && !running); });
            if (stopping) {
                bus = nullptr;
                return;
            }
            const Job job = *pending;
            const int waitMs = patience;
            running = true;
            if (busFound) {
                walker.backoff.answered(busKey);
                busFound = false;
            }
            lock.unlock();

            // Longer than the caller waits: a browser busy for a moment is not taken for a hung one.
            const QDeadlineTimer deadline(waitMs);
            Result outcome;
            switch (job.kind) {
            case Kind::read:
                outcome.host = walker.read(job.appId, job.pid, deadline);
                break;
            case Kind::close:
                // A close the caller gave up on is not carried out behind its back.
                outcome.yes = walker.close(job.appId, job.pid, deadline, [this] {
                    const std::lock_guard guard(mutex);
                    return !abandoned;
                });
                break;
            case Kind::unregistered:
                outcome.yes = walker.unregistered(job.pids, deadline);
                break;
            }

            lock.lock();
            result = outcome;
            finished = submitted;
            pending.reset();
            running = false;
            done.notify_all();
        }
    }

    // The waits, which tests may hold (BrowserBridgeLinux::setWaits).
    int budget = budgetMs;
    int closeBudget = closeBudgetMs;
    int patience = patienceMs;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::optional<Job> pending;
    Result result;
    quint64 submitted = 0;
    quint64 finished = 0;
    bool running = false;
    bool abandoned = false;
    bool stopping = false;
    bool busFound = false;
    // The walker's bus while the thread runs, for the destructor to abandon its call.
    AtspiBus *bus = nullptr;
    std::unique_ptr<QThread> thread;
};

BrowserBridgeLinux::BrowserBridgeLinux(QObject *parent)
    : BrowserBridge(parent)
    , m_tabs(std::make_unique<Tabs>())
{ }

BrowserBridgeLinux::~BrowserBridgeLinux() = default;

void BrowserBridgeLinux::setWaits(int callerMs, int threadMs)
{
    m_tabs->setWaits(callerMs, threadMs);
}

QList<qint32> BrowserBridgeLinux::processIds(const QString &appId)
{
    return scanProcesses(appId, false);
}

bool BrowserBridgeLinux::isRunning(const QString &appId)
{
    return !scanProcesses(appId, true).isEmpty();
}

bool BrowserBridgeLinux::canRead(const QString &appId)
{
    return AtspiBrowser::familyOf(appId) != AtspiBrowser::Family::none;
}

BrowserBridge::TabRead BrowserBridgeLinux::frontTabHost(const QString &appId, qint32 pid)
{
    if (!canRead(appId))
        return {};
    const std::optional<Tabs::Result> done = m_tabs->submit({ Tabs::Kind::read, appId, pid, {} });
    TabRead read;
    if (done)
        read.host = done->host;
    return read;
}

bool BrowserBridgeLinux::closeFrontTab(const QString &appId, qint32 pid)
{
    if (!canRead(appId))
        return false;
    const std::optional<Tabs::Result> done = m_tabs->submit({ Tabs::Kind::close, appId, pid, {} }, true);
    return done && done->yes;
}

bool BrowserBridgeLinux::readingEnabled()
{
    const qint64 now = monotonicMs();
    if (!m_reading || now - m_reading->at >= stateReuseMs)
        m_reading = Known { AtspiBus::enabled(budgetMs), now };
    return m_reading->value;
}

bool BrowserBridgeLinux::enableReading()
{
    // The bus launcher may still have to start: a user's click can wait a little longer.
    if (!AtspiBus::enable(2000))
        return false;
    // Reading may start at once, even where no bus was found a moment ago.
    m_tabs->forgetMissingBus();
    m_reading = Known { true, monotonicMs() };
    m_restart.clear();
    return true;
}

bool BrowserBridgeLinux::needsRestart(const QString &appId)
{
    if (!canRead(appId) || !readingEnabled())
        return false;
    const qint64 now = monotonicMs();
    const auto known = m_restart.constFind(appId);
    if (known != m_restart.cend() && now - known->at < stateReuseMs)
        return known->value;
    const QList<qint32> pids = processIds(appId);
    bool restart = false;
    if (!pids.isEmpty()) {
        const std::optional<Tabs::Result> done = m_tabs->submit({ Tabs::Kind::unregistered, appId, 0, pids });
        restart = done && done->yes;
    }
    m_restart.insert(appId, Known { restart, now });
    return restart;
}
