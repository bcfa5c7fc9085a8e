/*
 * Lays out a fixed-width card whose look is settled once from the level, while its words are set
 * again by refresh(). The constructor builds the rows top to bottom, connects refresh() to
 * settings changes and to the model's clock, and calls it last, when the labels it writes to
 * exist. Both answers go to the model: the button starts a break, the link snoozes the break
 * engine and then closes the prompt.
 */
#include "panels/BreakReminderCard.h"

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

#include <algorithm>

// Below the range counts as 0, so -1 gives 0 just as 7 gives 3.
int BreakReminderCard::clampedLevel(int level)
{
    return std::clamp(level, 0, 3);
}

// Level 1 gives the tired face with soft text; level 2 glares over strong text but keeps the ink
// button; 3, and 5 through the clamp, add the alarm fill.
BreakReminderCard::Style BreakReminderCard::style(int level)
{
    const int step = clampedLevel(level);
    return { step >= 2 ? Mood::glare : Mood::tired, step >= 2, step >= 3 };
}

BreakReminderCard::BreakReminderCard(AppModel &model, int level, int minutes, QWidget *parent)
    : CardFrame(Palette::paper(), style(level).mood, QSize(58, 40), parent)
    , m_model(model)
    , m_level(level)
    , m_minutes(minutes)
{
    const Style look = style(level);
    // CardFrame leaves motion switched on once the face is made, so the model's setting has to be
    // applied after the base is built. It is read once, not followed.
    eyes()->setReduceMotion(model.reduceMotion());
    // The width is fixed; a layout constraint would measure wrapped text at other widths.
    rows()->setSizeConstraint(QLayout::SetNoConstraint);

    m_headline = new ShrinkingHeadline(Fonts::headline(58), 1, 0.5, this);
    QPalette ink = m_headline->palette();
    ink.setColor(QPalette::WindowText, Palette::ink());
    m_headline->setPalette(ink);
    // An empty alignment lets the row fill the card's width; addRow's default would hold it at the
    // left at its own width.
    addRow(m_headline, 8, Qt::Alignment());

    m_body = new QLabel(this);
    m_body->setTextFormat(Qt::PlainText);
    m_body->setWordWrap(true);
    m_body->setFont(Fonts::ui(13.5, look.strongBody ? QFont::DemiBold : QFont::Normal));
    QPalette bodyColour = m_body->palette();
    bodyColour.setColor(QPalette::WindowText, look.strongBody ? Palette::ink() : Palette::inkSoft());
    m_body->setPalette(bodyColour);
    addRow(m_body, 0, Qt::Alignment());

    m_takeBreak = look.alarmButton
        ? new InkButton(QStringLiteral("TAKE A BREAK"), Palette::alarm(), Palette::ink(), 38, this)
        : new InkButton(QStringLiteral("TAKE A BREAK"), Palette::ink(), Qt::white, 38, this);
    connect(m_takeBreak, &InkButton::clicked, this, [this] { m_model.startBreak(); });
    addRow(m_takeBreak, 16, Qt::Alignment());

    m_links = new LinkRow({ { QStringLiteral("10 more minutes"), [this] { snooze(); } } }, this);
    addRow(m_links, 0, Qt::Alignment());

    // The personality may change with a setting or with the day (an occasion's own voice).
    connect(&model.settings(), &SettingsStore::settingChanged, this, &BreakReminderCard::refresh);
    auto *whileShown = new WhileShown(this, [this] { refresh(); });
    whileShown->follow(&model, &AppModel::nowChanged);
    refresh();
}

void BreakReminderCard::refresh()
{
    // Made anew on each refresh, so a changed personality or profanity setting shows in the next
    // words.
    const Voice voice { m_model.activePersonality(), m_model.settings().profanity() };
    // m_level keeps the number as it was given, so it is clamped again here.
    const int step = clampedLevel(m_level);
    m_headline->setHeadline(voice.breakHeadline(m_minutes, step));
    m_body->setText(voice.breakBody(step));
}

void BreakReminderCard::snooze()
{
    // Counted in seconds of work, not of the clock: time away does not use the snooze up.
    m_model.breaks().snooze();
    m_model.closeBreakPrompt();
}

QSize BreakReminderCard::sizeHint() const
{
    // The body wraps, so the height is worked out from the layout at the card's width.
    return QSize(cardWidth, layout()->totalHeightForWidth(cardWidth));
}

QSize BreakReminderCard::minimumSizeHint() const
{
    // The same as the hint, so a layout around the card does not squeeze it below the height of
    // its wrapped text.
    return sizeHint();
}
