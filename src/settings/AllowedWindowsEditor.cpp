/*
 * Keeps one row of controls per stored allowed time and writes each user change straight back to
 * the settings store. Changes run in a circle: a control's signal takes a fresh copy of the stored
 * list, alters the slot with its id and stores the list, and the store's change signals lead to
 * sync(), which brings the rows in line. The rows are therefore only a view, tied to their slots
 * by id and not by position. Filling a row from the store must not look like a user edit, so the
 * controls' signals are blocked while that happens.
 */
#include "settings/AllowedWindowsEditor.h"

#include "companion/views/Symbol.h"
#include "sensing/Domains.h"
#include "settings/ComboChoice.h"
#include "settings/MinuteOfDayPicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Caps the choice box so a long site or application name can't push the time pickers aside.
constexpr int targetWidth = 190;
constexpr int minutesPerDay = 24 * 60;

} // namespace

AllowedWindowsEditor::AllowedWindowsEditor(SettingsStore &settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(6);
    column->addLayout(m_rowsLayout);

    auto *addRow = new QHBoxLayout;
    m_add = new QPushButton(tr("Add a time"), this);
    addRow->addWidget(m_add);
    addRow->addStretch(1);
    column->addLayout(addRow);

    // No row is made here: the new slot is only stored, and its row appears when the store's
    // change signal reaches sync().
    connect(m_add, &QPushButton::clicked, this, [this] {
        AllowedWindowList windows = m_settings.allowedWindows();
        windows.append(newSlot(currentTargets(), QUuid::createUuid()));
        m_settings.setAllowedWindows(windows);
    });
    connect(&m_settings, &SettingsStore::allowedWindowsChanged, this, &AllowedWindowsEditor::sync);
    // A change in the distracting lists leaves the slots' ids alone, so sync() keeps the rows and
    // only refreshes their choices.
    connect(&m_settings, &SettingsStore::distractingDomainsChanged, this, &AllowedWindowsEditor::sync);
    connect(&m_settings, &SettingsStore::distractingAppsChanged, this, &AllowedWindowsEditor::sync);
    sync();
}

QList<AllowedWindowsEditor::Target> AllowedWindowsEditor::targets(
    const QStringList &distractingDomains, const AppRuleList &distractingApps)
{
    // The catch-all stays first: newSlot() counts on the first real site or application being at
    // index 1.
    QList<Target> choices { { QStringLiteral("*"), tr("Anything distracting") } };
    for (const QString &domain : distractingDomains)
        choices.append({ QStringLiteral("domain:") + domain, Domains::prettyName(domain) });
    for (const AppRule &app : distractingApps)
        choices.append({ QStringLiteral("app:") + app.bundleID, app.name });
    return choices;
}

QString AllowedWindowsEditor::labelFor(const QList<Target> &targets, const QString &key)
{
    for (const Target &target : targets) {
        if (target.key == key)
            return target.label;
    }
    return key;
}

AllowedWindow AllowedWindowsEditor::newSlot(const QList<Target> &targets, const QUuid &id)
{
    // Two or more choices mean something follows the catch-all. value(0) gives an empty Target for
    // an empty list, where at(0) would assert.
    const Target chosen = targets.size() >= 2 ? targets.at(1) : targets.value(0);
    return AllowedWindow { id, chosen.key, chosen.label, 12 * 60 + 30, 13 * 60 };
}

QTime AllowedWindowsEditor::timeOf(int minutes)
{
    // The remainder drops whole days before the seconds are added: 1440 minutes gives 0 seconds
    // and shows 00:00, 1500 gives 3600 and shows 01:00. The 64-bit product can't overflow for
    // large minute counts.
    return QTime(0, 0).addSecs(qint64(minutes) * 60 % (qint64(minutesPerDay) * 60));
}

int AllowedWindowsEditor::minutesOf(const QTime &time)
{
    // Seconds are dropped, so a valid time gives 0 to 1439. An end of 1440 can't come back from a
    // picker, as 00:00 reads as 0.
    return time.hour() * 60 + time.minute();
}

QList<AllowedWindowsEditor::Target> AllowedWindowsEditor::currentTargets() const
{
    return targets(m_settings.distractingDomains(), m_settings.distractingApps());
}

// Rows are rebuilt only when slots came or went; an edit of one slot updates the rows in place,
// so the control being edited keeps its focus.
void AllowedWindowsEditor::sync()
{
    const AllowedWindowList windows = m_settings.allowedWindows();
    // Must be set before any row is filled, since fill() takes its choices from here.
    m_shownTargets = currentTargets();
    // Ids are compared position by position, so the same slots in another order also cause a
    // rebuild.
    bool same = windows.size() == m_rows.size();
    for (int i = 0; same && i < windows.size(); ++i)
        same = windows.at(i).id == m_rows.at(i).id;
    if (same) {
        for (int i = 0; i < windows.size(); ++i)
            fill(m_rows[i], windows.at(i));
        return;
    }
    for (const Row &row : std::as_const(m_rows)) {
        // Hidden at once, because deletion waits for the event loop and the old row would
        // otherwise show beside the new ones.
        row.widget->hide();
        // A row may go in the middle of its own button's click.
        row.widget->deleteLater();
    }
    m_rows.clear();
    for (const AllowedWindow &slot : windows) {
        Row row = makeRow(slot);
        m_rowsLayout->addWidget(row.widget);
        m_rows.append(row);
    }
}

AllowedWindowsEditor::Row AllowedWindowsEditor::makeRow(const AllowedWindow &slot)
{
    Row row;
    row.id = slot.id;
    row.widget = new QWidget(this);
    auto *line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);

    row.target = new QComboBox(row.widget);
    row.target->setMaximumWidth(targetWidth);
    row.target->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    line->addWidget(row.target);

    auto timeEdit = [&](const QString &title) {
        auto *label = new QLabel(title, row.widget);
        label->setTextFormat(Qt::PlainText);
        line->addWidget(label);
        // Its value on the accessibility bus is the minutes after midnight.
        auto *edit = new MinuteOfDayPicker(row.widget);
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        edit->setWrapping(true);
        edit->setAccessibleName(title);
        label->setBuddy(edit);
        line->addWidget(edit);
        return edit;
    };
    row.from = timeEdit(QStringLiteral("from"));
    row.to = timeEdit(QStringLiteral("to"));

    row.remove = new QToolButton(row.widget);
    row.remove->setAutoRaise(true);
    QColor quiet = palette().color(QPalette::WindowText);
    quiet.setAlphaF(0.5);
    const QPixmap symbol = Symbol::pixmap(QStringLiteral("minus.circle.fill"), 14, quiet, devicePixelRatioF());
    // Without a drawn symbol the button still needs something visible to click.
    if (symbol.isNull())
        row.remove->setText(QStringLiteral("−"));
    else
        row.remove->setIcon(QIcon(symbol));
    line->addWidget(row.remove);
    line->addStretch(1);

    fill(row, slot);

    // Copied because the lambdas outlive the slot reference, which points into a list local to
    // sync().
    const QUuid id = slot.id;
    ComboChoice::followList(row.target);
    // activated comes only from a user's choice, not from setCurrentIndex() in fill(). Key and
    // label are stored together, so the slot can still be named once its target leaves the lists.
    connect(row.target, &QComboBox::activated, this, [this, combo = row.target, id](int index) {
        const QString key = combo->itemData(index).toString();
        const QString label = labelFor(currentTargets(), key);
        edit(id, [&](AllowedWindow &w) {
            w.target = key;
            w.label = label;
        });
    });
    connect(row.from, &QTimeEdit::timeChanged, this,
        [this, id](const QTime &time) { edit(id, [&](AllowedWindow &w) { w.start = minutesOf(time); }); });
    connect(row.to, &QTimeEdit::timeChanged, this,
        [this, id](const QTime &time) { edit(id, [&](AllowedWindow &w) { w.end = minutesOf(time); }); });
    connect(row.remove, &QToolButton::clicked, this, [this, id] { removeSlot(id); });
    return row;
}

void AllowedWindowsEditor::fill(Row &row, const AllowedWindow &slot)
{
    {
        const QSignalBlocker quiet(row.target);
        // The choices are refilled only when a key, a label or their order differs, so an ordinary
        // edit leaves the box's items alone.
        bool choicesMatch = row.target->count() == m_shownTargets.size();
        for (int i = 0; choicesMatch && i < m_shownTargets.size(); ++i) {
            choicesMatch = row.target->itemData(i).toString() == m_shownTargets.at(i).key
                && row.target->itemText(i) == m_shownTargets.at(i).label;
        }
        if (!choicesMatch) {
            row.target->clear();
            for (const Target &target : std::as_const(m_shownTargets))
                row.target->addItem(target.label, target.key);
        }
        // A target no longer among the choices keeps its stored value and shows no choice.
        row.target->setCurrentIndex(row.target->findData(slot.target));
    }
    for (auto [edit, minutes] : { std::pair { row.from, slot.start }, std::pair { row.to, slot.end } }) {
        // After a user's edit the picker already shows the stored time, so it is not written to
        // while in use.
        if (edit->time() != timeOf(minutes)) {
            // Unblocked, setTime() would reach edit() and store the shown time: an end of 1440
            // would turn into 0 without the user touching it.
            const QSignalBlocker quiet(edit);
            edit->setTime(timeOf(minutes));
        }
    }
    row.remove->setAccessibleName(QStringLiteral("Remove ") + slot.label);
    row.remove->setToolTip(QStringLiteral("Remove ") + slot.label);
}

void AllowedWindowsEditor::edit(const QUuid &id, const std::function<void(AllowedWindow &)> &change)
{
    // Works on a fresh copy, so changes made elsewhere to other slots are kept. An id that is no
    // longer stored changes nothing.
    AllowedWindowList windows = m_settings.allowedWindows();
    for (AllowedWindow &slot : windows) {
        if (slot.id != id)
            continue;
        const AllowedWindow before = slot;
        change(slot);
        if (slot != before)
            m_settings.setAllowedWindows(windows);
        return;
    }
}

void AllowedWindowsEditor::removeSlot(const QUuid &id)
{
    AllowedWindowList windows = m_settings.allowedWindows();
    // Matching by id stays right even if the slot's position has changed since the row was made.
    windows.removeIf([&](const AllowedWindow &slot) { return slot.id == id; });
    m_settings.setAllowedWindows(windows);
}
