#include "settings/GeneralPane.h"

#include "engine/AppModel.h"
#include "platform/LoginItem.h"
#include "settings/FormGroup.h"
#include "settings/FormStyle.h"
#include "settings/SettingsFacilities.h"
#include "settings/StoreBinding.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

GeneralPane::GeneralPane(AppModel &model, QWidget *parent)
    : QWidget(parent)
{
    SettingsStore &store = model.settings();
    QVBoxLayout *column = FormGroup::fill(this);

    QVBoxLayout *rows = FormGroup::section(column, QString());
    m_launch = FormGroup::switchRow(rows, QStringLiteral("launchAtLogin"), QStringLiteral("Launch at login"));
    showLaunch(std::nullopt);
    readLaunch();
    m_error = FormStyle::caption(QString(), this);
    m_error->setObjectName(QStringLiteral("launchError"));
    // Red in a light and a dark theme alike.
    m_error->setStyleSheet(QStringLiteral("color: #d7261e;"));
    m_error->hide();
    rows->addWidget(m_error);
    connect(m_launch, &QCheckBox::stateChanged, this, &GeneralPane::launchChanged);

    // No taskbar switch: Zy lives in the tray, and its windows stay out of the taskbar either way.
    StoreBinding::toggle(
        FormGroup::switchRow(rows, QStringLiteral("showTimerInMenuBar"), QStringLiteral("Show timer in the tray")),
        store, &SettingsStore::showTimerInMenuBar, &SettingsStore::setShowTimerInMenuBar,
        &SettingsStore::showTimerInMenuBarChanged);
    StoreBinding::toggle(
        FormGroup::switchRow(rows, QStringLiteral("notificationsEnabled"), QStringLiteral("Notifications"),
            QStringLiteral("Session done and break over, in the notification area too.")),
        store, &SettingsStore::notificationsEnabled, &SettingsStore::setNotificationsEnabled,
        &SettingsStore::notificationsEnabledChanged);
    StoreBinding::toggle(
        FormGroup::switchRow(rows, QStringLiteral("sessionSounds"), QStringLiteral("Start / end sounds")), store,
        &SettingsStore::sessionSounds, &SettingsStore::setSessionSounds, &SettingsStore::sessionSoundsChanged);
}

void GeneralPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    readLaunch();
}

void GeneralPane::readLaunch()
{
    SettingsFacilities::loginItem().readEnabled(this, [this, asked = m_changes](std::optional<bool> on) {
        // One that was never made tells nothing; the change under way answers for itself. A
        // reading asked before a change is older than what that change made, so it is taken only
        // while the switch knows nothing newer: after a change that failed, or before any answer.
        if (on && !m_changing && (asked == m_changes || !m_system))
            showLaunch(*on);
    });
}

void GeneralPane::showLaunch(std::optional<bool> on)
{
    m_system = on;
    const QSignalBlocker quiet(m_launch);
    if (!on) {
        // Neither on nor off: the entry is not read yet.
        m_launch->setCheckState(Qt::PartiallyChecked);
        return;
    }
    m_launch->setCheckState(*on ? Qt::Checked : Qt::Unchecked);
    m_launch->setTristate(false);
}

void GeneralPane::launchChanged(int state)
{
    if (state == Qt::PartiallyChecked)
        return;
    // Switched from "not known yet": on or off from now on, as for any box.
    m_launch->setTristate(false);
    const bool on = state == Qt::Checked;
    m_wanted = on;
    if (!m_changing)
        change(on);
}

void GeneralPane::change(bool on)
{
    m_changing = true;
    ++m_changes;
    SettingsFacilities::loginItem().changeEnabled(on, this, [this, on](const std::optional<QString> &failure) {
        m_changing = false;
        if (!failure) {
            m_system = on;
            m_error->clear();
            m_error->hide();
            // Toggled again meanwhile: that change now.
            if (m_wanted != on)
                change(m_wanted);
            return;
        }
        m_error->setText(*failure);
        m_error->show();
        // Not made: the switch goes back to what the system was known to have (not known yet,
        // when it was never read), until the entry is read again.
        m_wanted = m_system.value_or(!on);
        showLaunch(m_system);
        readLaunch();
    });
}
