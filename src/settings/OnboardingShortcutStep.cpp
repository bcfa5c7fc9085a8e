#include "settings/OnboardingShortcutStep.h"

#include "companion/Mood.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/KeyCap.h"
#include "companion/views/Palette.h"
#include "settings/CTA.h"
#include "storage/KeyCombo.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The field's steady caret.
QWidget *caret(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setFixedSize(2, 20);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, Palette::ink());
    bar->setPalette(palette);
    return bar;
}

} // namespace

OnboardingShortcutStep::OnboardingShortcutStep(SettingsStore &settings, std::function<void()> next, QWidget *parent)
    : OnboardingStep(parent)
    , m_settings(settings)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(title(QStringLiteral("Give distracting thoughts to me."), 28, this));
    column->addSpacing(8);
    column->addWidget(
        text(QStringLiteral("Press it anywhere, type the thought, hit enter. It waits in the jar until your break."),
            14, QFont::Normal, Palette::inkSoft(), this));
    m_starts = text(QStringLiteral("When nothing's running, the same keys start a session: type the task, add 45 for "
                                   "minutes."),
        14, QFont::DemiBold, Palette::ink(), this);
    m_starts->setContentsMargins(0, 6, 0, 0);
    column->addWidget(m_starts);

    column->addSpacing(34);
    m_capsRow = new QWidget(this);
    auto *caps = new QHBoxLayout(m_capsRow);
    caps->setContentsMargins(0, 0, 0, 0);
    caps->setSpacing(10);
    caps->addStretch(1);
    caps->addStretch(1);
    column->addWidget(m_capsRow);

    // The demo box: the field, or the answer at its own width.
    column->addSpacing(30);
    auto *box = new OnboardingBox(14, this);
    QColor edge = Palette::ink();
    edge.setAlphaF(0.18);
    box->setLook(Palette::card(), edge, 1);
    box->setFixedHeight(64);
    box->setAccessibleName(QStringLiteral("Example: type a thought, ZU! answers Got it, not now."));
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);

    m_fieldRow = new QWidget(box);
    auto *field = new QHBoxLayout(m_fieldRow);
    field->setContentsMargins(18, 0, 18, 0);
    field->setSpacing(12);
    m_fieldEyes = new Eyes(m_fieldRow);
    m_fieldEyes->setMood(Mood::suspicious);
    m_fieldEyes->setFixedSize(34, 23);
    field->addWidget(m_fieldEyes);
    m_field = text(QString(), 17, QFont::Medium, Palette::inkFaint(), m_fieldRow);
    m_field->setWordWrap(false);
    m_field->setObjectName(QStringLiteral("demoField"));
    field->addWidget(m_field);
    field->addWidget(caret(m_fieldRow));
    field->addStretch(1);
    boxLayout->addWidget(m_fieldRow, 1);

    m_answerRow = new QWidget(box);
    auto *answer = new QHBoxLayout(m_answerRow);
    // Inset as the field is, so neither the eyes nor the text touch the box's edge.
    answer->setContentsMargins(18, 0, 18, 0);
    answer->setSpacing(12);
    auto *happy = new Eyes(m_answerRow);
    happy->setMood(Mood::happy);
    happy->setFixedSize(40, 27);
    answer->addWidget(happy);
    m_answer = text(QStringLiteral("GOT IT. NOT NOW."), 34, QFont::Black, Palette::ink(), m_answerRow);
    m_answer->setFont(Fonts::headline(34));
    m_answer->setWordWrap(false);
    m_answer->setObjectName(QStringLiteral("demoAnswer"));
    answer->addWidget(m_answer);
    boxLayout->addWidget(m_answerRow, 0);
    m_box = box;
    column->addWidget(box, 0, Qt::AlignLeft);

    column->addStretch(1);
    m_cta = new CTA(QStringLiteral("PUT ZU! IN MY TRAY"), std::move(next), this);
    column->addWidget(m_cta);
    column->addSpacing(22);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &OnboardingShortcutStep::step);

    connect(&settings, &SettingsStore::storedCaptureStartsChanged, this, &OnboardingShortcutStep::follow);
    connect(&settings, &SettingsStore::shortcutsChanged, this, &OnboardingShortcutStep::follow);
    follow();
    showDemo();
}

QStringList OnboardingShortcutStep::caps() const
{
    QStringList texts;
    for (const KeyCap *cap : m_caps)
        texts << cap->text();
    return texts;
}

bool OnboardingShortcutStep::demoRunning() const
{
    return m_timer->isActive();
}

void OnboardingShortcutStep::showEvent(QShowEvent *event)
{
    OnboardingStep::showEvent(event);
    if (!m_held)
        restart(true);
}

void OnboardingShortcutStep::hold(const QString &typed, bool confirmed, bool starting)
{
    m_held = true;
    m_timer->stop();
    m_typed = typed;
    m_confirmed = confirmed;
    m_starting = starting;
    showDemo();
}

bool OnboardingShortcutStep::startingRound() const
{
    return m_starting;
}

void OnboardingShortcutStep::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    OnboardingStep::hideEvent(event);
}

void OnboardingShortcutStep::follow()
{
    m_starts->setVisible(m_settings.captureStarts());
    if (!m_settings.captureStarts() && m_starting && !m_held) {
        m_starting = false;
        showDemo();
    }
    // Never an empty row: with capture unbound, the combo it has out of the box.
    const KeyCombo combo = m_settings.captureShortcut().value_or(defaultShortcuts().value(ShortcutAction::capture));
    const QStringList keys = combo.keys();
    if (keys != caps()) {
        qDeleteAll(m_caps);
        m_caps.clear();
        auto *row = static_cast<QHBoxLayout *>(m_capsRow->layout());
        for (const QString &key : keys) {
            auto *cap = new KeyCap(key, 22, m_capsRow);
            // The row reads as one combo, not as a cap at a time.
            cap->setAccessibleName(QString());
            row->insertWidget(row->count() - 1, cap);
            m_caps.append(cap);
        }
        m_capsRow->setAccessibleName(QStringLiteral("The keys: ") + combo.display());
    }
    emit readingChanged();
}

QString OnboardingShortcutStep::reading() const
{
    // The tray takes no keyboard: a user without a pointer learns here how to come back.
    const ShortcutMap shortcuts = m_settings.shortcuts();
    const auto open = shortcuts.constFind(ShortcutAction::open);
    return OnboardingStep::reading()
        + (open != shortcuts.constEnd()
                ? QStringLiteral(" ") + open.value().display() + QStringLiteral(" opens ZU! from any app.")
                : QStringLiteral(" The tray's eyes take no keyboard: to open ZU! from the keyboard, bind \u201cOpen "
                                 "ZU!\u201d under Shortcuts in Settings, or run zy again from a launcher or a "
                                 "terminal."));
}

// From the top: an empty field, then the phrase one character at a time, a pause, the answer.
// While captures start sessions the rounds take turns, as the capture field does: first a task
// that starts a session (what the keys do when nothing runs), then a thought for the jar.
void OnboardingShortcutStep::restart(bool fromFirstRound)
{
    m_typed.clear();
    m_confirmed = false;
    m_starting = m_settings.captureStarts() && (fromFirstRound || !m_starting);
    showDemo();
    m_timer->start(emptyMs);
}

QString OnboardingShortcutStep::currentPhrase() const
{
    return QString::fromUtf8(m_starting ? startPhrase : phrase);
}

void OnboardingShortcutStep::step()
{
    const QString whole = currentPhrase();
    if (m_confirmed) {
        restart(false);
        return;
    }
    if (m_typed.size() < whole.size()) {
        m_typed = whole.left(m_typed.size() + 1);
        showDemo();
        // After the last character: its own wait and then the pause.
        m_timer->start(m_typed.size() < whole.size() ? characterMs : characterMs + pauseMs);
        return;
    }
    m_confirmed = true;
    showDemo();
    m_timer->start(answerMs);
}

void OnboardingShortcutStep::showDemo()
{
    m_fieldRow->setVisible(!m_confirmed);
    m_answerRow->setVisible(m_confirmed);
    // The field spans the column; the answer is as wide as itself.
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->setAlignment(m_box, m_confirmed ? Qt::AlignLeft : Qt::Alignment());
    const bool empty = m_typed.isEmpty();
    // The capture field's own prompt, eyes and answer for what the round shows.
    m_fieldEyes->setMood(m_starting ? Mood::focused : Mood::suspicious);
    m_answer->setText(m_starting ? QStringLiteral("ON IT. GO.") : QStringLiteral("GOT IT. NOT NOW."));
    const QString prompt = m_starting ? QStringLiteral("What are we doing? (add 45 for minutes)")
                                      : QStringLiteral("Throw it in the jar…");
    m_field->setText(empty ? prompt : m_typed);
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::WindowText, empty ? Palette::inkFaint() : Palette::ink());
    m_field->setPalette(palette);
}
