#pragma once

#include "storage/Storage.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>

// A typed key-value store in one JSON file: the user's preferences. The standard domain is
// $XDG_CONFIG_HOME/Zy/settings.json; a named suite is another file beside it. Every change is
// written at once, atomically. Reads tell a missing key apart from a value of the wrong type.
//
// Value kinds and their JSON form: Boolean (true/false), integer (a whole number), floating
// point (any number), string, and data (a JSON array or object, kept as is so the file stays
// readable and editable by hand).
class UserDefaults
{
public:
    // The process-wide standard domain.
    static UserDefaults &standard();
    // A named suite: $XDG_CONFIG_HOME/Zy/<suiteName>.json.
    static std::unique_ptr<UserDefaults> suite(const QString &suiteName);
    // A domain over any file (tests).
    explicit UserDefaults(QString filePath);

    // $XDG_CONFIG_HOME/Zy, where the standard domain and the suites live.
    static QString folder();
    // The standard domain's file in that folder.
    static inline const QString standardFileName = QStringLiteral("settings.json");

    QString filePath() const { return m_path; }

    enum class Lookup { missing, wrongType, found };
    template<class T>
    struct Read
    {
        Lookup lookup = Lookup::missing;
        T value{};
        bool found() const { return lookup == Lookup::found; }
    };

    bool contains(const QString &key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }
    // The raw stored value; nothing when the key is missing.
    std::optional<QJsonValue> object(const QString &key) const;

    Read<bool> boolean(const QString &key) const;
    Read<qint64> integer(const QString &key) const;
    Read<double> real(const QString &key) const;
    Read<QString> string(const QString &key) const;
    Read<QJsonValue> data(const QString &key) const;

    // The lenient Boolean getter: true for true or a non-zero number, false for anything else.
    bool boolForKey(const QString &key) const;

    void setBool(const QString &key, bool value);
    void setInteger(const QString &key, qint64 value);
    void setReal(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    // Takes a JSON array or object; anything else is ignored.
    void setData(const QString &key, const QJsonValue &value);
    void remove(const QString &key);

    // Writes pending changes; false when the file could not be written, or when the writer
    // took them (the mark then clears once they are written). A failed write is tried again
    // with the next change; Storage reports the first failure of the file.
    bool flush();
    bool hasUnsavedChanges() const { return m_dirty; }
    // Whether the file is there but the system failed to read it: the values are the defaults
    // for this run, and nothing is saved into the file.
    bool fileNotRead() const { return m_guard.notRead(); }

private:
    void load();
    void put(const QString &key, const QJsonValue &value);

    QString m_path;
    QJsonObject m_values;
    bool m_dirty = false;
    // Counts the saves handed over; shared with them, as they may finish after this is gone.
    std::shared_ptr<quint64> m_saves = std::make_shared<quint64>(0);
    // Never writes over a file that could not be used: moved aside, or left as it is when the
    // system failed to read it.
    ReadGuard m_guard;
};
