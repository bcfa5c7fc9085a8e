#include "panels/AchievementCard.h"

#include "companion/views/AccessibleHidden.h"
#include "companion/views/ContinuousCorners.h"
#include "companion/views/FocusRing.h"
#include "companion/views/Fonts.h"
#include "companion/views/MicroLabel.h"
#include "companion/views/Palette.h"
#include "companion/views/Symbol.h"
#include "engine/AppModel.h"
#include "panels/CardAccessibility.h"
#include "storage/Achievement.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <mutex>

namespace {

// The card as a screen reader meets it: a button named by what the card says, whose press puts
// the card away as a click does.
class CardAccessible : public QAccessibleWidget
{
public:
    explicit CardAccessible(AchievementCard *card)
        : QAccessibleWidget(card, QAccessible::Button)
    { }

    QStringList actionNames() const override
    {
        return QStringList { pressAction() } + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            static_cast<AchievementCard *>(widget())->dismiss();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface *cardFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("AchievementCard"))
        return new CardAccessible(static_cast<AchievementCard *>(object));
    return nullptr;
}

// The trophy's symbol on a lime disc with an ink ring.
class Badge : public QWidget
{
public:
    Badge(const QString &symbol, QWidget *parent)
        : QWidget(parent)
        , m_symbol(symbol)
    {
        setFixedSize(42, 42);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(QPen(Palette::ink(), 1.5));
        painter.setBrush(Palette::lime());
        painter.drawEllipse(disc);
        Symbol::draw(painter, m_symbol, QRectF(rect()).center(), 17, Palette::ink());
    }

private:
    QString m_symbol;
};

QLabel *plainLabel(const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

QString AchievementCard::symbolFor(const QString &id)
{
    const std::optional<Achievement> found = Achievement::find(id);
    return found ? found->symbol : QStringLiteral("star.fill");
}

QString AchievementCard::titleFor(const QString &id)
{
    const std::optional<Achievement> found = Achievement::find(id);
    return found ? found->title : id;
}

QString AchievementCard::descriptionFor(const QString &id, const std::optional<QString> &detail)
{
    if (detail)
        return *detail;
    const std::optional<Achievement> found = Achievement::find(id);
    return found ? found->blurb : QString();
}

AchievementCard::AchievementCard(
    AppModel &model, const QString &id, const std::optional<QString> &detail, QWidget *parent)
    : PanelChrome(Palette::paper(), 16, parent)
    , m_model(model)
{
    // Before anything names the card: the first question about it makes its face for good.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(cardFactory); });
    setFixedWidth(cardWidth);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);

    m_badge = new Badge(symbolFor(id), this);
    row->addWidget(m_badge, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto *unlocked = new MicroLabel(QStringLiteral("Unlocked"), Palette::inkSoft(), this);
    texts->addWidget(unlocked);
    m_title = plainLabel(Fonts::headline(30), Palette::ink(), this);
    m_title->setText(titleFor(id));
    texts->addWidget(m_title);
    m_description = plainLabel(Fonts::ui(12.5), Palette::inkSoft(), this);
    m_description->setWordWrap(true);
    m_description->setText(descriptionFor(id, detail));
    // An empty wrapping label measures no height at all, and with it the whole card.
    m_description->setVisible(!m_description->text().isEmpty());
    texts->addWidget(m_description);
    row->addLayout(texts, 1);

    // Read as one: "Unlocked", the title and the description together.
    QStringList spoken { QStringLiteral("Unlocked"), m_title->text() };
    if (!m_description->text().isEmpty())
        spoken << m_description->text();
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    for (QWidget *part : { static_cast<QWidget *>(unlocked), m_badge, static_cast<QWidget *>(m_title),
             static_cast<QWidget *>(m_description) })
        hideFromAccessibility(part);
    setCursor(Qt::PointingHandCursor);
    // The card key reaches it as it reaches another card's first button; its words are still
    // the card's, read out when it comes.
    setFocusPolicy(Qt::TabFocus);
    CardAccessibility::readAsWords(this);
}

void AchievementCard::dismiss()
{
    m_model.dismissNudge();
}

QSize AchievementCard::sizeHint() const
{
    // The description wraps: the height is the one it takes at the card's width. Without one,
    // the badge and the title decide.
    QLayout *row = layout();
    const int height = row->hasHeightForWidth() ? row->totalHeightForWidth(cardWidth) : row->totalSizeHint().height();
    return QSize(cardWidth, height);
}

QSize AchievementCard::minimumSizeHint() const
{
    return sizeHint();
}

void AchievementCard::paintEvent(QPaintEvent *event)
{
    PanelChrome::paintEvent(event);
    if (hasFocus()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        FocusRing::draw(painter, continuousRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), radius() - 3));
    }
}

void AchievementCard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        if (!event->isAutoRepeat())
            dismiss();
        event->accept();
        return;
    default:
        PanelChrome::keyPressEvent(event);
    }
}

void AchievementCard::focusInEvent(QFocusEvent *event)
{
    PanelChrome::focusInEvent(event);
    update();
}

void AchievementCard::focusOutEvent(QFocusEvent *event)
{
    PanelChrome::focusOutEvent(event);
    update();
}

void AchievementCard::mousePressEvent(QMouseEvent *event)
{
    // Taken here, so the release that follows comes to the card.
    event->accept();
}

void AchievementCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        dismiss();
        event->accept();
        return;
    }
    PanelChrome::mouseReleaseEvent(event);
}
