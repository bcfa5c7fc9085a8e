#pragma once

#include "platform/CalendarSource.h"
#include "platform/linux/IcsExpansion.h"

#include <QDateTime>
#include <QPair>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

// The user's calendars as .ics files in one folder the user picked: every calendar program
// can export or sync to such files. Choosing the folder is the user's consent; without one
// the calendar counts as never asked, and a folder that is gone or unreadable as refused.
//
// The files come from elsewhere and are read as untrusted: only regular *.ics files directly
// in the folder (a pipe, a device or a link to one is skipped without waiting on it), each at
// most maxFileBytes, maxTotalBytes and maxFiles in all, read newest first (so past maxFiles,
// and when the bytes, the events or readBudgetMs run out, what is left out are the ones
// changed longest ago, as a program that keeps one file per event writes its new events last);
// a file that does not parse is skipped without stopping the others. files() says how many
// were read of how many are there. Each file is expanded by the helper program (HelperProcess,
// IcsExpansion): a file whose helper takes longer than helperBudgetMs or ends without an answer
// is skipped, and so is that file (same name, inode, size and time) at every later read. Of the
// occurrences near the range asked about, maxOccurrences are kept, shared fairly between the
// files and, within each, between its series (IcsExpansion::orderFairly): a series that repeats
// every minute keeps its share and hides nothing else.
// The folder is read again only when a file changed (name, inode, size or time) or the range
// leaves what was read; whatever is left out is logged once per read.
//
// Every look at the folder, its stat and its listing included, happens on a thread of its own
// that nothing waits for: events() answers at once with what the last read found and starts a
// new one when needed, authorizationStatus() with what the last look found (check() starts
// one); eventsChanged() says when it is in. A folder that has not answered its stat and listing
// within listingBudgetMs is slow (slow(), logged the first time only, for each folder) until it
// does: it is not refused for that, the last look's answers stand, and no other look starts
// meanwhile.
// A source that goes while a read runs leaves it behind: the read stops soon after, and its
// helper is killed.
class IcsCalendarSource : public CalendarSource
{
    Q_OBJECT

public:
    static constexpr qint64 maxFileBytes = 5 * 1024 * 1024;
    static constexpr qint64 maxTotalBytes = 64 * 1024 * 1024;
    static constexpr int maxFiles = 5000;
    // Names past this many are only counted.
    static constexpr int maxListed = 50000;
    static constexpr int maxEvents = IcsExpansion::maxEvents;
    static constexpr int maxOccurrences = IcsExpansion::maxOccurrences;
    static constexpr int maxRulesPerEvent = IcsExpansion::maxRulesPerEvent;
    static constexpr qint64 maxEventBytes = IcsExpansion::maxEventBytes;
    // A read covers the range asked for and this much more after it, in seconds, so a moving
    // range is read again only every other day.
    static constexpr qint64 readAhead = 2 * 86400;
    // How long the helper may take over one file (four times that in a sanitized build).
    static constexpr int helperBudgetMs = 5000;
    // How long the folder's stat and listing may take before it counts as unreadable.
    static constexpr int listingBudgetMs = 10000;
    // How long one read may spend on the files, once listed (four times that in a sanitized
    // build): the files not reached by then, the oldest, are left out of that read.
    static constexpr int readBudgetMs = 60000;

    explicit IcsCalendarSource(const QString &folder = QString(), QObject *parent = nullptr);
    ~IcsCalendarSource() override;

    QString folder() const { return m_folder; }
    // The folder the user picked; empty for none.
    void setFolder(const QString &folder);

    // fullAccess for a readable folder, notDetermined without one, denied otherwise, as the
    // last look found it (fullAccess before the first is in).
    CalendarAuthorization authorizationStatus() override;
    // Looks at the folder again, with the range last asked for; nothing while a look is under way.
    void check() override;
    // Nothing until a look found the folder readable.
    std::optional<CalendarFiles> files() const override;
    // The look under way has not answered its stat and listing within the listing budget.
    bool slow() const override { return m_late; }

    // Repeating events are expanded within the range; all-day events start and end at local
    // midnight; times without a zone are local time. Never waits for a read in the
    // background: what the last read found, and nothing before the first one is in.
    QList<CalendarEvent> events(const QDateTime &from, const QDateTime &to) override;

    // Reads on the calling thread instead, so that each answer is up to date (tests).
    void setReadInBackground(bool background) { m_background = background; }
    // The helper program started for each read; HelperProcess::defaultProgram() unless set.
    void setHelperProgram(const QString &program) { m_helperProgram = program; }
    // How long the helper may take over one file, in ms; helperBudgetMs unless set (tests).
    void setHelperBudget(int ms) { m_helperBudgetMs = ms; }
    // How long the folder's stat and listing may take, in ms; listingBudgetMs unless set (tests).
    void setListingBudget(int ms) { m_listingBudgetMs = ms; }
    // How long one read may spend on the files, in ms; readBudgetMs unless set (tests).
    void setReadBudget(int ms) { m_readBudgetMs = ms; }
    // How many files a read takes at most; maxFiles unless set (tests).
    void setFileCap(int files) { m_fileCap = files; }
    // How many times the folder was read in full (not merely checked for changes).
    int reads() const { return m_reads; }
    // Whether a read or a check is under way, its answer not yet taken.
    bool busy() const { return m_busy; }

    struct Read;
    struct Shared;

private:
    void startRead(const QDateTime &from, const QDateTime &to);
    void take(const std::shared_ptr<const Read> &read);
    void listingLate();

    QString m_folder;
    QString m_helperProgram;
    int m_helperBudgetMs;
    int m_listingBudgetMs = listingBudgetMs;
    int m_readBudgetMs;
    int m_fileCap = maxFiles;
    std::shared_ptr<const Read> m_read;
    std::shared_ptr<std::atomic_bool> m_cancel;
    std::shared_ptr<Shared> m_shared;
    // Set by the look under way once the folder answered its stat and listing.
    std::shared_ptr<std::atomic_bool> m_listed;
    QTimer m_listingTimer;
    // The folder did not answer within the budget, and has not since.
    bool m_late = false;
    // That was logged, for this folder.
    bool m_saidLate = false;
    // The range events() was last asked for.
    std::optional<QPair<QDateTime, QDateTime>> m_asked;
    bool m_background = true;
    bool m_busy = false;
    int m_reads = 0;
};
