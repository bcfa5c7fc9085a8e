#pragma once

#include "storage/KeyCombo.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class AppInstance;
class AppModel;
class DesktopQuiet;
class FocusFilter;
class GlobalHotKeys;
class HotKey;
class MotionPreference;
class PanelCoordinator;
class PanelWindows;
class QMenu;
class SessionEnd;
class StatusIcon;
class StatusItemController;

// The program's start and its life-cycle answers: builds the model and the tray item in a fixed
// order, ties the settings to the desktop, answers links, a second launch and the session's end.
// Held by main() for the life of the process; owns everything it builds.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // What the launch reads and where it gets the platform's pieces; tests hand in fakes.
    struct Launch
    {
        QStringList arguments;
        QProcessEnvironment environment;
        // The model over the shared settings, on the platform's facilities.
        std::function<std::unique_ptr<AppModel>()> makeModel;
        std::function<std::unique_ptr<StatusIcon>()> makeStatusIcon;
        std::function<std::unique_ptr<AppInstance>()> makeInstance;
        std::function<std::unique_ptr<SessionEnd>()> makeSessionEnd;
        std::function<std::unique_ptr<MotionPreference>()> makeMotionPreference;
        // The desktop's Do Not Disturb, for the Focus filter; none leaves scripts as its only source.
        std::function<std::unique_ptr<DesktopQuiet>()> makeDesktopQuiet;
        // How the floating panels speak to the desktop; none leaves them plain windows.
        std::function<std::unique_ptr<PanelWindows>()> makePanelWindows;
        // The desktop's global hot keys; none means every bound shortcut is reported as failed.
        std::function<std::unique_ptr<GlobalHotKeys>()> makeHotKeys;
        // Writes the screenshots; answers what went wrong in one line, empty when all went well.
        std::function<QString(const QString &directory)> snapshot;
        std::function<void()> quit;

        // The real pieces of this desktop for everything but the model.
        static Launch live(const QStringList &arguments);
    };

    // How long after the launch the desktop's reduce-motion setting is first read.
    static constexpr int motionDelayMs = 300;

    enum class Outcome {
        testHost, // started under a test runner: nothing built
        snapshot, // the screenshots are written: quit
        snapshotFailed, // the screenshots could not be written: say why (failure()) and quit
        forwarded, // another instance runs and got the links: quit
        forwardedInPart, // another instance runs and got some of the links: say how many not (failure()), quit
        alreadyRunning, // another instance runs and cannot be reached: say so and quit
        notAnswering, // another instance runs and did not take the links: say so and quit
        lockFailed, // the lock cannot be taken: say why (failure()) and quit, touching nothing
        running // everything is built: run the event loop
    };

    // The folder of "--snapshot DIR"; empty when the arguments ask for no screenshots (a
    // trailing "--snapshot" asks for none).
    static QString snapshotFolder(const QStringList &arguments);

    explicit AppDelegate(Launch launch, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence. Its outcome tells main() whether to run the event loop.
    Outcome applicationDidFinishLaunching();
    // Why the launch ended without running, as one line for the terminal; empty otherwise.
    const QString &failure() const { return m_failure; }
    // Saves what is unsaved; nothing without a model.
    void applicationWillTerminate();
    // zy:// links, each handed to the model in the given order; dropped without a model. Only
    // the first ExternalCommand::mostLinksAtOnce are taken, none longer than longestLink; what
    // is refused (also for its task or thought) is logged.
    void openURLs(const QStringList &links);
    // The user opened Zy again: the popover on its main page.
    void reopen();
    // "Settings…": closes the popover, then shows the settings window.
    void openSettings();
    // "Hide ZU!": the popover closes and every other window of Zy hides.
    void hideWindows();

    // Hands the single instance (and the lock it holds) over, for main() to let it go only after
    // everything else: the model, and the facilities the model ran on.
    std::unique_ptr<AppInstance> releaseInstance();

    AppModel *model() const { return m_model.get(); }
    StatusItemController *status() const { return m_status.get(); }
    StatusIcon *statusIcon() const { return m_statusIcon.get(); }
    PanelCoordinator *panels() const { return m_panels.get(); }
    FocusFilter *focusFilter() const { return m_focusFilter.get(); }
    // The hot keys last asked for (empty while a shortcut is being recorded).
    const ShortcutMap &hotKeys() const { return m_hotKeys; }

    // The main menus, owned here once installed.
    void adoptMenus(const QList<QMenu *> &menus);
    QList<QMenu *> menus() const;

private:
    // Replaces the registered global hot keys with the map's: the old ones are all given back
    // first, then each bound action is registered in case order. The refused ones become the
    // model's hotKeyFailures, except while a shortcut is being recorded.
    void registerHotKeys(const ShortcutMap &shortcuts);
    void subscribe();
    // Holds the card key while a card is up and nothing else has its combo, and gives it back
    // otherwise.
    void holdCardKey();

    Launch m_launch;
    QString m_failure;
    std::unique_ptr<AppInstance> m_instance;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<PanelWindows> m_panelWindows;
    std::unique_ptr<PanelCoordinator> m_panels;
    std::unique_ptr<StatusIcon> m_statusIcon;
    std::unique_ptr<StatusItemController> m_status;
    std::unique_ptr<MotionPreference> m_motion;
    std::unique_ptr<SessionEnd> m_sessionEnd;
    std::unique_ptr<FocusFilter> m_focusFilter;
    std::vector<std::unique_ptr<QMenu>> m_menus;
    ShortcutMap m_hotKeys;
    // The key layer outlives the hot keys registered on it.
    std::unique_ptr<GlobalHotKeys> m_keyLayer;
    std::vector<std::unique_ptr<HotKey>> m_registeredKeys;
    std::unique_ptr<HotKey> m_cardKey;
};
