#include "panels/PokeBubble.h"

#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "engine/AppModel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

QString PokeBubble::line(const QString &pokedBy)
{
    // One argument, substituted once: a name that itself holds "%1" stays as it is.
    return QCoreApplication::translate("PokeBubble", "%1: ZU!").arg(pokedBy);
}

PokeBubble::PokeBubble(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // Light whatever the desktop's scheme: the chrome forces its light palette on everything in it.
    m_chrome = new PanelChrome(Palette::lime(), height / 2.0, this);
    m_chrome->setCapsule(true);
    m_chrome->setHairlineOpacity(0.25);
    m_chrome->setFixedHeight(height);
    outer->addWidget(m_chrome);

    auto *row = new QHBoxLayout(m_chrome);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    m_eyes = new Eyes(m_chrome);
    m_eyes->setMood(Mood::glare);
    m_eyes->setFixedSize(34, 23);
    row->addWidget(m_eyes, 0, Qt::AlignVCenter);
    m_label = new QLabel(m_chrome);
    // The name comes from another machine: plain text, never markup, never wrapped.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(false);
    m_label->setFont(Fonts::hand(16));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Palette::ink());
    m_label->setPalette(palette);
    row->addWidget(m_label, 0, Qt::AlignVCenter);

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
    // Screen readers hear the eyes and the text as one: "Glaring eyes, Ana: ZU!".
    setAccessibleName(accessibilityLabel(Mood::glare) + QStringLiteral(", ") + m_label->text());
    m_label->setAccessibleName(QString());
    updateGeometry();
}
