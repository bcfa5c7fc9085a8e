/*
 * Keeps one action's line of text, recorder and clear button in step with the settings store. A
 * new combo, or none, goes through record() to the store, and follow() reads the result back, so
 * the widgets hold no binding of their own to rely on. The store's and the model's signals also
 * lead to follow(), which is how a row that loses its combo to another one finds out. The note is
 * the one piece of state kept here: setNote() stores it, redraws through follow() and then has it
 * spoken.
 */
#include "settings/ShortcutRow.h"

#include "companion/views/Announcement.h"
#include "companion/views/Fonts.h"
#include "companion/views/Symbol.h"
#include "engine/AppModel.h"
#include "settings/FormStyle.h"
#include "settings/ShortcutRecorder.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Readable on a light and a dark ground alike.
const QColor orange(0xd9, 0x73, 0x0d);
// Marks a hot-key failure; the orange above marks a note.
const QColor red(0xd7, 0x26, 0x1e);

// The label's palette with its text in one colour. Both text roles: inside a section's box the
// label draws with Text, on the window's ground with WindowText.
QPalette tinted(QPalette palette, const QColor &colour)
{
    // Set in all three groups, otherwise the text would lose its colour when the window goes
    // inactive or the label is disabled.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::Text, colour);
    }
    return palette;
}

} // namespace

QString ShortcutRow::title(ShortcutAction action)
{
    // These titles also serve outside the row's own label: in the recorder's accessible name, in
    // the note about a moved combo and in the pane's card key line. A value without a case gives
    // an empty text.
    switch (action) {
    case ShortcutAction::capture:
        return QStringLiteral("Throw it in the jar");
    case ShortcutAction::open:
        return QStringLiteral("Open ZU!");
    case ShortcutAction::jar:
        return QStringLiteral("Show the jar");
    case ShortcutAction::today:
        return QStringLiteral("Today's crimes");
    case ShortcutAction::justGo:
        return QStringLiteral("Just go");
    case ShortcutAction::takeBreak:
        return QStringLiteral("Take a break");
    case ShortcutAction::stop:
        return QStringLiteral("End session or break");
    }
    return {};
}

QString ShortcutRow::description(ShortcutAction action)
{
    // The line follow() falls back on when there is neither a note nor a failure.
    switch (action) {
    case ShortcutAction::capture:
        return QStringLiteral("Quick capture from any app.");
    case ShortcutAction::open:
        return QStringLiteral("The tray window. Press again to close it.");
    case ShortcutAction::jar:
        return QStringLiteral("Everything you threw in the jar.");
    case ShortcutAction::today:
        return QStringLiteral("Today's stats and drifts.");
    case ShortcutAction::justGo:
        return QStringLiteral("An open timer with no task. Name it when you stop.");
    case ShortcutAction::takeBreak:
        return QStringLiteral("Ends the session and starts a break.");
    case ShortcutAction::stop:
        return QStringLiteral("Whichever one is running.");
    }
    return {};
}

ShortcutRow::ShortcutRow(ShortcutAction action, AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_action(action)
    , m_model(model)
{
    setObjectName(toString(action));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(title(action), this);
    name->setTextFormat(Qt::PlainText);
    texts->addWidget(name);
    m_subtitle = FormStyle::caption(QString(), this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    // Taken before follow() first tints the label, so it holds the plain look that each coloured
    // palette starts from and that follow() puts back.
    m_quiet = m_subtitle->palette();
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    m_recorder = new ShortcutRecorder(model, this);
    m_recorder->setSubject(title(action));
    row->addWidget(m_recorder, 0, Qt::AlignVCenter);
    connect(m_recorder, &ShortcutRecorder::recorded, this, &ShortcutRow::record);
    // Lets eventFilter() notice the keyboard leaving the recorder, which is when a held-back
    // description is brought up to date.
    m_recorder->installEventFilter(this);
    // An empty text means no note. The recorder sends one as recording starts, so an old refusal
    // or move notice goes away at that moment.
    connect(m_recorder, &ShortcutRecorder::problem, this,
        [this](const QString &text) { setNote(text.isEmpty() ? std::nullopt : std::optional(text)); });

    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("clear"));
    m_clear->setAutoRaise(true);
    // Reached by Tab but not by a click, so clearing with the mouse leaves the keyboard where it
    // was.
    m_clear->setFocusPolicy(Qt::TabFocus);
    m_clear->setAccessibleName(QStringLiteral("Clear shortcut for ") + title(action));
    m_clear->setToolTip(m_clear->accessibleName());
    const QPalette colours = palette();
    const QColor ink = colours.color(QPalette::WindowText);
    const QColor ground = colours.color(QPalette::Window);
    const QColor quiet(
        (ink.red() + ground.red()) / 2, (ink.green() + ground.green()) / 2, (ink.blue() + ground.blue()) / 2);
    const QPixmap symbol = Symbol::pixmap(QStringLiteral("xmark.circle.fill"), 14, quiet, devicePixelRatioF());
    // Without the picture the button would be blank, so it falls back on a text sign.
    if (symbol.isNull())
        m_clear->setText(QStringLiteral("×"));
    else
        m_clear->setIcon(QIcon(symbol));
    // An unbound row keeps the button's place, so the recorders stay in one column.
    QSizePolicy keep = m_clear->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_clear->setSizePolicy(keep);
    row->addWidget(m_clear, 0, Qt::AlignVCenter);
    // The same path as Backspace in the recorder: the binding is removed and the note goes.
    connect(m_clear, &QToolButton::clicked, this, [this] { record(std::nullopt); });

    // Every row listens for itself, so when a combo moves from one action to another, both rows
    // update without knowing of each other.
    connect(&model.settings(), &SettingsStore::shortcutsChanged, this, &ShortcutRow::follow);
    connect(&model, &AppModel::hotKeyFailuresChanged, this, &ShortcutRow::follow);
    // Fills in what the constructor left empty: the subtitle, the recorder's combo and the clear
    // button's state.
    follow();
}

void ShortcutRow::record(const std::optional<KeyCombo> &combo)
{
    // The store answers with the action that had the combo before, if there was one. Giving "Take
    // a break" the keys of "Just go" shows "Moved here from “Just go”." in the row of "Take a
    // break". setNote() comes last and runs follow() itself, so the note shows whether or not the
    // store's signal has already refreshed the row.
    const std::optional<ShortcutAction> loser = m_model.settings().setShortcut(combo, m_action);
    if (loser)
        setNote(QStringLiteral("Moved here from “") + title(*loser) + QStringLiteral("”."));
    else
        setNote(std::nullopt);
}

void ShortcutRow::setNote(const std::optional<QString> &note)
{
    // Stored before follow(), which chooses the line from it.
    m_note = note;
    follow();
    // A refused combo or a combo moved here: said as it shows, the keyboard staying put.
    if (note)
        Announcement::say(this, *note);
}

void ShortcutRow::follow()
{
    const ShortcutMap shortcuts = m_model.settings().shortcuts();
    // An action missing from the map is an unbound one: the recorder gets no combo and the clear
    // button hides.
    const auto bound = shortcuts.constFind(m_action);
    const std::optional<KeyCombo> combo
        = bound == shortcuts.constEnd() ? std::nullopt : std::optional<KeyCombo>(bound.value());
    m_recorder->setCombo(combo);
    m_clear->setVisible(combo.has_value());
    m_clear->setEnabled(combo.has_value());

    // A note covers a failure. If the hot key fails while a note is up, the red line appears once
    // the note is dropped, at the next recording or the next change that moves nothing.
    if (m_note) {
        m_subtitle->setText(*m_note);
        m_subtitle->setPalette(tinted(m_quiet, orange));
    } else if (m_model.hotKeyFailures().contains(m_action)) {
        m_subtitle->setText(QString::fromUtf8(failureText));
        m_subtitle->setPalette(tinted(m_quiet, red));
    } else {
        m_subtitle->setText(description(m_action));
        // The saved palette goes back with the text, or the description would keep the last tint.
        m_subtitle->setPalette(m_quiet);
    }
    // Last, because it copies the text that was just set.
    describeRecorder();
}

void ShortcutRow::describeRecorder()
{
    // Not while the recorder has the keyboard: a note is said as it shows, and a screen reader
    // would say a new description of the focused control again. It catches up as the keyboard
    // leaves.
    if (m_recorder->hasFocus() || m_recorder->accessibleDescription() == m_subtitle->text())
        return;
    // Reached when the text really differs, so repeated runs of follow() do not report the same
    // description to a screen reader again.
    m_recorder->setAccessibleDescription(m_subtitle->text());
}

bool ShortcutRow::eventFilter(QObject *watched, QEvent *event)
{
    // When the keyboard moves to another widget, hasFocus() is already false as this event
    // arrives, so describeRecorder() no longer holds back.
    if (watched == m_recorder && event->type() == QEvent::FocusOut)
        describeRecorder();
    return QWidget::eventFilter(watched, event);
}
