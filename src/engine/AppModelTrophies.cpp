// Trophies earned along the way, their announcement, and the stakes.

#include "engine/AppModel.h"

#include "companion/Voice.h"
#include "storage/HistoryStore.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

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
    if (!unlocks.isEmpty())
        emit unlocksCelebrated(unlocks);
}

void AppModel::episodeAchievements(const DriftEpisode &episode, RecoveryKind kind, const QDateTime &at)
{
    // The boomerang and rabbit-hole trophies come with the trophies along the way.
    Q_UNUSED(episode)
    Q_UNUSED(kind)
    Q_UNUSED(at)
}

void AppModel::trackResearch(const ActivitySnapshot &snapshot, const Relevance &relevance, const QString &task)
{
    // The research trophy's watch comes with the trophies.
    Q_UNUSED(snapshot)
    Q_UNUSED(relevance)
    Q_UNUSED(task)
}

std::optional<QString> AppModel::stakeLine() const
{
    return std::nullopt;
}

void AppModel::payDebt(const Debt &debt)
{
    m_progress->pay(debt.id);
}

std::optional<QString> AppModel::tenthCatchLine(const QString &label)
{
    // The surprises' remark; it comes with them.
    Q_UNUSED(label)
    return std::nullopt;
}
