#include "sensing/Classifier.h"

#include "sensing/Domains.h"
#include "sensing/TaskWords.h"

namespace {

// Names shorter than this ("X", "TV") would match far too many tasks.
constexpr qsizetype shortestName = 3;
// Site names looked for in window titles need one more character: short ones turn up in
// ordinary titles by accident.
constexpr qsizetype shortestTitleName = 4;

const QString domainPrefix = QStringLiteral("domain:");
const QString appPrefix = QStringLiteral("app:");

// The task names a site or application: a plain substring test on the lower-case forms.
bool names(const QString &lowerTask, const QString &lowerName, qsizetype nameLength)
{
    return nameLength >= shortestName && lowerTask.contains(lowerName);
}

bool namesPlainText(const QString &lowerTask, const QString &name)
{
    return TaskWords::characterCount(name) >= shortestName && lowerTask.contains(name.toLower());
}

bool namesHost(const QString &lowerTask, const QString &host)
{
    if (const Domains::Site *site = Domains::site(host))
        return names(lowerTask, site->lowerName, site->nameLength);
    return namesPlainText(lowerTask, host);
}

// The forms of the task that the name and keyword checks need. The same task comes back every second for a whole
// session, so the last one is kept per thread instead of being taken apart again on every call.
struct TaskForms
{
    QString task;
    QString lower;
    QSet<QString> keywords;
};

const TaskForms &formsOf(const QString &task)
{
    thread_local TaskForms last;
    if (last.task != task) {
        last.task = task;
        last.lower = task.toLower();
        last.keywords = TaskWords::keywords(task);
    }
    return last;
}

bool sharesKeyword(const ActivitySnapshot &snapshot, const QSet<QString> &words)
{
    if (words.isEmpty())
        return false;
    QString text;
    const auto add = [&text](const std::optional<QString> &part) {
        if (!part)
            return;
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += *part;
    };
    add(snapshot.windowTitle);
    add(snapshot.domain);
    if (snapshot.documentPath)
        add(snapshot.documentName());
    if (text.isEmpty())
        return false;
    text = std::move(text).toLower();
    for (const QString &word : words) {
        if (text.contains(word))
            return true;
    }
    return false;
}

} // namespace

Classifier Classifier::fromLists(const AppRuleList &relevantApps, const AppRuleList &distractingApps,
    const QStringList &relevantDomains, const QStringList &distractingDomains)
{
    Classifier classifier;
    for (const AppRule &rule : relevantApps)
        classifier.relevantApps.insert(rule.bundleID);
    for (const AppRule &rule : distractingApps) {
        if (!classifier.distractingApps.contains(rule.bundleID))
            classifier.distractingApps.insert(rule.bundleID, rule.name);
    }
    classifier.relevantDomains = relevantDomains;
    classifier.distractingDomains = distractingDomains;
    return classifier;
}

Relevance Classifier::classify(
    const ActivitySnapshot &snapshot, const QString &task, const QSet<QString> &allowed) const
{
    if (allowed.contains(snapshot.contextKey()))
        return Relevance::relevant();

    const TaskForms &forms = formsOf(task);
    const QString &lowerTask = forms.lower;
    if (snapshot.domain ? namesHost(lowerTask, *snapshot.domain) : namesPlainText(lowerTask, snapshot.appName))
        return Relevance::relevant();

    if (sharesKeyword(snapshot, forms.keywords))
        return Relevance::relevant();

    const std::optional<Distraction> found = distraction(snapshot);
    if (!found) {
        if (snapshot.domain) {
            for (const QString &entry : relevantDomains) {
                if (Domains::matches(*snapshot.domain, entry))
                    return Relevance::relevant();
            }
        }
        return relevantApps.contains(snapshot.bundleID) ? Relevance::relevant() : Relevance::neutral();
    }

    // The list entry's key may be allowed even when the full host read from the tab is not.
    if (allowed.contains(found->key) || namesPlainText(lowerTask, found->label))
        return Relevance::relevant();
    return Relevance::distracting(found->label, found->key);
}

std::optional<Classifier::Distraction> Classifier::distraction(const ActivitySnapshot &snapshot) const
{
    if (snapshot.domain) {
        for (const QString &entry : distractingDomains) {
            if (Domains::matches(*snapshot.domain, entry))
                return Distraction { Domains::prettyName(entry), domainPrefix + entry };
        }
        return std::nullopt;
    }

    if (snapshot.isBrowser && snapshot.windowTitle) {
        const QString lowerTitle = snapshot.windowTitle->toLower();
        for (const QString &entry : distractingDomains) {
            // A site without a name of its own would be looked for by its bare host: skip it.
            const Domains::Site *site = Domains::site(entry);
            if (!site || site->name == entry || site->nameLength < shortestTitleName)
                continue;
            if (lowerTitle.contains(site->lowerName))
                return Distraction { site->name, domainPrefix + entry };
        }
    }

    const auto app = distractingApps.constFind(snapshot.bundleID);
    if (app != distractingApps.cend())
        return Distraction { *app, appPrefix + snapshot.bundleID };
    return std::nullopt;
}
