#pragma once

#include "storage/Clock.h"
#include "storage/PlanFile.h"
#include "storage/Storage.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

// Today's short plan and the breadcrumbs finished sessions leave behind, kept in "plan.json".
// Every user change is written at once; the focus seconds booked to an item every second are
// written with the next periodic save, at quit, or with the next change that saves.
class PlanStore : public QObject
{
    Q_OBJECT

public:
    static inline const QString fileName = QStringLiteral("plan.json");

    // Loads the file (unless storage is disabled), then drops items older than two weeks and
    // crumbs older than thirty days.
    explicit PlanStore(const Clock &clock = Clock::system(), QObject *parent = nullptr);

    const PlanFile &file() const { return m_file; }
    // Replaces the plan without saving it or marking it unsaved (staged demo plans).
    void setFile(const PlanFile &file);

    // Items planned for today, in list order, done or not.
    QList<PlanItem> today() const;
    QList<PlanItem> todayOpen() const;
    // The first open item of today whose text equals `task` ignoring case (neither side trimmed).
    std::optional<PlanItem> match(const QString &task) const;
    // The first item of any day with that id.
    std::optional<PlanItem> item(const std::optional<QUuid> &id) const;
    // The newest crumb, when it is less than four days old and leaves a next step.
    std::optional<Breadcrumb> pickUp() const;
    // The open items of the most recent earlier planning day that are not already planned today.
    QList<PlanItem> carryOver() const;

    // Adds a trimmed, non-empty task for today.
    void add(const QString &text, qint64 estimate, std::optional<TaskKind> kind);
    void toggle(const QUuid &id);
    void markDone(const QUuid &id);
    // Removes every item with that id.
    void deleteItem(const QUuid &id);
    // Copies the carry-over items into today under new ids.
    void bringForward();
    // Appends a crumb and keeps the newest sixty.
    void leave(const Breadcrumb &crumb);
    // Books focus seconds to an item in memory only.
    void addSpent(const QUuid &id, qint64 seconds);

    void saveIfNeeded();
    bool hasUnsavedChanges() const { return m_store.unsaved(); }

    // Forgets all items and crumbs and removes the file.
    void clear();

signals:
    void fileChanged();

private:
    // Writes the whole plan; when the write fails the plan stays marked unsaved, so the next
    // save tries again.
    void save();
    void prune();
    qsizetype indexOf(const QUuid &id) const;
    QString todayKey() const;

    const Clock &m_clock;
    StoreFile m_store { fileName };
    PlanFile m_file;
};
