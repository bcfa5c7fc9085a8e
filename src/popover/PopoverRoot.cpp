#include "popover/PopoverRoot.h"

#include "app/Environment.h"
// CompanionEyes.h needs both complete for its inline getters.
#include "companion/views/CompanionEyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "companion/views/SoftButton.h"
#include "companion/views/StatusPill.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "storage/SettingsStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QString css(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

QLabel *textLabel(const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Task names come from the user: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QString pageTitle(Route route)
{
    switch (route) {
    case Route::later:
        return QStringLiteral("Distraction Jar");
    case Route::today:
        return QStringLiteral("Today's crimes");
    case Route::plan:
        return QStringLiteral("Today's plan");
    case Route::buddies:
        return QStringLiteral("Buddies");
    case Route::patterns:
        return QStringLiteral("Patterns");
    case Route::receipt:
        return QStringLiteral("Receipt");
    case Route::trophies:
        return QStringLiteral("Trophies");
    case Route::main:
        break;
    }
    return QString();
}

} // namespace

PopoverRoot::PopoverRoot(QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(fixedWidth);
    setAttribute(Qt::WA_TranslucentBackground);
}

bool PopoverRoot::event(QEvent *event)
{
    if (event->type() == Environment::attachedEventType() && !m_model) {
        if (const Environment *environment = Environment::of(this)) {
            m_model = environment->model;
            build();
        }
    }
    return QWidget::event(event);
}

void PopoverRoot::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_chrome = new PanelChrome(Palette::paper(), 16, this);
    outer->addWidget(m_chrome);

    auto *column = new QVBoxLayout(m_chrome);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    m_wordmark = textLabel(Fonts::headline(26), m_chrome);
    m_wordmark->setText(QStringLiteral("ZU!"));
    m_wordmark->setFixedHeight(20);
    header->addWidget(m_wordmark);
    m_pill = new StatusPill(QString(), Palette::ink(), true, m_chrome);
    header->addWidget(m_pill);
    header->addStretch(1);
    // Its digits are all one width, so the row stays still as the seconds change.
    m_timer = textLabel(Fonts::ui(19, QFont::Bold), m_chrome);
    header->addWidget(m_timer);
    column->addLayout(header);

    column->addSpacing(14);
    m_eyes = new CompanionEyes(*m_model, m_chrome);
    m_eyes->setFixedSize(90, 62);
    column->addWidget(m_eyes, 0, Qt::AlignHCenter);
    column->addSpacing(14);

    // Idle: name the task and start.
    m_idle = new QWidget(m_chrome);
    {
        auto *row = new QHBoxLayout(m_idle);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        m_task = new QLineEdit(m_idle);
        m_task->setFont(Fonts::ui(13));
        m_task->setPlaceholderText(QStringLiteral("e.g. Fix the budget calculation bug"));
        m_task->setAccessibleName(QStringLiteral("What are we doing?"));
        m_task->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                             " border-radius: 9px; padding: 0 12px; min-height: 38px; }"
                                             "QLineEdit:focus { border: 1.5px solid %2; }")
                                  .arg(css(Palette::card()), css(Palette::ink()), css(Palette::line())));
        row->addWidget(m_task, 1);
        m_start = new InkButton(QStringLiteral("Start"), m_idle);
        m_start->setEnabled(false);
        // As wide as its label needs, beside the field.
        m_start->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_start->setFixedWidth(m_start->sizeHint().width() + 28);
        row->addWidget(m_start);
        connect(m_task, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_start->setEnabled(!text.trimmed().isEmpty()); });
        connect(m_task, &QLineEdit::returnPressed, this, &PopoverRoot::start);
        connect(m_start, &QAbstractButton::clicked, this, &PopoverRoot::start);
    }
    column->addWidget(m_idle);

    // Focus: the task and the way out.
    m_focus = new QWidget(m_chrome);
    {
        auto *stack = new QVBoxLayout(m_focus);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(12);
        m_focusTask = textLabel(Fonts::ui(15, QFont::Bold), m_focus);
        m_focusTask->setWordWrap(true);
        m_focusTask->setAlignment(Qt::AlignHCenter);
        stack->addWidget(m_focusTask);
        auto *end = new SoftButton(QStringLiteral("End session"), m_focus);
        connect(end, &QAbstractButton::clicked, this, [this] { m_model->endSession(true); });
        stack->addWidget(end);
    }
    column->addWidget(m_focus);

    m_rest = new QWidget(m_chrome);
    {
        auto *stack = new QVBoxLayout(m_rest);
        stack->setContentsMargins(0, 0, 0, 0);
        auto *end = new SoftButton(QStringLiteral("End break"), m_rest);
        connect(end, &QAbstractButton::clicked, this, [this] { m_model->endBreak(false); });
        stack->addWidget(end);
    }
    column->addWidget(m_rest);

    m_complete = new QWidget(m_chrome);
    {
        auto *stack = new QVBoxLayout(m_complete);
        stack->setContentsMargins(0, 0, 0, 0);
        auto *done = new InkButton(QStringLiteral("Done"), m_complete);
        connect(done, &QAbstractButton::clicked, this, [this] { m_model->setPhase(Phase::idle); });
        stack->addWidget(done);
    }
    column->addWidget(m_complete);

    // The other routes' pages are still to come: their name and the way back.
    m_page = new QWidget(m_chrome);
    {
        auto *stack = new QVBoxLayout(m_page);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(12);
        m_pageTitle = textLabel(Fonts::ui(15, QFont::Bold), m_page);
        m_pageTitle->setAlignment(Qt::AlignHCenter);
        stack->addWidget(m_pageTitle);
        auto *back = new SoftButton(QStringLiteral("Back"), m_page);
        connect(back, &QAbstractButton::clicked, this, [this] { m_model->setRoute(Route::main); });
        stack->addWidget(back);
    }
    column->addWidget(m_page);

    // The session and the break change every second; a closed popover leaves them to the moment
    // it opens.
    m_whileShown = new WhileShown(this, [this] { refresh(); });
    for (auto signal : { &AppModel::phaseChanged, &AppModel::routeChanged, &AppModel::sessionChanged,
             &AppModel::restChanged, &AppModel::driftLevelChanged, &AppModel::lastCompletedChanged })
        m_whileShown->follow(m_model, signal);
    m_whileShown->follow(m_model, &AppModel::nowChanged, [this] { refreshTimer(); });
    refresh();
}

void PopoverRoot::start()
{
    const QString task = m_task->text().trimmed();
    if (task.isEmpty())
        return;
    m_model->startSession(
        task, m_model->settings().defaultMinutes(), std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    m_task->clear();
}

void PopoverRoot::refresh()
{
    const Phase phase = m_model->phase();
    const Route route = m_model->route();
    const bool onMain = route == Route::main;

    auto pill = [this](const QString &text, const QColor &color, bool hollow) {
        m_pill->setText(text);
        m_pill->setColor(color);
        m_pill->setHollow(hollow);
    };
    switch (phase) {
    case Phase::idle:
        pill(QStringLiteral("Ready"), Palette::ink(), true);
        break;
    case Phase::focus:
        if (m_model->isSuspicious())
            pill(QStringLiteral("Suspicious…"), Palette::amber(), true);
        else
            pill(QStringLiteral("Focus"), Palette::lime(), false);
        break;
    case Phase::rest:
        pill(QStringLiteral("Break"), Palette::cool(), false);
        break;
    case Phase::complete: {
        const bool stopped = m_model->lastCompleted() && m_model->lastCompleted()->endedEarly;
        pill(stopped ? QStringLiteral("Stopped") : QStringLiteral("Done"), Palette::lime(), false);
        break;
    }
    }
    // The break screen sits on the cool ground; every other page on paper.
    m_chrome->setFill(phase == Phase::rest && onMain ? Palette::coolPaper() : Palette::paper());

    m_idle->setVisible(onMain && phase == Phase::idle);
    m_focus->setVisible(onMain && phase == Phase::focus);
    m_rest->setVisible(onMain && phase == Phase::rest);
    m_complete->setVisible(onMain && phase == Phase::complete);
    m_page->setVisible(!onMain);
    m_pageTitle->setText(pageTitle(route));
    m_focusTask->setText(m_model->session() ? m_model->session()->task : QString());
    m_focusTask->setVisible(!m_focusTask->text().isEmpty());
    refreshTimer();
    if (m_idle->isVisible() && isVisible())
        m_task->setFocus();
}

void PopoverRoot::catchUp()
{
    if (m_whileShown)
        m_whileShown->catchUp();
}

void PopoverRoot::refreshTimer()
{
    const bool running = m_model->phase() == Phase::focus || m_model->phase() == Phase::rest;
    const QString text = running ? m_model->timerText() : QString();
    // Both the second and the session record change each tick: the second asks only once.
    if (text == m_timer->text() && m_timer->isVisibleTo(this) == running)
        return;
    m_timer->setText(text);
    m_timer->setAccessibleName(running ? QStringLiteral("Time left ") + text : QString());
    m_timer->setVisible(running);
}

void PopoverRoot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Opening on the start screen puts the caret in the task field.
    if (m_idle && m_idle->isVisibleTo(this))
        m_task->setFocus();
}
