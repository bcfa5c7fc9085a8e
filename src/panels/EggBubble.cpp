/*
 * Shows a short line in a capsule that shrinks to fit it, with either a guest or a pair of eyes
 * beside it. Changes of the line or of the guest both lead to refresh(), which swaps the picture,
 * wraps and cuts the text through fitted() and then sizes the label to the result. The drawn text
 * may be shorter than the model's line, so the accessible interface reads the line from the model
 * instead.
 */
#include "panels/EggBubble.h"

#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/GuestDrawing.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "engine/AppModel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>

#include <cmath>
#include <mutex>

namespace {

// The bubble reads as one element: its line, with the eyes or the guest and the label inside
// it not exposed on their own.
class EggBubbleAccessible : public QAccessibleWidget
{
public:
    explicit EggBubbleAccessible(EggBubble *bubble)
        : QAccessibleWidget(bubble, QAccessible::StaticText)
    { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<const EggBubble *>(widget())->accessibleLine();
        return QAccessibleWidget::text(kind);
    }
    // No children are reported, and the three lookups below agree with that, so a screen reader
    // stops at the bubble itself.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
};

QAccessibleInterface *eggBubbleFactory(const QString &className, QObject *object)
{
    // The name must match the class as Qt's meta-object reports it: renaming or moving EggBubble
    // into a namespace means changing this string. Returning null for other classes leaves them to
    // Qt's other factories.
    if (className == QLatin1String("EggBubble")) {
        if (auto *bubble = qobject_cast<EggBubble *>(object))
            return new EggBubbleAccessible(bubble);
    }
    return nullptr;
}

} // namespace

EggBubble::EggBubble(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    static std::once_flag once;
    // The factory is global to the application, so it is installed once however many bubbles are
    // made.
    std::call_once(once, [] { QAccessible::installFactory(eggBubbleFactory); });
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Keeps the bubble at its size hint, so it grows and shrinks by itself when refresh() changes
    // the label's width.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto *chrome = new PanelChrome(Palette::paper(), 22, this);
    chrome->setCapsule(true);
    chrome->setHairlineOpacity(0.18);
    chrome->setMinimumHeight(minimumTall);
    outer->addWidget(chrome);
    auto *row = new QHBoxLayout(chrome);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(8);
    m_eyes = new Eyes(chrome);
    m_eyes->setFixedSize(34, 23);
    m_eyes->setMood(Mood::suspicious);
    m_eyes->setBlink(false);
    row->addWidget(m_eyes, 0, Qt::AlignVCenter);
    m_guest = new GuestView(Guest::egg, chrome);
    m_guest->setBlink(false);
    m_guest->setFixedSize(30, 36);
    row->addWidget(m_guest, 0, Qt::AlignVCenter);
    m_label = new QLabel(chrome);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Fonts::hand(15));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Palette::ink());
    m_label->setPalette(palette);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    connect(&m_model, &AppModel::eggLineChanged, this, &EggBubble::refresh);
    connect(&m_model, &AppModel::eggGuestChanged, this, &EggBubble::refresh);
    refresh();
}

QString EggBubble::fitted(const QString &line, const QFont &font, int width, int lines)
{
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        // The width has to be set before the row's start and length are read, since it decides
        // where the row breaks.
        row.setLineWidth(width);
        // With two lines allowed and a text that wraps to three, the first row is stored as it is;
        // at the second, one row is stored and 2 - 1 = 1, so the rest from there on is cut to the
        // width. A rest that fits comes back without an ellipsis. `lines` must be at least 1 for
        // this test to match.
        if (shown.size() == lines - 1) {
            // The last line allowed takes the rest, cut to the width.
            const QString rest = line.mid(row.textStart());
            shown << QFontMetricsF(font).elidedText(rest.simplified(), Qt::ElideRight, width);
            break;
        }
        shown << line.mid(row.textStart(), row.textLength()).trimmed();
    }
    layout.endLayout();
    return shown.join(u'\n');
}

QString EggBubble::accessibleLine() const
{
    return m_model.eggLine();
}

QString EggBubble::text() const
{
    return m_label->text();
}

void EggBubble::refresh()
{
    const std::optional<Guest> guest = m_model.eggGuest();
    // Eyes and guest share the place to the left of the text, and one of them is hidden.
    m_eyes->setVisible(!guest);
    m_guest->setVisible(guest.has_value());
    if (guest)
        m_guest->setGuest(*guest);
    const QString shown = fitted(m_model.eggLine(), m_label->font(), lineWidth, maximumLines);
    m_label->setText(shown);
    // As wide as its longest line, never more than the line width.
    const QFontMetricsF metrics(m_label->font());
    qreal widest = 0;
    for (const QString &row : shown.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(row));
    // Rounded up with one pixel to spare, so the label does not clip its own text: 120.3 gives 121
    // + 1 = 122, while 259.5 gives 261 and is held to 260.
    m_label->setFixedWidth(std::min(lineWidth, int(std::ceil(widest)) + 1));
}
