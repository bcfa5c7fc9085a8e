/*
 * Asks whether to go back and shows the place kept in the model's restore point. The constructor
 * lays out the rows once; refresh() fills them and hides the parts for which the restore point has
 * nothing. It runs at the end of construction and is handed to a WhileShown that follows the
 * restore point, the time and the settings. Of the two buttons, one calls the model's backToWork()
 * and the other goes through fine(). Since refresh() may run often, m_iconPath remembers which
 * path the icon was loaded for.
 */
#include "panels/RestoreCard.h"

#include "companion/views/AccessibleHidden.h"
#include "companion/views/AppIcon.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/Symbol.h"
#include "companion/views/WhileShown.h"
#include "companion/views/Wordmark.h"
#include "engine/AppModel.h"
#include "panels/CardParts.h"
#include "platform/DesktopEntries.h"
#include "sensing/Domains.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The box that holds the place: a light card with a hairline border.
class PlaceBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 1-wide pen is centred on its path, so the box is drawn half a unit further in: at a
        // width of 200 the path runs from 0.5 to 199.5, and the line covers 0 to 1 and 199 to 200
        // instead of being half cut off at the edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 10, 10);
        painter.fillPath(shape, Palette::card());
        painter.setPen(QPen(Palette::line(), 1));
        painter.drawPath(shape);
    }
};

QLabel *plainLabel(const QFont &font, const QColor &color, QWidget *parent)
{
    return CardParts::wrappedText(font, color, Qt::AlignLeft, parent);
}

// Changes the text colour alone; the rest of the label's palette is copied and put back as it was.
void colour(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

RestoreCard::RestoreCard(AppModel &model, QWidget *parent)
    : CardFrame(Palette::paper(), Mood::happy, QSize(48, 32), parent)
    , m_model(model)
{
    header()->setAlignment(eyes(), Qt::AlignVCenter);
    header()->setAlignment(wordmark(), Qt::AlignVCenter);

    QFont questionFont = Fonts::ui(21, QFont::Bold);
    questionFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    m_question = plainLabel(questionFont, Palette::ink(), this);
    addRow(m_question, 12, {});

    auto *box = new PlaceBox(this);
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 12, 12, 12);
    boxRow->setSpacing(12);
    m_icon = new QLabel(box);
    m_icon->setFixedSize(iconSize, iconSize);
    // The name beside the icon already says what the place is, so screen readers need not stop
    // here.
    hideFromAccessibility(m_icon);
    boxRow->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->setContentsMargins(0, 0, 0, 0);
    m_name = plainLabel(Fonts::ui(13.5, QFont::Bold), Palette::ink(), box);
    lines->addWidget(m_name);
    m_title = new ElidedLabel(box);
    m_title->setFont(Fonts::ui(12));
    colour(m_title, Palette::inkSoft());
    lines->addWidget(m_title);
    m_document = new ElidedLabel(box);
    m_document->setFont(Fonts::mono(11.5));
    colour(m_document, Palette::inkSoft());
    lines->addWidget(m_document);
    boxRow->addLayout(lines, 1);
    // The 12 goes to gapped() and 0 to addRow(), so the gap belongs to the widget that refresh()
    // hides and does not remain as a hole when there is no restore point.
    m_placeRow = CardParts::gapped(box, 12);
    addRow(m_placeRow, 0, {});

    m_back = new InkButton(QStringLiteral("TAKE ME BACK"), Palette::ink(), Qt::white, 38, this);
    connect(m_back, &InkButton::clicked, this, [this] { m_model.backToWork(); });
    addRow(m_back, 14, {});

    m_fine = new LinkButton(QStringLiteral("No, I'm fine"), 12, this);
    m_fine->setRinged(true);
    connect(m_fine, &LinkButton::clicked, this, [this] { fine(m_model); });
    addRow(m_fine, 11, Qt::AlignHCenter);

    auto *follow = new WhileShown(this, [this] { refresh(); });
    follow->follow(&model, &AppModel::restorePointChanged);
    follow->follow(&model, &AppModel::nowChanged);
    follow->follow(&model.settings(), &SettingsStore::settingChanged);
    refresh();
}

QString RestoreCard::question(Personality personality)
{
    // There is no default label, so a compiler that checks enum switches can point out a
    // personality added later. The return after the switch answers for values not listed.
    switch (personality) {
    case Personality::supportive:
        return QStringLiteral("Want me to take you back?");
    case Personality::passiveAggressive:
        return QStringLiteral("Shall I take you back? Since you asked so nicely.");
    case Personality::gremlin:
        return QStringLiteral("BACK? BACK. I'M TAKING YOU BACK.");
    case Personality::deadpan:
        return QStringLiteral("RESTORE PREVIOUS CONTEXT?");
    case Personality::unhinged:
        return QStringLiteral("Let me take you back. Please. For both of us.");
    case Personality::grandpa:
        return QStringLiteral("Want me to walk you back, kid?");
    case Personality::drillSergeant:
        return QStringLiteral("RETURN TO YOUR POST?");
    case Personality::duchess:
        return QStringLiteral("Shall I have you escorted back?");
    case Personality::paperclip:
        return QStringLiteral("Would you like help getting back? (Say yes.)");
    }
    return QStringLiteral("Want me to take you back?");
}

QString RestoreCard::placeName(const ActivitySnapshot &snapshot)
{
    if (snapshot.domain)
        return Domains::prettyName(*snapshot.domain);
    return snapshot.appName;
}

QString RestoreCard::desktopIconKey(const QByteArray &desktopFile)
{
    return AppIcon::desktopIconKey(desktopFile);
}

QIcon RestoreCard::fallbackIcon()
{
    const QIcon themed = AppIcon::fromIconKey(QStringLiteral("application-x-executable"));
    if (!themed.isNull())
        return themed;
    // Drawn when the icon theme has no such icon. The symbol takes four fifths of the icon's size,
    // 38 * 0.8 = 30.4, and a fixed pixel ratio of 2, because a static function has no widget to
    // ask for one.
    return QIcon(Symbol::pixmap(QStringLiteral("app.dashed"), iconSize * 0.8, Palette::inkSoft(), 2));
}

// Picks by the ending of the path: one that ends in ".desktop" is looked up, while the path of a
// program, such as /usr/bin/name, gets the neutral icon without a lookup. The result is never a
// null icon from the lookup, as that falls through to the neutral one too.
QIcon RestoreCard::appIcon(const QString &appPath)
{
    // The desktop file is read on the icons' own thread; an icon it does not have yet is the
    // plain one this time.
    if (appPath.endsWith(QLatin1String(".desktop"))) {
        const QIcon named = AppIcon::fromDesktopFile(appPath);
        if (!named.isNull())
            return named;
    }
    return fallbackIcon();
}

void RestoreCard::fine(AppModel &model)
{
    // The order counts: snoozing comes first so that the level read in the next line is the one
    // after it, and the card closes last. The time comes from the model's clock, the same one for
    // all that the detector is told here.
    model.detector().snooze(fineSeconds, model.thresholds(), model.clock().now());
    model.setDriftLevel(model.detector().level());
    model.closeIntervention();
}

void RestoreCard::refresh()
{
    m_question->setText(question(m_model.activePersonality()));

    const std::optional<RestorePoint> &point = m_model.restorePoint();
    m_placeRow->setVisible(point.has_value());
    // Without a restore point just the question and the buttons remain. The old texts, the icon
    // and m_iconPath are left as they are inside the hidden row, so the same place coming back
    // needs no new icon.
    if (!point)
        return;
    const ActivitySnapshot &snapshot = point->snapshot;
    m_name->setText(placeName(snapshot));
    m_title->setVisible(snapshot.windowTitle.has_value());
    m_title->setFullText(snapshot.windowTitle.value_or(QString()));
    const std::optional<QString> document = snapshot.documentName();
    m_document->setVisible(document.has_value());
    m_document->setFullText(document.value_or(QString()));

    m_icon->setVisible(point->appPath.has_value());
    // Compares two optionals: no path equals no path, so a first refresh without one does nothing.
    // A new path loads its icon, 38 units square in the pixel ratio of this screen (76 pixels at a
    // ratio of 2), and a path that went away clears the label.
    if (point->appPath != m_iconPath) {
        m_iconPath = point->appPath;
        if (m_iconPath)
            m_icon->setPixmap(appIcon(*m_iconPath).pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
        else
            m_icon->clear();
    }
}

bool RestoreCard::showsPlace() const
{
    // isHidden() reads the row's own flag, so the answer is right even before the card is on the
    // screen, where isVisible() would be false.
    return !m_placeRow->isHidden();
}

bool RestoreCard::showsIcon() const
{
    // The row is asked as well, because refresh() returns early without a restore point and leaves
    // the icon's own flag from the last place.
    return showsPlace() && !m_icon->isHidden();
}
