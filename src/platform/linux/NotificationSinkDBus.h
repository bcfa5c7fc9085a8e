#pragma once

#include "platform/NotificationSink.h"

#include <QList>
#include <QString>

class QDBusMessage;

// Notifications through the desktop's org.freedesktop.Notifications service. Every call is
// asynchronous. The service is asked once whether it reads markup in bodies; until it answers
// the posts wait, so that a body is never shown with markup that came from a task name.
class NotificationSinkDBus : public NotificationSink
{
    Q_OBJECT

public:
    // On the session bus, or on the bus at `busAddress` when one is given.
    explicit NotificationSinkDBus(const QString &busAddress = {}, QObject *parent = nullptr);
    ~NotificationSinkDBus() override;

    void post(const QString &title, const QString &body) override;
    // One call that blocks, its body escaped: there is no time left to ask about markup.
    bool postBeforeTheEnd(const QString &title, const QString &body, int timeoutMs) override;

    // The text with "&", "<" and ">" written as entities, so a server that reads markup
    // shows it as it is.
    static QString escapeMarkup(const QString &text);

    // Posts waiting for the service's answer beyond this many are dropped.
    static constexpr int maxWaiting = 16;
    // No answer within this time counts as no answer.
    static constexpr int callTimeoutMs = 3000;

private:
    enum class Markup { unknown, asking, plain, read };
    struct Waiting
    {
        QString title;
        QString body;
    };

    bool connected();
    void askCapabilities();
    void capabilitiesAnswered(bool answered, bool readsMarkup);
    QDBusMessage notification(const QString &title, const QString &body, bool escapeBody) const;
    void send(const QString &title, const QString &body, bool escapeBody);

    QString m_busAddress;
    QString m_connectionName;
    Markup m_markup = Markup::unknown;
    QList<Waiting> m_waiting;
};
