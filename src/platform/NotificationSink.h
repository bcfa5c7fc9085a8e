#pragma once

#include <QObject>
#include <QString>

#include <memory>

// Shows desktop notifications. Posting never waits and never reports: a desktop without a
// notification service, or one that refuses, simply shows nothing.
class NotificationSink : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~NotificationSink() override = default;

    // Shows one notification now. The title and the body are plain text, whatever they hold;
    // two posts with the same texts show two notifications.
    virtual void post(const QString &title, const QString &body) = 0;
    // The same for the program's last moments, when no event loop runs any more to send it:
    // waits at most `timeoutMs` for the desktop to take it, and answers whether it did.
    virtual bool postBeforeTheEnd(const QString &title, const QString &body, int timeoutMs) = 0;

    // The desktop's notification service on the session bus.
    static std::unique_ptr<NotificationSink> create(QObject *parent = nullptr);
};
