#pragma once

// A home of its own for a launched zy: the XDG folders, the runtime folder and the session bus are
// the test's, and nothing of the test's own environment comes along but PATH and the sanitizers'
// options. The day history and the settings are read and written as the program does.

#include "storage/HistoryFile.h"
#include "storage/JarStore.h"
#include "storage/SettingsStore.h"
#include "storage/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>

struct ProgramHome
{
    explicit ProgramHome(const QString &busAddress)
    {
        QDir(dir.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(dir.filePath(QStringLiteral("run")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QProcessEnvironment outside = QProcessEnvironment::systemEnvironment();
        for (const QString &name : { QStringLiteral("PATH"), QStringLiteral("UBSAN_OPTIONS") }) {
            if (outside.contains(name))
                environment.insert(name, outside.value(name));
        }
        // A leak report at exit would replace the exit code the tests read.
        const QString asan = outside.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
            (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
        environment.insert(QStringLiteral("HOME"), dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // The settings file the program reads at start, written the way the program writes it.
    void writeSettings(bool allowAutomation, bool focusFilter = false) const
    {
        QDir().mkpath(path(QStringLiteral("config/Zy")));
        UserDefaults defaults(path(QStringLiteral("config/Zy/settings.json")));
        SettingsStore settings(defaults);
        settings.setHasOnboarded(true);
        settings.setStoredAllowAutomation(allowAutomation);
        settings.setStoredFocusFilter(focusFilter);
    }

    // The jar's thoughts as the program wrote them; empty when it wrote none.
    QStringList jar() const
    {
        QFile file(path(QStringLiteral("data/Zy/jar.json")));
        QStringList texts;
        if (!file.open(QIODevice::ReadOnly))
            return texts;
        const auto items = JarStore::decode(QJsonDocument::fromJson(file.readAll()).array());
        for (const JarItem &item : items.value_or(QList<JarItem>()))
            texts << item.text;
        return texts;
    }

    // The day history the program left; empty when it wrote none.
    HistoryFile history() const
    {
        QFile file(path(QStringLiteral("data/Zy/history.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return HistoryFile::fromJson(QJsonDocument::fromJson(file.readAll()).object()).value_or(HistoryFile());
    }

    QTemporaryDir dir;
    QProcessEnvironment environment;
};
