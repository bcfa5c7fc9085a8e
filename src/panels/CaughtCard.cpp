/*
 * Builds a fixed stack of rows once, then refills it from the model and shows or hides the
 * optional ones. The constructor creates the rows from top to bottom, ties the model's and the
 * settings' signals to refresh() through WhileShown, and calls refresh() once itself. refresh()
 * reads the personality and the label and gets part of the wording from static helpers, which hold
 * no state and work without a card. The button and the links pass the user's choice straight to
 * the model, which is held by reference and must outlive the card.
 */
#include "panels/CaughtCard.h"

#include "companion/Voice.h"
#include "companion/views/AccessibleHidden.h"
#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "companion/views/Symbol.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "engine/Fmt.h"
#include "panels/CardParts.h"
#include "panels/LinkRow.h"
#include "panels/NudgeFrame.h"
#include "panels/SpokenCaption.h"
#include "storage/SettingsStore.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The stake line: a symbol and the text on an amber ground as wide as they need, wrapping
// only when the card is too narrow for them.
class StakeBadge : public QWidget
{
public:
    // Takes over a label made without a parent, so the badge ends up owning it; the card keeps its
    // own pointer to change the text later.
    explicit StakeBadge(QLabel *text, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_text(text)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 5, 8, 5);
        row->setSpacing(6);
        m_symbol = new QLabel(this);
        m_symbol->setPixmap(
            Symbol::pixmap(QStringLiteral("exclamationmark.bubble"), 12, Palette::ink(), devicePixelRatioF()));
        hideFromAccessibility(m_symbol);
        // Aligned to the top so the symbol stays beside the first line when the text wraps.
        row->addWidget(m_symbol, 0, Qt::AlignTop);
        text->setParent(this);
        row->addWidget(text, 1);
    }

    // The ground's width: the content's own, at most the badge's.
    int groundWidth() const
    {
        // Repeats the margins of 8 and the spacing of 6 set in the constructor, so a change there
        // must be made here too. A symbol 12 wide and a text of 150 give 8 + 12 + 6 + 150 + 8 =
        // 184: a badge 300 wide paints 185, and one 160 wide, where the text wraps, paints its
        // full 160.
        const int content
            = 8 + m_symbol->sizeHint().width() + 6 + QFontMetrics(m_text->font()).horizontalAdvance(m_text->text()) + 8;
        return std::min(width(), content + 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath ground;
        // Runs the full height, so a wrapped stake is covered down to its last line.
        ground.addRoundedRect(QRectF(0, 0, groundWidth(), height()), 7, 7);
        QColor fill = Palette::amber();
        fill.setAlphaF(0.4);
        painter.fillPath(ground, fill);
    }

private:
    QLabel *m_text;
    QLabel *m_symbol = nullptr;
};

} // namespace

CaughtCard::CaughtCard(AppModel &model, QWidget *parent)
    : CardFrame(Palette::paper(), Mood::annoyed, QSize(58, 40), parent)
    , m_model(model)
{
    m_headline = new ShrinkingHeadline(Fonts::headline(62), 1, 0.45, this);
    addRow(m_headline, 8, {});

    // The task is the user's own text, of any length: the card keeps to a few lines of it.
    m_body = new ClampedLabel(bodyLines, Fonts::ui(13), Palette::inkSoft(), this);
    m_body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The row holds the label together with the gap above it. refresh() hides the row rather than
    // the label, so the gap goes too.
    m_bodyRow = CardParts::gapped(m_body, 2);
    addRow(m_bodyRow, 0, {});
    m_caption = new SpokenCaption(QString(), false, QStringLiteral("speaker.wave.2.fill"), this);
    m_captionRow = CardParts::gapped(m_caption, 2);
    addRow(m_captionRow, 0, {});

    m_memory = CardParts::wrappedText(Fonts::ui(12.5, QFont::DemiBold), Palette::ink(), Qt::AlignLeft, this);
    m_memoryRow = CardParts::gapped(m_memory, 8);
    addRow(m_memoryRow, 0, {});

    m_stakeText = CardParts::wrappedText(Fonts::ui(12, QFont::DemiBold), Palette::ink(), Qt::AlignLeft);
    m_stakeRow = CardParts::gapped(new StakeBadge(m_stakeText, this), 8);
    addRow(m_stakeRow, 0, {});

    m_allowed = CardParts::wrappedText(Fonts::ui(12, QFont::DemiBold), Palette::ink(), Qt::AlignLeft, this);
    m_allowedRow = CardParts::gapped(m_allowed, 8);
    addRow(m_allowedRow, 0, {});

    m_main = new InkButton(QString(), Palette::ink(), Qt::white, 38, this);
    connect(m_main, &InkButton::clicked, this, [this] { m_model.backToWork(); });
    addRow(m_main, 16, {});

    m_links = new LinkRow({ { QStringLiteral("Actually relevant"), [this] { m_model.actuallyRelevant(); } },
                              { QStringLiteral("5 more min"), [this] { m_model.fiveMoreMinutes(); } } },
        this);
    addRow(m_links, 0, {});

    // The heartbeat redraws the card each second while it is up; the rest come at once.
    m_follow = new WhileShown(this, [this] { refresh(); });
    m_follow->follow(&model, &AppModel::nowChanged);
    m_follow->follow(&model, &AppModel::relevanceChanged);
    m_follow->follow(&model, &AppModel::contextChanged);
    m_follow->follow(&model, &AppModel::spokenLineChanged);
    m_follow->follow(&model, &AppModel::sessionChanged);
    m_follow->follow(&model, &AppModel::memoryLineChanged);
    m_follow->follow(&model.settings(), &SettingsStore::settingChanged);
    // Fills the card at once, without waiting for the first signal.
    refresh();
}

QString CaughtCard::headlineEnding(Personality personality)
{
    switch (personality) {
    case Personality::gremlin:
    case Personality::drillSergeant:
        return QStringLiteral("?!");
    case Personality::deadpan:
        return QStringLiteral(".");
    default:
        return QStringLiteral("?");
    }
}

QString CaughtCard::headline(const QString &label, Personality personality)
{
    // Only the label is put in upper case: "Reddit" gives "REDDIT?!" for the gremlin and "REDDIT."
    // for deadpan.
    return label.toUpper() + headlineEnding(personality);
}

QString CaughtCard::mainTitle(Personality personality)
{
    switch (personality) {
    case Personality::deadpan:
        return QStringLiteral("RETURN TO TASK");
    case Personality::drillSergeant:
        return QStringLiteral("YES, SERGEANT");
    default:
        return QStringLiteral("BACK TO WORK");
    }
}

QString CaughtCard::allowedNote(int start)
{
    // A clock time, not a countdown.
    return QStringLiteral("It's allowed from ") + Fmt::minuteOfDay(start) + QStringLiteral(". It can wait till then.");
}

QString CaughtCard::bodyTask(const AppModel &model)
{
    return model.session() ? model.session()->task : QStringLiteral("the thing");
}

void CaughtCard::refresh()
{
    const Personality personality = m_model.activePersonality();
    const Voice voice { personality, m_model.settings().profanity() };
    const QString label = m_model.currentLabel();

    m_headline->setHeadline(headline(label, personality));

    // Caption and body take turns: one of the two rows is hidden whenever the other is shown. The
    // hidden one keeps its old text, so check showsCaption() before reading either.
    const std::optional<QString> &spoken = m_model.spokenLine();
    m_captionRow->setVisible(spoken.has_value());
    m_bodyRow->setVisible(!spoken.has_value());
    if (spoken)
        m_caption->setText(*spoken);
    else
        m_body->setFullText(voice.caughtBody(label, bodyTask(m_model), m_model.incidentsForCurrent()));

    const std::optional<QString> &memory = m_model.memoryLine();
    m_memoryRow->setVisible(memory.has_value());
    if (memory)
        m_memory->setText(*memory);

    const std::optional<QString> stake = m_model.stakeLine();
    m_stakeRow->setVisible(stake.has_value());
    if (stake)
        m_stakeText->setText(*stake);

    // Looked up afresh on each refresh for the current relevance; without a coming window the row
    // is hidden.
    const std::optional<AllowedWindow> window = m_model.nextAllowed(m_model.relevance());
    m_allowedRow->setVisible(window.has_value());
    if (window)
        m_allowed->setText(allowedNote(window->start));

    m_main->setText(mainTitle(personality));
}

bool CaughtCard::showsCaption() const
{
    // isHidden() tells what refresh() set on the row itself; isVisible() would also be false while
    // the card is not on screen. The three checks below rely on the same difference.
    return !m_captionRow->isHidden();
}

bool CaughtCard::showsMemory() const
{
    return !m_memoryRow->isHidden();
}

bool CaughtCard::showsStake() const
{
    return !m_stakeRow->isHidden();
}

bool CaughtCard::showsAllowed() const
{
    return !m_allowedRow->isHidden();
}
