/*
 * Lays out the paperclip's card once for the tip it is given, then shows, hides and refills the
 * parts it built. The tip decides in the constructor which buttons exist. A click goes straight to
 * an AppModel slot and changes nothing on the card itself; the model's signals come back to
 * refresh(), which reads the reply, the just-found flag and the personality afresh. The reply
 * block and the button block take turns there, while the unlocked tag comes and goes on its own.
 */
#include "panels/PaperclipCard.h"

#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SoftButton.h"
#include "companion/views/Symbol.h"
#include "engine/AppModel.h"
#include "panels/CardFocus.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// "Unlocked: …" on a soft lime tag, the paperclip symbol before it.
class UnlockedTag : public QWidget
{
public:
    explicit UnlockedTag(QWidget *parent)
        : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 5, 8, 5);
        row->setSpacing(4);
        auto *icon = new QLabel(this);
        icon->setPixmap(Symbol::pixmap(QStringLiteral("paperclip"), 11.5, Palette::ink(), devicePixelRatioF()));
        row->addWidget(icon);
        auto *text = new QLabel(QStringLiteral("Unlocked: Paperclip, in Settings → Personality."), this);
        text->setTextFormat(Qt::PlainText);
        text->setFont(Fonts::ui(11.5, QFont::DemiBold));
        QPalette ink = text->palette();
        ink.setColor(QPalette::WindowText, Palette::ink());
        text->setPalette(ink);
        row->addWidget(text);
        // Fixed both ways keeps the tag at its size hint, so the lime ground hugs the text and the
        // spare width goes to the stretches of centred().
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        QColor fill = Palette::lime();
        // The alpha sits on the fill colour alone. The icon and the text are child widgets that
        // paint themselves, so they stay in full ink.
        fill.setAlphaF(0.6);
        painter.fillPath(shape, fill);
    }
};

// Puts the child between two equal stretches and returns the holder, which is what the caller must
// add to its layout. The child may come without a parent, as the link buttons and the tag do: the
// holder takes ownership of it.
QWidget *centred(QWidget *child, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    child->setParent(holder);
    row->addWidget(child);
    row->addStretch(1);
    return holder;
}

} // namespace

// The base class is built before m_model and m_tip are set, so its arguments use the parameters
// and static functions. The headline depends on the tip alone and is not set again; the line is,
// by refresh().
PaperclipCard::PaperclipCard(AppModel &model, PaperclipTip tip, QWidget *parent)
    : GuestFrame(Guest::paperclip, headlineFor(tip), lineFor(tip, model.paperclipJustFound()), parent)
    , m_model(model)
    , m_tip(tip)
{
    // The reply, and for the letter tip its "Thanks, I guess".
    m_replyBlock = new QWidget(this);
    auto *replyColumn = new QVBoxLayout(m_replyBlock);
    // The gap of 12 above the reply is a margin inside the block, not spacing in content(), so it
    // disappears together with the block when that is hidden.
    replyColumn->setContentsMargins(0, 12, 0, 0);
    replyColumn->setSpacing(0);
    m_reply = new QLabel(m_replyBlock);
    m_reply->setTextFormat(Qt::PlainText);
    m_reply->setWordWrap(true);
    m_reply->setAlignment(Qt::AlignHCenter);
    m_reply->setFont(Fonts::hand(17));
    QPalette ink = m_reply->palette();
    ink.setColor(QPalette::WindowText, Palette::ink());
    m_reply->setPalette(ink);
    replyColumn->addWidget(m_reply);
    if (tip == PaperclipTip::letter) {
        replyColumn->addSpacing(10);
        m_thanks = new SoftButton(QStringLiteral("Thanks, I guess"), 32, Palette::card(), m_replyBlock);
        connect(m_thanks, &SoftButton::clicked, &m_model, &AppModel::dismissNudge);
        replyColumn->addWidget(m_thanks);
    }
    content()->addWidget(m_replyBlock);

    // The buttons before the paperclip has answered.
    m_buttons = new QWidget(this);
    auto *buttonColumn = new QVBoxLayout(m_buttons);
    buttonColumn->setContentsMargins(0, 12, 0, 0);
    buttonColumn->setSpacing(0);
    if (tip == PaperclipTip::letter) {
        auto *pair = new QHBoxLayout;
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(8);
        m_yes = new InkButton(QStringLiteral("Yes"), Palette::ink(), Qt::white, 34, m_buttons);
        m_no = new SoftButton(QStringLiteral("No"), 34, Palette::card(), m_buttons);
        connect(m_yes, &InkButton::clicked, &m_model, &AppModel::paperclipYes);
        connect(m_no, &SoftButton::clicked, &m_model, &AppModel::dismissNudge);
        // Equal stretch factors make "Yes" and "No" share the row's width.
        pair->addWidget(m_yes, 1, Qt::AlignVCenter);
        pair->addWidget(m_no, 1, Qt::AlignVCenter);
        buttonColumn->addLayout(pair);
        buttonColumn->addSpacing(10);
        m_neverAgain = new LinkButton(QStringLiteral("Don't show me this tip again"), 12);
        m_neverAgain->setRinged(true);
        connect(m_neverAgain, &LinkButton::clicked, &m_model, &AppModel::paperclipNeverAgain);
        buttonColumn->addWidget(centred(m_neverAgain, m_buttons));
    } else {
        // The offer carries its own top margin, so "Not now" sits 10 below the text when the
        // offer is hidden.
        buttonColumn->setContentsMargins(0, 0, 0, 0);
        m_tryRow = new QWidget(m_buttons);
        auto *tryColumn = new QVBoxLayout(m_tryRow);
        tryColumn->setContentsMargins(0, 12, 0, 0);
        m_try = new InkButton(QStringLiteral("TRY HIM ON"), Palette::ink(), Qt::white, 34, m_tryRow);
        connect(m_try, &InkButton::clicked, &m_model, &AppModel::tryPaperclip);
        tryColumn->addWidget(m_try);
        buttonColumn->addWidget(m_tryRow);
        buttonColumn->addSpacing(10);
        m_notNow = new LinkButton(QStringLiteral("Not now"), 12);
        m_notNow->setRinged(true);
        connect(m_notNow, &LinkButton::clicked, &m_model, &AppModel::dismissNudge);
        buttonColumn->addWidget(centred(m_notNow, m_buttons));
    }
    content()->addWidget(m_buttons);

    // This row is a sibling of m_buttons, not a part of it, so the tag can stay in sight after a
    // reply has replaced the buttons.
    m_unlockedRow = new QWidget(this);
    auto *unlockedColumn = new QVBoxLayout(m_unlockedRow);
    unlockedColumn->setContentsMargins(0, 12, 0, 0);
    m_unlocked = new UnlockedTag(nullptr);
    unlockedColumn->addWidget(centred(m_unlocked, m_unlockedRow));
    content()->addWidget(m_unlockedRow);

    connect(&m_model, &AppModel::paperclipReplyChanged, this, &PaperclipCard::refresh);
    connect(&m_model, &AppModel::paperclipJustFoundChanged, this, &PaperclipCard::refresh);
    connect(&m_model.settings(), &SettingsStore::personalityChanged, this, &PaperclipCard::refresh);
    // The signals report later changes only. Without this first call the reply block, the buttons
    // and the unlocked row would all show at once.
    refresh();
}

QString PaperclipCard::headlineFor(PaperclipTip tip)
{
    return tip == PaperclipTip::letter ? QStringLiteral("IT LOOKS LIKE YOU'RE WRITING A LETTER.")
                                       : QStringLiteral("IT LOOKS LIKE YOU'RE LOOKING FOR ME.");
}

QString PaperclipCard::lineFor(PaperclipTip tip, bool justFound)
{
    if (tip == PaperclipTip::letter)
        return QStringLiteral("Would you like help?");
    return justFound ? QStringLiteral("Hi. I'm Paperclip. I help. Whether you like it or not.")
                     : QStringLiteral("Still here. Would you like help?");
}

// Brings the whole card in line with the model, so it can be called at any time and in any state.
// Order matters around the keyboard: whether the focus is in the buttons is asked before they are
// hidden, because Qt takes the focus from a widget that hides, and the reply block is entered only
// after it has been made visible.
void PaperclipCard::refresh()
{
    const std::optional<QString> reply = m_model.paperclipReply();
    const bool justFound = m_model.paperclipJustFound();
    // The buttons answered by key make way for the reply: its own button takes the keyboard.
    const bool buttonsHadKeyboard = reply && CardFocus::holds(m_buttons);
    setLine(lineFor(m_tip, justFound));
    // Only the presence of a reply counts for the swap below: an empty but present text still
    // hides the buttons, while the empty string used for no reply sits in a hidden block.
    m_reply->setText(reply.value_or(QString()));
    m_replyBlock->setVisible(reply.has_value());
    m_buttons->setVisible(!reply.has_value());
    // Null for the letter tip, which has no offer to try the paperclip on.
    if (m_tryRow)
        m_tryRow->setVisible(m_model.settings().personality() != Personality::paperclip);
    m_unlockedRow->setVisible(justFound);
    if (buttonsHadKeyboard)
        CardFocus::enter(m_replyBlock);
    // Showing and hiding blocks changes the height the card wants: the first call tells a
    // surrounding layout, the second resizes the card itself.
    updateGeometry();
    adjustSize();
}
