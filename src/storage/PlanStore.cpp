/*
 * Keeps day-stamped tasks and session breadcrumbs in memory and mirrors them to one JSON file. The
 * constructor loads that file and then prunes old entries. Queries hand out copies taken from
 * m_file and work out "today" from the clock on each call, so their answers can change at midnight
 * without an edit. Edits such as add() and toggle() change m_file, emit fileChanged() and then
 * write the whole plan through save(), while addSpent() only marks it unsaved and leaves the
 * writing to a later save.
 */
#include "storage/PlanStore.h"

#include "storage/DayKey.h"

#include <algorithm>

namespace {

constexpr qint64 pickUpSeconds = 4 * 86400;
constexpr qint64 itemKeptSeconds = 14 * 86400;
constexpr qint64 crumbKeptSeconds = 30 * 86400;
constexpr qsizetype maxCrumbs = 60;

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Spaces and tabs only: a next step made of a line break still counts as one.
QString trimBlanks(const QString &text)
{
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    // For a text of blanks only, begin has already reached end, so this loop stops at once and the
    // result is empty: " \t" gives begin 2, end 2 and a length of 0.
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

// Holds the clock by reference, so the clock must outlive the store. When nothing could be loaded,
// m_file stays the empty plan.
PlanStore::PlanStore(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
    if (auto loaded = m_store.load<PlanFile>(&PlanFile::fromJson))
        m_file = std::move(*loaded);
    prune();
}

// The next edit that saves writes this whole plan to disk, since save() always serialises all of
// m_file.
void PlanStore::setFile(const PlanFile &file)
{
    m_file = file;
    emit fileChanged();
}

QString PlanStore::todayKey() const
{
    return DayKey::of(m_clock.now());
}

QList<PlanItem> PlanStore::today() const
{
    const QString key = todayKey();
    QList<PlanItem> items;
    for (const PlanItem &item : m_file.items) {
        if (item.day == key)
            items.append(item);
    }
    return items;
}

QList<PlanItem> PlanStore::todayOpen() const
{
    QList<PlanItem> items = today();
    items.removeIf([](const PlanItem &item) { return item.done; });
    return items;
}

std::optional<PlanItem> PlanStore::match(const QString &task) const
{
    for (const PlanItem &item : todayOpen()) {
        if (sameText(item.text, task))
            return item;
    }
    return std::nullopt;
}

std::optional<PlanItem> PlanStore::item(const std::optional<QUuid> &id) const
{
    if (!id)
        return std::nullopt;
    const qsizetype index = indexOf(*id);
    if (index < 0)
        return std::nullopt;
    return m_file.items.at(index);
}

std::optional<Breadcrumb> PlanStore::pickUp() const
{
    if (m_file.crumbs.isEmpty())
        return std::nullopt;
    // Only the newest crumb is offered: an older one belongs to work that has moved on.
    const Breadcrumb &newest = m_file.crumbs.last();
    // The limit itself is already too old: a crumb left exactly four days ago is not offered.
    if (newest.at <= m_clock.now().addSecs(-pickUpSeconds))
        return std::nullopt;
    if (!newest.next || trimBlanks(*newest.next).isEmpty())
        return std::nullopt;
    return newest;
}

// Works in two passes: find the latest day before today, then collect its open items. With an open
// task on Monday, only a done one on Wednesday and today Friday, the day is Wednesday and the
// result is empty; Monday's task is not offered.
QList<PlanItem> PlanStore::carryOver() const
{
    const QString key = todayKey();
    // The most recent earlier day on which anything was planned, done or not.
    std::optional<QString> last;
    for (const PlanItem &item : m_file.items) {
        // Days are compared as text, which needs day keys that sort in calendar order.
        if (item.day < key && (!last || item.day > *last))
            last = item.day;
    }
    if (!last)
        return {};

    const QList<PlanItem> planned = today();
    QList<PlanItem> result;
    for (const PlanItem &item : m_file.items) {
        if (item.day != *last || item.done)
            continue;
        const bool plannedToday = std::any_of(
            planned.cbegin(), planned.cend(), [&](const PlanItem &p) { return sameText(p.text, item.text); });
        if (!plannedToday)
            result.append(item);
    }
    return result;
}

void PlanStore::add(const QString &text, qint64 estimate, std::optional<TaskKind> kind)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    m_file.items.append(PlanItem { QUuid::createUuid(), trimmed, estimate, kind, todayKey(), false, 0 });
    emit fileChanged();
    save();
}

void PlanStore::toggle(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    m_file.items[index].done = !m_file.items[index].done;
    emit fileChanged();
    save();
}

void PlanStore::markDone(const QUuid &id)
{
    const qsizetype index = indexOf(id);
    if (index < 0 || m_file.items[index].done)
        return;
    m_file.items[index].done = true;
    emit fileChanged();
    save();
}

void PlanStore::deleteItem(const QUuid &id)
{
    m_file.items.removeIf([&](const PlanItem &item) { return item.id == id; });
    emit fileChanged();
    save();
}

void PlanStore::bringForward()
{
    const QString key = todayKey();
    // carryOver() returns a separate list, so appending to m_file.items inside the loop is fine.
    // The originals stay under their own day; a second call adds nothing, because their texts are
    // by then planned for today.
    for (PlanItem item : carryOver()) {
        item.id = QUuid::createUuid();
        item.day = key;
        item.done = false;
        item.spent = 0;
        m_file.items.append(item);
        emit fileChanged();
    }
    save();
}

void PlanStore::leave(const Breadcrumb &crumb)
{
    m_file.crumbs.append(crumb);
    emit fileChanged();
    if (m_file.crumbs.size() > maxCrumbs) {
        // Drops from the front, where the oldest crumbs are: with 61 crumbs, 61 - 60 = 1 goes.
        m_file.crumbs.remove(0, m_file.crumbs.size() - maxCrumbs);
        emit fileChanged();
    }
    save();
}

void PlanStore::addSpent(const QUuid &id, qint64 seconds)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    m_file.items[index].spent += seconds;
    m_store.markUnsaved();
    emit fileChanged();
}

void PlanStore::saveIfNeeded()
{
    m_store.saveIfNeeded([this] { return m_file.toJson(); });
}

void PlanStore::clear()
{
    m_file = PlanFile();
    // Drops the mark along with the content, so an earlier unsaved change is not left owing a
    // write after the file is deleted.
    m_store.forgetUnsaved();
    emit fileChanged();
    Storage::deleteFile(fileName);
}

void PlanStore::save()
{
    // Every call follows a change. StoreFile forgets the mark while storage is disabled: nothing
    // is owed to the disk then.
    m_store.markUnsaved();
    m_store.save(m_file.toJson());
}

// Changes memory only and sets no unsaved mark; the shortened lists reach the disk with the next
// save.
void PlanStore::prune()
{
    const QDateTime now = m_clock.now();
    const QString itemCutoff = DayKey::of(now.addSecs(-itemKeptSeconds));
    // Items go by whole days and the cutoff day is kept: at noon on the 20th the cutoff is the
    // 6th, so an item of the 6th stays and one of the 5th goes.
    m_file.items.removeIf([&](const PlanItem &item) { return item.day < itemCutoff; });
    emit fileChanged();
    const QDateTime crumbCutoff = now.addSecs(-crumbKeptSeconds);
    m_file.crumbs.removeIf([&](const Breadcrumb &crumb) { return crumb.at < crumbCutoff; });
    emit fileChanged();
}

// Returns the position of the first match or -1, which callers must check before indexing. The
// position holds only until the list next changes.
qsizetype PlanStore::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_file.items.size(); ++i) {
        if (m_file.items.at(i).id == id)
            return i;
    }
    return -1;
}
