#pragma once

#include "storage/EyeAccessory.h"
#include "storage/ProgressFile.h"
#include "storage/SessionResult.h"
#include "storage/Storage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// The user's long-running progress: trophies, clean-session streaks and totals, the days on
// which a session counted, and the stakes ledger. The whole record lives in "progress.json" and
// is rewritten after every change. The store consults no setting; its callers decide whether
// they record sessions, grant trophies and note stakes.
//
// Day keys and hours are those of the process's local time zone.
class ProgressStore : public QObject
{
    Q_OBJECT

public:
    static inline const QString fileName = QStringLiteral("progress.json");

    // A session counts from here when it did not finish, and only from here adds its day.
    static constexpr qint64 minimumFocusSeconds = 600;
    static constexpr qsizetype dayCap = 120;
    static constexpr qsizetype debtCap = 100;

    explicit ProgressStore(QObject *parent = nullptr);

    const ProgressFile &file() const { return m_file; }
    // Replaces the record without saving (the reset, which deletes the file itself, and staged
    // records); announces the change. The next change writes the whole record.
    void setFile(const ProgressFile &file);

    bool isUnlocked(const QString &id) const;
    std::optional<Unlock> unlockFor(const QString &id) const;

    // Earns a trophy of the catalogue once: the unlock the first time, nothing after that or
    // for an id outside the catalogue (and then nothing is written).
    std::optional<Unlock> grant(const QString &id, const std::optional<QString> &detail, const QDateTime &at);

    // The stakes rule, called after each catch with the day's catch count including it: a
    // forfeit is owed each time the count reaches a multiple of the limit, once per day and
    // count. Answers the new debt, or nothing when none fell due.
    std::optional<Debt> noteCatch(qint64 dayCaught, qint64 limit, const QString &forfeit, const QString &day);
    // Marks the debt paid; an unknown id changes and writes nothing.
    void pay(const QUuid &id);
    // The debts not yet paid, oldest first.
    QList<Debt> unpaid() const;
    void forgiveAll();

    // Books an ended session: totals, the clean streak, the day list, and the trophies that
    // follow. Answers the trophies earned for the first time, in grant order.
    QList<Unlock> record(const SessionResult &result);
    // Days running on which a session counted, ending today, or yesterday while today has
    // none yet. 0 for a key that names no date.
    qint64 dayStreak(const QString &today) const;

    // The accessories whose trophy is earned, in case order.
    QList<EyeAccessory> unlockedAccessories() const;
    // The accessory to wear for a value of the eye-accessory setting: "none", "auto" (the one
    // earned last) or an accessory's name.
    std::optional<EyeAccessory> accessoryFor(const QString &value) const;

    // Writes the record when a change has not reached the disk yet (a failed write is retried
    // here). True when nothing is left unsaved.
    bool saveIfNeeded();

signals:
    void fileChanged();

private:
    void changed();
    void save();

    StoreFile m_store { fileName };
    ProgressFile m_file;
};
