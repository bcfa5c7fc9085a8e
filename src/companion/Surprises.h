#pragma once

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

// Small pure tests behind the surprises: special dates, and what a task, a window title or a
// captured text says. No state, no settings; safe from any thread.
namespace Surprises {

struct MonthDay
{
    int month = 0;
    int day = 0;
    bool operator==(const MonthDay &) const = default;
};

// Easter Sunday of the Gregorian calendar in that year.
MonthDay easter(int year);

// Whole years from the day of `since` to the day of `to`, at least 1: the install day itself
// and its first anniversary both count as one year.
int years(const QDate &since, const QDate &to);
// The same for the local days of two moments.
int years(const QDateTime &since, const QDateTime &to);

// An honest answer to "what are you working on?", such as "procrastinating!".
bool isHonestTask(const QString &task);
// A task about the companion itself.
bool isAboutZy(const QString &task);
// Whether the front window shows the product's own web site: by its host, or in a browser
// that cannot tell the host, by a page title that starts with the product's name.
bool isOwnSite(const std::optional<QString> &domain, const std::optional<QString> &title, bool isBrowser);
// A window title that looks like someone writing a letter.
bool looksLikeLetter(const QString &title);
// A captured text that calls the paperclip out of hiding.
bool summonsPaperclip(const QString &text);

// The app ids of word processors and text editors one writes letters in.
const QSet<QString> &letterApps();
// The hosts of the product's own web site, bare and with "www.".
const QSet<QString> &ownDomains();

} // namespace Surprises
