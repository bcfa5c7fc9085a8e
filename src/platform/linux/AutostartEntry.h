#pragma once

#include "platform/LoginItem.h"

#include <QStringList>

// Starting at login as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/zy.desktop. On means
// the file exists and does not say Hidden=true (the desktop's own way to switch an entry off).
// Turning it off removes only that file.
class AutostartEntry : public LoginItem
{
    Q_OBJECT

public:
    // `program` is the argument list the entry starts: the program's path first.
    explicit AutostartEntry(QStringList program, QObject *parent = nullptr);

    bool isEnabled() const override;
    std::optional<QString> setEnabled(bool enabled) override;
    void readEnabled(QObject *context, std::function<void(std::optional<bool> enabled)> done) override;
    void changeEnabled(
        bool enabled, QObject *context, std::function<void(const std::optional<QString> &failure)> done) override;

    // Where the entry lives for the current environment.
    static QString filePath();
    // The entry's text for the given argument list.
    static QByteArray contents(const QStringList &program);
    // An Exec= value: each argument quoted where the desktop-entry rules ask for it, and the
    // result escaped as a string value, so the launcher gets the arguments back unchanged.
    static QString execValue(const QStringList &program);
    // The failure told for a change that could not even be tried (too much waiting for the disk).
    static QString notWrittenNow();

private:
    static bool readEnabledAt(const QString &path);
    static std::optional<QString> write(const QString &path, bool enabled, const QStringList &program);

    QStringList m_program;
};
