/*
 * Tells whether another program is recording from a microphone or holding a camera open. Questions
 * are answered from cached flags, which readings finishing later on the event loop update. For the
 * microphone, `pactl subscribe` reports changes, and each reading lists the sources to find the
 * monitors, then the streams recording from the rest. For the camera, inotify events start a
 * settle timer, after which a thread looks through /proc for open video devices. A request made
 * while a reading runs is remembered and leads to one more reading afterwards.
 */
#include "platform/linux/MediaDevicesInUseLinux.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace {

// `pactl` answers in the user's language unless told otherwise; the event lines are matched.
QProcessEnvironment cLocale()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return environment;
}

// A listing that grows past this is killed and counts as failed, so a runaway answer cannot fill
// the memory.
constexpr qint64 maxListBytes = 8 * 1024 * 1024;

// Picks the process folders out of /proc, whose names are pids. An empty name is no number.
bool allDigits(const char *name)
{
    if (!*name)
        return false;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

// A stream or source index: a whole, non-negative JSON number.
std::optional<qint64> indexOf(const QJsonValue &value)
{
    // The default of -1 makes a missing or non-numeric value fail the range test. The upper bound
    // is 2 to the 53rd, up to which a double holds whole numbers exactly. So 12 is accepted, while
    // -1 and 4.5 are refused.
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > 9007199254740992.0 || number != std::floor(number))
        return std::nullopt;
    return qint64(number);
}

} // namespace

std::unique_ptr<MediaDevicesInUse> MediaDevicesInUse::create(QObject *parent)
{
    return std::make_unique<MediaDevicesInUseLinux>(parent);
}

MediaDevicesInUseLinux::MediaDevicesInUseLinux(QObject *parent)
    : MediaDevicesInUse(parent)
{
    // Each new start() restarts the timer, so a burst of events ends in a single scan,
    // cameraSettleMs after the last one.
    m_settle.setSingleShot(true);
    m_settle.setInterval(cameraSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &MediaDevicesInUseLinux::scanCamera);
}

MediaDevicesInUseLinux::~MediaDevicesInUseLinux()
{
    // A killed reader ends at once, and a running scan is short and bounded.
    for (QProcess *process : { m_subscription.data(), m_listing.data() }) {
        if (process) {
            // Disconnected before the kill, because waitForFinished() emits finished() and its
            // handler would work on an object being destroyed.
            process->disconnect(this);
            process->kill();
            process->waitForFinished(200);
        }
    }
    if (m_scan) {
        // The finished handler, which normally frees the thread, is cut off here, so the thread is
        // deleted by hand. The wait comes first because a QThread must not be destroyed while it
        // runs.
        m_scan->disconnect(this);
        m_scan->wait();
        delete m_scan.data();
    }
    if (m_inotify >= 0)
        ::close(m_inotify);
}

// --- Microphone -------------------------------------------------------------------------

bool MediaDevicesInUseLinux::microphoneInUse()
{
    // While the subscription lives, its events keep the flag current and nothing is started here.
    // Without it, a new subscription is tried every retryAfterMs, and between tries the state is
    // read again once it is staleAfterMs old. Either way the returned value is the last one known;
    // a reading started here serves later calls.
    if (!m_subscription && (!m_subscriptionTried.isValid() || m_subscriptionTried.elapsed() >= retryAfterMs))
        startSubscription();
    else if (!m_subscription && (!m_microphoneRead.isValid() || m_microphoneRead.elapsed() >= staleAfterMs))
        refreshMicrophone();
    return m_microphone;
}

void MediaDevicesInUseLinux::startSubscription()
{
    m_subscriptionTried.start();
    auto *process = new QProcess(this);
    process->setProcessEnvironment(cLocale());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, &MediaDevicesInUseLinux::subscriptionOutput);
    // Once the server goes away (or `pactl` is missing), answers are read on demand instead.
    auto ended = [this, process] {
        // This runs inside one of the process's own signals, so the process may only be deleted
        // later.
        process->deleteLater();
        m_subscription = nullptr;
    };
    connect(process, &QProcess::finished, this, ended);
    // A process that never started emits no finished(), so this case needs its own path. Other
    // errors are left to finished().
    connect(process, &QProcess::errorOccurred, this, [ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended();
    });
    // Set before start(), so that a failure reported during the call can still clear it.
    m_subscription = process;
    process->start(QStringLiteral("pactl"), { QStringLiteral("subscribe") });
    // The subscription tells only of changes, so the state at this moment has to be read once.
    refreshMicrophone();
}

void MediaDevicesInUseLinux::subscriptionOutput()
{
    if (!m_subscription)
        return;
    bool changed = false;
    // An incomplete line stays buffered until its rest arrives. However many events are waiting,
    // they lead to one refresh.
    while (m_subscription->canReadLine()) {
        if (isSourceEvent(m_subscription->readLine(512)))
            changed = true;
    }
    // A line longer than any event is junk; drop it rather than let it grow.
    if (m_subscription->bytesAvailable() > 512)
        m_subscription->readAll();
    if (changed)
        refreshMicrophone();
}

void MediaDevicesInUseLinux::refreshMicrophone()
{
    // Only one listing runs at a time. Five requests during a run set the same flag and cause one
    // further run, which sees the state after all of them.
    if (m_listing) {
        m_listAgain = true;
        return;
    }
    startListing({ QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("list"), QStringLiteral("sources") },
        &MediaDevicesInUseLinux::sourcesListed);
}

// Runs `pactl` with the arguments and hands its whole output to `done`. `ok` is false when the
// program could not start, failed, was killed at the time limit or wrote too much.
void MediaDevicesInUseLinux::startListing(
    const QStringList &arguments, void (MediaDevicesInUseLinux::*done)(bool, const QByteArray &))
{
    auto *process = new QProcess(this);
    process->setProcessEnvironment(cLocale());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto output = std::make_shared<QByteArray>();
    connect(process, &QProcess::readyReadStandardOutput, process, [process, output] {
        output->append(process->readAllStandardOutput());
        if (output->size() > maxListBytes)
            process->kill();
    });
    auto finish = [this, process, output, done](bool ok) {
        // Lets only the first report of this process through, so `done` is not called twice.
        if (m_listing != process)
            return;
        // Cleared before `done` runs, because `done` may start the next listing and store it here.
        m_listing = nullptr;
        process->deleteLater();
        (this->*done)(ok && output->size() <= maxListBytes, *output);
    };
    connect(process, &QProcess::finished, this, [process, output, finish](int code, QProcess::ExitStatus status) {
        // Takes what is still buffered when the process ends, so the JSON is complete.
        output->append(process->readAllStandardOutput());
        finish(status == QProcess::NormalExit && code == 0);
    });
    connect(process, &QProcess::errorOccurred, this, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    // The process is the timer's context, so the timer does nothing once the process is deleted. A
    // kill arrives in the finished handler as a crash, and so as a failed listing.
    QTimer::singleShot(processTimeoutMs, process, [process] { process->kill(); });
    m_listing = process;
    process->start(QStringLiteral("pactl"), arguments);
}

void MediaDevicesInUseLinux::sourcesListed(bool ok, const QByteArray &output)
{
    const std::optional<QSet<qint64>> monitors = ok ? monitorSources(output) : std::nullopt;
    // A failure is passed on to the last step, so that the flag, the time of reading and a waiting
    // request are dealt with in one place.
    if (!monitors) {
        sourceOutputsListed(false, {});
        return;
    }
    m_monitors = *monitors;
    startListing(
        { QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("list"), QStringLiteral("source-outputs") },
        &MediaDevicesInUseLinux::sourceOutputsListed);
}

void MediaDevicesInUseLinux::sourceOutputsListed(bool ok, const QByteArray &output)
{
    const std::optional<bool> recording
        = ok ? recordingStreams(output, m_monitors, QCoreApplication::applicationPid()) : std::nullopt;
    // A failed reading counts as not recording. The time is noted even then, which spaces out the
    // readings made on demand.
    m_microphone = recording.value_or(false);
    m_microphoneRead.start();
    if (std::exchange(m_listAgain, false))
        refreshMicrophone();
}

// An empty set means there are no monitors; nothing at all means the output was not a JSON array.
std::optional<QSet<qint64>> MediaDevicesInUseLinux::monitorSources(const QByteArray &sourcesJson)
{
    const QJsonDocument document = QJsonDocument::fromJson(sourcesJson);
    if (!document.isArray())
        return std::nullopt;
    QSet<qint64> monitors;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject source = value.toObject();
        const std::optional<qint64> index = indexOf(source.value(QStringLiteral("index")));
        if (!index)
            continue;
        // "monitor_source" names the output a monitor listens to; it is empty for real inputs.
        const bool monitor = !source.value(QStringLiteral("monitor_source")).toString().isEmpty()
            || source.value(QStringLiteral("properties")).toObject().value(QStringLiteral("device.class")).toString()
                == QLatin1String("monitor");
        if (monitor)
            monitors.insert(*index);
    }
    return monitors;
}

// True at the first stream that passes every test below. With monitors {1}, a stream on source 1
// is passed over as a recording of the speakers' sound, while a running one on source 2 from
// another process gives true.
std::optional<bool> MediaDevicesInUseLinux::recordingStreams(
    const QByteArray &sourceOutputsJson, const QSet<qint64> &monitors, qint64 ownPid)
{
    const QJsonDocument document = QJsonDocument::fromJson(sourceOutputsJson);
    if (!document.isArray())
        return std::nullopt;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject stream = value.toObject();
        const std::optional<qint64> source = indexOf(stream.value(QStringLiteral("source")));
        if (!source || monitors.contains(*source))
            continue;
        // A corked stream is paused and takes in no sound.
        if (stream.value(QStringLiteral("corked")).toBool())
            continue;
        // Volume meters (pavucontrol and the like) read peaks only; they are not someone talking.
        if (stream.value(QStringLiteral("resample_method")).toString() == QLatin1String("peaks"))
            continue;
        const QJsonObject properties = stream.value(QStringLiteral("properties")).toObject();
        bool numeric = false;
        // The pid is a string in the properties. A stream without a readable one is not taken for
        // our own and counts as recording.
        const qint64 pid = properties.value(QStringLiteral("application.process.id")).toString().toLongLong(&numeric);
        if (numeric && pid == ownPid)
            continue;
        return true;
    }
    return false;
}

// The "#" matters: " on source #" alone would miss source-output events, and lines about sinks or
// clients match neither pattern.
bool MediaDevicesInUseLinux::isSourceEvent(QByteArrayView line)
{
    // "Event 'new' on source-output #12", "Event 'change' on source #1"
    return line.startsWith("Event ") && (line.contains(" on source-output #") || line.contains(" on source #"));
}

// --- Camera -----------------------------------------------------------------------------

bool MediaDevicesInUseLinux::cameraInUse()
{
    // The first question sets up the watches and starts a scan. After that, events start the
    // scans, and the age of the answer matters only if some watch is missing.
    if (!m_cameraWatchTried) {
        startCameraWatch();
        scanCamera();
    } else if ((m_inotify < 0 || m_devWatch < 0 || m_unwatchedDevices > 0)
        && (!m_cameraRead.isValid() || m_cameraRead.elapsed() >= staleAfterMs)) {
        // Some opening or closing would go unseen: read again when the answer is old.
        scanCamera();
    }
    return m_camera;
}

void MediaDevicesInUseLinux::startCameraWatch()
{
    // Set even when the setup fails, so it is not tried again; cameraInUse() then relies on
    // repeated scans.
    m_cameraWatchTried = true;
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0)
        return;
    // New and removed devices, then each device's opens and closes.
    m_devWatch = ::inotify_add_watch(m_inotify, "/dev", IN_CREATE | IN_DELETE | IN_ONLYDIR);
    m_inotifyNotifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
    connect(m_inotifyNotifier, &QSocketNotifier::activated, this, &MediaDevicesInUseLinux::inotifyReady);
    // Called after the /dev watch is in place, so a device that appears meanwhile is either found
    // by the listing or reported as created.
    watchVideoDevices();
}

// Runs again whenever a video device comes or goes. Adding a watch for a device already watched
// just updates the existing one, so the whole list can be gone through each time and the count
// begun anew.
void MediaDevicesInUseLinux::watchVideoDevices()
{
    // Device nodes are not regular files, and QDir lists them only with the System filter.
    const QStringList devices
        = QDir(QStringLiteral("/dev")).entryList({ QStringLiteral("video*") }, QDir::System | QDir::NoDotAndDotDot);
    m_unwatchedDevices = 0;
    for (const QString &device : devices) {
        const QByteArray path = QFile::encodeName(QStringLiteral("/dev/") + device);
        if (!isVideoDevice(path))
            continue;
        // A device that cannot be watched (no permission) leaves the answers to be read on demand.
        if (::inotify_add_watch(m_inotify, path.constData(), IN_OPEN | IN_CLOSE) < 0)
            ++m_unwatchedDevices;
    }
}

void MediaDevicesInUseLinux::inotifyReady()
{
    // The events are read in place, so the buffer needs their alignment.
    alignas(struct inotify_event) char buffer[4096];
    bool devicesChanged = false;
    bool activity = false;
    for (;;) {
        // The descriptor does not block, so the loop empties the queue and ends when read() has
        // nothing more to give.
        const ssize_t length = ::read(m_inotify, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            // The name following an event has a varying, padded length: with a 16-byte header and
            // a `len` of 16, the next event begins 32 bytes on.
            offset += ssize_t(sizeof(inotify_event)) + event->len;
            if (event->wd == m_devWatch) {
                if (event->len > 0 && std::strncmp(event->name, "video", 5) == 0)
                    devicesChanged = activity = true;
            } else if (!(event->mask & IN_IGNORED)) {
                // IN_IGNORED only says that a watch is gone, as after its device was removed;
                // anything else is an open or close worth a scan.
                activity = true;
            }
        }
    }
    if (devicesChanged)
        watchVideoDevices();
    // Opening a camera comes in bursts (probing, then the real open): read once it settles.
    if (activity)
        m_settle.start();
}

// Walking through /proc takes many system calls, so it is done on a thread of its own. Only one
// scan runs at a time.
void MediaDevicesInUseLinux::scanCamera()
{
    if (m_scan) {
        m_scanAgain = true;
        return;
    }
    // Shared by the thread and the finished handler, so it lives as long as either needs it.
    auto held = std::make_shared<std::atomic<bool>>(false);
    const qint64 ownPid = QCoreApplication::applicationPid();
    QThread *thread
        = QThread::create([held, ownPid] { held->store(videoDeviceHeld(QStringLiteral("/proc"), ownPid)); });
    m_scan = thread;
    // With `this` as context, the handler runs on this object's thread, so the members it sets
    // need no lock.
    connect(thread, &QThread::finished, this, [this, thread, held] {
        m_camera = held->load();
        m_cameraRead.start();
        m_scan = nullptr;
        thread->deleteLater();
        if (std::exchange(m_scanAgain, false))
            scanCamera();
    });
    thread->start(QThread::LowPriority);
}

// A digit has to follow the prefix: "/dev/video0" passes, "/dev/video" and "/dev/videodev" do not.
bool MediaDevicesInUseLinux::isVideoDevice(QByteArrayView linkTarget)
{
    constexpr QByteArrayView prefix("/dev/video");
    return linkTarget.startsWith(prefix) && linkTarget.size() > prefix.size() && linkTarget[prefix.size()] >= '0'
        && linkTarget[prefix.size()] <= '9';
}

// Looks through the open descriptors of each process but `ownPid` for a link to a video device,
// and stops at the first one found. `procRoot` stands in the place of /proc, and `maxLinks` bounds
// the work over all processes together.
bool MediaDevicesInUseLinux::videoDeviceHeld(const QString &procRoot, qint64 ownPid, int maxLinks)
{
    DIR *processes = ::opendir(QFile::encodeName(procRoot).constData());
    if (!processes)
        return false;
    bool held = false;
    int links = 0;
    while (!held && links < maxLinks) {
        const dirent *process = ::readdir(processes);
        if (!process)
            break;
        if (!allDigits(process->d_name) || std::strtoll(process->d_name, nullptr, 10) == ownPid)
            continue;
        const QByteArray fdPath = QByteArray(process->d_name) + "/fd";
        // Another user's fd folder is closed to us; such a process is simply not seen.
        const int fdFolder = ::openat(::dirfd(processes), fdPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fdFolder < 0)
            continue;
        // On success the stream owns fdFolder and closes it with closedir(); only on failure is it
        // closed by hand. Until then it still serves readlinkat() below.
        DIR *fds = ::fdopendir(fdFolder);
        if (!fds) {
            ::close(fdFolder);
            continue;
        }
        while (const dirent *fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            // Counted over all processes: with a limit of 3, the fourth link ends both loops
            // unread.
            if (++links > maxLinks)
                break;
            char target[PATH_MAX];
            // readlinkat() adds no terminating zero, so the returned length marks the end of the
            // target.
            const ssize_t length = ::readlinkat(fdFolder, fd->d_name, target, sizeof target - 1);
            if (length > 0 && isVideoDevice(QByteArrayView(target, length))) {
                held = true;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(processes);
    // Past the limit the answer is unknown, which counts as not held.
    return held && links <= maxLinks;
}
