#pragma once

#include "storage/ProgressFile.h"

#include <QMargins>
#include <QWidget>

#include <optional>

class AppModel;
class QLabel;
class QVBoxLayout;
class SpokenCaption;

// What the session that just ended earned, for the completion screen: the companion's praise,
// the clean streak and one row per trophy it unlocked. With nothing to show it hides itself,
// margins and all, so the screen places it without conditions.
class SessionRewards : public QWidget
{
    Q_OBJECT

public:
    // A new trophy's row: its symbol, "Unlocked: <title>" and the tooltip (what earned it, else
    // what the trophy is for).
    struct UnlockRow
    {
        QString symbol;
        QString text;
        QString help;

        bool operator==(const UnlockRow &) const = default;
    };

    // "Clean streak: 3 in a row." from two clean sessions on, with streaks and trophies on.
    static std::optional<QString> streakText(bool achievements, qint64 streak);
    // The rows of the new trophies in their order; ids outside the catalogue have none.
    static QList<UnlockRow> unlockRows(const QList<Unlock> &unlocks);
    static QString praiseSymbol(bool spoken);

    explicit SessionRewards(AppModel &model, const QMargins &around = {}, QWidget *parent = nullptr);

    // Null while there is no praise line.
    SpokenCaption *praise() const { return m_praise; }
    QLabel *streak() const { return m_streak; }
    // The visible rows' texts and tooltips.
    QList<UnlockRow> shownRows() const;

private:
    void refresh();

    AppModel &m_model;
    QVBoxLayout *m_column = nullptr;
    SpokenCaption *m_praise = nullptr;
    QLabel *m_streak = nullptr;
    QWidget *m_unlocks = nullptr;
    QVBoxLayout *m_unlockRows = nullptr;
    QList<UnlockRow> m_rows;
    bool m_selfHidden = false;
};
