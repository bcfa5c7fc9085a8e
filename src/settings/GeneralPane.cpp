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
    readLaunch();
    m_error = FormStyle::caption(QString(), this);
    m_error->setObjectName(QStringLiteral("launchError"));
    // Red in a light and a dark theme alike.
    m_error->setStyleSheet(QStringLiteral("color: #d7261e;"));
    m_error->hide();
    rows->addWidget(m_error);
    connect(m_launch, &QCheckBox::toggled, this, &GeneralPane::launchChanged);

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
        // A change asked for since is newer than this reading; one that was never made tells
        // nothing, and the switch stays as it is.
        if (on && !m_changing && asked == m_changes)
            showLaunch(*on);
    });
}

void GeneralPane::showLaunch(bool on)
{
    const QSignalBlocker quiet(m_launch);
    m_launch->setChecked(on);
}

void GeneralPane::launchChanged(bool on)
{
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
            m_error->clear();
            m_error->hide();
            // Toggled again meanwhile: that change now.
            if (m_wanted != on)
                change(m_wanted);
            return;
        }
        m_error->setText(*failure);
        m_error->show();
        // Not made: the switch goes back to what it showed, until the entry is read again.
        m_wanted = !on;
        showLaunch(!on);
        readLaunch();
    });
}
