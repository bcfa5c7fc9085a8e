/*
 * Stacks a wordmark, a headline, a body and two buttons in one centred column and keeps the two
 * texts in step with the model. The wording comes from two static functions of the personality, so
 * it can be checked without building a card. refresh() joins them to the model's current
 * personality and spoken line; it runs once at construction and then on the signals followed
 * through WhileShown. Both buttons hand over to the model and leave the card itself untouched.
 */
#include "panels/ChaosCard.h"

#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/WhileShown.h"
#include "companion/views/Wordmark.h"
#include "engine/AppModel.h"
#include "panels/CardParts.h"
#include "storage/SettingsStore.h"

#include <QVBoxLayout>

ChaosCard::ChaosCard(AppModel &model, QWidget *parent)
    : PanelChrome(Palette::lime(), 22, parent)
    , m_model(model)
{
    // The width is fixed and the height is left to the content. Margins of 34 on both sides leave
    // 480 - 68 = 412 for the texts to wrap in.
    setFixedWidth(cardWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(34, 34, 34, 34);
    stack->setSpacing(0);

    m_wordmark = new Wordmark(150, Palette::ink(), this);
    stack->addWidget(m_wordmark, 0, Qt::AlignHCenter);

    m_headline = CardParts::wrappedText(Fonts::headline(64), Palette::ink(), Qt::AlignHCenter, this);
    stack->addWidget(CardParts::gapped(m_headline, 18));

    QColor bodyInk = Palette::ink();
    // Slightly see-through ink lets some of the lime ground into the body, which sets it behind
    // the solid headline.
    bodyInk.setAlphaF(0.8);
    m_body = CardParts::wrappedText(Fonts::ui(15, QFont::Medium), bodyInk, Qt::AlignHCenter, this);
    stack->addWidget(CardParts::gapped(m_body, 4));

    m_return = new InkButton(QStringLiteral("Return to Focus"), Palette::ink(), Qt::white, 42, this);
    m_return->setFixedWidth(240);
    connect(m_return, &InkButton::clicked, this, [this] { m_model.backToWork(); });
    stack->addWidget(CardParts::gapped(m_return, 22, Qt::AlignHCenter));

    m_relevant = new LinkButton(QStringLiteral("It's actually relevant"), 12, this);
    m_relevant->setRinged(true);
    connect(m_relevant, &LinkButton::clicked, this, [this] { m_model.actuallyRelevant(); });
    stack->addWidget(CardParts::gapped(m_relevant, 12, Qt::AlignHCenter));

    // Needs no member: the card is passed as its first argument, and nothing else here refers to
    // it after the constructor.
    auto *follow = new WhileShown(this, [this] { refresh(); });
    follow->follow(&model, &AppModel::nowChanged);
    follow->follow(&model, &AppModel::spokenLineChanged);
    follow->follow(&model.settings(), &SettingsStore::settingChanged);
    refresh();
}

QString ChaosCard::headline(Personality personality)
{
    // Without a default, a compiler can warn when a new personality has no line here. The return
    // after the switch covers a value outside the listed cases.
    switch (personality) {
    case Personality::supportive:
        return QStringLiteral("LET'S GO BACK.");
    case Personality::passiveAggressive:
        return QStringLiteral("CLOSE THE TAB.");
    case Personality::gremlin:
        return QStringLiteral("ZY ZY ZY ZU!");
    case Personality::deadpan:
        return QStringLiteral("CEASE.");
    case Personality::unhinged:
        return QStringLiteral("I AM BEGGING YOU.");
    case Personality::grandpa:
        return QStringLiteral("PUT IT DOWN.");
    case Personality::drillSergeant:
        return QStringLiteral("DROP IT!");
    case Personality::duchess:
        return QStringLiteral("HOW VULGAR.");
    case Personality::paperclip:
        return QStringLiteral("NEED HELP?!");
    }
    return QStringLiteral("LET'S GO BACK.");
}

QString ChaosCard::body(Personality personality, const std::optional<QString> &spokenLine)
{
    // A spoken line replaces the plea whatever the personality, while the headline keeps its own
    // words. The test is for presence, not for length, so the quotes are added to whatever the
    // line holds.
    if (spokenLine)
        return QStringLiteral("“") + *spokenLine + QStringLiteral("”");
    switch (personality) {
    case Personality::supportive:
        return QStringLiteral("You said you wanted to focus. I'm just holding you to it.");
    case Personality::passiveAggressive:
        return QStringLiteral("You said you were focusing.\nThis is not it.");
    case Personality::gremlin:
        return QStringLiteral("CLOSE IT. CLOSE IT CLOSE IT CLOSE IT.");
    case Personality::deadpan:
        return QStringLiteral("FOCUS PROTOCOL VIOLATED. CLOSE THE TAB.");
    case Personality::unhinged:
        return QStringLiteral("Close the tab. I will not ask a fourth time. (I will.)");
    case Personality::grandpa:
        return QStringLiteral("It don't love you back, kid.\nClose it.");
    case Personality::drillSergeant:
        return QStringLiteral("CLOSE. THE. TAB.\nTHAT'S AN ORDER.");
    case Personality::duchess:
        return QStringLiteral("Close that ghastly website\nthis instant.");
    case Personality::paperclip:
        return QStringLiteral("It looks like you're procrastinating.\nWould you like help closing the tab?");
    }
    return QString();
}

void ChaosCard::refresh()
{
    // Read once so that headline and body come from the same personality.
    const Personality personality = m_model.activePersonality();
    m_headline->setText(headline(personality));
    m_body->setText(body(personality, m_model.spokenLine()));
}
