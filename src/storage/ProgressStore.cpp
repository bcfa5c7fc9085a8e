#include "storage/ProgressStore.h"

#include "storage/Achievement.h"
#include "storage/DayKey.h"
#include "storage/LocalTime.h"

#include <QSet>

#include <algorithm>

ProgressStore::ProgressStore(QObject *parent)
    : QObject(parent)
{
    m_file = m_store.load<ProgressFile>(&ProgressFile::fromJson).value_or(ProgressFile());
}

void ProgressStore::setFile(const ProgressFile &file)
{
    m_file = file;
    emit fileChanged();
}

bool ProgressStore::isUnlocked(const QString &id) const
{
    return unlockFor(id).has_value();
}

std::optional<Unlock> ProgressStore::unlockFor(const QString &id) const
{
    for (const Unlock &unlock : m_file.unlocked) {
        if (unlock.id == id)
            return unlock;
    }
    return std::nullopt;
}

std::optional<Unlock> ProgressStore::grant(const QString &id, const std::optional<QString> &detail, const QDateTime &at)
{
    if (isUnlocked(id) || !Achievement::find(id))
        return std::nullopt;
    const Unlock unlock{id, at, detail};
    m_file.unlocked.append(unlock);
    changed();
    save();
    return unlock;
}

std::optional<Debt> ProgressStore::noteCatch(qint64 dayCaught, qint64 limit, const QString &forfeit, const QString &day)
{
    // Deliberate rule: a limit below 1 (only a hand-edited settings file can hold one) counts
    // as 1, so every catch owes a forfeit rather than none ever falling due.
    const qint64 every = std::max<qint64>(limit, 1);
    if (dayCaught <= 0 || dayCaught % every != 0)
        return std::nullopt;
    for (const Debt &debt : m_file.debts) {
        if (debt.day == day && debt.catches == dayCaught)
            return std::nullopt;
    }
    const Debt debt{QUuid::createUuid(), forfeit, day, dayCaught, false};
    m_file.debts.append(debt);
    if (m_file.debts.size() > debtCap)
        m_file.debts.remove(0, m_file.debts.size() - debtCap);
    changed();
    save();
    return debt;
}

void ProgressStore::pay(const QUuid &id)
{
    for (Debt &debt : m_file.debts) {
        if (debt.id == id) {
            debt.paid = true;
            changed();
            save();
            return;
        }
    }
}

QList<Debt> ProgressStore::unpaid() const
{
    QList<Debt> result;
    for (const Debt &debt : m_file.debts) {
        if (!debt.paid)
            result.append(debt);
    }
    return result;
}

void ProgressStore::forgiveAll()
{
    // Observers see one change per debt; the file is written once, even for an empty ledger.
    for (Debt &debt : m_file.debts) {
        debt.paid = true;
        changed();
    }
    m_store.markUnsaved();
    save();
}

QList<Unlock> ProgressStore::record(const SessionResult &result)
{
    if (!result.finished && result.focusedSeconds < minimumFocusSeconds)
        return {};

    m_file.completedTotal += 1;
    changed();

    if (result.caught == 0) {
        m_file.streak += 1;
        m_file.cleanTotal += 1;
        m_file.bestStreak = std::max(m_file.bestStreak, m_file.streak);
    } else {
        m_file.streak = 0;
    }
    changed();

    // A moment that is no moment names no day; it must not leave a junk key in the list.
    const QString day = result.endedAt.isValid() ? DayKey::of(result.endedAt) : QString();
    if (!day.isEmpty() && result.focusedSeconds >= minimumFocusSeconds && !m_file.days.contains(day)) {
        m_file.days.append(day);
        if (m_file.days.size() > dayCap)
            m_file.days.remove(0, m_file.days.size() - dayCap);
        changed();
    }
    save();

    // Computed after the day was added, so this session's own day counts.
    const qint64 days = dayStreak(day);
    // Local hours; -1 for a moment that is not set, which matches no hour rule.
    const int endHour = result.endedAt.isValid() ? LocalTime::of(result.endedAt).time().hour() : -1;
    const int startHour = result.startedAt.isValid() ? LocalTime::of(result.startedAt).time().hour() : -1;
    const bool clean = result.caught == 0;

    const std::pair<const char *, bool> rules[] = {
        {"first", true},
        {"clean", clean},
        {"hatTrick", m_file.streak >= 3},
        {"untouchable", m_file.streak >= 10},
        {"cleanTen", m_file.cleanTotal >= 10},
        {"days3", days >= 3},
        {"days7", days >= 7},
        {"ironFocus", clean && result.focusedSeconds >= 5400},
        {"spotless", result.dayCaught == 0 && result.dayFocusSeconds >= 7200},
        {"nightOwl", endHour == 23 || (endHour >= 0 && endHour <= 3)},
        {"earlyBird", startHour >= 4 && startHour <= 6},
    };
    QList<Unlock> earned;
    for (const auto &[id, due] : rules) {
        if (!due)
            continue;
        if (auto unlock = grant(QString::fromLatin1(id), std::nullopt, result.endedAt))
            earned.append(*unlock);
    }
    return earned;
}

qint64 ProgressStore::dayStreak(const QString &today) const
{
    const QSet<QString> days(m_file.days.cbegin(), m_file.days.cend());
    const auto date = DayKey::parse(today);
    if (!date)
        return 0;
    // Stepping by calendar date rather than by 24 hours keeps the count right across
    // daylight-saving changes.
    QDate cursor = days.contains(today) ? *date : date->addDays(-1);
    qint64 count = 0;
    while (cursor.isValid() && days.contains(DayKey::of(cursor))) {
        count += 1;
        cursor = cursor.addDays(-1);
    }
    return count;
}

QList<EyeAccessory> ProgressStore::unlockedAccessories() const
{
    QList<EyeAccessory> result;
    for (EyeAccessory accessory : allCases<EyeAccessory>()) {
        if (isUnlocked(unlockingTrophy(accessory)))
            result.append(accessory);
    }
    return result;
}

std::optional<EyeAccessory> ProgressStore::accessoryFor(const QString &value) const
{
    if (value == QLatin1String("none"))
        return std::nullopt;
    if (value == QLatin1String("auto")) {
        // The one earned last; on equal times the earlier case wins.
        std::optional<EyeAccessory> choice;
        QDateTime chosenAt;
        for (EyeAccessory accessory : unlockedAccessories()) {
            const auto unlock = unlockFor(unlockingTrophy(accessory));
            const QDateTime at = unlock ? unlock->at : QDateTime();
            if (!choice || (at.isValid() && (!chosenAt.isValid() || at > chosenAt))) {
                choice = accessory;
                chosenAt = at;
            }
        }
        return choice;
    }
    const auto accessory = fromString<EyeAccessory>(value);
    if (!accessory || !isUnlocked(unlockingTrophy(*accessory)))
        return std::nullopt;
    return accessory;
}

bool ProgressStore::saveIfNeeded()
{
    return m_store.saveIfNeeded([this] { return m_file.toJson(); });
}

void ProgressStore::changed()
{
    m_store.markUnsaved();
    emit fileChanged();
}

void ProgressStore::save()
{
    // The mark stays until the bytes are on disk, so a failed write is tried again.
    m_store.save(m_file.toJson());
}
