#pragma once

#include "storage/Storage.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// A context the user said was relevant, with the task keywords it was relevant for.
struct LearnedRule
{
    // "app:<app id>" or "domain:<host>".
    QString key;
    // Lower-case, without repeats, in ascending order.
    QStringList words;

    bool operator==(const LearnedRule &) const = default;

    // Exactly the members "key" and "words".
    QJsonObject toJson() const;
    // Both members required, a string and an array of strings; nothing for anything else.
    static std::optional<LearnedRule> fromJson(const QJsonValue &value);
};

// What the user taught the companion: contexts that count as work for tasks sharing a keyword
// with the task they were learned for. Kept in "learned.json", rewritten whole on every change.
class LearnedRules : public QObject
{
    Q_OBJECT

public:
    static inline const QString fileName = QStringLiteral("learned.json");

    explicit LearnedRules(QObject *parent = nullptr);

    // In order of first learning.
    const QList<LearnedRule> &rules() const { return m_rules; }
    // Replaces the list without writing it (clearing learned data deletes the file separately).
    void setRules(const QList<LearnedRule> &rules);

    // The keys of every rule that shares a keyword with the task.
    QSet<QString> contexts(const QString &task) const;

    // Remembers that the context is relevant to the task: its rule gains the task's keywords, or a
    // new rule is added at the end, even for a task without keywords (it then never applies).
    void learn(const QString &key, const QString &task);

    // Writes the rules when a change has not reached the disk yet (a failed write is tried
    // again here and with the next change). True when nothing is left unsaved.
    bool saveIfNeeded();

    static QJsonValue encode(const QList<LearnedRule> &rules);
    static std::optional<QList<LearnedRule>> decode(const QJsonValue &value);

signals:
    void rulesChanged();

private:
    void save();

    StoreFile m_file { fileName };
    QList<LearnedRule> m_rules;
};
