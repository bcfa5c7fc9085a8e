// Settings and its file dialogs on a home that stands on a slow disk (a home on NFS or sshfs):
// opening the window, showing each pane and opening each dialog never has the main thread wait
// for the home. The home either holds every call (a disk that stopped answering) or answers each
// one after 50 ms (one that answers slowly).
#include "companion/views/FileDialogs.h"
#include "engine/EngineFakes.h"
#include "platform/FontLibrary.h"
#include "platform/ForeignFile.h"
#include "platform/fake/FakeOpenApplications.h"
#include "platform/linux/AutostartEntry.h"
#include "sensing/CalendarWatcher.h"
#include "settings/AppListEditor.h"
#include "settings/GeneralPane.h"
#include "settings/PrivacyPane.h"
#include "settings/SettingSwitch.h"
#include "settings/SettingsFacilities.h"
#include "settings/SettingsView.h"
#include "settings/WorkdayPane.h"

#include "SlowFolder.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <future>
#include <memory>

class TestSlowHome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyPaneOpensWithoutWaitingForTheHome_data();
    void everyPaneOpensWithoutWaitingForTheHome();
    void theLoginSwitchFollowsItsAnswers();
    void aJobNeverRunIsNoAnswer();
    void eachDialogOpensWithoutWaitingForTheHome_data();
    void eachDialogOpensWithoutWaitingForTheHome();

private:
    // The home slow from now on: held, or each call after `delayMs`.
    void slowHome(bool held, int delayMs);
    static void writeEntry(const QString &path, bool enabled);

    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_savedHome;
    QByteArray m_savedConfig;
    QString m_savedWorking;
    std::unique_ptr<AutostartEntry> m_login;
    FakeOpenApplications m_open;
};

void TestSlowHome::initTestCase()
{
    // What Zy's start does: the font library reads its folders once, before any home is slow.
    FontLibrary::settle();
    (void)QFontDatabase::families();
    // And what main() does: Qt's own settings file, which a file dialog would read, goes nowhere.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

void TestSlowHome::init()
{
    m_rig = std::make_unique<ModelRig>();
    m_model = &m_rig->build();
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral(".config/autostart"))));
    m_savedHome = qgetenv("HOME");
    m_savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(m_home->path()));
    // Started from the desktop, in the home; what Zy's start does then.
    m_savedWorking = QDir::currentPath();
    QDir::setCurrent(m_home->path());
    FileDialogs::leaveTheWorkingFolder();
    // The autostart entry in the home's configuration folder; the rig's stores stay in theirs.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->filePath(QStringLiteral(".config"))));
    m_login = std::make_unique<AutostartEntry>(QStringList { QStringLiteral("/usr/bin/zy") });
    SettingsFacilities::setLoginItem(m_login.get());
    SettingsFacilities::setOpenApplications(&m_open);
    WorkdayPane::setFolderChooser({});
}

void TestSlowHome::cleanup()
{
    SlowFolder::stopWatching();
    // A failing case leaves its dialog open: it goes before the next case.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(window))
            dialog->reject();
    }
    SettingsFacilities::setLoginItem(nullptr);
    SettingsFacilities::setOpenApplications(nullptr);
    m_login.reset();
    qputenv("HOME", m_savedHome);
    qputenv("XDG_CONFIG_HOME", m_savedConfig);
    QDir::setCurrent(m_savedWorking);
    m_rig.reset();
    m_home.reset();
}

void TestSlowHome::slowHome(bool held, int delayMs)
{
    SlowFolder::watch(m_home->path());
    SlowFolder::hold(held);
    SlowFolder::delayEach(delayMs);
}

void TestSlowHome::writeEntry(const QString &path, bool enabled)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(AutostartEntry::contents({ QStringLiteral("/usr/bin/zy") }));
    if (!enabled)
        file.write("Hidden=true\n");
}

void TestSlowHome::everyPaneOpensWithoutWaitingForTheHome_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("held") << true << 0;
    QTest::newRow("50 ms a call") << false << 50;
}

// Settings opened on General, then each pane in turn, while the home is slow: the main thread
// never looks at it, and the launch-at-login switch shows that the entry is not known yet until
// its reading, made on another thread, comes in, then the entry.
void TestSlowHome::everyPaneOpensWithoutWaitingForTheHome()
{
    QFETCH(bool, held);
    QFETCH(int, delayMs);
    writeEntry(AutostartEntry::filePath(), true);
    slowHome(held, delayMs);

    SettingsView view(*m_model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *general = qobject_cast<GeneralPane *>(view.form());
    QVERIFY(general);
    for (SettingsPane pane : allCases<SettingsPane>()) {
        m_model->setSettingsPane(pane);
        QCOMPARE(toString(view.shownPane()), toString(pane));
        QVERIFY2(SlowFolder::mainThreadLooks() == 0,
            qPrintable(
                toString(pane) + QStringLiteral(": ") + QString::fromLocal8Bit(SlowFolder::lastMainThreadCall())));
    }
    m_model->setSettingsPane(SettingsPane::general);
    general = qobject_cast<GeneralPane *>(view.form());
    QVERIFY(general);
    if (held) {
        QTRY_VERIFY(SlowFolder::heldLooks() > 0);
        // Not read yet: neither on nor off.
        QCOMPARE(general->launchAtLogin()->checkState(), Qt::PartiallyChecked);
        SlowFolder::hold(false);
    }
    QTRY_VERIFY_WITH_TIMEOUT(general->launchAtLogin()->isChecked(), 10000);
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
}

// Toggles made while the home is held are made one after another once it answers, and the
// switch ends where the last toggle left it, as the entry does; a failure shows and the switch
// goes back to what the entry says.
void TestSlowHome::theLoginSwitchFollowsItsAnswers()
{
    GeneralPane pane(*m_model);
    pane.show();
    slowHome(true, 0);
    pane.launchAtLogin()->click();
    pane.launchAtLogin()->click();
    pane.launchAtLogin()->click();
    QVERIFY(pane.launchAtLogin()->isChecked());
    QTRY_VERIFY(SlowFolder::heldLooks() > 0);
    SlowFolder::hold(false);
    // The last toggle made last: the entry is on (looked at from another thread: the main
    // thread's looks are counted).
    const auto entryOn
        = [] { return std::async(std::launch::async, [] { return AutostartEntry({}).isEnabled(); }).get(); };
    QTRY_VERIFY_WITH_TIMEOUT(entryOn(), 10000);
    QVERIFY(pane.launchError()->isHidden());
    QVERIFY(pane.launchAtLogin()->isChecked());
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
    SlowFolder::stopWatching();

    // A folder that cannot be made: the system's words, and the switch back to off. (A pane of
    // its own: the one above may not have heard its answer yet.)
    QVERIFY(QDir(m_home->filePath(QStringLiteral(".config/autostart"))).removeRecursively());
    writeEntry(m_home->filePath(QStringLiteral(".config/autostart")), false);
    GeneralPane refused(*m_model);
    refused.show();
    refused.launchAtLogin()->click();
    QVERIFY(refused.launchAtLogin()->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!refused.launchError()->isHidden(), 10000);
    QVERIFY(!refused.launchError()->text().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!refused.launchAtLogin()->isChecked(), 10000);
}

// With the home held and as much work waiting for it as may wait, the next reading and the next
// change are refused: a reading that was never made leaves the switch as it was, and a change
// that was never made is a failure, shown as one, with the switch back where it was.
void TestSlowHome::aJobNeverRunIsNoAnswer()
{
    writeEntry(AutostartEntry::filePath(), true);
    GeneralPane pane(*m_model);
    pane.show();
    QTRY_VERIFY_WITH_TIMEOUT(pane.launchAtLogin()->isChecked(), 10000);

    slowHome(true, 0);
    QObject jobs;
    int answered = 0;
    const auto lookAtHome = [this, &jobs, &answered] {
        ForeignFile::run([file = m_home->filePath(QStringLiteral("elsewhere"))] { return QFileInfo::exists(file); },
            &jobs, [&answered](std::optional<bool>) { ++answered; });
    };
    const auto letGo = qScopeGuard([&answered] {
        SlowFolder::hold(false);
        QTRY_COMPARE_WITH_TIMEOUT(answered, ForeignFile::threadsPerKind + ForeignFile::waitingPerKind, 30000);
    });
    // Every thread held first, so that what follows waits and none of it is taken meanwhile.
    for (int i = 0; i < ForeignFile::threadsPerKind; ++i)
        lookAtHome();
    QTRY_COMPARE_WITH_TIMEOUT(SlowFolder::heldLooks(), ForeignFile::threadsPerKind, 30000);
    for (int i = 0; i < ForeignFile::waitingPerKind; ++i)
        lookAtHome();

    // Shown again: read afresh, but not read at all. The entry's own answer comes after the
    // pane's, asked first.
    pane.hide();
    pane.show();
    std::optional<std::optional<bool>> read;
    m_login->readEnabled(&jobs, [&read](std::optional<bool> on) { read = on; });
    QTRY_VERIFY_WITH_TIMEOUT(read.has_value(), 10000);
    QCOMPARE(*read, std::nullopt);
    QVERIFY(pane.launchAtLogin()->isChecked());

    pane.launchAtLogin()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!pane.launchError()->isHidden(), 10000);
    QCOMPARE(pane.launchError()->text(), AutostartEntry::notWrittenNow());
    QVERIFY(pane.launchAtLogin()->isChecked());
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
}

void TestSlowHome::eachDialogOpensWithoutWaitingForTheHome_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("delayMs");
    for (const char *dialog : { "applications", "calendar folder", "export" }) {
        QTest::addRow("%s, held", dialog) << QString::fromLatin1(dialog) << true << 0;
        QTest::addRow("%s, 50 ms a call", dialog) << QString::fromLatin1(dialog) << false << 50;
    }
}

// Each of Settings' file dialogs while the home is slow: it opens somewhere that answered
// quickly (the system's applications folder, else the root), and the main thread never looks at
// the home, neither to choose where nor in the dialog's own start. The export's dialog starts in
// the home, proposing its file there, when the home answers at a network disk's usual speed.
void TestSlowHome::eachDialogOpensWithoutWaitingForTheHome()
{
    QFETCH(QString, dialog);
    QFETCH(bool, held);
    QFETCH(int, delayMs);
    QTemporaryDir system;
    QVERIFY(QDir().mkpath(system.filePath(QStringLiteral("applications"))));
    {
        QFile entry(system.filePath(QStringLiteral("applications/org.example.Fast.desktop")));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Fast\nExec=fast\n");
    }
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_DATA_HOME", savedData);
        qputenv("XDG_DATA_DIRS", savedDirs);
    });
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral(".local/share/applications"))));
    // Something the dialog lists in the home (it hides the dot folders).
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("Documents"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->filePath(QStringLiteral(".local/share"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(system.path()));
    QString expected = QDir::rootPath();

    std::unique_ptr<QWidget> owner;
    slowHome(held, delayMs);
    if (dialog == QLatin1String("applications")) {
        auto *editor = new AppListEditor;
        owner.reset(editor);
        editor->show();
        emit editor->addMenu()->aboutToShow();
        editor->addMenu()->actions().constLast()->trigger();
        expected = system.filePath(QStringLiteral("applications"));
    } else if (dialog == QLatin1String("calendar folder")) {
        m_rig->calendar.status = CalendarAuthorization::notDetermined;
        m_model->calendar().refreshStatus();
        auto *pane = new WorkdayPane(*m_model);
        owner.reset(pane);
        pane->resize(560, 1400);
        pane->show();
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(pane->feature("Use my calendar")->box());
        QVERIFY(box && box->actionInterface());
        box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    } else {
        auto *pane = new PrivacyPane(*m_model);
        owner.reset(pane);
        pane->show();
        pane->exportButton()->click();
        // A home at 50 ms a call is a network home's usual speed: the export starts there, where
        // it is proposed, and the dialog's own calls there are the main thread's.
        if (!held)
            expected = m_home->path();
    }
    QFileDialog *shown = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((shown = owner->window()->findChild<QFileDialog *>()) && shown->isVisible(), 10000);
    const auto close = qScopeGuard([shown] { shown->reject(); });
    QCOMPARE(shown->directory().absolutePath(), expected);
    // Its folder listed: what the dialog does first is done.
    auto *files = shown->findChild<QFileSystemModel *>();
    QVERIFY(files);
    QTRY_VERIFY_WITH_TIMEOUT(files->rowCount(files->index(expected)) > 0, 10000);
    if (dialog == QLatin1String("export")) {
        QCOMPARE(shown->selectedFiles(), QStringList { QDir(expected).filePath(QStringLiteral("zy-data.json")) });
        QCOMPARE(shown->sidebarUrls(), QList<QUrl> { QUrl::fromLocalFile(expected) });
        if (expected == m_home->path())
            return;
    }
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
}

QTEST_MAIN(TestSlowHome)
#include "TestSlowHome.moc"
