#include "popover/PopoverRoot.h"

#include "app/Environment.h"
#include "companion/views/CompanionEyes.h"
#include "companion/views/Palette.h"
#include "engine/AppModel.h"
#include "storage/SettingsStore.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A rounded status chip: a dot in the phase's colour (an ink ring when hollow) and a word.
class Pill : public QWidget
{
public:
    explicit Pill(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFont(pillFont());
    }

    void set(const QString &text, const QColor &color, bool hollow)
    {
        if (text == m_text && color == m_color && hollow == m_hollow)
            return;
        m_text = text;
        m_color = color;
        m_hollow = hollow;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return QSize(10 + 9 + 6 + metrics.horizontalAdvance(m_text) + 10, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Palette::line(), 1));
        painter.setBrush(Palette::card());
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);

        const QRectF dot(10, (height() - 9) / 2.0, 9, 9);
        if (m_hollow) {
            painter.setPen(QPen(Palette::ink(), 1.6));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(dot.adjusted(0.8, 0.8, -0.8, -0.8));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_color);
            painter.drawEllipse(dot);
        }
        painter.setPen(Palette::ink());
        painter.drawText(QRectF(25, 0, width() - 25, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    static QFont pillFont()
    {
        QFont font;
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        return font;
    }

    QString m_text;
    QColor m_color;
    bool m_hollow = false;
};

QString css(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

QPushButton *inkButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setCursor(Qt::PointingHandCursor);
    QColor pressed = Palette::ink();
    pressed.setAlphaF(0.82);
    QColor disabled = Palette::ink();
    disabled.setAlphaF(0.35);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 9px;"
                                         " font-size: 13px; font-weight: bold; min-height: 38px; padding: 0 16px; }"
                                         "QPushButton:pressed { background: %2; }"
                                         "QPushButton:disabled { background: %3; }")
                              .arg(css(Palette::ink()), css(pressed), css(disabled)));
    return button;
}

QPushButton *softButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 8px; font-size: 12px; font-weight: 500; min-height: 34px;"
                       " padding: 0 14px; }"
                       "QPushButton:pressed { background: %4; }")
            .arg(css(Palette::card()), css(Palette::ink()), css(Palette::line()), css(Palette::paperDeep())));
    return button;
}

QLabel *textLabel(int pixelSize, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Task names come from the user: never read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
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
    // The popover keeps its light look whatever the desktop's colour scheme.
    QPalette palette;
    palette.setColor(QPalette::WindowText, Palette::ink());
    palette.setColor(QPalette::Text, Palette::ink());
    palette.setColor(QPalette::Base, Palette::card());
    palette.setColor(QPalette::Window, Palette::paper());
    palette.setColor(QPalette::PlaceholderText, Palette::inkFaint());
    setPalette(palette);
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
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    m_wordmark = textLabel(20, QFont::Black, Palette::ink(), this);
    m_wordmark->setText(QStringLiteral("ZU!"));
    m_wordmark->setFixedHeight(20);
    header->addWidget(m_wordmark);
    auto *pill = new Pill(this);
    m_pill = pill;
    header->addWidget(pill);
    header->addStretch(1);
    m_timer = textLabel(19, QFont::Bold, Palette::ink(), this);
    {
        // Equal-width digits keep the row still as the seconds change.
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(19);
        font.setWeight(QFont::Bold);
        m_timer->setFont(font);
    }
    header->addWidget(m_timer);
    column->addLayout(header);

    column->addSpacing(14);
    m_eyes = new CompanionEyes(*m_model, this);
    m_eyes->setFixedSize(90, 62);
    column->addWidget(m_eyes, 0, Qt::AlignHCenter);
    column->addSpacing(14);

    // Idle: name the task and start.
    m_idle = new QWidget(this);
    {
        auto *row = new QHBoxLayout(m_idle);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        m_task = new QLineEdit(m_idle);
        m_task->setPlaceholderText(QStringLiteral("e.g. Fix the budget calculation bug"));
        m_task->setAccessibleName(QStringLiteral("What are we doing?"));
        m_task->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                           " border-radius: 9px; padding: 0 12px; min-height: 38px; font-size: 13px; }"
                           "QLineEdit:focus { border: 1.5px solid %2; }")
                .arg(css(Palette::card()), css(Palette::ink()), css(Palette::line())));
        row->addWidget(m_task, 1);
        m_start = inkButton(QStringLiteral("Start"), m_idle);
        m_start->setEnabled(false);
        row->addWidget(m_start);
        connect(m_task, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_start->setEnabled(!text.trimmed().isEmpty()); });
        connect(m_task, &QLineEdit::returnPressed, this, &PopoverRoot::start);
        connect(m_start, &QPushButton::clicked, this, &PopoverRoot::start);
    }
    column->addWidget(m_idle);

    // Focus: the task and the way out.
    m_focus = new QWidget(this);
    {
        auto *stack = new QVBoxLayout(m_focus);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(12);
        m_focusTask = textLabel(15, QFont::DemiBold, Palette::ink(), m_focus);
        m_focusTask->setWordWrap(true);
        m_focusTask->setAlignment(Qt::AlignHCenter);
        stack->addWidget(m_focusTask);
        QPushButton *end = softButton(QStringLiteral("End session"), m_focus);
        connect(end, &QPushButton::clicked, this, [this] { m_model->endSession(true); });
        stack->addWidget(end);
    }
    column->addWidget(m_focus);

    m_rest = new QWidget(this);
    {
        auto *stack = new QVBoxLayout(m_rest);
        stack->setContentsMargins(0, 0, 0, 0);
        QPushButton *end = softButton(QStringLiteral("End break"), m_rest);
        connect(end, &QPushButton::clicked, this, [this] { m_model->endBreak(false); });
        stack->addWidget(end);
    }
    column->addWidget(m_rest);

    m_complete = new QWidget(this);
    {
        auto *stack = new QVBoxLayout(m_complete);
        stack->setContentsMargins(0, 0, 0, 0);
        QPushButton *done = inkButton(QStringLiteral("Done"), m_complete);
        connect(done, &QPushButton::clicked, this, [this] { m_model->setPhase(Phase::idle); });
        stack->addWidget(done);
    }
    column->addWidget(m_complete);

    // The other routes' pages are still to come: their name and the way back.
    m_page = new QWidget(this);
    {
        auto *stack = new QVBoxLayout(m_page);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(12);
        m_pageTitle = textLabel(15, QFont::DemiBold, Palette::ink(), m_page);
        m_pageTitle->setAlignment(Qt::AlignHCenter);
        stack->addWidget(m_pageTitle);
        QPushButton *back = softButton(QStringLiteral("Back"), m_page);
        connect(back, &QPushButton::clicked, this, [this] { m_model->setRoute(Route::main); });
        stack->addWidget(back);
    }
    column->addWidget(m_page);

    for (auto signal : { &AppModel::phaseChanged, &AppModel::routeChanged, &AppModel::sessionChanged,
             &AppModel::restChanged, &AppModel::driftLevelChanged, &AppModel::lastCompletedChanged })
        connect(m_model, signal, this, &PopoverRoot::refresh);
    connect(m_model, &AppModel::nowChanged, this, &PopoverRoot::refreshTimer);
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

    auto *pill = static_cast<Pill *>(m_pill);
    switch (phase) {
    case Phase::idle:
        pill->set(QStringLiteral("Ready"), Palette::ink(), true);
        break;
    case Phase::focus:
        if (m_model->isSuspicious())
            pill->set(QStringLiteral("Suspicious…"), Palette::amber(), true);
        else
            pill->set(QStringLiteral("Focus"), Palette::lime(), false);
        break;
    case Phase::rest:
        pill->set(QStringLiteral("Break"), Palette::cool(), false);
        break;
    case Phase::complete: {
        const bool stopped = m_model->lastCompleted() && m_model->lastCompleted()->endedEarly;
        pill->set(stopped ? QStringLiteral("Stopped") : QStringLiteral("Done"), Palette::lime(), false);
        break;
    }
    }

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
    update();
}

void PopoverRoot::refreshTimer()
{
    const bool running = m_model->phase() == Phase::focus || m_model->phase() == Phase::rest;
    m_timer->setText(running ? m_model->timerText() : QString());
    m_timer->setAccessibleName(running ? QStringLiteral("Time left ") + m_model->timerText() : QString());
    m_timer->setVisible(running);
}

void PopoverRoot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Opening on the start screen puts the caret in the task field.
    if (m_idle && m_idle->isVisibleTo(this))
        m_task->setFocus();
}

void PopoverRoot::paintEvent(QPaintEvent *)
{
    const bool cool = m_model && m_model->phase() == Phase::rest && m_model->route() == Route::main;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath card;
    card.addRoundedRect(bounds, 16, 16);
    painter.fillPath(card, cool ? Palette::coolPaper() : Palette::paper());
    QColor border = Palette::ink();
    border.setAlphaF(0.14);
    QPainterPath inner;
    inner.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
    painter.strokePath(inner, QPen(border, 1));
}
