/*
 * Builds the running session's screen once, as a vertical stack, and keeps it current through
 * refresh(), which pulls its values from the model and its settings instead of taking them from
 * the signals. Signals from both lead to refresh() while the screen is shown, and it ends in
 * refreshConsent(), which replaces its row as browsers change. fitCostume() runs on a path of its
 * own, from the eyes' costume signal. The two buttons call straight into the model, and their
 * accessible descriptions are put together from what the timer and the task line already hold.
 */
#include "popover/FocusView.h"

#include "buddies/views/BuddyStrip.h"
#include "companion/Voice.h"
#include "companion/views/CompanionEyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/HandNote.h"
#include "companion/views/MicroLabel.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "companion/views/SoftButton.h"
#include "companion/views/StatusPill.h"
#include "companion/views/Ticker.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "popover/BrowserConsentRow.h"
#include "popover/SessionText.h"
#include "popover/TodayLine.h"
#include "storage/SettingsStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The lime dot of the status row, ringed faintly in ink.
class StatusDot : public QWidget
{
public:
    explicit StatusDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Palette::lime());
        QColor ring = Palette::ink();
        ring.setAlphaF(0.4);
        painter.setPen(QPen(ring, 1));
        // The pen is centred on the outline, so a 1 wide ring needs half a unit of inset: the
        // ellipse runs from 0.5 to 7.5 and its stroke from 0 to 8. On the full rect the outer half
        // would be cut off.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

} // namespace

FocusView::FocusView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    using namespace SessionParts;
    QVBoxLayout *stack = column(this);

    QHBoxLayout *top = header(this, new StatusPill(QStringLiteral("Focus"), Palette::lime(), false, this));
    m_timer = new TickingText(Fonts::ui(19, QFont::Bold), Palette::ink(), this);
    m_timer->setSpokenPrefix(QStringLiteral("Time left "));
    top->addWidget(m_timer, 0, Qt::AlignVCenter);
    add(stack, top, 0);

    add(stack, new StackedHeadline({ QStringLiteral("FOCUS"), QStringLiteral("TIME.") }, 84, -22, this), 8);

    // The eyes and the note are the page's own children: a costume reaches past the row.
    auto *companion = new QHBoxLayout;
    m_companionRow = companion;
    // Holds only until fitCostume() below, which sets the spacing again from its own base of 6;
    // change the number there.
    companion->setSpacing(6);
    m_eyes = new CompanionEyes(model, this);
    m_eyes->setFixedSize(118, 82);
    companion->addWidget(m_eyes, 0, Qt::AlignVCenter);
    // The note sits 10 lower than the eyes' middle, as if scribbled beside them.
    auto *noteHolder = new QWidget(this);
    auto *noteBox = new QVBoxLayout(noteHolder);
    // The holder is centred in the row, so 20 of empty space on top moves the note down by half of
    // that, the 10 named above.
    noteBox->setContentsMargins(0, 20, 0, 0);
    m_watch = new HandNote(QString(), 15, -8, noteHolder);
    noteBox->addWidget(m_watch);
    companion->addWidget(noteHolder, 0, Qt::AlignVCenter);
    companion->addStretch(1);
    add(stack, companion, 4);
    connect(m_eyes, &CompanionEyes::costumeChanged, this, &FocusView::fitCostume);
    // Needs m_eyes and m_companionRow, so it comes after both are set. The signal reports later
    // changes; this call covers the costume worn from the start.
    fitCostume();

    m_ticker = new Ticker(0, 12, Palette::lime(), this);
    add(stack, m_ticker, 16);

    auto *task = new QVBoxLayout;
    task->setSpacing(4);
    m_taskLabel = new MicroLabel(QString(), Palette::inkSoft(), this);
    task->addWidget(m_taskLabel);
    m_task = new ClampedLabel(2, Fonts::ui(15, QFont::DemiBold), Palette::ink(), this);
    task->addWidget(m_task);
    m_stepRow = new QWidget(this);
    {
        auto *row = new QHBoxLayout(m_stepRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new SymbolIcon(QStringLiteral("arrow.turn.down.right"), 10, Palette::inkSoft(), m_stepRow), 0,
            Qt::AlignTop);
        m_step = new ClampedLabel(2, Fonts::ui(12.5, QFont::Medium), Palette::inkSoft(), m_stepRow);
        row->addWidget(m_step, 1);
    }
    task->addWidget(m_stepRow);
    add(stack, task, 14);

    auto *status = new QHBoxLayout;
    status->setSpacing(7);
    status->addWidget(new StatusDot(this), 0, Qt::AlignVCenter);
    m_status = label(Fonts::ui(12.5, QFont::Medium), Palette::ink(), this);
    status->addWidget(m_status, 0, Qt::AlignVCenter);
    m_context = new ClampedLabel(1, Fonts::ui(11.5), Palette::inkSoft(), this);
    m_context->setElideMode(Qt::ElideMiddle);
    status->addWidget(m_context, 1, Qt::AlignVCenter);
    add(stack, status, 10);

    m_note = new InfoRow(this);
    // refresh() shows and hides this holder, not the row inside it.
    m_noteHolder = optional(stack, m_note, 10);

    // Built for the browser in front only while one waits for an answer.
    m_consentHolder = new QWidget(this);
    {
        auto *box = new QVBoxLayout(m_consentHolder);
        // The gap of 10 belongs to the holder and not to the stack, so it disappears together with
        // the holder when no browser needs the row.
        box->setContentsMargins(0, 10, 0, 0);
    }
    stack->addWidget(m_consentHolder);

    stack->addWidget(new BuddyStrip(m_model, 10, 0, this));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *rest = new SoftButton(QStringLiteral("Take a break"), 34, Palette::card(), this);
    auto *end = new SoftButton(QStringLiteral("End session"), 34, Palette::card(), this);
    m_ways = { rest, end };
    buttons->addWidget(rest);
    buttons->addWidget(end);
    add(stack, buttons, 14);
    // The lambda uses this view although the model is the context object. The button is a child of
    // the view, so the connection ends with the view.
    connect(rest, &QAbstractButton::clicked, &m_model, [this] { m_model.startBreak(); });
    connect(end, &QAbstractButton::clicked, &m_model, [this] { m_model.endSession(true); });

    m_today = new TodayLine(model, this);
    add(stack, m_today, 12);

    // The session record and the clock change every second: follow them only while on screen.
    auto *shown = new WhileShown(this, [this] { refresh(); });
    // These signals match what refresh() reads. A value read there without its signal here would
    // stay old until the next tick of the clock.
    shown->follow(&m_model, &AppModel::nowChanged);
    shown->follow(&m_model, &AppModel::sessionChanged);
    shown->follow(&m_model, &AppModel::contextChanged);
    shown->follow(&m_model, &AppModel::inMeetingChanged);
    shown->follow(&m_model, &AppModel::allowedNowChanged);
    shown->follow(&m_model, &AppModel::browserNeedingConsentChanged);
    shown->follow(&m_model, &AppModel::browserTroubleChanged);
    shown->follow(&m_model.settings(), &SettingsStore::personalityChanged);
    shown->follow(&m_model.settings(), &SettingsStore::profanityChanged);
    shown->follow(&m_model.settings(), &SettingsStore::calendarPausesMeetingsChanged);
    refresh();
}

void FocusView::refresh()
{
    using namespace SessionParts;
    // May be empty, and the first refresh() runs from the constructor whatever the state, so what
    // follows checks it or passes it on whole.
    const std::optional<FocusSession> &session = m_model.session();
    const Personality personality = m_model.activePersonality();

    m_timer->setText(m_model.timerText());
    m_ticker->setProgress(SessionText::progress(session, m_model.now()));

    const QString watch = SessionText::watchNote(personality);
    if (m_watch->text() != watch)
        m_watch->setText(watch);

    m_taskLabel->setCaption(SessionText::taskLabel(session));
    m_task->setFullText(SessionText::taskLine(session));
    m_task->setColor(SessionText::taskLineIsPlaceholder(session) ? Palette::inkSoft() : Palette::ink());
    // Two optionals in a row: the session, then its step. The order of the test matters, since the
    // step can't be read without a session.
    const bool hasStep = session && session->step;
    setShown(m_stepRow, hasStep);
    if (hasStep)
        m_step->setFullText(*session->step);

    const Voice voice { personality, m_model.settings().profanity() };
    // The seed is kept in the session and not drawn here, so the refresh at each second asks for
    // the same line again as long as seed, personality and profanity setting stay the same.
    // Without a session it is 0.
    setText(m_status, voice.focusStatus(session ? session->statusSeed : 0));
    const std::optional<ActivitySnapshot> &context = m_model.context();
    // With no context the label is hidden but keeps its last text; the step and the note below
    // work the same way. Their text means something only while they are shown.
    setShown(m_context, context.has_value());
    if (context)
        m_context->setFullText(SessionText::contextLine(*context));

    const auto note
        = SessionText::note(m_model.inMeeting(), m_model.settings().calendarPausesMeetings(), m_model.allowedNow());
    setShown(m_noteHolder, note.has_value());
    if (note)
        m_note->set(note->symbol, note->text);

    // The time left and the task are no stops of the keyboard: a screen reader hears them with
    // the way out the keyboard lands on. Still while it has the keyboard, which would have them
    // said again at every second.
    const QString summary = m_timer->accessibleName() + QStringLiteral(". ") + m_task->fullText()
        + (m_task->fullText().endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
    // The summary is read back from the timer and the task line, so both must be set before it. A
    // task "Write report" gets a full stop added, "Write report." does not. The button that has
    // the keyboard is passed over and catches up at the first refresh after losing it.
    for (SoftButton *way : std::as_const(m_ways)) {
        if (!way->hasFocus() && way->accessibleDescription() != summary)
            way->setAccessibleDescription(summary);
    }

    refreshConsent();
}

void FocusView::fitCostume()
{
    // The headline above keeps empty room under its capitals; a hat only needs more than that.
    constexpr int headlineRoom = 10;
    const QMargins reach = m_eyes->costumeReach();
    // What reaches left of the eyes (the pumpkin) keeps to the page's margin, as the text does.
    m_companionRow->setContentsMargins(reach.left(), std::max(0, reach.top() - headlineRoom), 0, reach.bottom());
    // Reach to the right becomes spacing, not margin, because the note stands on that side. A
    // reach of left 12, top 18, right 4 and bottom 3 gives margins of 12, 8, 0 and 3 and a spacing
    // of 10; a top reach of 7 fits under the headline and gives 0.
    m_companionRow->setSpacing(6 + reach.right());
}

void FocusView::refreshConsent()
{
    // The row asks, or says why an allowed browser's tabs still cannot be read.
    std::optional<QString> browser = m_model.browserNeedingConsent();
    // A browser waiting for consent goes first; trouble is looked at only when none waits, so
    // there is one row at most.
    if (!browser && m_model.browserTrouble())
        browser = m_model.browserTrouble()->appId;
    // A row is built for one browser. The same id leaves it alone, which keeps it in place through
    // the refresh at each second; another id drops it here and the next step builds its successor
    // in the same call.
    if (m_consent && (!browser || m_consent->appId() != *browser)) {
        m_consent->hide();
        // Deleted later because a click in the row may be what led here, through the model's
        // signals, and the row must outlive its own handler. It stays in the layout until then, so
        // it is hidden first and takes no room beside a new one.
        m_consent->deleteLater();
        m_consent = nullptr;
    }
    if (browser && !m_consent) {
        m_consent = new BrowserConsentRow(m_model, *browser, m_consentHolder);
        m_consentHolder->layout()->addWidget(m_consent);
    }
    SessionParts::setShown(m_consentHolder, m_consent != nullptr);
}
