#pragma once

#include <QString>

class NotificationSink;

// Posts desktop notifications. A refusal or a desktop without notifications is skipped quietly.
class Notifier
{
public:
    Notifier() = delete;

    // Shows a notification at once; title and body are plain text. Each post is a notification
    // of its own, even with the same texts.
    static void post(const QString &title, const QString &body);

    // Where notifications go; chosen once at start-up (tests give a fake). Not owned; forgotten
    // when it is destroyed.
    static void setSink(NotificationSink *sink);
    static NotificationSink *sink();
};
