/*
 * Appends each title and body to a list for tests to inspect. postBeforeTheEnd goes through post,
 * ignores its integer argument and reports success.
 */
#pragma once

#include "platform/NotificationSink.h"

#include <QList>

// Keeps what was posted instead of showing it.
class FakeNotificationSink : public NotificationSink
{
    Q_OBJECT

public:
    struct Posted
    {
        QString title;
        QString body;
    };

    using NotificationSink::NotificationSink;

    void post(const QString &title, const QString &body) override { posted.append({ title, body }); }
    bool postBeforeTheEnd(const QString &title, const QString &body, int) override
    {
        post(title, body);
        return true;
    }

    QList<Posted> posted;
};
