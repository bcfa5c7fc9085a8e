#include "panels/EggBubble.h"

#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "engine/AppModel.h"

#include <QHBoxLayout>
#include <QLabel>

EggBubble::EggBubble(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *chrome = new PanelChrome(Palette::paper(), 18, this);
    outer->addWidget(chrome);
    auto *row = new QHBoxLayout(chrome);
    row->setContentsMargins(14, 8, 16, 8);
    row->setSpacing(10);
    m_eyes = new Eyes(chrome);
    m_eyes->setFixedSize(36, 24);
    m_eyes->setMood(Mood::happy);
    row->addWidget(m_eyes, 0, Qt::AlignVCenter);
    m_label = new QLabel(chrome);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Fonts::hand(18));
    m_label->setWordWrap(true);
    m_label->setMaximumWidth(280);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Palette::ink());
    m_label->setPalette(palette);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    connect(&m_model, &AppModel::eggLineChanged, this, &EggBubble::refresh);
    refresh();
}

QString EggBubble::text() const
{
    return m_label->text();
}

void EggBubble::refresh()
{
    m_eyes->setReduceMotion(m_model.reduceMotion());
    m_label->setText(m_model.eggLine());
}
