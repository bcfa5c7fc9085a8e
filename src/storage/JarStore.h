#pragma once

#include "storage/Clock.h"
#include "storage/Storage.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// A thought thrown into the jar to deal with later.
struct JarItem
{
    QUuid id;
    QString text;
    QDateTime createdAt;
    bool done = false;

    bool operator==(const JarItem &) const = default;

    QJsonObject toJson() const;
    // All four members are required; nothing for anything else.
    static std::optional<JarItem> fromJson(const QJsonValue &value);
};

// The distraction jar: thoughts newest first, kept in "jar.json" and rewritten whole after
// every change. The list order is the display order; nothing sorts it.
class JarStore : public QObject
{
    Q_OBJECT

public:
    static inline const QString fileName = QStringLiteral("jar.json");

    explicit JarStore(const Clock &clock = Clock::system(), QObject *parent = nullptr);

    const QList<JarItem> &items() const { return m_items; }
    // Replaces the list without saving (staged demo items); announces the change.
    void setItems(const QList<JarItem> &items);

    QList<JarItem> open() const;
    bool hasCompleted() const;

    // Adds the trimmed text at the top; an empty result adds nothing and writes nothing.
    void add(const QString &text);
    // Inverts "done" of the item with that id; an unknown id touches nothing.
    void toggle(const JarItem &item);
    // Removes every item with that id; saves even when none was there.
    void deleteItem(const JarItem &item);
    // Removes the ticked items; saves even when none was ticked.
    void clearCompleted();

    // Writes the list when a change has not reached the disk yet (a failed write is retried
    // here). True when nothing is left unsaved.
    bool saveIfNeeded();

    static QJsonValue encode(const QList<JarItem> &items);
    static std::optional<QList<JarItem>> decode(const QJsonValue &value);

signals:
    void itemsChanged();

private:
    void changed();

    const Clock &m_clock;
    StoreFile m_file { fileName };
    QList<JarItem> m_items;
};
