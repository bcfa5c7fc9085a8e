// Trophies earned along the way, their announcement, and the stakes.

#include "engine/AppModel.h"

#include "companion/Voice.h"
#include "engine/Fmt.h"
#include "sensing/TaskWords.h"
#include "storage/HistoryStore.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

#include <QRegularExpression>

namespace {

// Back within this long after the catch earns the boomerang.
constexpr qint64 boomerangMs = 10000;
// A drift left on one's own after this long earns the rabbit hole.
constexpr qint64 rabbitHoleSeconds = 180;
// Research this long, then back at work, earns its trophy.
constexpr qint64 researchSeconds = 60;
// Trophies of an episode wait until the card that ended it is gone.
constexpr int episodeAnnounceMs = 600;

QString articleFor(const QString &word)
{
    const QChar first = word.isEmpty() ? QChar() : word.at(0).toUpper();
    const bool vowel = first == u'A' || first == u'E' || first == u'I' || first == u'O' || first == u'U';
    return vowel ? QStringLiteral("an") : QStringLiteral("a");
}

QString researchDetail(const ResearchWatch &research)
{
    // Only the video sites make it a video; everywhere else it was a rabbit hole.
    static const QStringList videoSites { QStringLiteral("YouTube"), QStringLiteral("Twitch"),
        QStringLiteral("Netflix") };
    const QString noun = videoSites.contains(research.site) ? QStringLiteral("video") : QStringLiteral("rabbit hole");
    return QStringLiteral("Went into ") + articleFor(research.word) + QLatin1Char(' ') + research.word
        + QLatin1Char(' ') + research.site + QLatin1Char(' ') + noun + QStringLiteral(" and came back.");
}

// The task's first word, as written there, that is one of its keywords and occurs in the
// haystack. Walking the task in order makes the choice the same on every run, which the
// keyword set's own order is not.
std::optional<QString> researchWord(const QString &task, const QString &haystack)
{
    const QSet<QString> keywords = TaskWords::keywords(task);
    if (keywords.isEmpty())
        return std::nullopt;
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
    for (auto it = word.globalMatch(task); it.hasNext();) {
        const QString written = it.next().captured();
        const QString lower = written.toLower();
        if (keywords.contains(lower) && haystack.contains(lower))
            return written;
    }
    return std::nullopt;
}

} // namespace

void AppModel::jarChanged(int openCount)
{
    if (m_settings.achievements() && m_jarOpenCount >= 3 && openCount == 0) {
        if (const auto unlock = m_progress->grant(QStringLiteral("jarZero"), std::nullopt, m_clock.now()))
            celebrate({ *unlock });
    }
    m_jarOpenCount = openCount;
}

void AppModel::celebrate(const QList<Unlock> &unlocks)
{
    if (unlocks.isEmpty())
        return;
    switch (m_phase) {
    case Phase::idle:
    case Phase::complete:
        // The completion screen lists them; while idle they wait unseen for the next start.
        setNewUnlocks(m_newUnlocks + unlocks);
        break;
    case Phase::focus:
    case Phase::rest:
        // One small card, and never over another card: the rest stay in the cabinet.
        if (!m_nudge && !m_intervention)
            showNudge(NudgeKind::achievement(unlocks.first().id, unlocks.first().detail));
        break;
    }
}

void AppModel::episodeAchievements(const DriftEpisode &episode, RecoveryKind kind, const QDateTime &at)
{
    if (!m_settings.achievements())
        return;
    QList<Unlock> unlocks;
    if (episode.caughtAt && episode.caughtAt->msecsTo(at) <= boomerangMs && kind != RecoveryKind::claimedRelevant) {
        if (const auto unlock = m_progress->grant(QStringLiteral("boomerang"), std::nullopt, at))
            unlocks << *unlock;
    }
    if (kind == RecoveryKind::onTheirOwn && episode.distractedSeconds >= rabbitHoleSeconds) {
        const QString label = m_lastDistractionLabel.value_or(currentLabel());
        const QString detail = QStringLiteral("Went ") + Fmt::hm(episode.distractedSeconds) + QStringLiteral(" down a ")
            + label + QStringLiteral(" rabbit hole and came back on your own.");
        if (const auto unlock = m_progress->grant(QStringLiteral("rabbitHole"), detail, at))
            unlocks << *unlock;
    }
    if (unlocks.isEmpty())
        return;
    // The timer is tied to the model, so an announcement never outlives it.
    QTimer::singleShot(episodeAnnounceMs, this, [this, unlocks] { celebrate(unlocks); });
}

void AppModel::trackResearch(const ActivitySnapshot &snapshot, const Relevance &relevance, const QString &task)
{
    const std::optional<Classifier::Distraction> wouldBe = classifier().distraction(snapshot);
    if (wouldBe && relevance.kind() == Relevance::Kind::relevant) {
        QStringList parts;
        if (snapshot.windowTitle)
            parts << *snapshot.windowTitle;
        if (const auto document = snapshot.documentName())
            parts << *document;
        const auto word = researchWord(task, parts.join(QLatin1Char(' ')).toLower());
        if (!word)
            return;
        m_research = ResearchWatch { m_research ? m_research->seconds + 1 : 1, wouldBe->label, *word };
        return;
    }
    if (!m_research || relevance.kind() == Relevance::Kind::neutral)
        return;
    if (relevance.isDistracting()) {
        m_research.reset();
        return;
    }
    // Back on real work: a short look keeps counting towards the next one.
    if (m_research->seconds < researchSeconds)
        return;
    const QString detail = researchDetail(*m_research);
    m_research.reset();
    if (const auto unlock = m_progress->grant(QStringLiteral("research"), detail, m_now))
        celebrate({ *unlock });
}

std::optional<QString> AppModel::stakeLine() const
{
    if (!m_settings.stakes())
        return std::nullopt;
    const Voice voice { activePersonality(), m_settings.profanity() };
    return voice.stakeWarning(m_settings.stakeForfeit(), m_history->today().caught, m_settings.stakeLimitInForce());
}

void AppModel::payDebt(const Debt &debt)
{
    m_progress->pay(debt.id);
    if (!m_settings.achievements())
        return;
    if (const auto unlock = m_progress->grant(QStringLiteral("paidUp"), std::nullopt, m_clock.now()))
        celebrate({ *unlock });
}
