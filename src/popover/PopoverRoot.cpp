#include "popover/PopoverRoot.h"

#include "buddies/views/BuddiesView.h"
#include "companion/views/BackHeader.h"
#include "companion/views/Environment.h"
#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "companion/views/WhileShown.h"
#include "dayviews/JarView.h"
#include "dayviews/PatternsView.h"
#include "dayviews/PlanView.h"
#include "dayviews/ReceiptView.h"
#include "dayviews/TodayView.h"
#include "dayviews/TrophiesView.h"
#include "engine/AppModel.h"
#include "panels/FloatingPanel.h"
#include "panels/PaperField.h"
#include "popover/BreakView.h"
#include "popover/CompleteView.h"
#include "popover/FocusView.h"
#include "popover/GearMenu.h"
#include "popover/StartScreen.h"
#include "popover/SuspiciousView.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

PopoverRoot::Screen PopoverRoot::screenFor(Route route, Phase phase, bool suspicious)
{
    switch (route) {
    case Route::later:
        return Screen::later;
    case Route::today:
        return Screen::today;
    case Route::plan:
        return Screen::plan;
    case Route::patterns:
        return Screen::patterns;
    case Route::receipt:
        return Screen::receipt;
    case Route::trophies:
        return Screen::trophies;
    case Route::buddies:
        return Screen::buddies;
    case Route::main:
        break;
    }
    switch (phase) {
    case Phase::idle:
        return Screen::start;
    case Phase::focus:
        return suspicious ? Screen::suspicious : Screen::focus;
    case Phase::complete:
        return Screen::complete;
    case Phase::rest:
        return Screen::rest;
    }
    return Screen::start;
}

QColor PopoverRoot::fillFor(Route route, Phase phase)
{
    return phase == Phase::rest && route == Route::main ? Palette::coolPaper() : Palette::paper();
}

PopoverRoot::PopoverRoot(QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(fixedWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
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
    outer->setSpacing(0);
    m_chrome = new PanelChrome(Palette::paper(), cornerRadius, this);
    outer->addWidget(m_chrome);
    m_column = new QVBoxLayout(m_chrome);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    // A closed popover follows nothing; it catches up as it opens.
    m_whileShown = new WhileShown(this, [this] { refresh(); });
    for (auto signal : { &AppModel::routeChanged, &AppModel::phaseChanged, &AppModel::driftLevelChanged })
        m_whileShown->follow(m_model, signal);
    refresh();
}

QWidget *PopoverRoot::makeScreen(Screen screen)
{
    AppModel &model = *m_model;
    switch (screen) {
    case Screen::start:
        return new StartScreen(model, m_chrome);
    case Screen::focus:
        return new FocusView(model, m_chrome);
    case Screen::suspicious:
        return new SuspiciousView(model, m_chrome);
    case Screen::complete:
        return new CompleteView(model, m_chrome);
    case Screen::rest:
        return new BreakView(model, m_chrome);
    case Screen::later:
        return new JarView(model, m_chrome);
    case Screen::plan:
        return new PlanView(model, m_chrome);
    case Screen::patterns:
        return new PatternsView(model, m_chrome);
    case Screen::trophies:
        return new TrophiesView(model, m_chrome);
    case Screen::today:
        return new TodayView(model, m_chrome);
    case Screen::receipt:
        return new ReceiptView(model, m_chrome);
    case Screen::buddies:
        return new BuddiesView(model, m_chrome);
    }
    return new StartScreen(model, m_chrome);
}

void PopoverRoot::refresh()
{
    const Route route = m_model->route();
    const Phase phase = m_model->phase();
    const Screen wanted = screenFor(route, phase, m_model->isSuspicious());
    if (!m_screenWidget || wanted != m_screen) {
        // The old screen may be the one whose button brought this change about: it goes when
        // the button is done with it.
        if (m_screenWidget) {
            m_column->removeWidget(m_screenWidget);
            m_screenWidget->hide();
            m_screenWidget->deleteLater();
        }
        m_screen = wanted;
        m_screenWidget = makeScreen(wanted);
        m_column->addWidget(m_screenWidget);
        // Shows at once on an open card; on a closed one when the card opens.
        m_screenWidget->show();
        // On an open popover the keyboard comes once the change is done: an answer that closes
        // the popover (a start, "I'M BACK", "Get back to it") changes the screen first, and a
        // control given the keyboard on the way out would be announced as the popover goes.
        if (window()->isVisible())
            QTimer::singleShot(0, this, [this] {
                if (staysOpen())
                    giveScreenTheKeyboard();
            });
        else
            giveScreenTheKeyboard();
        updateGeometry();
    }
    m_chrome->setFill(fillFor(route, phase));
}

void PopoverRoot::catchUp()
{
    if (m_whileShown)
        m_whileShown->catchUp();
    giveScreenTheKeyboard(true);
}

bool PopoverRoot::staysOpen() const
{
    const auto *panel = qobject_cast<const FloatingPanel *>(window());
    return window()->isVisible() && !(panel && panel->isDismissing());
}

void PopoverRoot::giveScreenTheKeyboard(bool opening)
{
    if (!m_screenWidget)
        return;
    // The start screen's task field is the keyboard's home: the caret waits there each time the
    // popover opens on it. So is the break screen's "I'M BACK", which carries the break and its
    // time for a screen reader (its first control is a tip's "Another", which says nothing of the
    // break). Elsewhere the keyboard stays where it was left in the screen.
    auto *start = qobject_cast<StartScreen *>(m_screenWidget);
    auto *rest = qobject_cast<BreakView *>(m_screenWidget);
    QWidget *home = nullptr;
    if (start)
        home = start->taskField();
    else if (rest)
        home = rest->backButton();
    const QWidget *focus = window()->focusWidget();
    if (focus && m_screenWidget->isAncestorOf(focus) && !(opening && home))
        return;
    if (home) {
        home->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Its first control with a name, so a screen reader says where the user is. The gear in a
    // screen's header is the popover's menu, not the screen's: Tab reaches it, the keyboard does
    // not start on it.
    QWidget *first = nullptr;
    for (QWidget *stop = m_screenWidget->nextInFocusChain(); stop && stop != m_screenWidget && !first;
         stop = stop->nextInFocusChain()) {
        if (!m_screenWidget->isAncestorOf(stop) || !stop->isVisibleTo(m_screenWidget) || !stop->isEnabled()
            || !(stop->focusPolicy() & Qt::TabFocus) || stop->focusProxy() || qobject_cast<GearMenu *>(stop))
            continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(stop);
        if (face && !face->text(QAccessible::Name).trimmed().isEmpty())
            first = stop;
    }
    (first ? first : m_screenWidget.data())->setFocus(Qt::OtherFocusReason);
}

QColor PopoverRoot::fill() const
{
    return m_chrome ? m_chrome->fill() : Palette::paper();
}

QSize PopoverRoot::sizeHint() const
{
    // As tall as the screen is for the fixed width, never stretched to what a window offers.
    QLayout *outer = layout();
    if (!outer)
        return QSize(fixedWidth, 0);
    const int height
        = outer->hasHeightForWidth() ? outer->totalHeightForWidth(fixedWidth) : outer->totalSizeHint().height();
    return QSize(fixedWidth, height);
}
