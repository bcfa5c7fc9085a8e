/*
 * Shows the history's totals for today as one centred label, set again when the history file or
 * the model's time changes.
 */
#include "popover/TodayLine.h"

#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "popover/SessionText.h"
#include "storage/HistoryStore.h"

TodayLine::TodayLine(AppModel &model, QWidget *parent)
    : QLabel(parent)
    , m_model(model)
{
    // The text is shown as given, never read as markup.
    setTextFormat(Qt::PlainText);
    setFont(Fonts::ui(11));
    setAlignment(Qt::AlignCenter);
    // A copy with only the text colour changed; the label's other colours stay as they were.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Palette::inkSoft());
    setPalette(palette);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Today's counters change every second of a session; read them only while on screen.
    auto *shown = new WhileShown(this, [this] { refresh(); });
    shown->follow(&m_model.history(), &HistoryStore::fileChanged);
    shown->follow(&m_model, &AppModel::nowChanged);
    refresh();
}

void TodayLine::refresh()
{
    SessionParts::setText(this, SessionText::todayLine(m_model.history().today()));
}
