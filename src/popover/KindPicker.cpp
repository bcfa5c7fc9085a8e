/*
 * Two chips edit one optional value, the model's draft kind, and a line of text below them depends
 * on it. A click goes through pick, which only writes to the model; the model's change signal then
 * brings refresh, which reads the value back and sets both chips and the hint. A change of the
 * history file or of the model's clock leads to the same refresh, so everything shown is derived
 * in one place.
 */
#include "popover/KindPicker.h"

#include "companion/views/ChoiceChip.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "popover/StartText.h"
#include "storage/HistoryStore.h"
#include "storage/LocalTime.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

KindPicker::KindPicker(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    m_deep = new ChoiceChip(StartText::kindTitle(TaskKind::deep), 12, 28, this);
    m_shallow = new ChoiceChip(StartText::kindTitle(TaskKind::shallow), 12, 28, this);
    connect(m_deep, &ChoiceChip::clicked, this, [this] { pick(int(TaskKind::deep)); });
    connect(m_shallow, &ChoiceChip::clicked, this, [this] { pick(int(TaskKind::shallow)); });
    row->addWidget(m_deep);
    row->addWidget(m_shallow);
    column->addLayout(row);
    m_hint = new QLabel(this);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setFont(Fonts::ui(11));
    QPalette soft = m_hint->palette();
    soft.setColor(QPalette::WindowText, Palette::inkSoft());
    m_hint->setPalette(soft);
    column->addWidget(m_hint);

    connect(&m_model, &AppModel::draftKindChanged, this, &KindPicker::refresh);
    connect(&m_model.history(), &HistoryStore::fileChanged, this, &KindPicker::refresh);
    // The hint follows the hour, while it can be seen.
    m_whileShown = new WhileShown(this, [this] { refresh(); });
    m_whileShown->follow(&m_model, &AppModel::nowChanged);
    refresh();
}

QString KindPicker::hintText() const
{
    // Visibility is asked relative to this widget, so a hint that is set counts even while the
    // picker itself is not on screen. The check is needed because refresh hides the label without
    // clearing its old text.
    return m_hint->isVisibleTo(this) ? m_hint->text() : QString();
}

void KindPicker::pick(int kind)
{
    const TaskKind picked = TaskKind(kind);
    // With deep chosen, a second click on the deep chip finds its own kind in the model and
    // empties it, while a click on the shallow chip replaces it.
    if (m_model.draftKind() == picked)
        m_model.setDraftKind(std::nullopt);
    else
        m_model.setDraftKind(picked);
}

void KindPicker::refresh()
{
    const std::optional<TaskKind> kind = m_model.draftKind();
    // An empty optional equals neither kind, so with no draft kind both chips are set to not
    // chosen.
    m_deep->setChosen(kind == TaskKind::deep);
    m_shallow->setChosen(kind == TaskKind::shallow);
    std::optional<QString> hint;
    if (kind == TaskKind::deep) {
        // The model's clock gives the time, and the same moment serves both the range and the hour
        // compared with it, so the two cannot disagree.
        const QDateTime now = m_model.clock().now();
        const auto range = StartText::bestHours(m_model.history().file().days, now, true);
        hint = StartText::kindHint(range, LocalTime::of(now).time().hour());
    }
    if (hint && m_hint->text() != *hint)
        m_hint->setText(*hint);
    m_hint->setVisible(bool(hint));
}
