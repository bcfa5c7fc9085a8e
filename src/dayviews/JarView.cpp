/*
 * Builds the jar page once in the constructor, then keeps pouring the store's state into the
 * finished widgets. Text typed into the field goes through submit() to the JarStore, and the
 * store's itemsChanged signal is what leads back to refresh(). That one method derives badge,
 * illustration, rows, list height and footer together, so the handlers for adding and clearing
 * never adjust those widgets themselves. It is also the constructor's last step, because it needs
 * every widget to exist.
 */
#include "dayviews/JarView.h"

#include "companion/Voice.h"
#include "companion/views/Announcement.h"
#include "companion/views/BackHeader.h"
#include "companion/views/ContinuousCorners.h"
#include "companion/views/Fonts.h"
#include "companion/views/KeyCap.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "companion/views/WhileShown.h"
#include "dayviews/JarIllustration.h"
#include "dayviews/JarList.h"
#include "dayviews/JarRow.h"
#include "engine/AppModel.h"
#include "storage/JarStore.h"
#include "storage/KeyCombo.h"
#include "storage/SettingsStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The count of open thoughts on a round deep-paper badge, at least 26 across.
class CountBadge : public QLabel
{
public:
    explicit CountBadge(QWidget *parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        setFont(Fonts::ui(12, QFont::Bold));
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, Palette::ink());
        setPalette(palette);
        // A fixed policy keeps a layout from stretching the badge past sizeHint(), which would
        // spoil its round shape.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Leaves five pixels beside the digits and never goes under 26 either way: text 9 wide and 15
    // high gives a 26 by 26 circle, text 20 wide gives a pill 30 by 26.
    QSize sizeHint() const override
    {
        const QSize text = QLabel::sizeHint();
        return QSize(std::max(26, text.width() + 10), std::max(26, text.height()));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), height() / 2.0), Palette::paperDeep());
        // The background goes down first and its painter must end here, because QLabel opens its
        // own painter on the same widget to draw the number, and only one may be active at a time.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// The entry row: a plain field and the Return key cap on a card-coloured box whose edge turns
// ink while the field has the focus.
class EntryBox : public QWidget
{
public:
    // Takes over the field, which the page creates without a parent. The field must not be null,
    // since its focus is read on every paint.
    EntryBox(QLineEdit *field, QWidget *parent)
        : QWidget(parent)
        , m_field(field)
    {
        setFixedHeight(36);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(8);
        field->setParent(this);
        row->addWidget(field, 1, Qt::AlignVCenter);
        auto *key = new KeyCap(QStringLiteral("\u23CE"), 10, this);
        row->addWidget(key, 0, Qt::AlignVCenter);
        // A focus change repaints the field, not the box around it, so the box listens in to know
        // when its edge has to change colour.
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            update();
        // The event is only observed: passing on the base result lets the field still handle its
        // own focus change.
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        painter.fillPath(continuousRoundedRect(box, 9), Palette::card());
        // A pen one pixel wide is centred on its path. Moving the path in by half a pixel keeps
        // the whole line inside the widget, and the radius shrinks by the same half, from 9 to
        // 8.5, to stay parallel to the fill.
        painter.strokePath(continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8.5),
            QPen(m_field->hasFocus() ? Palette::ink() : Palette::line(), 1));
    }

private:
    QLineEdit *m_field;
};

} // namespace

JarView::JarView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    using namespace SessionParts;
    QVBoxLayout *stack = column(this);

    m_badge = new CountBadge(this);
    add(stack, new BackHeader(model, QStringLiteral("Distraction Jar"), m_badge, this), 0);

    m_illustration = new JarIllustration({}, this);
    add(stack, m_illustration, 12, Qt::AlignHCenter);

    QFont titleFont = Fonts::ui(26, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    QLabel *title = label(titleFont, Palette::ink(), this);
    title->setText(QStringLiteral("Later"));
    add(stack, title, 10);

    QLabel *subtitle = label(Fonts::ui(12), Palette::inkSoft(), this);
    subtitle->setWordWrap(true);
    subtitle->setText(QStringLiteral("Things that were apparently very important five minutes ago."));
    add(stack, subtitle, 2);

    m_field = new QLineEdit;
    m_field->setFrame(false);
    m_field->setFont(Fonts::ui(13));
    m_field->setPlaceholderText(QStringLiteral("Throw it in the jar\u2026"));
    m_field->setAccessibleName(m_field->placeholderText());
    {
        QPalette palette = m_field->palette();
        // The field paints no base of its own, so the card colour drawn by EntryBox shows through.
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, Palette::ink());
        palette.setColor(QPalette::PlaceholderText, Palette::inkFaint());
        palette.setColor(QPalette::Highlight, Palette::ink());
        m_field->setPalette(palette);
    }
    add(stack, new EntryBox(m_field, this), 12);
    connect(m_field, &QLineEdit::returnPressed, this, &JarView::submit);

    m_empty = label(Fonts::hand(15), Palette::inkSoft(), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setText(QStringLiteral("Empty. Suspiciously."));
    auto *emptyBox = new QWidget(this);
    auto *emptyColumn = new QVBoxLayout(emptyBox);
    emptyColumn->setContentsMargins(0, 18, 0, 18);
    emptyColumn->addWidget(m_empty);
    m_emptyHolder = optional(stack, emptyBox, 0);

    m_scroll = new QScrollArea(this);
    // Not a Tab stop of its own, nameless and without a ring: Tab goes from row to row, and the
    // area scrolls to each.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_list = new JarList(m_model.jar());
    // setWidget() takes ownership of the list and also switches its autoFillBackground on, so
    // switching that off has to come after this call.
    m_scroll->setWidget(m_list);
    // The rows lie on the page's own paper.
    m_list->setAutoFillBackground(false);
    m_listHolder = optional(stack, m_scroll, 8);

    auto *footer = new QHBoxLayout;
    m_clear = new LinkButton(QStringLiteral("Clear completed"), 11.5, this);
    footer->addWidget(m_clear, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    m_hint = label(Fonts::ui(11), Palette::inkFaint(), this);
    footer->addWidget(m_hint, 0, Qt::AlignVCenter);
    add(stack, footer, 10);
    // The jar is the context object, so the connection ends with the jar. It ends with the page
    // too, because the button is the page's child, and the captured pointer is not used after
    // that.
    connect(m_clear, &QAbstractButton::clicked, &m_model.jar(), [this] { m_model.jar().clearCompleted(); });

    // One refresh serves both signals: a change to the items and a change to the shortcut shown in
    // the footer.
    auto *shown = new WhileShown(this, [this] { refresh(); });
    shown->follow(&m_model.jar(), &JarStore::itemsChanged);
    shown->follow(&m_model.settings(), &SettingsStore::shortcutsChanged);
    refresh();
}

QString JarView::shortcutText(const QString &display)
{
    return display.isEmpty() ? QStringLiteral("No shortcut") : display + QStringLiteral(" from anywhere");
}

void JarView::submit()
{
    // The store trims and ignores blanks; the field empties either way.
    const bool blank = m_field->text().trimmed().isEmpty();
    m_model.jar().add(m_field->text());
    m_field->clear();
    // The keyboard stays in the emptied field: a screen reader hears the thought go in as quick
    // capture shows it.
    if (!blank)
        Announcement::say(
            this, Voice { m_model.activePersonality(), m_model.settings().profanity() }.captureConfirmation());
}

void JarView::refresh()
{
    using namespace SessionParts;
    const JarStore &jar = m_model.jar();
    const QList<JarItem> open = jar.open();
    setText(m_badge, QString::number(open.size()));

    QStringList notes;
    // Stops at whichever is smaller, the open thoughts or the slots, so at(i) stays in range with
    // a nearly empty jar.
    for (qsizetype i = 0; i < std::min<qsizetype>(open.size(), JarIllustration::slotCount); ++i)
        notes << open.at(i).text;
    // A refresh that leaves the notes as they were, such as one for a new shortcut, does not
    // disturb the illustration.
    if (notes != m_illustration->notes())
        m_illustration->setNotes(notes);

    const QList<JarItem> &items = jar.items();
    // Exactly one of the two holders is shown. The test is on all items, not the open ones: a jar
    // of finished thoughts still shows its list, under a badge of 0.
    setShown(m_emptyHolder, items.isEmpty());
    setShown(m_listHolder, !items.isEmpty());
    m_list->setItems(items);
    // Three thoughts give 3 × 36 = 108 pixels. Ten are held to six rows, 216 pixels, and the rest
    // is reached by scrolling.
    m_scroll->setFixedHeight(int(std::min<qsizetype>(items.size(), rowsShown)) * JarRow::height);

    m_clear->setEnabled(jar.hasCompleted());
    const std::optional<KeyCombo> combo = m_model.settings().captureShortcut();
    // Without a shortcut an empty string is passed, which shortcutText() turns into "No shortcut".
    setText(m_hint, shortcutText(combo ? combo->display() : QString()));
}
