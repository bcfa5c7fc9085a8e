/*
 * Shows one thought as a row with a done toggle, its text, and either action buttons or the time.
 * Toggle and delete clicks change nothing here: they hand the current item to the store, and the
 * row changes when setItem() brings a new one. From there refresh() writes the contents and
 * hoverChanged() decides what is visible; both read m_item, so it has to be stored first.
 */
#include "dayviews/JarRow.h"

#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "engine/Fmt.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>

JarRow::JarRow(JarStore &jar, const JarItem &item, QWidget *parent)
    : ItemRow(height, parent)
    , m_jar(jar)
    , m_item(item)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(10);

    m_toggle = new DoneToggle(this);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    connect(m_toggle, &QAbstractButton::clicked, this, [this] { m_jar.toggle(m_item); });

    m_text = new ClampedLabel(1, Fonts::ui(13), Palette::ink(), this);
    row->addWidget(m_text, 1, Qt::AlignVCenter);

    // One container for the three buttons, so they can be swapped with the time as a unit.
    m_buttons = new QWidget(this);
    auto *buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    m_open = new RowIconButton(QStringLiteral("arrow.up.right"), QStringLiteral("Open"), true, m_buttons);
    m_copy = new RowIconButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy"), true, m_buttons);
    m_delete = new RowIconButton(QStringLiteral("trash"), QStringLiteral("Delete"), true, m_buttons);
    buttons->addWidget(m_open);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_delete);
    row->addWidget(m_buttons, 0, Qt::AlignVCenter);
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        // Whatever the desktop's handler makes of it is its own business.
        if (const std::optional<QUrl> url = link(m_item.text))
            QDesktopServices::openUrl(*url);
    });
    connect(m_copy, &QAbstractButton::clicked, this, [this] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(m_item.text);
    });
    // The row may go with the change; the store is told last.
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_jar.deleteItem(m_item); });

    // The interface face's digits are all one width already.
    m_time = SessionParts::label(Fonts::ui(11), Palette::inkFaint(), this);
    row->addWidget(m_time, 0, Qt::AlignVCenter);

    refresh();
    // The base constructor cannot reach this override, so the starting state is set here, once the
    // widgets it touches exist.
    hoverChanged();
}

void JarRow::setItem(const JarItem &item)
{
    if (item == m_item)
        return;
    m_item = item;
    refresh();
    // The pointer has not moved, but the new text may have gained or lost a link, which decides
    // whether Open shows.
    hoverChanged();
}

std::optional<QUrl> JarRow::link(const QString &text)
{
    // Exactly these two prefixes: a looser test would hand "httpfoo:" or "HTTP:" to whatever
    // claims that scheme.
    if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://")))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void JarRow::refresh()
{
    m_toggle->setDone(m_item.done);
    m_toggle->setSubject(m_item.text);
    for (RowIconButton *button : { m_open, m_copy, m_delete })
        button->setSubject(m_item.text);
    // Started from a fresh font each time, so the strike-out also goes away when an item is marked
    // not done.
    QFont font = Fonts::ui(13);
    font.setStrikeOut(m_item.done);
    if (m_text->font() != font)
        m_text->setFont(font);
    m_text->setColor(m_item.done ? Palette::inkFaint() : Palette::ink());
    m_text->setFullText(m_item.text);
    SessionParts::setText(m_time, Fmt::time(m_item.createdAt));
}

void JarRow::hoverChanged()
{
    // This sets only the button's own flag; inside a hidden container it stays unseen until the
    // row is hovered.
    m_open->setVisible(link(m_item.text).has_value());
    m_buttons->setVisible(hovering());
    m_time->setVisible(!hovering());
}
