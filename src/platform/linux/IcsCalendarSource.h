#pragma once

#include "platform/CalendarSource.h"

#include <QDateTime>
#include <QString>

#include <memory>

// The user's calendars as .ics files in one folder the user picked: every calendar program
// can export or sync to such files. Choosing the folder is the user's consent; without one
// the calendar counts as never asked, and a folder that is gone or unreadable as refused.
//
// The files come from elsewhere and are read as untrusted: only regular *.ics files directly
// in the folder, each at most maxFileBytes, at most maxFiles of them; a file that does not
// parse is skipped without stopping the others. Parsed files are kept until they change.
class IcsCalendarSource : public CalendarSource
{
    Q_OBJECT

public:
    static constexpr qint64 maxFileBytes = 5 * 1024 * 1024;
    static constexpr qint64 maxTotalBytes = 64 * 1024 * 1024;
    static constexpr int maxFiles = 300;

    explicit IcsCalendarSource(const QString &folder = QString(), QObject *parent = nullptr);
    ~IcsCalendarSource() override;

    QString folder() const { return m_folder; }
    // The folder the user picked; empty for none.
    void setFolder(const QString &folder);

    // fullAccess for a readable folder, notDetermined without one, denied otherwise.
    CalendarAuthorization authorizationStatus() override;

    // Repeating events are expanded within the range; all-day events start and end at local
    // midnight; times without a zone are local time.
    QList<CalendarEvent> events(const QDateTime &from, const QDateTime &to) override;

private:
    struct Files;

    QString m_folder;
    std::unique_ptr<Files> m_files;
};
