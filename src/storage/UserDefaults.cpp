/*
 * Keeps preferences in memory as one JSON object, filled from the file once at construction and
 * answered from memory after that. Each change that is accepted goes through the in-memory object,
 * sets the dirty mark and calls flush, which encodes the whole object again and hands it to
 * Storage. The read guard joins both ends: what it learns while loading decides whether a later
 * flush may write. Callers get missing and mistyped values reported separately, except through the
 * lenient Boolean getter.
 */
#include "storage/UserDefaults.h"

#include "platform/XdgFolders.h"
#include "storage/Json.h"
#include "storage/Storage.h"

#include <QJsonDocument>

QString UserDefaults::folder()
{
    return XdgFolders::configHome() + QStringLiteral("/Zy");
}

UserDefaults &UserDefaults::standard()
{
    // Built on the first call, which also reads the file; the path is fixed from then on.
    static UserDefaults defaults(folder() + QLatin1Char('/') + standardFileName);
    return defaults;
}

std::unique_ptr<UserDefaults> UserDefaults::suite(const QString &suiteName)
{
    // The name must stay one visible file directly in the folder: "../x" becomes ".._x", then
    // "_.._x.json", and an empty name gives "_.json".
    QString safe = suiteName;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (safe.isEmpty() || safe.startsWith(QLatin1Char('.')))
        safe.prepend(QLatin1Char('_'));
    return std::make_unique<UserDefaults>(folder() + QLatin1Char('/') + safe + QStringLiteral(".json"));
}

UserDefaults::UserDefaults(QString filePath) : m_path(std::move(filePath))
{
    load();
}

void UserDefaults::load()
{
    const std::optional<QByteArray> bytes = m_guard.read(m_path);
    if (!bytes)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    // Valid JSON is not enough: a top-level array is rejected too, as keys need an object.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // Start from the defaults, but keep the user's file to look at or mend.
        m_guard.reject(m_path);
        return;
    }
    m_values = document.object();
}

std::optional<QJsonValue> UserDefaults::object(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return it.value();
}

UserDefaults::Read<bool> UserDefaults::boolean(const QString &key) const
{
    const auto value = object(key);
    if (!value)
        return {};
    if (!value->isBool())
        return {Lookup::wrongType, false};
    return {Lookup::found, value->toBool()};
}

UserDefaults::Read<qint64> UserDefaults::integer(const QString &key) const
{
    const auto value = object(key);
    if (!value)
        return {};
    const auto number = Json::toInteger(*value);
    if (!number)
        return {Lookup::wrongType, 0};
    return {Lookup::found, *number};
}

UserDefaults::Read<double> UserDefaults::real(const QString &key) const
{
    const auto value = object(key);
    if (!value)
        return {};
    // JSON has one number type, so a stored 3 is found here as 3.0.
    if (!value->isDouble())
        return {Lookup::wrongType, 0.0};
    return {Lookup::found, value->toDouble()};
}

UserDefaults::Read<QString> UserDefaults::string(const QString &key) const
{
    const auto value = object(key);
    if (!value)
        return {};
    if (!value->isString())
        return {Lookup::wrongType, QString()};
    return {Lookup::found, value->toString()};
}

UserDefaults::Read<QJsonValue> UserDefaults::data(const QString &key) const
{
    const auto value = object(key);
    if (!value)
        return {};
    if (!value->isArray() && !value->isObject())
        return {Lookup::wrongType, QJsonValue()};
    return {Lookup::found, *value};
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const auto value = object(key);
    if (!value)
        return false;
    if (value->isBool())
        return value->toBool();
    // A stored 1 reads as true and 0 as false, while the string "true" falls through to false.
    if (value->isDouble())
        return value->toDouble() != 0.0;
    return false;
}

void UserDefaults::setBool(const QString &key, bool value)
{
    put(key, value);
}

void UserDefaults::setInteger(const QString &key, qint64 value)
{
    put(key, value);
}

void UserDefaults::setReal(const QString &key, double value)
{
    put(key, value);
}

void UserDefaults::setString(const QString &key, const QString &value)
{
    put(key, value);
}

void UserDefaults::setData(const QString &key, const QJsonValue &value)
{
    if (value.isArray() || value.isObject())
        put(key, value);
}

void UserDefaults::remove(const QString &key)
{
    // Removing an absent key changes nothing, so it costs no write.
    if (!m_values.contains(key))
        return;
    m_values.remove(key);
    m_dirty = true;
    flush();
}

void UserDefaults::put(const QString &key, const QJsonValue &value)
{
    m_values.insert(key, value);
    m_dirty = true;
    flush();
}

bool UserDefaults::flush()
{
    if (!m_dirty)
        return true;
    // A refusal leaves the dirty mark set and the new value in memory, so the next change tries
    // the whole object again.
    if (!m_guard.maySave(m_path))
        return false;
    const auto bytes = Storage::encode(m_values);
    if (!bytes)
        return false;
    // Every change is handed over at once, so the newest save written leaves nothing unsaved.
    const quint64 save = ++*m_saves;
    const std::weak_ptr<quint64> saves = m_saves;
    // The answer may come after this object is gone; the weak pointer then fails to lock, and
    // `this` is not touched. If save 1 is written after save 2 was handed over, the counter holds
    // 2, so the mark stays until save 2 is written.
    return Storage::save(m_path, *bytes, [this, saves, save](bool written) {
        if (const auto newest = saves.lock(); newest && *newest == save && written)
            m_dirty = false;
    }).value_or(false);
}
