/*
 * Fills a nudge frame with a step field, two buttons and a break link, all acting on the model.
 * Typed text is bound to the model's nudge text, whose change signal runs refresh, and that
 * decides whether the step button is enabled. Setting changes take the same route and renew the
 * headline and body.
 */
#include "panels/StuckCard.h"

#include "companion/views/InkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SoftButton.h"
#include "engine/AppModel.h"
#include "panels/LinkRow.h"
#include "panels/NudgeActions.h"
#include "panels/PaperField.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// With surprises on, a rubber duck keeps the user company.
std::optional<Guest> guestFor(const AppModel &model)
{
    // Read while the base class is being built, so a later change of the setting does not alter
    // the guest of a card already made.
    return model.settings().surprises() ? std::optional<Guest>(Guest::rubberDuck) : std::nullopt;
}

} // namespace

QString StuckCard::headlineFor(Personality personality)
{
    switch (personality) {
    case Personality::gremlin:
        return QStringLiteral("stuck? stuck.");
    case Personality::deadpan:
        return QStringLiteral("INPUT STALLED.");
    case Personality::drillSergeant:
        return QStringLiteral("FROZEN, PRIVATE?");
    // These personalities share the headline below. Listing them instead of using a default lets a
    // compiler warn when a new one is not handled here.
    case Personality::supportive:
    case Personality::passiveAggressive:
    case Personality::unhinged:
    case Personality::grandpa:
    case Personality::duchess:
    case Personality::paperclip:
        break;
    }
    return QStringLiteral("STUCK?");
}

StuckCard::StuckCard(AppModel &model, int minutes, QWidget *parent)
    : NudgeFrame(Mood::tired, QString(), QString(), Palette::paper(), guestFor(model), parent)
    , m_model(model)
    , m_minutes(minutes)
{
    m_field = new PaperField(QStringLiteral("Smallest next step…"), 36, 13, this);
    NudgeActions::bindNudgeText(m_field, model);
    // Submitting the field takes the same step as the button beneath it.
    connect(m_field, &PaperField::submitted, this, [&model] { model.stuckSetStep(); });
    NudgeActions::addRow(content(), m_field, 12);

    auto *buttons = new QWidget(this);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_thinking = new SoftButton(QStringLiteral("Still thinking"), 34, Palette::card(), buttons);
    connect(m_thinking, &SoftButton::clicked, this, [&model] { model.dismissNudge(); });
    m_setStep = new InkButton(QStringLiteral("Set step"), Palette::ink(), Qt::white, 34, buttons);
    connect(m_setStep, &InkButton::clicked, this, [&model] { model.stuckSetStep(); });
    row->addWidget(m_thinking, 1, Qt::AlignVCenter);
    row->addWidget(m_setStep, 1, Qt::AlignVCenter);
    NudgeActions::addRow(content(), buttons, 10);

    m_links = new LinkRow({ { QStringLiteral("Take a break"),
                              [&model] {
                                  // The nudge is dismissed before the break begins.
                                  model.dismissNudge();
                                  model.startBreak();
                              } } },
        this);
    content()->addWidget(m_links);

    connect(&model.settings(), &SettingsStore::settingChanged, this, &StuckCard::refresh);
    connect(&model, &AppModel::nudgeTextChanged, this, &StuckCard::refresh);
    refresh();
}

void StuckCard::refresh()
{
    setHeadline(headlineFor(m_model.activePersonality()));
    setBodyText(NudgeActions::voice(m_model).stuckBody(m_minutes));
    // Judged by the model's text, not the field's, so text set from elsewhere counts as well.
    m_setStep->setEnabled(!NudgeActions::blank(m_model.nudgeText()));
}
