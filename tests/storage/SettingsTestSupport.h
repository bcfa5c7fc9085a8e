/*
 * The getter's return type drives the work here: snapshot() expands ZY_SETTINGS once per setting,
 * and overload resolution picks the jsonForm that turns the value into JSON. settingKeys() expands
 * the same list, so neither needs a second list of settings to keep in step. writeFile() and
 * parse() handle raw bytes for a test's input files, and they end the program through qFatal where
 * other code would return an error.
 */
#pragma once

#include "storage/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

// Shared by the settings tests: the stored JSON form of every kind of setting value, a
// snapshot of a whole store in that form, and a way to seed a settings file by hand.
namespace SettingsTest {

inline QJsonValue jsonForm(bool value)
{
    return value;
}
inline QJsonValue jsonForm(int value)
{
    return value;
}
inline QJsonValue jsonForm(double value)
{
    return value;
}
inline QJsonValue jsonForm(const QString &value)
{
    return value;
}
template<NamedEnum E>
QJsonValue jsonForm(E value)
{
    return toString(value);
}
inline QJsonValue jsonForm(const AppRuleList &rules)
{
    QJsonArray array;
    for (const AppRule &rule : rules)
        array.append(QJsonObject{{QStringLiteral("bundleID"), rule.bundleID}, {QStringLiteral("name"), rule.name}});
    return array;
}
inline QJsonValue jsonForm(const QStringList &texts)
{
    return QJsonArray::fromStringList(texts);
}
inline QJsonValue jsonForm(const WeekdayList &numbers)
{
    QJsonArray array;
    for (int number : numbers)
        array.append(number);
    return array;
}
inline QJsonValue jsonForm(const AllowedWindowList &windows)
{
    QJsonArray array;
    for (const AllowedWindow &window : windows)
        array.append(window.toJson());
    return array;
}
inline QJsonValue jsonForm(const StringMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}
inline QJsonValue jsonForm(const IntegerMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}
inline QJsonValue jsonForm(const ShortcutMap &shortcuts)
{
    return shortcutsToJson(shortcuts);
}

// Every setting of the store under its key, in its stored form.
inline QJsonObject snapshot(const SettingsStore &store)
{
    QJsonObject object;
// Takes the same six parameters ZY_SETTINGS passes, though only name and key are used. The key
// must be a string literal for QStringLiteral, and a setting of a new type needs a jsonForm
// overload to resolve to.
#define ZY_SNAPSHOT(Type, name, Name, key, Rule, def) object.insert(QStringLiteral(key), jsonForm(store.name()));
    ZY_SETTINGS(ZY_SNAPSHOT)
#undef ZY_SNAPSHOT
    return object;
}

inline QStringList settingKeys()
{
    QStringList keys;
#define ZY_KEY(Type, name, Name, key, Rule, def) keys.append(QStringLiteral(key));
    ZY_SETTINGS(ZY_KEY)
#undef ZY_KEY
    return keys;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    // Opening a QFile for writing does not create missing parent folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("could not write a settings file for a test");
}

inline void writeFile(const QString &path, const QJsonObject &object)
{
    writeFile(path, QJsonDocument(object).toJson());
}

inline QJsonObject parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad JSON in a test: %s", qPrintable(error.errorString()));
    // JSON whose top level is an array parses without an error but comes back from here as an
    // empty object.
    return document.object();
}

} // namespace SettingsTest
