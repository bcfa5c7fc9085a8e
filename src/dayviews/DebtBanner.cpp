#include "dayviews/DebtBanner.h"

#include "companion/views/Fonts.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "engine/AppModel.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

std::optional<DebtBanner::Shown> DebtBanner::shown(bool stakes, const QList<Debt> &unpaid)
{
    if (!stakes || unpaid.isEmpty())
        return std::nullopt;
    Shown shown;
    shown.debt = unpaid.first();
    // The forfeit is the user's own words: joined on, never formatted in.
    shown.owe = QStringLiteral("You owe: ") + shown.debt.forfeit;
    if (unpaid.size() > 1)
        shown.more = QStringLiteral("and ") + QString::number(unpaid.size() - 1) + QStringLiteral(" more");
    return shown;
}

DebtBanner::DebtBanner(AppModel &model, const QMargins &around, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    using SessionParts::label;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(around);
    outer->setSpacing(0);

    QColor fill = Palette::amber();
    fill.setAlphaF(0.35);
    auto *box = new RoundedBox(fill, 8, this);
    box->setMinimumHeight(32);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    row->addWidget(
        new SymbolIcon(QStringLiteral("exclamationmark.bubble"), 11, Palette::ink(), box), 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 4, 0, 4);
    texts->setSpacing(0);
    m_owe = label(Fonts::ui(12, QFont::DemiBold), Palette::ink(), box);
    m_owe->setWordWrap(true);
    texts->addWidget(m_owe);
    m_more = label(Fonts::ui(10.5), Palette::inkSoft(), box);
    texts->addWidget(m_more);
    row->addLayout(texts, 1);
    row->addSpacing(4);

    m_paid = new LinkButton(QStringLiteral("Paid"), 12, box);
    row->addWidget(m_paid, 0, Qt::AlignVCenter);
    connect(m_paid, &QAbstractButton::clicked, this, [this] {
        // The debt whose forfeit the banner names, even if the ledger moved on meanwhile.
        if (m_debt)
            m_model.payDebt(*m_debt);
    });
    outer->addWidget(box);

    // The ledger and the switch change rarely, and a hidden banner must still learn that it
    // has something to show: followed always, not only while shown.
    connect(&m_model.progress(), &ProgressStore::fileChanged, this, &DebtBanner::refresh);
    connect(&m_model.settings(), &SettingsStore::storedStakesChanged, this, &DebtBanner::refresh);
    refresh();
}

void DebtBanner::refresh()
{
    const std::optional<Shown> now = shown(m_model.settings().stakes(), m_model.progress().unpaid());
    if (now) {
        m_debt = now->debt;
        SessionParts::setText(m_owe, now->owe);
        SessionParts::setText(m_more, now->more);
        SessionParts::setShown(m_more, !now->more.isEmpty());
    } else {
        m_debt.reset();
    }
    // Only undo a hiding of its own: whoever holds the banner decides when it first shows.
    if (!now && !isHidden()) {
        hide();
        m_selfHidden = true;
    } else if (now && m_selfHidden) {
        show();
        m_selfHidden = false;
    }
}
