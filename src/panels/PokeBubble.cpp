#include "panels/PokeBubble.h"

#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "engine/AppModel.h"

#include <QHBoxLayout>
#include <QLabel>

QString PokeBubble::line(const QString &pokedBy)
{
    return pokedBy + QStringLiteral(": ZU!");
}

PokeBubble::PokeBubble(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *chrome = new PanelChrome(Palette::paper(), 18, this);
    outer->addWidget(chrome);
    auto *row = new QHBoxLayout(chrome);
    row->setContentsMargins(16, 8, 16, 8);
    m_label = new QLabel(chrome);
    // The name comes from another machine: plain text, never markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Fonts::hand(18));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Palette::ink());
    m_label->setPalette(palette);
    row->addWidget(m_label);
    connect(&m_model, &AppModel::pokedByChanged, this, &PokeBubble::refresh);
    refresh();
}

QString PokeBubble::text() const
{
    return m_label->text();
}

void PokeBubble::refresh()
{
    m_label->setText(line(m_model.pokedBy()));
}
