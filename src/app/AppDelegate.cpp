#include "app/AppDelegate.h"

#include "app/Automation.h"
#include "app/FocusFilter.h"
#include "app/HotKey.h"
#include "app/MainMenu.h"
#include "app/StatusItemController.h"
#include "app/WindowManager.h"
#include "engine/AppModel.h"
#include "panels/FloatingPanel.h"
#include "panels/PanelCoordinator.h"
#include "platform/AppInstance.h"
#include "platform/DesktopQuiet.h"
#include "platform/GlobalHotKeys.h"
#include "platform/KeyboardLayout.h"
#include "platform/MotionPreference.h"
#include "platform/PanelWindows.h"
#include "platform/SessionEnd.h"
#include "platform/StatusIcon.h"
#include "snapshots/Snapshotter.h"
#include "storage/SettingsStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QMenu>
#include <QTimer>
#include <QUrl>
#include <QWidget>

Q_LOGGING_CATEGORY(lcLinks, "zy.links")

namespace {

// A refusal is said once a minute at most for each reason: a script repeating a bad call must
// not flood the log. Nothing of the link itself is written.
void sayRefused(qsizetype count, const QString &why)
{
    static QHash<QString, QElapsedTimer> said;
    if (count == 0)
        return;
    QElapsedTimer &since = said[why];
    if (since.isValid() && !since.hasExpired(60000))
        return;
    since.start();
    qCWarning(lcLinks).noquote() << "zy:// links refused:" << count << "(" + why + ")";
}

} // namespace

AppDelegate::Launch AppDelegate::Launch::live(const QStringList &arguments)
{
    Launch launch;
    launch.arguments = arguments;
    launch.environment = QProcessEnvironment::systemEnvironment();
    launch.makeStatusIcon = [] { return StatusIcon::create(); };
    launch.makeInstance = [] { return AppInstance::create(); };
    launch.makeSessionEnd = [] { return SessionEnd::create(); };
    launch.makeMotionPreference = [] { return MotionPreference::create(); };
    launch.makeDesktopQuiet = [] { return DesktopQuiet::create(); };
    launch.makePanelWindows = [] { return PanelWindows::create(); };
    launch.makeHotKeys = [] {
        // Key names come from the keyboard the hot keys are grabbed on.
        KeyCombo::setLayout(KeyboardLayout::create());
        return GlobalHotKeys::create();
    };
    launch.snapshot = [](const QString &directory) { return Snapshotter::run(directory); };
    launch.quit = [] { QCoreApplication::quit(); };
    return launch;
}

QString AppDelegate::snapshotFolder(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--snapshot"));
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

AppDelegate::AppDelegate(Launch launch, QObject *parent)
    : QObject(parent)
    , m_launch(std::move(launch))
{ }

AppDelegate::~AppDelegate()
{
    m_focusFilter.reset();
    // The controller and its popover, and the panels, go before the icon and the model they use.
    m_status.reset();
    if (m_model)
        m_model->setPanels(nullptr);
    m_panels.reset();
    if (m_panelWindows && FloatingPanel::windows() == m_panelWindows.get())
        FloatingPanel::setWindows(nullptr);
    m_panelWindows.reset();
    m_statusIcon.reset();
    m_menus.clear();
}

std::unique_ptr<AppInstance> AppDelegate::releaseInstance()
{
    return std::move(m_instance);
}

AppDelegate::Outcome AppDelegate::applicationDidFinishLaunching()
{
    // Under a test runner the program only idles: no menu, no model, no tray item.
    if (m_launch.environment.contains(QStringLiteral("XCTestConfigurationFilePath")))
        return Outcome::testHost;

    // "--snapshot DIR" renders the screenshots and quits; a trailing "--snapshot" is ignored.
    const QStringList &arguments = m_launch.arguments;
    if (const QString folder = snapshotFolder(arguments); !folder.isEmpty()) {
        if (m_launch.snapshot)
            m_failure = m_launch.snapshot(folder);
        return m_failure.isEmpty() ? Outcome::snapshot : Outcome::snapshotFailed;
    }

    // One Zy per session: a second launch hands its links (or a plain reopen) over and leaves.
    QStringList links;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i).startsWith(QLatin1String("zy:"), Qt::CaseInsensitive))
            links << arguments.at(i);
    }
    if (m_launch.makeInstance)
        m_instance = m_launch.makeInstance();
    if (m_instance) {
        switch (m_instance->claim(links)) {
        case AppInstance::Claim::forwarded:
            if (const qsizetype leftOut = m_instance->linksLeftOut(); leftOut > 0) {
                m_failure = AppInstance::linksRefused(leftOut);
                return Outcome::forwardedInPart;
            }
            return Outcome::forwarded;
        case AppInstance::Claim::alreadyRunning:
            m_failure = QStringLiteral("ZU! is already running.");
            return Outcome::alreadyRunning;
        case AppInstance::Claim::notAnswering:
            m_failure = QStringLiteral("ZU! is already running but does not answer.");
            return Outcome::notAnswering;
        case AppInstance::Claim::lockFailed:
            m_failure = m_instance->claimProblem();
            return Outcome::lockFailed;
        case AppInstance::Claim::primary:
            break;
        }
        connect(m_instance.get(), &AppInstance::linksReceived, this, &AppDelegate::openURLs);
        connect(m_instance.get(), &AppInstance::reopenRequested, this, &AppDelegate::reopen);
        // Scripts' actions pass the same gate as links; the Focus filter only needs the filter.
        m_instance->setCommandHandler(&Automation::runCommand);
        connect(m_instance.get(), &AppInstance::focusFilterRequested, this, [this](bool workHours, bool quiet) {
            if (m_focusFilter)
                m_focusFilter->applyFromScript(workHours, quiet);
        });
    }

    // Updates come from the package manager: there is no updater to start.

    MainMenu::install(*this);

    m_model = m_launch.makeModel();
    AppModel::setShared(m_model.get());

    // The floating panels, right after the model: it asks them for every card and bubble. Each
    // panel's window is only made the first time it shows.
    if (m_launch.makePanelWindows)
        m_panelWindows = m_launch.makePanelWindows();
    if (m_panelWindows)
        FloatingPanel::setWindows(m_panelWindows.get());
    m_panels = std::make_unique<PanelCoordinator>(*m_model);
    m_model->setPanels(m_panels.get());

    m_statusIcon = m_launch.makeStatusIcon();
    m_status = std::make_unique<StatusItemController>(*m_model, *m_statusIcon);
    m_status->refresh();
    m_statusIcon->show();

    m_model->setStatusItem(m_status.get());
    WindowManager::shared().setModel(m_model.get());

    // The desktop's reduce-motion setting, now and as it changes. Asked a moment after the event
    // loop has started: the answer may need gsettings to run or the settings portal to reply, and
    // the tray icon should be docked by then. The eyes' first blink is seconds away.
    QTimer::singleShot(motionDelayMs, this, [this] {
        if (m_launch.makeMotionPreference)
            m_motion = m_launch.makeMotionPreference();
        if (!m_motion)
            return;
        m_model->setReduceMotion(m_motion->reduceMotion());
        connect(m_motion.get(), &MotionPreference::reduceMotionChanged, m_model.get(),
            [model = m_model.get()](bool reduce) { model->setReduceMotion(reduce); });
    });

    m_model->start();

    // The desktop's "do not disturb" and scripts' requests reach the model through here.
    m_focusFilter = std::make_unique<FocusFilter>(*m_model);
    // The launch read: the desktop answers later, and the launch does not wait for it.
    m_focusFilter->syncCurrent(m_launch.makeDesktopQuiet ? m_launch.makeDesktopQuiet() : nullptr);

    subscribe();

    // Quit from the menu, a termination signal or the end of the session: save first.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        applicationWillTerminate();
        // The last saves: the quit's wait for them and for the bus comes after, and nothing the
        // model does meanwhile may ask for another.
        if (m_model)
            m_model->stopTicking();
    });
    if (m_launch.makeSessionEnd)
        m_sessionEnd = m_launch.makeSessionEnd();
    if (m_sessionEnd) {
        connect(m_sessionEnd.get(), &SessionEnd::saveRequested, this, &AppDelegate::applicationWillTerminate);
        connect(m_sessionEnd.get(), &SessionEnd::quitRequested, this, [this] {
            applicationWillTerminate();
            if (m_launch.quit)
                m_launch.quit();
        });
    }

    // A settings file the disk failed to read is not a new user's: the notice says what
    // happened, and answers to onboarding could not be saved anyway.
    const bool newUser = !m_model->settings().hasOnboarded() && !m_model->settings().fileNotRead();
    if (newUser || arguments.contains(QStringLiteral("--onboarding")))
        WindowManager::shared().showOnboarding();

    // Links this launch was started with.
    if (!links.isEmpty())
        openURLs(links);

    return Outcome::running;
}

void AppDelegate::subscribe()
{
    // The tray item is always the program's only presence, whatever a stored "showDockIcon"
    // value says.

    // The hot keys follow the shortcut map, and none is held while a new one is being recorded
    // (the recorder needs the keys itself).
    SettingsStore &settings = m_model->settings();
    AppModel *model = m_model.get();
    connect(&settings, &SettingsStore::shortcutsChanged, this, [this, model](const ShortcutMap &shortcuts) {
        registerHotKeys(model->recordingShortcut() ? ShortcutMap() : shortcuts);
    });
    connect(model, &AppModel::recordingShortcutChanged, this, [this, model, &settings] {
        registerHotKeys(model->recordingShortcut() ? ShortcutMap() : settings.shortcuts());
    });
    registerHotKeys(model->recordingShortcut() ? ShortcutMap() : settings.shortcuts());
    // The card key comes and goes with the cards.
    connect(m_panels.get(), &PanelCoordinator::cardsChanged, this, &AppDelegate::holdCardKey);

    // Desktop notifications need no permission here: switching them on asks nothing.
}

void AppDelegate::registerHotKeys(const ShortcutMap &shortcuts)
{
    m_hotKeys = shortcuts;
    // Every old key goes before any new one is taken, so a combination kept never clashes with
    // itself; the map comes before the card key.
    m_cardKey.reset();
    m_registeredKeys.clear();
    if (!m_keyLayer && m_launch.makeHotKeys)
        m_keyLayer = m_launch.makeHotKeys();

    QList<ShortcutAction> failed;
    for (const ShortcutAction action : allCases<ShortcutAction>()) {
        const auto bound = shortcuts.constFind(action);
        if (bound == shortcuts.constEnd())
            continue;
        const auto fire = [delegate = QPointer<AppDelegate>(this), action] {
            if (delegate && delegate->m_model)
                delegate->m_model->perform(action);
        };
        auto key = m_keyLayer ? HotKey::create(*m_keyLayer, bound->keyCode, bound->modifiers, fire) : nullptr;
        if (key)
            m_registeredKeys.push_back(std::move(key));
        else
            failed.append(action);
    }
    // The recorder is being shown the current failures; they stay until recording ends.
    if (m_model && !m_model->recordingShortcut())
        m_model->setHotKeyFailures(failed);
    holdCardKey();
}

void AppDelegate::holdCardKey()
{
    const KeyCombo combo = cardKey();
    // Not while a shortcut is being recorded (the recorder needs the keys), nor over an action
    // of the user's own.
    const bool wanted = m_panels && m_panels->cardUp() && m_model && !m_model->recordingShortcut()
        && !m_hotKeys.values().contains(combo);
    if (!wanted) {
        m_cardKey.reset();
        return;
    }
    if (m_cardKey)
        return;
    if (!m_keyLayer && m_launch.makeHotKeys)
        m_keyLayer = m_launch.makeHotKeys();
    // Refused (another program holds it), it is asked for again with the next card.
    if (m_keyLayer) {
        m_cardKey = HotKey::create(*m_keyLayer, combo.keyCode, combo.modifiers, [delegate = QPointer<AppDelegate>(this)] {
            if (delegate && delegate->m_panels)
                delegate->m_panels->reachCard();
        });
    }
}

void AppDelegate::applicationWillTerminate()
{
    if (m_model)
        m_model->persistAll();
}

void AppDelegate::openURLs(const QStringList &links)
{
    if (!m_model)
        return;
    // The same bounds as a script's call: a few links at a time, each of a size that can carry
    // a task or thought the command line would take.
    qsizetype refused = 0;
    QString why;
    for (qsizetype i = 0; i < links.size(); ++i) {
        if (i == ExternalCommand::mostLinksAtOnce) {
            refused += links.size() - i;
            why = QStringLiteral("more than ") + QString::number(ExternalCommand::mostLinksAtOnce)
                + QStringLiteral(" at once");
            break;
        }
        const QString &link = links.at(i);
        if (link.size() > ExternalCommand::longestLink) {
            ++refused;
            why = QStringLiteral("longer than ") + QString::number(ExternalCommand::longestLink)
                + QStringLiteral(" characters");
            continue;
        }
        const QUrl url(link);
        QString refusal;
        if (!ExternalCommand::fromUrl(url, &refusal) && !refusal.isEmpty()) {
            ++refused;
            why = refusal;
        }
        m_model->handle(url);
    }
    sayRefused(refused, why);
}

void AppDelegate::reopen()
{
    if (m_status)
        m_status->open(Route::main);
}

void AppDelegate::openSettings()
{
    if (!m_model)
        return;
    if (StatusItemView *item = m_model->statusItem())
        item->close();
    WindowManager::shared().showSettings();
}

void AppDelegate::hideWindows()
{
    if (m_status)
        m_status->close();
    // The popover fades out by itself.
    const QWidget *popover = m_status ? m_status->panel() : nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window != popover && !qobject_cast<QMenu *>(window))
            window->hide();
    }
}

void AppDelegate::adoptMenus(const QList<QMenu *> &menus)
{
    m_menus.clear();
    for (QMenu *menu : menus)
        m_menus.emplace_back(menu);
}

QList<QMenu *> AppDelegate::menus() const
{
    QList<QMenu *> menus;
    for (const auto &menu : m_menus)
        menus << menu.get();
    return menus;
}
