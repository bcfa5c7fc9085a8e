/*
 * Turns what the model, the progress store and the settings know about a finished session into a
 * small column of widgets: praise on top, streak below it, trophy rows last. The static functions
 * work out the wording from plain values, and refresh() applies it to the widgets. The constructor
 * builds the fixed parts, connects four change signals to refresh() and then runs it once, so the
 * column must exist before that call. Each refresh compares with what is already shown, so
 * unchanged praise and rows keep their widgets.
 */
#include "dayviews/SessionRewards.h"

#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "dayviews/SymbolBadge.h"
#include "engine/AppModel.h"
#include "panels/SpokenCaption.h"
#include "storage/Achievement.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

std::optional<QString> SessionRewards::streakText(bool achievements, qint64 streak)
{
    // A streak of 1 gives nothing; 2 is the first to print, as "Clean streak: 2 in a row."
    if (!achievements || streak < 2)
        return std::nullopt;
    return QStringLiteral("Clean streak: ") + QString::number(streak) + QStringLiteral(" in a row.");
}

QList<SessionRewards::UnlockRow> SessionRewards::unlockRows(const QList<Unlock> &unlocks)
{
    QList<UnlockRow> rows;
    for (const Unlock &unlock : unlocks) {
        // An id the catalogue does not know is skipped, so the result can be shorter than
        // `unlocks`.
        const std::optional<Achievement> trophy = Achievement::find(unlock.id);
        if (!trophy)
            continue;
        // A detail that is present wins even when it is an empty string; the blurb stands in only
        // when there is none.
        rows.append({ trophy->symbol, QStringLiteral("Unlocked: ") + trophy->title,
            unlock.detail ? *unlock.detail : trophy->blurb });
    }
    return rows;
}

QString SessionRewards::praiseSymbol(bool spoken)
{
    return spoken ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("hand.thumbsup.fill");
}

SessionRewards::SessionRewards(AppModel &model, const QMargins &around, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(around);
    m_column->setSpacing(6);

    m_streak = SessionParts::label(Fonts::ui(12, QFont::DemiBold), Palette::ink(), this);
    m_column->addWidget(m_streak);

    m_unlocks = new QWidget(this);
    m_unlockRows = new QVBoxLayout(m_unlocks);
    m_unlockRows->setContentsMargins(0, 0, 0, 0);
    m_unlockRows->setSpacing(6);
    m_column->addWidget(m_unlocks);

    // These change when a session ends or starts, not with the clock; a hidden block must
    // still learn that it has something to show.
    connect(&m_model, &AppModel::praiseLineChanged, this, &SessionRewards::refresh);
    connect(&m_model, &AppModel::newUnlocksChanged, this, &SessionRewards::refresh);
    // The streak line needs both the stored streak and the achievements setting, so a change to
    // either has to run the refresh.
    connect(&m_model.progress(), &ProgressStore::fileChanged, this, &SessionRewards::refresh);
    connect(&m_model.settings(), &SettingsStore::storedAchievementsChanged, this, &SessionRewards::refresh);
    refresh();
}

void SessionRewards::refresh()
{
    const std::optional<QString> praise = m_model.praiseLine();
    const QString symbol = praiseSymbol(m_model.praiseSpoken());
    // The symbol is given to the caption when it is built, so a different symbol means a new
    // caption. Clearing the pointer lets the next branch build it; a change of words alone goes
    // through setText().
    if (m_praise && (!praise || m_praise->symbol() != symbol)) {
        delete m_praise;
        m_praise = nullptr;
    }
    if (praise && !m_praise) {
        m_praise = new SpokenCaption(*praise, false, symbol, this);
        // Index 0 keeps the praise above the streak, though the streak joined the column first.
        m_column->insertWidget(0, m_praise);
    } else if (praise && m_praise->text() != *praise) {
        m_praise->setText(*praise);
    }

    const std::optional<QString> streak
        = streakText(m_model.settings().achievements(), m_model.progress().file().streak);
    SessionParts::setText(m_streak, streak.value_or(QString()));
    SessionParts::setShown(m_streak, streak.has_value());

    const QList<UnlockRow> rows = unlockRows(m_model.newUnlocks());
    if (rows != m_rows) {
        m_rows = rows;
        // takeAt() hands over the layout item, and deleting an item does not delete its widget, so
        // both are deleted here.
        while (QLayoutItem *item = m_unlockRows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const UnlockRow &unlock : m_rows) {
            auto *row = new QWidget(m_unlocks);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            auto *badge = new SymbolBadge(22, 10, row);
            badge->set(unlock.symbol, Palette::ink(), Palette::lime());
            line->addWidget(badge, 0, Qt::AlignVCenter);
            QLabel *text = SessionParts::label(Fonts::ui(12, QFont::DemiBold), Palette::ink(), row);
            text->setText(unlock.text);
            line->addWidget(text, 0, Qt::AlignVCenter);
            line->addStretch(1);
            // What earned it may be hand-edited: never read as markup.
            row->setToolTip(Qt::convertFromPlainText(unlock.help));
            m_unlockRows->addWidget(row);
        }
    }
    SessionParts::setShown(m_unlocks, !m_rows.isEmpty());

    const bool any = praise || streak || !m_rows.isEmpty();
    // Only undo a hiding of its own: whoever holds the block decides when it first shows.
    if (!any && !isHidden()) {
        hide();
        m_selfHidden = true;
    } else if (any && m_selfHidden) {
        show();
        m_selfHidden = false;
    }
}

QList<SessionRewards::UnlockRow> SessionRewards::shownRows() const
{
    // Reads the container's own hidden flag; isVisible() would also be false whenever a parent is
    // off screen.
    return m_unlocks->isHidden() ? QList<UnlockRow>() : m_rows;
}
