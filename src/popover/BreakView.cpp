/*
 * Builds the break screen and keeps it in step with the app model. The constructor lays out the
 * column once, and from then on refresh() copies the model's state into the widgets. Buttons
 * change the model, whose signals lead back to refresh(). Whether the jar list is open is the
 * view's own state, in m_showLater, so its toggle calls refresh() itself.
 */
#include "popover/BreakView.h"

#include "companion/views/Announcement.h"
#include "companion/views/EffectTransition.h"
#include "companion/views/EnterKey.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/InkButton.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "companion/views/SoftButton.h"
#include "companion/views/SpokenText.h"
#include "companion/views/StatusPill.h"
#include "companion/views/WhileShown.h"
#include "dayviews/DebtBanner.h"
#include "dayviews/JarList.h"
#include "engine/AppModel.h"
#include "popover/SessionText.h"
#include "storage/JarStore.h"
#include "storage/SettingsStore.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

// The eyes with a cool circle behind them, up and to the right.
class BreakCompanion : public QWidget
{
public:
    BreakCompanion(AppModel &model, QWidget *parent)
        : QWidget(parent)
    {
        // 112 for the eyes, and room above for the top of the circle, which reaches past them.
        setFixedHeight(overflow + 112);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_eyes = new Eyes(this);
        m_eyes->setFixedSize(150, 94);
        m_eyes->setReduceMotion(model.reduceMotion());
        m_eyes->setMood(Mood::cool);
        m_eyes->setBlink(false);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Centres the eyes in the 112 below the overflow. At a width of 300 they sit at x = 75 and
        // y = 6 + 9 = 15.
        m_eyes->move((width() - m_eyes->width()) / 2, overflow + (112 - m_eyes->height()) / 2);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::cool());
        // The circle's centre is at y = 6 + 56 - 30 = 32, and with a radius of 32 its top just
        // touches 0. A larger radius or a smaller overflow would cut it off. The eyes are a child
        // widget, so they are painted over it.
        const QPointF centre = QPointF(width() / 2.0, overflow + 56) + QPointF(62, -30);
        painter.drawEllipse(centre, 32, 32);
    }

private:
    static constexpr int overflow = 6;
    Eyes *m_eyes;
};

} // namespace

BreakView::BreakView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    using namespace SessionParts;
    QVBoxLayout *stack = column(this);

    QHBoxLayout *top = header(this, new StatusPill(QStringLiteral("Break"), Palette::cool(), false, this));
    m_clock = new TickingText(Fonts::ui(19, QFont::Bold), Palette::ink(), this);
    top->addWidget(m_clock, 0, Qt::AlignVCenter);
    add(stack, top, 0);

    add(stack, new StackedHeadline({ QStringLiteral("BREAK"), QStringLiteral("TIME.") }, 84, -22, this), 8);
    add(stack, new BreakCompanion(model, this), 0);

    m_line = label(Fonts::ui(13.5, QFont::Medium), Palette::ink(), this);
    m_line->setWordWrap(true);
    add(stack, m_line, 6);

    QColor coachFill = Palette::card();
    coachFill.setAlphaF(0.7);
    m_coach = new RoundedBox(coachFill, 9, this);
    {
        auto *box = new QVBoxLayout(m_coach);
        box->setContentsMargins(10, 10, 10, 10);
        box->setSpacing(6);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new SymbolIcon(QStringLiteral("figure.walk"), 12, Palette::ink(), m_coach), 0, Qt::AlignTop);
        m_suggestion = label(Fonts::ui(12.5, QFont::Medium), Palette::ink(), m_coach);
        m_suggestion->setWordWrap(true);
        row->addWidget(m_suggestion, 1, Qt::AlignTop);
        row->addSpacing(4);
        m_another = new LinkButton(QStringLiteral("Another"), 11, m_coach);
        // Says what it does, and carries the idea, which takes no keyboard of its own.
        m_another->setAccessibleName(QStringLiteral("Another idea"));
        row->addWidget(m_another, 0, Qt::AlignTop);
        // The connection ends with the model or with the button, and the button is a descendant of
        // the view captured here. The same holds for the other buttons that act on the model.
        connect(m_another, &QAbstractButton::clicked, &m_model, [this] { m_model.nextBreakIdea(); });
        box->addLayout(row);
        m_verdict = label(Fonts::ui(12, QFont::DemiBold), Palette::ink(), m_coach);
        m_verdict->setWordWrap(true);
        box->addWidget(m_verdict);
    }
    // refresh() shows and hides the holder returned here, not m_coach itself.
    m_coachHolder = optional(stack, m_coach, 10);

    // The oldest unpaid stake, 10 above; it hides itself while nothing is owed.
    stack->addWidget(new DebtBanner(m_model, QMargins(0, 10, 0, 0), this));

    m_back = new InkButton(QStringLiteral("I'M BACK"), Palette::ink(), Qt::white, 38, this);
    add(stack, m_back, 16);
    // Straight back to the last named task when there is one, else to the start screen.
    connect(m_back, &QAbstractButton::clicked, &m_model, [this] { m_model.endBreak(m_model.lastTask().has_value()); });

    // These two buttons are not kept as members, because refresh() never changes them. The view
    // owns them as their parent.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *more = new SoftButton(QStringLiteral("+5 min"), 34, Palette::card(), this);
    auto *done = new SoftButton(QStringLiteral("Done for now"), 34, Palette::card(), this);
    buttons->addWidget(more);
    buttons->addWidget(done);
    add(stack, buttons, 8);
    connect(more, &QAbstractButton::clicked, &m_model, [this] { m_model.extendBreak(); });
    // Passes false even when there is a last task, which is what sets this button apart from
    // m_back.
    connect(done, &QAbstractButton::clicked, &m_model, [this] { m_model.endBreak(false); });

    m_jar = new QWidget(this);
    {
        auto *box = new QVBoxLayout(m_jar);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(6);
        m_jarToggle = new LinkButton(QString(), 12.5, m_jar);
        // A small bold chevron after the words.
        m_jarToggle->setSymbolStyle(9, 5);
        box->addWidget(m_jarToggle, 0, Qt::AlignLeft);
        // The fade has to start before refresh(), which asks it whether the list is leaving. The
        // other way round, a closing list would be hidden at once and its fade never seen.
        connect(m_jarToggle, &QAbstractButton::clicked, this, [this] {
            m_showLater = !m_showLater;
            m_listFade->run(m_showLater, !m_model.reduceMotion());
            refresh();
        });
        // The open list: one jar row per thought, the six newest.
        m_jarList = new JarList(m_model.jar(), m_jar);
        box->addWidget(m_jarList);
        // The list owns its effect, and setting another one on it would delete this one while the
        // transition still uses it.
        auto *opacity = new QGraphicsOpacityEffect(m_jarList);
        m_jarList->setGraphicsEffect(opacity);
        m_listFade = new EffectTransition(this, opacity, "opacity", listFadeMs, listFadeCurve(), this);
        // The list stays up while it fades out after a close.
        connect(m_listFade, &EffectTransition::left, this, &BreakView::refresh);
    }
    m_jarHolder = optional(stack, m_jar, 14);

    // All these signals share one handler. If refresh() comes to read further state, the signal
    // for that state belongs here too, or the screen shows old values until another signal
    // arrives.
    auto *shown = new WhileShown(this, [this] { refresh(); });
    shown->follow(&m_model, &AppModel::nowChanged);
    shown->follow(&m_model, &AppModel::restChanged);
    shown->follow(&m_model.jar(), &JarStore::itemsChanged);
    shown->follow(&m_model.settings(), &SettingsStore::personalityChanged);
    shown->follow(&m_model.settings(), &SettingsStore::storedBreakCoachChanged);
    shown->follow(&m_model.settings(), &SettingsStore::storedJarAtBreakChanged);
    // Has to come last, as it uses m_listFade and the widgets made above.
    refresh();
}

// Can be called at any time and as often as needed, since it works out everything from the current
// state. It runs as the clock ticks, so several setters are skipped when the value is unchanged.
void BreakView::refresh()
{
    using namespace SessionParts;
    m_clock->setText(m_model.timerText());
    // The headline and the clock are no stops of the keyboard: a screen reader hears them with
    // the button the keyboard lands on. Still while it has the keyboard, which would have them
    // said again at every second.
    if (!m_back->hasFocus())
        m_back->setAccessibleDescription(SessionText::breakSummary(m_model.timerText()));
    setText(m_line, SessionText::breakLine(m_model.activePersonality()));

    const bool coaching = m_model.settings().breakCoach();
    setShown(m_coachHolder, coaching);
    if (coaching) {
        const QString idea = m_model.breakSuggestion();
        // Compares with the label before setText() replaces its text; after that, the two would
        // not differ. The idea is spoken only when it changes while the keyboard is on the button,
        // not at every refresh.
        if (m_suggestion->text() != idea && m_another->hasFocus())
            Announcement::say(m_another, idea);
        setText(m_suggestion, idea);
        if (m_another->accessibleDescription() != idea)
            m_another->setAccessibleDescription(idea);
        const std::optional<QString> verdict = m_model.breakVerdict();
        // The verdict is optional even while coaching is on. Without one the label is both hidden
        // and emptied, so no earlier verdict lingers in it.
        setShown(m_verdict, verdict.has_value());
        setText(m_verdict, verdict.value_or(QString()));
    }

    const qsizetype open = m_model.jar().open().size();
    // An empty jar hides the toggle and the list together, whatever m_showLater says.
    setShown(m_jarHolder, open > 0);
    const QString jarText = SessionText::jarText(open, m_model.settings().jarAtBreak());
    if (m_jarToggle->text() != jarText)
        m_jarToggle->setText(jarText);
    speakAs(m_jarToggle, jarText);
    const QString chevron = m_showLater ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
    if (m_jarToggle->symbol() != chevron)
        m_jarToggle->setSymbol(chevron, true);
    // Stays true after a close until the fade is over. The fade's `left` signal then brings
    // refresh() back here to hide the list.
    setShown(m_jarList, m_showLater || m_listFade->leaving());
    // A closing list keeps the rows it had while it fades. first() must not be asked for more than
    // there is, hence the min: 9 thoughts give 6 rows, 2 give 2.
    if (m_showLater)
        m_jarList->setItems(m_model.jar().open().first(std::min<qsizetype>(open, 6)));
}

// An ease-out: quick at the start, slowing towards the end. The segment has to finish at (1, 1)
// for the curve to cover the whole animation.
QEasingCurve BreakView::listFadeCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QPropertyAnimation *BreakView::listFade() const
{
    return m_listFade->animation();
}

// A focused button gets Enter first, so Enter on "+5 min" extends the break. With no such button,
// Enter acts as a click on m_back. Other keys go on to QWidget.
void BreakView::keyPressEvent(QKeyEvent *event)
{
    if (EnterKey::pressFocusedPushButton(this, event))
        return;
    if (EnterKey::is(event)) {
        m_back->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The setting only ever opens the list. With it off, m_showLater keeps its last value, so a list
// opened by hand is still open when the view is shown again.
void BreakView::showEvent(QShowEvent *event)
{
    // With jar time on, the thoughts are laid out as soon as the break screen comes up.
    if (m_model.settings().jarAtBreak())
        m_showLater = true;
    refresh();
    QWidget::showEvent(event);
}
