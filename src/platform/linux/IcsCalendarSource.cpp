#include "platform/linux/IcsCalendarSource.h"

#include "platform/RegularFile.h"
#include "platform/UntrustedText.h"
#include "platform/linux/HelperProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <utility>
#include <mutex>
#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcCalendar, "zy.calendar")

namespace {

// The files named when occurrences were left out; the rest are counted.
constexpr qsizetype maxNamedFiles = 5;

// What stands at one name in the folder; any change makes the folder be read again.
struct FileStamp
{
    QString name;
    bool regular = false;
    RegularFile::Stamp file;

    bool operator==(const FileStamp &) const = default;

    // The file as the list of files its helper failed on knows it.
    QString key() const { return file.keyFor(name); }
};

// The first maxListed names of the folder, stamped, and how many names come after them.
struct Listing
{
    std::vector<FileStamp> stamps;
    qsizetype beyondCap = 0;

    bool operator==(const Listing &) const = default;
};

Listing listingOf(const QString &folder)
{
    // Hidden files are left out; special files are listed so that they are counted as skipped.
    const QStringList names = QDir(folder).entryList(
        { QStringLiteral("*.ics") }, QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    Listing listing;
    const qsizetype stamped = std::min<qsizetype>(names.size(), IcsCalendarSource::maxListed);
    listing.stamps.reserve(size_t(stamped));
    // The count past the cap is all that matters of the rest.
    listing.beyondCap = names.size() - stamped;
    for (qsizetype i = 0; i < stamped; ++i) {
        FileStamp stamp;
        stamp.name = names.at(i);
        // Following a link is safe here: stat never opens what it leads to.
        if (const auto file = RegularFile::stampOf(folder + QLatin1Char('/') + stamp.name, &stamp.regular))
            stamp.file = *file;
        listing.stamps.push_back(std::move(stamp));
    }
    return listing;
}

// The places in the listing of the files a read takes, newest first: every regular file of at
// most maxFileBytes, or the `cap` changed last when there are more. The caps on bytes and events
// and the time limit are spent in this order, since a calendar program that keeps one file per
// event writes the new ones, and the events to come, last; the names play no part.
std::vector<int> filesToRead(const Listing &listing, int cap)
{
    std::vector<int> chosen;
    for (int file = 0; file < int(listing.stamps.size()); ++file) {
        const FileStamp &stamp = listing.stamps[size_t(file)];
        if (stamp.regular && stamp.file.size <= IcsCalendarSource::maxFileBytes)
            chosen.push_back(file);
    }
    const auto modified = [&listing](int file) {
        const RegularFile::Stamp &stamp = listing.stamps[size_t(file)].file;
        return std::pair(stamp.modifiedSeconds, stamp.modifiedNanoseconds);
    };
    // Files of the same time stay in name order.
    std::stable_sort(chosen.begin(), chosen.end(), [&](int a, int b) { return modified(a) > modified(b); });
    if (chosen.size() > size_t(cap))
        chosen.resize(size_t(cap));
    return chosen;
}

} // namespace

// What the source shares with the reads it started, which may outlive it.
struct IcsCalendarSource::Shared
{
    std::mutex mutex;
    // Cleared when the source goes: a read that ends later has nobody to tell.
    IcsCalendarSource *owner = nullptr;
    // The files (FileStamp::key) whose helper was late or ended without an answer.
    QSet<QString> failed;
};

struct IcsCalendarSource::Read
{
    QString folder;
    // Anything but fullAccess comes with nothing else.
    CalendarAuthorization status = CalendarAuthorization::fullAccess;
    Listing listing;
    CalendarFiles files;
    // The range read: the occurrences overlapping it, at most maxOccurrences, by start.
    QDateTime from;
    QDateTime to;
    QList<CalendarEvent> events;

    qsizetype skippedFiles = 0;
    // Files not tried because the read ran out of time.
    qsizetype lateFiles = 0;
    // Files whose helper was late or ended without an answer in this read.
    int failedFiles = 0;
    bool helperMissing = false;
    bool eventsLeftOut = false;
    bool occurrencesLeftOut = false;
    // The names of the files whose occurrences were cut for the cap, in name order.
    QStringList cutFiles;
    bool partsLeftOut = false;
    bool cutShort = false;

    bool covers(const QDateTime &rangeFrom, const QDateTime &rangeTo) const
    {
        return from <= rangeFrom && rangeTo <= to;
    }

    QList<CalendarEvent> within(const QDateTime &rangeFrom, const QDateTime &rangeTo) const
    {
        QList<CalendarEvent> found;
        for (const CalendarEvent &event : events) {
            if (event.start >= rangeTo)
                break;
            if (event.end > rangeFrom || (event.end == event.start && event.start >= rangeFrom))
                found.append(event);
        }
        return found;
    }
};

namespace {

bool hasFailed(IcsCalendarSource::Shared &shared, const QString &key)
{
    const std::lock_guard lock(shared.mutex);
    return shared.failed.contains(key);
}

// An occurrence and the file it came from (its place in the read's list of files).
struct FileOccurrence
{
    CalendarEvent event;
    int file = 0;
};

// The files share the cap as each file's series share the file's: every file keeps its first
// occurrence (in the order of the file's own share, IcsExpansion::orderFairly), then its
// second, and so on, so a file full of events every minute never crowds out the others. The
// files that lost occurrences to the cap are noted for the log.
void keepFairly(QList<FileOccurrence> &kept, IcsCalendarSource::Read &read, QSet<int> &cut)
{
    IcsExpansion::orderFairly(
        kept, [](const FileOccurrence &o) { return o.file; },
        [](const FileOccurrence &o) -> const QDateTime & { return o.event.start; });
    if (kept.size() <= IcsCalendarSource::maxOccurrences)
        return;
    for (qsizetype i = IcsCalendarSource::maxOccurrences; i < kept.size(); ++i)
        cut.insert(kept.at(i).file);
    kept.resize(IcsCalendarSource::maxOccurrences);
    read.occurrencesLeftOut = true;
}

// Runs on the reading thread: touches nothing but its arguments. `listed` is set once the
// folder answered its stat and its listing.
std::shared_ptr<const IcsCalendarSource::Read> readFolder(const QString &folder, const QDateTime &from,
    const QDateTime &to, const std::shared_ptr<const IcsCalendarSource::Read> &previous, const std::atomic_bool &cancel,
    std::atomic_bool &listed, IcsCalendarSource::Shared &shared, const QString &helperProgram, int helperBudgetMs,
    int fileCap, int readBudgetMs)
{
    auto read = std::make_shared<IcsCalendarSource::Read>();
    read->folder = folder;
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
        listed.store(true);
        read->status = CalendarAuthorization::denied;
        if (previous && previous->folder == folder && previous->status == read->status)
            return previous;
        return read;
    }
    Listing listing = listingOf(folder);
    listed.store(true);
    if (previous && previous->folder == folder && previous->status == CalendarAuthorization::fullAccess
        && previous->listing == listing && previous->covers(from, to))
        return previous;

    read->from = from;
    read->to = to.addSecs(IcsCalendarSource::readAhead);
    read->files.found = int(listing.stamps.size() + listing.beyondCap);
    const std::vector<int> chosen = filesToRead(listing, fileCap);
    read->skippedFiles = read->files.found - qsizetype(chosen.size());
    // One helper for the whole read, started with the first file it is given.
    HelperProcess helper("calendar", helperProgram);
    int budget = IcsCalendarSource::maxEvents;
    qint64 total = 0;
    QList<FileOccurrence> kept;
    // The files whose occurrences were cut, by their place in the listing.
    QSet<int> cut;
    // Counted from the end of the listing, which has a limit of its own; the file under way when
    // it runs out is finished, so every read takes at least one.
    const QDeadlineTimer deadline(readBudgetMs);
    for (size_t place = 0; place < chosen.size(); ++place) {
        const int file = chosen[place];
        const FileStamp &stamp = listing.stamps[size_t(file)];
        if (cancel.load(std::memory_order_relaxed))
            return nullptr;
        if (place > 0 && deadline.hasExpired()) {
            read->lateFiles = qsizetype(chosen.size() - place);
            break;
        }
        if (total + stamp.file.size > IcsCalendarSource::maxTotalBytes) {
            ++read->skippedFiles;
            continue;
        }
        // Said when it failed; left out without a word since.
        const QString key = stamp.key();
        if (hasFailed(shared, key))
            continue;
        QByteArray bytes;
        // The file may have been swapped for a pipe since it was listed: never wait on one.
        if (RegularFile::read(folder + QLatin1Char('/') + stamp.name, &bytes, IcsCalendarSource::maxFileBytes)
                != RegularFile::Read::read
            || total + bytes.size() > IcsCalendarSource::maxTotalBytes) {
            ++read->skippedFiles;
            continue;
        }
        total += bytes.size();

        IcsExpansion::Request request;
        request.from = read->from;
        request.to = read->to;
        request.fileName = stamp.name;
        request.eventBudget = budget;
        request.data = std::move(bytes);
        // Only one copy of the file is held while the helper works on it.
        QByteArray encoded = IcsExpansion::encode(request);
        request = {};
        const std::optional<QByteArray> answer = helper.exchange(encoded, helperBudgetMs, &cancel);
        encoded = {};
        if (!answer && helper.failure() == HelperProcess::Failure::canceled)
            return nullptr;
        if (!answer && helper.failure() == HelperProcess::Failure::cannotStart) {
            read->helperMissing = true;
            break;
        }
        std::optional<IcsExpansion::Result> result = answer ? IcsExpansion::decodeResult(*answer) : std::nullopt;
        if (!result) {
            // Late, crashed or garbled alike: this file is not tried again until it changes.
            const std::lock_guard lock(shared.mutex);
            shared.failed.insert(key);
            ++read->failedFiles;
            continue;
        }
        ++read->files.read;
        budget -= std::min(budget, result->eventsRead);
        // The file's own share between its series, checked here rather than taken on trust.
        IcsExpansion::orderFairly(result->events);
        for (CalendarEvent &event : result->events)
            kept.append({ std::move(event), file });
        // What is held stays bounded; cutting now keeps what cutting at the end would.
        if (kept.size() > IcsCalendarSource::maxOccurrences)
            keepFairly(kept, *read, cut);
        read->partsLeftOut = read->partsLeftOut || result->partsLeftOut;
        read->cutShort = read->cutShort || result->cutShort;
        if (result->tooMany) {
            read->occurrencesLeftOut = true;
            cut.insert(file);
        }
        if (result->eventsLeftOut) {
            read->eventsLeftOut = true;
            break;
        }
    }
    if (cancel.load(std::memory_order_relaxed))
        return nullptr;
    keepFairly(kept, *read, cut);
    std::stable_sort(kept.begin(), kept.end(),
        [](const FileOccurrence &a, const FileOccurrence &b) { return a.event.start < b.event.start; });
    read->events.reserve(kept.size());
    for (FileOccurrence &o : kept)
        read->events.append(std::move(o.event));
    QList<int> cutFiles(cut.cbegin(), cut.cend());
    std::sort(cutFiles.begin(), cutFiles.end());
    for (const int file : std::as_const(cutFiles))
        read->cutFiles.append(listing.stamps[size_t(file)].name);
    read->listing = std::move(listing);
    return read;
}

} // namespace

IcsCalendarSource::IcsCalendarSource(const QString &folder, QObject *parent)
    : CalendarSource(parent)
    , m_folder(folder)
    , m_helperProgram(HelperProcess::defaultProgram())
    , m_helperBudgetMs(helperBudgetMs * (HelperProcess::sanitized ? 4 : 1))
    , m_readBudgetMs(readBudgetMs * (HelperProcess::sanitized ? 4 : 1))
    , m_cancel(std::make_shared<std::atomic_bool>(false))
    , m_shared(std::make_shared<Shared>())
    , m_listed(std::make_shared<std::atomic_bool>(true))
{
    m_shared->owner = this;
    m_listingTimer.setSingleShot(true);
    connect(&m_listingTimer, &QTimer::timeout, this, &IcsCalendarSource::listingLate);
}

IcsCalendarSource::~IcsCalendarSource()
{
    // Nothing is waited for: a read still running finds nobody to tell and stops.
    m_cancel->store(true);
    const std::lock_guard lock(m_shared->mutex);
    m_shared->owner = nullptr;
}

void IcsCalendarSource::setFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    m_read.reset();
    // A read of the old folder stops early and its answer is not taken.
    m_cancel->store(true);
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_busy = false;
    m_late = false;
    m_saidLate = false;
    m_asked.reset();
    m_listingTimer.stop();
}

CalendarAuthorization IcsCalendarSource::authorizationStatus()
{
    if (m_folder.isEmpty())
        return CalendarAuthorization::notDetermined;
    // Before the first look is in, the folder counts as readable, as it was when it was picked.
    if (!m_read)
        return CalendarAuthorization::fullAccess;
    return m_read->status;
}

std::optional<CalendarFiles> IcsCalendarSource::files() const
{
    if (!m_read || m_read->status != CalendarAuthorization::fullAccess)
        return std::nullopt;
    return m_read->files;
}

void IcsCalendarSource::check()
{
    if (m_folder.isEmpty() || m_busy)
        return;
    // The range the events were last asked for, so that nothing changed reads nothing; the
    // hours around now before any.
    if (m_asked) {
        startRead(m_asked->first, m_asked->second);
    } else {
        constexpr qint64 halfDay = 43200;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        startRead(now.addSecs(-halfDay), now.addSecs(halfDay));
    }
}

QList<CalendarEvent> IcsCalendarSource::events(const QDateTime &from, const QDateTime &to)
{
    if (authorizationStatus() != CalendarAuthorization::fullAccess || !from.isValid() || !to.isValid() || from >= to)
        return {};
    const QDateTime rangeFrom = from.toUTC();
    const QDateTime rangeTo = to.toUTC();
    m_asked = { rangeFrom, rangeTo };
    // Every question also checks the folder for changes, which costs a listing when nothing changed.
    if (!m_busy)
        startRead(rangeFrom, rangeTo);
    if (!m_read || m_read->folder != m_folder)
        return {};
    return m_read->within(rangeFrom, rangeTo);
}

void IcsCalendarSource::startRead(const QDateTime &from, const QDateTime &to)
{
    m_busy = true;
    const QString folder = m_folder;
    const std::shared_ptr<const Read> previous = m_read;
    const std::shared_ptr<std::atomic_bool> cancel = m_cancel;
    m_listed = std::make_shared<std::atomic_bool>(false);
    if (!m_background) {
        take(readFolder(folder, from, to, previous, *cancel, *m_listed, *m_shared, m_helperProgram, m_helperBudgetMs,
            m_fileCap, m_readBudgetMs));
        return;
    }
    m_listingTimer.start(m_listingBudgetMs);
    std::thread([shared = m_shared, folder, from, to, previous, cancel, listed = m_listed,
                    program = m_helperProgram, budget = m_helperBudgetMs, cap = m_fileCap,
                    readBudget = m_readBudgetMs] {
        std::shared_ptr<const Read> read
            = readFolder(folder, from, to, previous, *cancel, *listed, *shared, program, budget, cap, readBudget);
        if (cancel->load())
            return;
        // The source is there while the lock is held; what is posted to it goes with it.
        const std::lock_guard lock(shared->mutex);
        if (IcsCalendarSource *owner = shared->owner) {
            QMetaObject::invokeMethod(
                owner,
                [owner, read, cancel] {
                    if (!cancel->load())
                        owner->take(read);
                },
                Qt::QueuedConnection);
        }
    }).detach();
}

void IcsCalendarSource::listingLate()
{
    if (!m_busy || m_late || m_listed->load())
        return;
    // The read goes on and is taken when it comes; until then nothing is asked of the folder,
    // and what the last look found stands: a slow folder is not a refused one.
    m_late = true;
    // Said once: a folder that is slow now is likely slow at every look.
    if (!std::exchange(m_saidLate, true))
        qCWarning(lcCalendar) << "the calendar folder did not answer within" << m_listingBudgetMs
                              << "ms; it counts as slow until it does";
    emit eventsChanged();
}

void IcsCalendarSource::take(const std::shared_ptr<const Read> &read)
{
    m_busy = false;
    m_listingTimer.stop();
    const bool wasLate = std::exchange(m_late, false);
    if (!read || read == m_read || read->folder != m_folder) {
        if (wasLate)
            emit eventsChanged();
        return;
    }
    m_read = read;
    if (read->status != CalendarAuthorization::fullAccess) {
        emit eventsChanged();
        return;
    }
    ++m_reads;

    // Once per read, and nothing personal: no titles, and only the names of the files that
    // lost occurrences to the cap, so that the one that fills it can be found.
    if (read->helperMissing)
        qCWarning(lcCalendar) << "the calendar reader (zy-helper) cannot be started; calendar files are not read";
    if (read->failedFiles > 0)
        qCWarning(lcCalendar) << "calendar files skipped until they change (their reading took too long or failed):"
                              << read->failedFiles;
    if (read->skippedFiles > 0)
        qCWarning(lcCalendar) << "calendar files skipped (unreadable, not a calendar file, too large or too many):"
                              << read->skippedFiles;
    if (read->lateFiles > 0)
        qCWarning(lcCalendar) << "reading the calendar folder took longer than" << m_readBudgetMs
                              << "ms; its oldest files are left out of this read:" << read->lateFiles;
    if (read->eventsLeftOut)
        qCWarning(lcCalendar) << "the calendar folder holds more than" << maxEvents << "events; the rest are left out";
    if (read->occurrencesLeftOut) {
        QStringList names;
        for (const QString &name : read->cutFiles.first(std::min<qsizetype>(read->cutFiles.size(), maxNamedFiles)))
            names.append(QLatin1Char('"') + UntrustedText::clean(name, 255) + QLatin1Char('"'));
        QString files = names.join(QStringLiteral(", "));
        if (read->cutFiles.size() > maxNamedFiles)
            files += QStringLiteral(" and ") + QString::number(read->cutFiles.size() - maxNamedFiles)
                + QStringLiteral(" more");
        qCWarning(lcCalendar).noquote() << "more than" << maxOccurrences
                                        << "calendar events fall within two days; some are left out of" << files;
    }
    if (read->cutShort)
        qCWarning(lcCalendar) << "a repeating calendar event repeats too often to follow; later occurrences left out";
    if (read->partsLeftOut)
        qCWarning(lcCalendar) << "parts of calendar events too long to read are left out";
    emit eventsChanged();
}
