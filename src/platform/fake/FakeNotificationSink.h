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

    QList<Posted> posted;
};
