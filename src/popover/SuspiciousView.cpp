/*
 * Builds the suspicious screen once and afterwards only updates its texts and face. The
 * constructor lays out the parts, wires the two answers straight to the model and follows the
 * signals that can change what is shown; they lead to refresh, which reads the values afresh from
 * the model and its settings. The view keeps no copy of the session's state.
 */
#include "popover/SuspiciousView.h"

#include "companion/Voice.h"
#include "companion/views/EnterKey.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "companion/views/SoftButton.h"
#include "companion/views/StatusPill.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "popover/SessionText.h"
#include "popover/TodayLine.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

SuspiciousView::SuspiciousView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    using namespace SessionParts;
    QVBoxLayout *stack = column(this);

    QHBoxLayout *top = header(this, new StatusPill(QStringLiteral("Suspicious…"), Palette::amber(), true, this));
    m_timer = new TickingText(Fonts::ui(19, QFont::Bold), Palette::ink(), this);
    m_timer->setSpokenPrefix(QStringLiteral("Time left "));
    top->addWidget(m_timer, 0, Qt::AlignVCenter);
    add(stack, top, 0);

    m_headline = new StackedHeadline({ SessionText::suspiciousHeadline(model.activePersonality()) }, 104, 0, this);
    // The eyes tuck 6 up into the room the face leaves under its capitals.
    m_headline->setTuck(6);
    add(stack, m_headline, 4);

    m_eyes = new Eyes(this);
    m_eyes->setFixedSize(170, 104);
    m_eyes->setBlink(false);
    add(stack, m_eyes, 0, Qt::AlignHCenter);

    m_body = label(Fonts::ui(13), Palette::inkSoft(), this);
    m_body->setWordWrap(true);
    m_body->setAlignment(Qt::AlignHCenter);
    add(stack, m_body, 16);

    auto *answers = new QHBoxLayout;
    answers->setSpacing(8);
    m_back = new InkButton(QStringLiteral("Get back to it"), Palette::ink(), Qt::white, 36, this);
    // Untitled until refresh, because the wording depends on the personality.
    m_claim = new SoftButton(QString(), 36, Palette::card(), this);
    answers->addWidget(m_back);
    answers->addWidget(m_claim);
    add(stack, answers, 16);
    // The model is the context object, so the connection ends with it as well as with the button.
    connect(m_back, &QAbstractButton::clicked, &m_model, [this] { m_model.backToWork(); });
    connect(m_claim, &QAbstractButton::clicked, &m_model, [this] { m_model.actuallyRelevant(); });

    // This line follows the model by itself, so refresh leaves it alone.
    add(stack, new TodayLine(model, this), 12);

    auto *shown = new WhileShown(this, [this] { refresh(); });
    // These signals stand for what refresh reads: a value added there needs its signal here, or it
    // shows only at the next unrelated change.
    shown->follow(&m_model, &AppModel::nowChanged);
    shown->follow(&m_model, &AppModel::sessionChanged);
    shown->follow(&m_model, &AppModel::driftLevelChanged);
    shown->follow(&m_model, &AppModel::relevanceChanged);
    shown->follow(&m_model, &AppModel::contextChanged);
    shown->follow(&m_model, &AppModel::distractionStreakChanged);
    shown->follow(&m_model.settings(), &SettingsStore::personalityChanged);
    shown->follow(&m_model.settings(), &SettingsStore::profanityChanged);
    refresh();
}

void SuspiciousView::refresh()
{
    const Personality personality = m_model.activePersonality();
    m_timer->setText(m_model.timerText());
    m_headline->setLines({ SessionText::suspiciousHeadline(personality) });
    m_eyes->setReduceMotion(m_model.reduceMotion());
    m_eyes->setMood(SessionText::suspiciousFace(m_model.mood()));
    // Built anew each time, so a change of personality or profanity shows in the next text.
    const Voice voice { personality, m_model.settings().profanity() };
    SessionParts::setText(m_body,
        voice.suspiciousBody(m_model.currentLabel(), SessionText::suspiciousSeconds(m_model.distractionStreak())));
    const QString claim = SessionText::claimLabel(personality);
    // Set only when the wording differs, as refresh also runs whenever the time changes.
    if (m_claim->text() != claim)
        m_claim->setText(claim);
}

void SuspiciousView::keyPressEvent(QKeyEvent *event)
{
    // Asked first, so Return on the focused claim button presses that one and not the default
    // answer below.
    if (EnterKey::pressFocusedPushButton(this, event))
        return;
    if (EnterKey::is(event)) {
        // click() emits clicked, so the model is told through the same connection as for the
        // mouse.
        m_back->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
