/*
 * Builds a settings page of headed sections whose switches are bound to SettingsStore, plus two
 * parts that depend on a switch: the allowed-times editor, which is hidden with it, and the
 * stuck-minutes stepper, which is greyed out with it. The constructor does all the building from
 * top to bottom. After that the store drives the page: a step button only writes a new value, and
 * the store's change signal brings followStuck() round to redraw the label and buttons from what
 * is stored.
 */
#include "settings/CoachingPane.h"

#include "settings/AllowedWindowsEditor.h"
#include "settings/FormStyle.h"
#include "settings/PaneHeader.h"
#include "settings/SettingSwitch.h"
#include "storage/SettingRanges.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

CoachingPane::CoachingPane(SettingsStore &settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(18);

    column->addWidget(new PaneHeader(QStringLiteral("Coaching"),
        QStringLiteral("Small habits around your sessions. Each one is its own switch."), this));

    // The layout of the section being filled. It is null until section() first runs, and add()
    // uses it unchecked, so a section() call has to come before the first add().
    QVBoxLayout *form = nullptr;
    // Captures by reference, which is fine only because add() and section() are called inside this
    // constructor. A lambda handed to connect() must not capture these locals that way.
    auto add = [&](const QString &key, SettingSwitch::Getter get, SettingSwitch::Setter set,
                   SettingSwitch::Signal changed, const QString &title, const QString &description) {
        SettingSwitch *row = SettingSwitch::bind(settings, get, set, changed, title, description, this);
        row->setObjectName(key);
        // The same key serves as object name and as what switchFor() looks up, so renaming one
        // here changes both.
        m_switches.append({ key, row });
        form->addWidget(row);
        return row;
    };
    auto section = [&](const QString &header) { form = FormStyle::groupedSection(column, header, this); };

    section(tr("After a session"));
    add(QStringLiteral("breadcrumbs"), &SettingsStore::breadcrumbs, &SettingsStore::setStoredBreadcrumbs,
        &SettingsStore::storedBreadcrumbsChanged, tr("Leave a breadcrumb"),
        tr("When a session ends: Done, Partly or Not really, plus one line for the next step. Next time the task "
           "field offers to pick up right there."));

    section(tr("Breaks"));
    add(QStringLiteral("jarAtBreak"), &SettingsStore::jarAtBreak, &SettingsStore::setStoredJarAtBreak,
        &SettingsStore::storedJarAtBreakChanged, tr("Sort the jar on breaks"),
        tr("When a break starts and the jar has things in it, I bring them up so you can deal with them then, "
           "not mid-session."));
    add(QStringLiteral("breakCoach"), &SettingsStore::breakCoach, &SettingsStore::setStoredBreakCoach,
        &SettingsStore::storedBreakCoachChanged, tr("Break coach"),
        tr("Suggests a real break (water, stretch, look far away) and notices when the break is just more "
           "YouTube. I watch the front app during breaks for this."));

    section(tr("Allowed distractions"));
    add(QStringLiteral("allowedWindowsOn"), &SettingsStore::allowedWindowsOn, &SettingsStore::setStoredAllowedWindowsOn,
        &SettingsStore::storedAllowedWindowsOnChanged, tr("Allowed times"),
        tr("Give a distraction a slot, like Reddit from 12:30 to 13:00. Inside it, it doesn't count. Outside it, "
           "I'll tell you when it opens."));
    // Hidden, not emptied: the slots stay stored while the switch is off.
    m_allowed = new AllowedWindowsEditor(settings, this);
    // The signal reports later changes only, so the starting visibility is set by hand from the
    // store.
    m_allowed->setVisible(settings.allowedWindowsOn());
    connect(&settings, &SettingsStore::storedAllowedWindowsOnChanged, m_allowed, &QWidget::setVisible);
    form->addWidget(m_allowed);

    section(tr("While you work"));
    add(QStringLiteral("stuckCheck"), &SettingsStore::stuckCheck, &SettingsStore::setStoredStuckCheck,
        &SettingsStore::storedStuckCheckChanged, tr("Notice when I'm stuck"),
        tr("Work app in front, mouse moving, nothing typed for a while: “Stuck? Say it out loud, or make the "
           "step smaller.” Only keyboard timing is read, never keys."));
    // A label and a pair of step buttons: the label always tells the stored value, even one
    // outside the steps' range, which a spin box would show clamped.
    m_stepper = new QWidget(this);
    m_stepper->setObjectName(QStringLiteral("stuckMinutes"));
    auto *line = new QHBoxLayout(m_stepper);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    m_stepperLabel = new QLabel(m_stepper);
    m_stepperLabel->setTextFormat(Qt::PlainText);
    line->addWidget(m_stepperLabel);
    line->addSpacing(6);
    m_down = new QToolButton(m_stepper);
    m_down->setText(QStringLiteral("−"));
    m_down->setAccessibleName(tr("Fewer minutes"));
    m_up = new QToolButton(m_stepper);
    m_up->setText(QStringLiteral("+"));
    m_up->setAccessibleName(tr("More minutes"));
    line->addWidget(m_down);
    line->addWidget(m_up);
    // Takes the spare width, so the buttons stay beside the label.
    line->addStretch(1);
    form->addWidget(m_stepper);
    // Copied into both click connections, so it holds only the pane's pointer and reads the stored
    // minutes afresh at each click.
    auto step = [this](int by) {
        const int next = steppedStuckMinutes(m_settings.stuckMinutes(), by);
        // Nothing is written when clamping gives back the same number, as a step up from 20 does.
        // The label isn't touched here: it changes through followStuck().
        if (next != m_settings.stuckMinutes())
            m_settings.setStuckMinutes(next);
    };
    connect(m_down, &QToolButton::clicked, this, [step] { step(-1); });
    connect(m_up, &QToolButton::clicked, this, [step] { step(+1); });
    connect(&settings, &SettingsStore::stuckMinutesChanged, this, &CoachingPane::followStuck);
    // The check matters too, since it decides whether the stepper is enabled.
    connect(&settings, &SettingsStore::storedStuckCheckChanged, this, &CoachingPane::followStuck);
    // Fills in the label and button states for the first time; it needs the label and both buttons
    // to exist already.
    followStuck();

    section(tr("Insights"));
    add(QStringLiteral("patterns"), &SettingsStore::patterns, &SettingsStore::setStoredPatterns,
        &SettingsStore::storedPatternsChanged, tr("Weekly patterns"),
        tr("When you drift most, your roughest weekday, where drifts start, and your best hours. Built from "
           "hourly totals and app names, nothing else."));
    add(QStringLiteral("taskKinds"), &SettingsStore::taskKinds, &SettingsStore::setStoredTaskKinds,
        &SettingsStore::storedTaskKindsChanged, tr("Deep vs. shallow work"),
        tr("Tag sessions and plan items as Deep or Shallow. I learn your best hours for deep work and say so "
           "when you start one at a bad time."));

    column->addStretch(1);
}

QString CoachingPane::stuckLabel(int minutes)
{
    return tr("After %1 minutes without typing").arg(minutes);
}

// Clamps after adding, so a stored 30 stepped down becomes 29 and then 20, while 1 stepped up
// becomes 2 and then 3.
int CoachingPane::steppedStuckMinutes(int minutes, int step)
{
    return SettingRanges::stuckMinutes.clamp(minutes + step);
}

// Compares keys exactly, in the order the switches were added, and gives null for an unknown key,
// so callers have to check.
SettingSwitch *CoachingPane::switchFor(const QString &key) const
{
    for (const auto &[name, row] : m_switches) {
        if (name == key)
            return row;
    }
    return nullptr;
}

void CoachingPane::followStuck()
{
    const int minutes = m_settings.stuckMinutes();
    m_stepperLabel->setText(stuckLabel(minutes));
    // The steps say where the value stands; a screen reader speaks the change on the step that
    // has the keyboard.
    for (QToolButton *button : { m_down, m_up }) {
        // A toggled check also leads here with the minutes unchanged; the description is then left
        // as it is.
        if (button->accessibleDescription() != m_stepperLabel->text())
            button->setAccessibleDescription(m_stepperLabel->text());
    }
    // The value stays stored while the check is off; only the steps are unavailable.
    m_stepper->setEnabled(m_settings.stuckCheck());
    // Strict comparisons switch off the step that would lead nowhere: down at 3, up at 20. With a
    // stored 30 only down works, which leads back into the range.
    m_down->setEnabled(minutes > SettingRanges::stuckMinutes.low);
    m_up->setEnabled(minutes < SettingRanges::stuckMinutes.high);
}
