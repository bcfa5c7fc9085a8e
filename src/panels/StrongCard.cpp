/*
 * Builds the card as one fixed-width column and keeps its words in step with the model. The
 * buttons only call the model; what they change comes back through the followed signals, which run
 * refresh. That method reads the personality, the profanity setting, the distraction streak and
 * the spoken line afresh each time, so the card holds no copy of that state.
 */
#include "panels/StrongCard.h"

#include "companion/Voice.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SoftButton.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "engine/Fmt.h"
#include "panels/CardParts.h"
#include "panels/NudgeFrame.h"
#include "panels/SpokenCaption.h"
#include "storage/SettingsStore.h"

#include <QVBoxLayout>

StrongCard::StrongCard(AppModel &model, QWidget *parent)
    : PanelChrome(Palette::paper(), 16, parent)
    , m_model(model)
{
    setFixedWidth(cardWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(22, 22, 22, 22);
    stack->setSpacing(0);

    m_eyes = new Eyes(this);
    m_eyes->setFixedSize(112, 74);
    // The mood is set between the two motion switches, so the change to glare falls under reduced
    // motion; motion is allowed again only afterwards.
    m_eyes->setReduceMotion(true);
    m_eyes->setMood(Mood::glare);
    m_eyes->setReduceMotion(false);
    m_eyes->setBlink(false);
    stack->addWidget(m_eyes, 0, Qt::AlignHCenter);

    m_headline = new ShrinkingHeadline(Fonts::headline(52), 2, 0.6, this);
    m_headline->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    stack->addWidget(CardParts::gapped(m_headline, 12));

    m_body = CardParts::wrappedText(Fonts::ui(13.5, QFont::Medium), Palette::inkSoft(), Qt::AlignHCenter, this);
    stack->addWidget(CardParts::gapped(m_body, 4));

    m_caption = new SpokenCaption(QString(), true, QStringLiteral("speaker.wave.2.fill"), this);
    // The wrapper is kept because refresh hides it instead of the caption, which takes the gap
    // away too.
    m_captionRow = CardParts::gapped(m_caption, 10);
    stack->addWidget(m_captionRow);

    m_confess = new InkButton(QStringLiteral("I GOT DISTRACTED"), Palette::alarm(), Palette::ink(), 38, this);
    connect(m_confess, &InkButton::clicked, this, [this] { m_model.gotDistracted(); });
    stack->addWidget(CardParts::gapped(m_confess, 18));

    m_relevant = new SoftButton(QStringLiteral("It's actually relevant"), 36, Palette::card(), this);
    connect(m_relevant, &SoftButton::clicked, this, [this] { m_model.actuallyRelevant(); });
    stack->addWidget(CardParts::gapped(m_relevant, 8));

    m_more = new LinkButton(QStringLiteral("5 more minutes"), 12, this);
    m_more->setRinged(true);
    connect(m_more, &LinkButton::clicked, this, [this] { m_model.fiveMoreMinutes(); });
    stack->addWidget(CardParts::gapped(m_more, 11, Qt::AlignHCenter));

    auto *follow = new WhileShown(this, [this] { refresh(); });
    follow->follow(&model, &AppModel::nowChanged);
    follow->follow(&model, &AppModel::distractionStreakChanged);
    follow->follow(&model, &AppModel::spokenLineChanged);
    follow->follow(&model.settings(), &SettingsStore::settingChanged);
    // Fills the texts once at construction, since the signals above report only later changes. It
    // has to come after the widgets it writes to are made.
    refresh();
}

QString StrongCard::bodyText(const Voice &voice, int streakSeconds)
{
    return voice.strongBody(Fmt::clock(streakSeconds, false));
}

void StrongCard::refresh()
{
    const Voice voice { m_model.activePersonality(), m_model.settings().profanity() };
    m_headline->setHeadline(voice.strongHeadline());
    m_body->setText(bodyText(voice, m_model.distractionStreak()));
    const std::optional<QString> &spoken = m_model.spokenLine();
    m_captionRow->setVisible(spoken.has_value());
    // With no spoken line the caption keeps its former words, unseen, because its row is hidden.
    if (spoken)
        m_caption->setText(*spoken);
}

bool StrongCard::showsCaption() const
{
    // Asks whether the row itself was hidden. isVisible would also be false whenever the card is
    // not on screen, even with a line to show.
    return !m_captionRow->isHidden();
}
