// The settings window on a real X server: opened from the tray menu, a running xterm picked from
// the open windows into the distracting applications, and a session that then counts that
// window as a distraction; launch at login switched on and off through the autostart file.
#include "X11TestSupport.h"

#include "app/StatusItemController.h"
#include "app/WindowManager.h"
#include "engine/EngineFakes.h"
#include "platform/linux/AutostartEntry.h"
#include "platform/Platform.h"
#include "platform/fake/FakeStatusIcon.h"
#include "settings/AppListEditor.h"
#include "settings/FocusPane.h"
#include "settings/GeneralPane.h"
#include "settings/SettingsView.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>

class TestX11SettingsFocus : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!X11Test::skipReason().isEmpty())
            QSKIP(X11Test::skipReason().constData());
        if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
            QSKIP("needs xterm");
    }

    void anOpenXtermBecomesADistraction()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        model.setPanels(&rig.panels);
        FakeStatusIcon icon;
        StatusItemController item(model, icon);
        model.setStatusItem(&item);
        WindowManager::shared().setModel(&model);
        const auto release = qScopeGuard([] { WindowManager::shared().setModel(nullptr); });
        model.settings().setDistractingApps({});

        // The title is the test's own: no shell runs in the terminal (a user's ~/.bashrc sets the
        // title at each prompt), and title changes are refused all the same.
        QProcess xterm;
        xterm.start(QStringLiteral("xterm"),
            { QStringLiteral("-title"), QStringLiteral("zy-e2e-xterm"), QStringLiteral("-xrm"),
                QStringLiteral("XTerm*allowTitleOps: false"), QStringLiteral("-e"), QStringLiteral("sleep"),
                QStringLiteral("600") });
        QVERIFY(xterm.waitForStarted(5000));
        const auto stop = qScopeGuard([&xterm] {
            xterm.kill();
            xterm.waitForFinished(2000);
        });
        // The real front window tells which application the xterm is.
        Platform platform = Platform::create();
        FrontWindowInfo front;
        QTRY_VERIFY_WITH_TIMEOUT(
            (front = platform.frontWindow->current()).title == std::optional(QStringLiteral("zy-e2e-xterm")), 10000);
        QVERIFY(!front.appId.isEmpty());

        // Settings… from the tray menu, then the Focus pane.
        QMenu *menu = item.trayMenu();
        QVERIFY(menu);
        QAction *settings = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text().remove(QLatin1Char('&')) == QStringLiteral("Settings…"))
                settings = action;
        }
        QVERIFY(settings);
        settings->trigger();
        // The menu runs its items once it has closed.
        QTRY_VERIFY(WindowManager::shared().settingsWindow());
        QWidget *window = WindowManager::shared().settingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        SettingsView *view = WindowManager::shared().settingsView();
        model.setSettingsPane(SettingsPane::focus);
        auto *pane = qobject_cast<FocusPane *>(view->form());
        QVERIFY(pane);

        // The menu offers the xterm from the windows open now (real client list); picking it adds it.
        AppListEditor *distracting = pane->distractingApps();
        QMenu *add = distracting->addMenu();
        emit add->aboutToShow();
        QAction *offered = nullptr;
        for (QAction *action : add->actions()) {
            if (!action->isSeparator() && action->text() != QStringLiteral("Choose from Applications…")
                && action->text().remove(QLatin1Char('&')).compare(front.appName.isEmpty() ? front.appId : front.appName,
                       Qt::CaseInsensitive) == 0)
                offered = action;
        }
        QVERIFY2(offered, qPrintable(front.appId + QStringLiteral(" / ") + front.appName));
        offered->trigger();
        QCOMPARE(model.settings().distractingApps().size(), 1);
        QCOMPARE(model.settings().distractingApps().first().bundleID, front.appId);
        window->close();
        QTRY_VERIFY(!window->isVisible());

        // A session: the xterm in front counts as a distraction.
        model.startSession(QStringLiteral("Write the report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed,
            std::nullopt);
        QVERIFY(model.phase() == Phase::focus);
        rig.front.activate(front);
        rig.clock.advance(1);
        model.tick();
        QVERIFY(model.relevance().isDistracting());
    }

    void launchAtLoginWritesTheAutostartEntry()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        WindowManager::shared().setModel(&model);
        const auto release = qScopeGuard([] { WindowManager::shared().setModel(nullptr); });
        model.setSettingsPane(SettingsPane::general);
        WindowManager::shared().showSettings();
        QWidget *window = WindowManager::shared().settingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *pane = qobject_cast<GeneralPane *>(WindowManager::shared().settingsView()->form());
        QVERIFY(pane);
        const QString path = rig.storage.root() + QStringLiteral("/config/autostart/zy.desktop");
        // Read on another thread: off once the reading is in.
        QTRY_COMPARE_WITH_TIMEOUT(pane->launchAtLogin()->checkState(), Qt::Unchecked, 10000);

        QTest::mouseClick(pane->launchAtLogin(), Qt::LeftButton, {}, QPoint(8, pane->launchAtLogin()->height() / 2));
        QVERIFY(pane->launchAtLogin()->isChecked());
        // Written on another thread: the home may stand on a slow disk.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000);
        QFile entry(path);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        entry.close();
        QVERIFY(text.contains("Exec=" + AutostartEntry::execValue({ QCoreApplication::applicationFilePath() }).toUtf8()));
        QVERIFY(pane->launchError()->isHidden());

        QTest::mouseClick(pane->launchAtLogin(), Qt::LeftButton, {}, QPoint(8, pane->launchAtLogin()->height() / 2));
        QVERIFY(!pane->launchAtLogin()->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(path), 10000);
        window->close();
    }
};

int main(int argc, char *argv[])
{
    int status = 0;
    if (X11Test::handOff(argc, argv, &status))
        return status;
    if (X11Test::skipReason().isEmpty())
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestX11SettingsFocus test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestX11SettingsFocus.moc"
