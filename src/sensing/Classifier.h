#pragma once

#include "sensing/ActivitySnapshot.h"
#include "sensing/Relevance.h"
#include "storage/SettingsTypes.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Judges the front context against the task and the four relevance lists. A plain value built
// from the settings whenever it is needed; classifying has no state and no side effects.
//
// Context keys name one context: "app:<app id>" or "domain:<host>", compared exactly. A site
// in a list covers its sub-hosts, and the key of a matched site carries the list's host, so
// allowing that key allows every sub-host with it.
struct Classifier
{
    // App ids of the relevant applications.
    QSet<QString> relevantApps;
    // App id to display name of the distracting applications.
    QHash<QString, QString> distractingApps;
    QStringList relevantDomains;
    // The first matching entry wins, so the order matters.
    QStringList distractingDomains;

    struct Distraction
    {
        QString label;
        QString key;

        bool operator==(const Distraction &) const = default;
    };

    // The four lists as the settings hold them. An app listed twice as distracting keeps its
    // first name.
    static Classifier fromLists(const AppRuleList &relevantApps, const AppRuleList &distractingApps,
        const QStringList &relevantDomains, const QStringList &distractingDomains);

    // Relevant when the context's key is allowed, when the task names the site or application or
    // shares a keyword with the window title, host or document; otherwise distracting when a
    // distracting list matches (unless the task names it or its list key is allowed), relevant
    // when a relevant list matches, else neutral.
    Relevance classify(const ActivitySnapshot &snapshot, const QString &task, const QSet<QString> &allowed) const;

    // The distracting list entry the context matches. A context with a host is judged by the
    // site list alone. A browser whose host is unknown is matched by a distracting site's name
    // in its window title, before the application list.
    std::optional<Distraction> distraction(const ActivitySnapshot &snapshot) const;
};
