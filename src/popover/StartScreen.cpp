#include "popover/StartScreen.h"

#include "buddies/views/BuddyStrip.h"
#include "companion/Voice.h"
// CompanionEyes.h needs both complete for its inline getters.
#include "companion/views/AccessoryView.h"
#include "companion/views/CompanionEyes.h"
#include "companion/views/CostumeOverlay.h"
#include "companion/views/EnterKey.h"
#include "companion/views/Fonts.h"
#include "companion/views/HandNote.h"
#include "companion/views/InkButton.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "companion/views/SoftButton.h"
#include "companion/views/WhileShown.h"
#include "companion/views/Wordmark.h"
#include "dayviews/DebtBanner.h"
#include "engine/AppModel.h"
#include "panels/PaperField.h"
#include "popover/DurationPicker.h"
#include "popover/FooterNav.h"
#include "popover/GearMenu.h"
#include "popover/KindPicker.h"
#include "popover/PermissionNudge.h"
#include "popover/PlanPicker.h"
#include "popover/SuggestionChip.h"
#include "popover/WorkdayLine.h"
#include "sensing/Permissions.h"
#include "storage/HistoryStore.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// A piece that comes and goes with its own room around it.
QWidget *slotFor(QWidget *content, int top, int bottom, QWidget *parent, int sides = 0)
{
    auto *slot = new QWidget(parent);
    auto *layout = new QVBoxLayout(slot);
    layout->setContentsMargins(sides, top, sides, bottom);
    layout->setSpacing(0);
    content->setParent(slot);
    layout->addWidget(content);
    return slot;
}

// The recent-task rows never wrap: a long name is cut with "…".
constexpr int recentRoom = 280;

} // namespace

StartScreen::StartScreen(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(9);
    header->addWidget(new Wordmark(22, Palette::ink(), this));
    m_eyes = new CompanionEyes(model, this);
    m_eyes->setFixedSize(30, 20);
    header->addWidget(m_eyes);
    header->addStretch(1);
    m_gear = new GearMenu(model, this);
    header->addWidget(m_gear);
    column->addLayout(header);

    // Two lines drawn 2 closer than the face's own line spacing, its leading included.
    QFont titleFont = Fonts::ui(27, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    m_title = new StackedHeadline(
        title().split(QLatin1Char('\n')), titleFont, QFontMetricsF(titleFont).leading() - 2, this);
    column->addSpacing(16);
    column->addWidget(m_title);

    m_guessChip = new SuggestionChip(
        QStringLiteral("eye"), QStringLiteral("Looks like"), QString(), std::nullopt, QStringLiteral("Start"), this);
    connect(m_guessChip, &SuggestionChip::performed, this, [this] { m_model.startGuess(); });
    m_guessSlot = slotFor(m_guessChip, 12, 0, this);
    column->addWidget(m_guessSlot);

    m_pickUpChip = new SuggestionChip(QStringLiteral("arrow.turn.down.right"), QStringLiteral("Pick up"), QString(),
        std::nullopt, QStringLiteral("Use"), this);
    connect(m_pickUpChip, &SuggestionChip::performed, this, [this] {
        // The breadcrumb as it is now, not as it was drawn.
        if (const std::optional<Breadcrumb> crumb = offers().pickUp)
            m_model.pickUp(*crumb);
    });
    m_pickUpSlot = slotFor(m_pickUpChip, 12, 0, this);
    column->addWidget(m_pickUpSlot);

    m_planPicker = new PlanPicker(model, {}, 0, this);
    m_planSlot = slotFor(m_planPicker, 12, 0, this);
    column->addWidget(m_planSlot);

    m_task = new PaperField(QStringLiteral("e.g. Fix the budget calculation bug"), 38, 13, this);
    m_task->setAccessibleName(QStringLiteral("What are we doing?"));
    m_task->setMaxLength(StartText::taskLimit);
    // A little more room at the sides than the cards' fields.
    m_task->setTextMargins(12, 0, 12, 0);
    // Any change of the text is the user's: typed, pasted, or written by a screen reader (which
    // sets the whole text). The screen's own writes are made quietly.
    connect(m_task, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.size() < StartText::taskLimit)
            m_taskLimit->hide();
        m_model.setDraftTask(text);
    });
    // The field cuts a paste at its limit; saying so keeps the cut from going unnoticed.
    connect(m_task, &QLineEdit::inputRejected, this, [this] { m_taskLimit->show(); });
    connect(m_task, &PaperField::submitted, this, &StartScreen::submit);
    column->addSpacing(14);
    column->addWidget(m_task);
    m_taskLimit = SessionParts::label(Fonts::ui(11.5), Palette::inkSoft(), this);
    m_taskLimit->setWordWrap(true);
    m_taskLimit->setText(StartText::taskLimitLine());
    m_taskLimit->setContentsMargins(0, 4, 0, 0);
    m_taskLimit->hide();
    column->addWidget(m_taskLimit);

    m_step = new PaperField(QStringLiteral("First tiny step (optional)"), 32, 12.5, this);
    connect(m_step, &QLineEdit::textChanged, this, [this](const QString &text) { m_model.setDraftStep(text); });
    connect(m_step, &PaperField::submitted, this, &StartScreen::submit);
    m_stepSlot = slotFor(m_step, 6, 0, this);
    column->addWidget(m_stepSlot);

    auto *recent = new QWidget(this);
    m_recentLayout = new QVBoxLayout(recent);
    m_recentLayout->setContentsMargins(0, 0, 0, 0);
    m_recentLayout->setSpacing(1);
    m_recentSlot = slotFor(recent, 8, 0, this, 2);
    column->addWidget(m_recentSlot);

    m_duration = new DurationPicker(model, this);
    // A chip clicked after "Custom" closes the minutes field under the caret: it goes back to
    // the task, where Return starts the session.
    connect(m_duration, &DurationPicker::keyboardLeft, this, [this] { m_task->setFocus(Qt::OtherFocusReason); });
    connect(m_duration, &DurationPicker::submitted, this, &StartScreen::submit);
    column->addSpacing(12);
    column->addWidget(m_duration);

    m_kind = new KindPicker(model, this);
    m_kindSlot = slotFor(m_kind, 8, 0, this);
    column->addWidget(m_kindSlot);

    auto *startRow = new QHBoxLayout;
    startRow->setSpacing(8);
    m_start = new InkButton(QStringLiteral("DO THE THING"), Palette::ink(), Qt::white, 38, this);
    connect(m_start, &InkButton::clicked, this, &StartScreen::submit);
    startRow->addWidget(m_start, 1);
    m_justGo = new SoftButton(QStringLiteral("Just go"), 38, Palette::card(), this);
    m_justGo->setFixedWidth(92);
    m_justGo->setToolTip(QStringLiteral("Start an open timer now. Name it when you stop."));
    connect(m_justGo, &SoftButton::clicked, this, &StartScreen::justGo);
    startRow->addWidget(m_justGo);
    column->addSpacing(12);
    column->addLayout(startRow);

    m_note = new HandNote(QString(), 15, -5, this);
    m_noteSlot = new QWidget(this);
    auto *noteLayout = new QVBoxLayout(m_noteSlot);
    noteLayout->setContentsMargins(0, 16, 0, 16);
    m_note->setParent(m_noteSlot);
    noteLayout->addWidget(m_note, 0, Qt::AlignHCenter);
    column->addWidget(m_noteSlot);
    m_gap = new QWidget(this);
    m_gap->setFixedHeight(14);
    column->addWidget(m_gap);

    column->addWidget(new BuddyStrip(model, 0, 12, this));

    m_permission = new PermissionNudge(model, this);
    m_permissionSlot = slotFor(m_permission, 0, 12, this);
    column->addWidget(m_permissionSlot);

    m_workday = new WorkdayLine(model, QString(), this);
    m_workdaySlot = slotFor(m_workday, 0, 12, this);
    column->addWidget(m_workdaySlot);

    // The oldest unpaid stake, 12 above the footer; it hides itself while nothing is owed.
    column->addWidget(new DebtBanner(m_model, QMargins(0, 0, 0, 12), this));
    column->addWidget(new FooterNav(m_model, this));

    // The plan link follows the draft even while nobody looks; everything drawn follows the
    // model only while the screen is shown, and catches up when it is shown again.
    connect(&m_model, &AppModel::draftTaskChanged, this, &StartScreen::draftTaskChanged);
    // The workday line and the day's personality follow the clock, while anyone can see them.
    m_whileShown = new WhileShown(this, [this] { refresh(); });
    m_whileShown->follow(&m_model, &AppModel::draftStepChanged);
    m_whileShown->follow(&m_model, &AppModel::guessChanged);
    m_whileShown->follow(&m_model, &AppModel::focusFilterQuietChanged);
    m_whileShown->follow(&m_model, &AppModel::focusFilterQuietByScriptChanged);
    m_whileShown->follow(&m_model, &AppModel::focusFilterWorkChanged);
    m_whileShown->follow(&m_model.settings(), &SettingsStore::settingChanged);
    m_whileShown->follow(&m_model.plan(), &PlanStore::fileChanged);
    m_whileShown->follow(&m_model.history(), &HistoryStore::fileChanged);
    m_whileShown->follow(&m_model.permissions(), &Permissions::accessibilityChanged);
    m_whileShown->follow(&m_model, &AppModel::nowChanged);
    refresh();
}

QString StartScreen::title()
{
    return QStringLiteral("What are we\ndoing today?");
}

StartText::Offers StartScreen::offers() const
{
    const SettingsStore &settings = m_model.settings();
    StartText::Sources sources;
    sources.draft = m_model.draftTask();
    sources.guessTask = settings.guessTask();
    sources.breadcrumbs = settings.breadcrumbs();
    sources.dailyPlan = settings.dailyPlan();
    sources.guess = m_model.guess();
    if (sources.breadcrumbs)
        sources.pickUp = m_model.plan().pickUp();
    if (sources.dailyPlan)
        sources.todayOpen = m_model.plan().todayOpen();
    sources.recentTasks = m_model.history().file().recentTasks;
    return StartText::offers(sources);
}

int StartScreen::pickUpGap() const
{
    return m_pickUpSlot->layout()->contentsMargins().top();
}

void StartScreen::refresh()
{
    const SettingsStore &settings = m_model.settings();
    const StartText::Offers shown = offers();

    if (shown.guess)
        m_guessChip->setContent(QStringLiteral("eye"), QStringLiteral("Looks like"), shown.guess->task, std::nullopt,
            QStringLiteral("Start"));
    m_guessSlot->setVisible(bool(shown.guess));
    if (shown.pickUp)
        m_pickUpChip->setContent(QStringLiteral("arrow.turn.down.right"), QStringLiteral("Pick up"),
            StartText::pickUpText(*shown.pickUp), shown.pickUp->task, QStringLiteral("Use"));
    m_pickUpSlot->layout()->setContentsMargins(0, shown.guess ? 6 : 12, 0, 0);
    m_pickUpSlot->setVisible(bool(shown.pickUp));
    if (shown.planPicker)
        m_planPicker->setItems(shown.planShown, shown.more);
    m_planSlot->setVisible(shown.planPicker);

    if (m_task->text() != m_model.draftTask()) {
        // A draft from elsewhere (a plan item, a link) is cut by the field just the same, and
        // says so; the draft keeps what the field shows.
        const bool tooLong = m_model.draftTask().size() > StartText::taskLimit;
        {
            const QSignalBlocker quiet(m_task);
            m_task->setText(m_model.draftTask());
        }
        m_taskLimit->setVisible(tooLong);
        if (tooLong)
            m_model.setDraftTask(m_task->text());
    }
    if (m_step->text() != m_model.draftStep()) {
        const QSignalBlocker quiet(m_step);
        m_step->setText(m_model.draftStep());
    }
    m_stepSlot->setVisible(settings.askFirstStep());
    setRecent(shown.recent);
    m_recentSlot->setVisible(!shown.recent.isEmpty());

    m_kindSlot->setVisible(settings.taskKinds());
    m_start->setEnabled(StartText::canStart(m_model.draftTask()));
    m_justGo->setVisible(settings.justGo());

    const QString note = Voice { m_model.activePersonality(), settings.profanity() }.idleNote();
    if (m_note->text() != note)
        m_note->setText(note);
    m_noteSlot->setVisible(shown.note);
    m_gap->setVisible(!shown.note);

    m_permissionSlot->setVisible(
        StartText::permissionNoticeShown(settings.trackWindowTitles(), m_model.permissions().accessibility()));
    const std::optional<QString> status = m_model.workdayStatus();
    if (status)
        m_workday->setStatus(*status);
    m_workdaySlot->setVisible(bool(status));
    // Rows made since the last time (plan items, recent tasks) take their places in the Tab
    // order; a redraw that made none leaves it.
    QList<QWidget *> rows;
    for (QWidget *row : m_planPicker->rows())
        rows << row;
    for (QWidget *row : std::as_const(m_recentRows))
        rows << row;
    if (m_chainedRows != rows) {
        m_chainedRows = rows;
        SessionParts::tabInLayoutOrder(this);
    }
}

void StartScreen::keyPressEvent(QKeyEvent *event)
{
    // Return and the keypad's Enter press the push button that has the keyboard; on a choice or
    // elsewhere they are the start button's key, except in a field: the fields answer them
    // themselves (and pass them on).
    if (EnterKey::pressFocusedPushButton(this, event))
        return;
    if (EnterKey::is(event) && !qobject_cast<QLineEdit *>(window()->focusWidget())) {
        submit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StartScreen::submit()
{
    // Only from the idle screen: a Return that arrives after the session started (or a second
    // press) must not replace the session just begun.
    if (m_model.phase() != Phase::idle || !StartText::canStart(m_model.draftTask()))
        return;
    m_model.startFromDraft();
}

void StartScreen::justGo()
{
    m_model.startSession(QString(), 0, std::nullopt, std::nullopt, SessionOrigin::justGo, std::nullopt);
}

void StartScreen::draftTaskChanged()
{
    // A draft taken from a plan item stays a plan session only while it holds the item's text.
    if (const std::optional<QUuid> linked = m_model.draftPlanItemID()) {
        if (!StartText::keepsPlanLink(m_model.plan().item(linked), m_model.draftTask()))
            m_model.setDraftPlanItemID(std::nullopt);
    }
    if (m_whileShown->isFollowing())
        refresh();
}

void StartScreen::setRecent(const QStringList &names)
{
    if (names == m_recentNames)
        return;
    m_recentNames = names;
    for (LinkButton *row : std::as_const(m_recentRows)) {
        m_recentLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_recentRows.clear();
    for (const QString &name : names) {
        auto *row = new LinkButton(QString(), 12, m_recentLayout->parentWidget());
        row->setSymbol(QStringLiteral("arrow.uturn.backward"));
        row->setSymbolStyle(9.5, 7);
        row->setText(QFontMetrics(Fonts::ui(12, QFont::Medium)).elidedText(name, Qt::ElideRight, recentRoom));
        row->setAccessibleName(name);
        // Its name alone reads as a task, not as what pressing it does.
        row->setAccessibleDescription(QStringLiteral("Recent task: puts it in the task field"));
        row->setMinimumHeight(22);
        connect(row, &LinkButton::clicked, this, [this, name] { m_model.setDraftTask(name); });
        m_recentLayout->addWidget(row, 0, Qt::AlignLeft);
        m_recentRows << row;
    }
}
