#include "panels/LinkRow.h"

#include "companion/views/AccessibleHidden.h"
#include "companion/views/Fonts.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

LinkRow::LinkRow(const QList<Item> &items, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 11, 0, 0);
    // The links carry the room for their ring beside their words, which stay 8 apart.
    row->setSpacing(8 - LinkButton::ringRoom);
    row->addStretch(1);
    row->addStretch(1);
    setItems(items);
}

void LinkRow::setItems(const QList<Item> &items)
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    // A link that had the keyboard leaves it on the link now in its place.
    qsizetype focused = -1;
    for (qsizetype i = 0; i < m_links.size(); ++i) {
        if (m_links.at(i)->hasFocus())
            focused = i;
    }
    for (QWidget *part : std::as_const(m_parts)) {
        row->removeWidget(part);
        // Out of sight at once; deleted later, as the click that replaced the links may still
        // be running in one of them.
        part->hide();
        part->deleteLater();
    }
    m_parts.clear();
    m_links.clear();
    int at = 1; // after the leading stretch
    for (const Item &item : items) {
        if (!m_links.isEmpty()) {
            // Drawn only: a screen reader would say "middle dot" between the links. Hidden before
            // it has text, which would make its face for screen readers at once.
            auto *dot = new QLabel(this);
            hideFromAccessibility(dot);
            dot->setTextFormat(Qt::PlainText);
            dot->setText(QStringLiteral("·"));
            dot->setFont(Fonts::ui(12));
            QPalette palette = dot->palette();
            palette.setColor(QPalette::WindowText, Palette::inkFaint());
            dot->setPalette(palette);
            row->insertWidget(at++, dot, 0, Qt::AlignVCenter);
            dot->show();
            m_parts << dot;
        }
        auto *link = new LinkButton(item.title, 12, this);
        link->setRinged(true);
        const std::function<void()> action = item.action;
        connect(link, &LinkButton::clicked, this, [action] {
            if (action)
                action();
        });
        row->insertWidget(at++, link, 0, Qt::AlignVCenter);
        // In a row already on screen the new links show with the same paint as the old ones go.
        link->show();
        m_parts << link;
        m_links << link;
    }
    if (focused >= 0 && !m_links.isEmpty())
        m_links.at(std::min(focused, m_links.size() - 1))->setFocus(Qt::TabFocusReason);
}

QStringList LinkRow::titles() const
{
    QStringList titles;
    for (const LinkButton *link : m_links)
        titles << link->text();
    return titles;
}
