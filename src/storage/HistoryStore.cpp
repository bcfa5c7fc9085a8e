#include "storage/HistoryStore.h"

#include "storage/DayKey.h"
#include "storage/LocalTime.h"

namespace {

constexpr qint64 keptSeconds = 60 * 86400;
constexpr qsizetype maxRecentTasks = 6;

QString hourOf(const QDateTime &moment)
{
    return QString::number(LocalTime::of(moment).time().hour());
}

} // namespace

HistoryStore::HistoryStore(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    if (auto loaded = m_store.load<HistoryFile>(&HistoryFile::fromJson))
        m_file = std::move(*loaded);
    prune();
}

QString HistoryStore::dayKey(const QDateTime &moment)
{
    return DayKey::of(moment);
}

void HistoryStore::setFile(const HistoryFile &file)
{
    publish(file);
}

void HistoryStore::setPersist(bool persist)
{
    // Whatever was booked while the history stayed off the disk is still in memory and the file
    // was removed when it was switched off: write it all again at the next save.
    if (persist && !m_persist)
        m_store.markUnsaved();
    m_persist = persist;
}

DayStats HistoryStore::today() const
{
    return m_file.days.value(dayKey(m_clock.now()));
}

void HistoryStore::updateToday(const std::function<void(DayStats &)> &change)
{
    // Changed in place: the session engine books every second, and copying sixty days each
    // time would be waste.
    change(m_file.days[dayKey(m_clock.now())]);
    m_store.markUnsaved();
    emit fileChanged();
}

void HistoryStore::addFocusTime(qint64 seconds, bool deep, const QDateTime &at)
{
    const QString hour = hourOf(at);
    updateToday([&](DayStats &day) {
        day.focusSeconds += seconds;
        day.hourFocus[hour] += seconds;
        if (deep)
            day.deepFocus[hour] += seconds;
    });
}

void HistoryStore::addDistractionTime(const QString &label, qint64 seconds, bool deep, const QDateTime &at)
{
    const QString hour = hourOf(at);
    updateToday([&](DayStats &day) {
        day.distractions[label].seconds += seconds;
        day.driftSeconds += seconds;
        day.hourDrift[hour] += seconds;
        if (deep)
            day.deepDrift[hour] += seconds;
    });
}

void HistoryStore::countIncident(
    const QString &label, const std::optional<QString> &bundleID, const std::optional<QString> &from)
{
    updateToday([&](DayStats &day) {
        DistractionStat &stat = day.distractions[label];
        stat.count += 1;
        if (!stat.bundleID)
            stat.bundleID = bundleID;
        if (from && *from != label)
            day.gateways[*from] += 1;
    });
}

void HistoryStore::addRecentTask(const QString &text)
{
    QStringList &tasks = m_file.recentTasks;
    tasks.removeIf([&](const QString &task) { return task.compare(text, Qt::CaseInsensitive) == 0; });
    tasks.prepend(text);
    if (tasks.size() > maxRecentTasks)
        tasks.resize(maxRecentTasks);
    m_store.markUnsaved();
    emit fileChanged();
}

void HistoryStore::saveIfNeeded()
{
    if (!m_persist) {
        m_store.forgetUnsaved();
        return;
    }
    // StoreFile forgets the mark while storage is disabled: nothing is owed to the disk then.
    m_store.saveIfNeeded([this] { return m_file.toJson(); });
}

void HistoryStore::clear()
{
    publish(HistoryFile());
    m_store.forgetUnsaved();
    Storage::deleteFile(fileName);
}

void HistoryStore::prune()
{
    const QString cutoff = dayKey(m_clock.now().addSecs(-keptSeconds));
    m_file.days.removeIf([&](const auto &entry) { return entry.key() < cutoff; });
    emit fileChanged();
}

void HistoryStore::publish(HistoryFile file)
{
    m_file = std::move(file);
    emit fileChanged();
}
