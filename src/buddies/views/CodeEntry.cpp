/*
 * Collects a join code for one nearby room and hands both to the buddy room. Each change of the
 * field is filtered; text that the filter alters is written back, which raises the change signal
 * again, and only the pass with clean text updates the Join button. The button's enabled state is
 * the single gate for sending, shared by the fourth number, the Return key and a click. Cancel
 * only tells the room to stop asking; the widget does not hide itself.
 */
#include "buddies/views/CodeEntry.h"

#include "buddies/views/BuddyCard.h"
#include "companion/views/ContinuousCorners.h"
#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "engine/AppModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace {

// A grapheme counts as a number when its first code point has a numeric type; a combining mark
// after it stays with it, so one visible character is one character of the code.
bool isNumber(QStringView grapheme)
{
    // UTF-32 joins surrogate pairs, so a number outside the basic plane is judged by its whole
    // code point, not by half of it.
    const QList<uint> points = grapheme.toUcs4();
    if (points.isEmpty())
        return false;
    switch (QChar::category(char32_t(points.first()))) {
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// The code field: its own rounded card with an ink outline around the text.
class CodeField : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner block ends this painter before the base class opens its own; a widget can
            // have only one active painter at a time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF box = QRectF(rect());
            painter.fillPath(continuousRoundedRect(box, 9), Palette::card());
            // The inset is half the 1.5 pen, which keeps the whole outline inside the widget; the
            // radius shrinks with it, 9 - 0.75 = 8.25.
            painter.strokePath(
                continuousRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 8.25), QPen(Palette::ink(), 1.5));
        }
        QLineEdit::paintEvent(event);
    }
};

} // namespace

// Splits text the same way as filter, so the length test in edited agrees with the filter's limit.
// Empty text gives 0.
int CodeEntry::characters(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString CodeEntry::filter(const QString &text)
{
    QString kept;
    int count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Stops at the fourth number: "1a2 345" gives "1234", and the 5 is never looked at.
    while (count < codeLength) {
        const qsizetype end = finder.toNextBoundary();
        if (end < 0)
            break;
        const QStringView grapheme = QStringView(text).mid(start, end - start);
        start = end;
        if (isNumber(grapheme)) {
            kept += grapheme;
            ++count;
        }
    }
    return kept;
}

CodeEntry::CodeEntry(AppModel &model, const NearbyRoom &nearby, QWidget *parent)
    : QWidget(parent)
    , m_room(model.buddies())
    , m_nearby(nearby)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    m_prompt = BuddyText::label(QStringLiteral("Type the code on ") + m_nearby.hostName + QStringLiteral("'s screen"),
        Fonts::ui(12, QFont::Medium), Palette::ink(), this);
    m_prompt->setWordWrap(true);
    column->addWidget(m_prompt);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_field = new CodeField(this);
    m_field->setFrame(false);
    m_field->setAttribute(Qt::WA_TranslucentBackground);
    QFont font = Fonts::ui(20, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    m_field->setFont(font);
    m_field->setTextMargins(12, 0, 12, 0);
    m_field->setFixedSize(118, 38);
    m_field->setPlaceholderText(QStringLiteral("0000"));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, Palette::ink());
    palette.setColor(QPalette::PlaceholderText, Palette::inkFaint());
    // The base class paints after the card, so an opaque base colour would cover it.
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
    m_field->setAccessibleName(QStringLiteral("Join code"));
    row->addWidget(m_field, 0, Qt::AlignVCenter);

    m_join = new InkButton(QStringLiteral("Join"), Palette::ink(), Qt::white, 38, this);
    m_join->setEnabled(false);
    row->addWidget(m_join, 1, Qt::AlignVCenter);
    m_cancel = new LinkButton(QStringLiteral("Cancel"), 12, this);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    column->addLayout(row);

    // textChanged also fires for setText and clear, which both the refiltering and the disabling
    // of Join after a send depend on.
    connect(m_field, &QLineEdit::textChanged, this, &CodeEntry::edited);
    connect(m_field, &QLineEdit::returnPressed, this, &CodeEntry::submit);
    connect(m_join, &QAbstractButton::clicked, this, &CodeEntry::submit);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_room.setAskingCode(std::nullopt); });
}

QString CodeEntry::prompt() const
{
    return m_prompt->text();
}

void CodeEntry::edited(const QString &text)
{
    const QString kept = filter(text);
    if (kept != text) {
        // Runs this again with the kept text, which then passes unchanged.
        m_field->setText(kept);
        // The nested call may already have sent the code and emptied the field; going on would
        // enable Join for the old text and send an empty code.
        return;
    }
    m_join->setEnabled(characters(kept) == codeLength);
    if (m_join->isEnabled())
        submit();
}

void CodeEntry::submit()
{
    // Return arrives here even with an incomplete code.
    if (!m_join->isEnabled())
        return;
    const QString code = m_field->text();
    // Clearing runs edited with empty text, which disables Join, so a second Return sends nothing.
    // The code must be read before this.
    m_field->clear();
    m_room.join(m_nearby, code);
}

void CodeEntry::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 10), Palette::paperDeep());
}

void CodeEntry::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}
