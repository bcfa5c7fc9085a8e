#include "panels/AchievementCard.h"

#include "companion/views/AccessibleHidden.h"
#include "companion/views/Fonts.h"
#include "companion/views/MicroLabel.h"
#include "companion/views/Palette.h"
#include "companion/views/Symbol.h"
#include "engine/AppModel.h"
#include "storage/Achievement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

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

void AchievementCard::mousePressEvent(QMouseEvent *event)
{
    // Taken here, so the release that follows comes to the card.
    event->accept();
}

void AchievementCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_model.dismissNudge();
        event->accept();
        return;
    }
    PanelChrome::mouseReleaseEvent(event);
}
