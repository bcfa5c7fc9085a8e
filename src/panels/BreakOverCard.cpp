/*
 * Builds the card for the end of a break and keeps its words in step with the model. The
 * constructor lays out the rows once and leaves the headline, body and verdict blank; refresh()
 * fills them, first at the end of construction and then on each change it is connected to. The
 * button and the links change nothing on the card themselves: they call the model to end or extend
 * the break.
 */
#include "panels/BreakOverCard.h"

#include "companion/Voice.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "panels/LinkRow.h"
#include "panels/NudgeFrame.h"
#include "storage/SettingsStore.h"

#include <QLabel>
#include <QVBoxLayout>

QString BreakOverCard::headline(Personality personality)
{
    return personality == Personality::deadpan ? QStringLiteral("BREAK TERMINATED.")
                                                : QStringLiteral("BREAK'S OVER.");
}

BreakOverCard::BreakOverCard(AppModel &model, QWidget *parent)
    : CardFrame(Palette::coolPaper(), Mood::focused, QSize(58, 40), parent)
    , m_model(model)
{
    eyes()->setReduceMotion(model.reduceMotion());
    // The width is fixed; a layout constraint would measure wrapped text at other widths.
    rows()->setSizeConstraint(QLayout::SetNoConstraint);

    m_headline = new ShrinkingHeadline(Fonts::headline(54), 1, 0.5, this);
    QPalette ink = m_headline->palette();
    ink.setColor(QPalette::WindowText, Palette::ink());
    m_headline->setPalette(ink);
    addRow(m_headline, 8, Qt::Alignment());

    m_body = new QLabel(this);
    // The body can carry a task name, so it is plain text: a name with "<b>" in it shows as typed
    // instead of turning into markup.
    m_body->setTextFormat(Qt::PlainText);
    m_body->setWordWrap(true);
    m_body->setFont(Fonts::ui(13));
    QPalette soft = m_body->palette();
    soft.setColor(QPalette::WindowText, Palette::inkSoft());
    m_body->setPalette(soft);
    addRow(m_body, 0, Qt::Alignment());

    // Its gap is a margin of its own, so it goes when the verdict does.
    m_verdict = new QLabel(this);
    m_verdict->setTextFormat(Qt::PlainText);
    m_verdict->setWordWrap(true);
    m_verdict->setFont(Fonts::ui(12.5, QFont::DemiBold));
    m_verdict->setContentsMargins(0, 6, 0, 0);
    // The palette copy made for the headline, so both are drawn in the same ink.
    m_verdict->setPalette(ink);
    m_verdict->hide();
    addRow(m_verdict, 0, Qt::Alignment());

    m_doTheThing = new InkButton(QStringLiteral("DO THE THING"), Palette::ink(), Qt::white, 38, this);
    // The last task is looked up at the click, not when the card is built, so the argument is true
    // only if there is one at that moment.
    connect(m_doTheThing, &InkButton::clicked, this, [this] { m_model.endBreak(m_model.lastTask().has_value()); });
    addRow(m_doTheThing, 16, Qt::Alignment());

    m_links = new LinkRow({ { QStringLiteral("+5 min"), [this] { m_model.extendBreak(); } },
                              { QStringLiteral("Done for now"), [this] { m_model.endBreak(false); } } },
        this);
    addRow(m_links, 0, Qt::Alignment());

    // The personality and the profanity setting both shape the wording, so a changed setting
    // rewrites the text.
    connect(&model.settings(), &SettingsStore::settingChanged, this, &BreakOverCard::refresh);
    // Naming the last session renames the task the body offers.
    connect(&model, &AppModel::lastCompletedChanged, this, &BreakOverCard::refresh);
    // The verdict follows the break's accounting, second by second.
    auto *whileShown = new WhileShown(this, [this] { refresh(); });
    whileShown->follow(&model, &AppModel::nowChanged);
    whileShown->follow(&model, &AppModel::restChanged);
    refresh();
}

void BreakOverCard::refresh()
{
    const Personality personality = m_model.activePersonality();
    const Voice voice { personality, m_model.settings().profanity() };
    m_headline->setHeadline(headline(personality));
    const std::optional<LastTask> &last = m_model.lastTask();
    // With no last task the voice gets an empty optional and words the body without a name.
    m_body->setText(voice.breakOverBody(last ? std::optional<QString>(last->task) : std::nullopt));
    const std::optional<QString> verdict = m_model.breakVerdict();
    if (verdict)
        m_verdict->setText(*verdict);
    // Without a verdict the label keeps its old text but is hidden, and a hidden widget takes no
    // room in the layout.
    m_verdict->setVisible(verdict.has_value());
}

QSize BreakOverCard::sizeHint() const
{
    // The body and the verdict wrap, so the height is measured at the card's fixed width and grows
    // or shrinks as the verdict comes and goes.
    return QSize(cardWidth, layout()->totalHeightForWidth(cardWidth));
}

QSize BreakOverCard::minimumSizeHint() const
{
    return sizeHint();
}
