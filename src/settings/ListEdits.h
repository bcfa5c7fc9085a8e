#pragma once

#include "platform/OpenApplications.h"
#include "storage/SettingsTypes.h"

#include <QString>
#include <QStringList>

#include <optional>

// The rules of the settings window's list editors and the session-length picker, kept apart
// from the widgets so they can be checked case by case.
namespace ListEdits {

// Spaces and tabs trimmed from both ends (not line breaks): what the "Add" buttons test.
QString trimSpacesAndTabs(const QString &text);

// A typed or pasted site reduced to a lower-case host: scheme, path and one leading "www."
// dropped. Nothing else is checked; a port or a query without a slash stays.
QString normalisedDomain(const QString &typed);
// The list with the typed site appended, or absent when it adds nothing.
std::optional<QStringList> addDomain(const QStringList &domains, const QString &typed);

// The list with the typed word appended (ends trimmed, letter case kept), or absent when it is
// empty or already listed in any letter case.
std::optional<QStringList> addKeyword(const QStringList &words, const QString &typed);

// The applications offered from the windows open now: not listed yet, not Zy itself, one per
// id, named by their id where nothing names them, sorted by name (case-sensitive, stable).
AppRuleList candidates(const QList<OpenApplication> &open, const AppRuleList &rules, const QString &ownId);

// The list with every entry of that id removed.
AppRuleList removeApp(const AppRuleList &rules, const QString &appId);

// The desktop-file id of a file under one of the application folders ("kde-konsole" for
// <folder>/kde/konsole.desktop); empty when the file lies in none of them.
QString desktopIdFor(const QString &path, const QStringList &folders);

// The session-length picker. The presets are the menu's lengths (25, 45, 60 and 0 for no
// timer); -1 stands for "Custom" and is never stored.
constexpr int customChoice = -1;
// What the picker shows for a stored default length.
int durationChoice(int defaultMinutes);
// The default length stored when "Custom" is picked: the remembered custom length held to
// 1 … 600, and 90 when that lands on a preset.
int customPick(int customMinutes);
// A length set with the custom stepper, held to 1 … 600.
int clampCustom(int minutes);

} // namespace ListEdits
