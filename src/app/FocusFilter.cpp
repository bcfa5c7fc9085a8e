#include "app/FocusFilter.h"

#include "engine/AppModel.h"
#include "platform/DesktopQuiet.h"
#include "storage/SettingsStore.h"

FocusFilter::FocusFilter(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(&model)
{
    // Switched on, the filter in force now is taken up; switched off, the model lets it go.
    connect(&model.settings(), &SettingsStore::storedFocusFilterChanged, this, [this] { apply(); });
}

FocusFilter::~FocusFilter() = default;

void FocusFilter::applyFromScript(bool workHours, bool quiet)
{
    m_scriptWork = workHours;
    m_scriptQuiet = quiet;
    apply();
}

QString FocusFilter::displayTitle(bool workHours, bool quiet)
{
    if (quiet)
        return QStringLiteral("Quiet");
    if (workHours)
        return QStringLiteral("Work hours");
    return QStringLiteral("No change");
}

bool FocusFilter::quiet() const
{
    return m_scriptQuiet || m_desktopQuiet;
}

void FocusFilter::syncCurrent(std::unique_ptr<DesktopQuiet> desktop)
{
    m_desktop = std::move(desktop);
    if (!m_desktop)
        return;
    connect(m_desktop.get(), &DesktopQuiet::quietChanged, this, &FocusFilter::desktopChanged);
    if (m_desktop->isReady())
        firstReading();
    else
        connect(m_desktop.get(), &DesktopQuiet::ready, this, &FocusFilter::firstReading, Qt::SingleShotConnection);
}

void FocusFilter::firstReading()
{
    const std::optional<bool> read = m_desktop->quiet();
    // Nothing readable: nothing changes.
    if (!read)
        return;
    m_desktopQuiet = *read;
    // With the setting off the launch read leaves the model alone; the value is kept for when
    // the user switches it on.
    if (m_model && m_model->settings().focusFilter())
        apply();
}

void FocusFilter::desktopChanged()
{
    const bool quiet = m_desktop->quiet().value_or(false);
    if (quiet == m_desktopQuiet)
        return;
    m_desktopQuiet = quiet;
    apply();
}

void FocusFilter::apply()
{
    if (!m_model)
        return;
    m_model->applyFocusFilter(m_scriptWork, quiet(), m_scriptQuiet && !m_desktopQuiet);
    emit applied(m_scriptWork, quiet());
}
