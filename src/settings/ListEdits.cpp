/*
 * Holds the rules behind the list editors and the session-length picker as functions without
 * state. The add functions clean the typed text and return a longer copy of the list, or nothing
 * when there is no change, so a caller can tell whether to store and announce. The picker
 * functions agree on what counts as custom through StartText::isPreset().
 */
#include "settings/ListEdits.h"

#include "popover/StartText.h"

#include <QDir>

#include <algorithm>

namespace ListEdits {

QString trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // Text of blanks alone moves `start` up to `end`, which gives an empty string.
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString normalisedDomain(const QString &typed)
{
    QString text = typed.trimmed().toLower();
    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        text = text.mid(scheme + 3);
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        text = text.left(slash);
    if (text.startsWith(QStringLiteral("www.")))
        text = text.mid(4);
    return text;
}

std::optional<QStringList> addDomain(const QStringList &domains, const QString &typed)
{
    const QString host = normalisedDomain(typed);
    // The match is exact, so it relies on the listed domains being in normalised form.
    if (host.isEmpty() || domains.contains(host))
        return std::nullopt;
    return domains + QStringList { host };
}

std::optional<QStringList> addKeyword(const QStringList &words, const QString &typed)
{
    const QString word = trimSpacesAndTabs(typed);
    if (word.isEmpty())
        return std::nullopt;
    for (const QString &listed : words) {
        if (listed.compare(word, Qt::CaseInsensitive) == 0)
            return std::nullopt;
    }
    return words + QStringList { word };
}

AppRuleList candidates(const QList<OpenApplication> &open, const AppRuleList &rules, const QString &ownId)
{
    AppRuleList offered;
    for (const OpenApplication &app : open) {
        if (app.appId.isEmpty() || app.appId == ownId)
            continue;
        auto same = [&app](const AppRule &rule) { return rule.bundleID == app.appId; };
        // Checking `offered` too keeps one entry per id; the first window of an application gives
        // the name.
        if (std::any_of(rules.cbegin(), rules.cend(), same) || std::any_of(offered.cbegin(), offered.cend(), same))
            continue;
        offered.append({ app.appId, app.name.isEmpty() ? app.appId : app.name });
    }
    // Plain code-unit order: capitals before small letters, like the rest of the lists.
    std::stable_sort(offered.begin(), offered.end(),
        [](const AppRule &a, const AppRule &b) { return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0; });
    return offered;
}

AppRuleList removeApp(const AppRuleList &rules, const QString &appId)
{
    AppRuleList kept;
    for (const AppRule &rule : rules) {
        if (rule.bundleID != appId)
            kept.append(rule);
    }
    return kept;
}

QString desktopIdFor(const QString &path, const QStringList &folders)
{
    const QString file = QDir::cleanPath(path);
    if (!file.endsWith(QStringLiteral(".desktop")))
        return QString();
    for (const QString &folder : folders) {
        // The closing slash keeps a folder "apps" from matching files in "apps-old".
        const QString base = QDir::cleanPath(folder) + QLatin1Char('/');
        if (file.startsWith(base)) {
            QString id = file.mid(base.size());
            id.chop(int(qstrlen(".desktop")));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            return id;
        }
    }
    return QString();
}

int durationChoice(int defaultMinutes)
{
    return StartText::isPreset(defaultMinutes) ? defaultMinutes : customChoice;
}

int customPick(int customMinutes)
{
    const int held = clampCustom(customMinutes);
    // Clamping first turns 0 into 1, so it is no longer the "no timer" preset. A held value that
    // is a preset would make durationChoice() show that preset instead of Custom, so 90 replaces
    // it; 90 itself must not become a preset.
    return StartText::isPreset(held) ? 90 : held;
}

int clampCustom(int minutes)
{
    return std::clamp(minutes, 1, 600);
}

} // namespace ListEdits
