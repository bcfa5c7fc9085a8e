#include "platform/linux/AutostartEntry.h"

#include "TestSupport.h"

#include <QProcess>
#include <QTest>

class TestAutostartEntry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void execQuoting_data();
    void execQuoting();
    void onAndOff();
    void hiddenCountsAsOff_data();
    void hiddenCountsAsOff();
    void aFailureIsReported();

private:
    std::unique_ptr<ScopedStorage> m_storage;
};

void TestAutostartEntry::init()
{
    m_storage = std::make_unique<ScopedStorage>();
}

void TestAutostartEntry::cleanup()
{
    m_storage.reset();
}

void TestAutostartEntry::execQuoting_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << QStringList { "/usr/bin/zy" } << "/usr/bin/zy";
    QTest::newRow("space") << QStringList { "/opt/My Apps/zy" } << "\"/opt/My Apps/zy\"";
    // Quoted, the backslash is escaped for the quoting and then again as a string value.
    QTest::newRow("backslash and dollar") << QStringList { "/a\\b$c" } << "\"/a\\\\\\\\b\\\\$c\"";
    QTest::newRow("percent doubled") << QStringList { "/x/100%/zy" } << "/x/100%%/zy";
    QTest::newRow("quote and backtick") << QStringList { "/x/\"q\"`" } << "\"/x/\\\\\"q\\\\\"\\\\`\"";
    QTest::newRow("arguments") << QStringList { "/usr/bin/zy", "--hidden", "" } << "/usr/bin/zy --hidden \"\"";
}

void TestAutostartEntry::execQuoting()
{
    QFETCH(QStringList, program);
    QFETCH(QString, exec);
    QCOMPARE(AutostartEntry::execValue(program), exec);
}

void TestAutostartEntry::onAndOff()
{
    const QString path = m_storage->root() + QStringLiteral("/config/autostart/zy.desktop");
    QCOMPARE(AutostartEntry::filePath(), path);
    AutostartEntry entry({ QStringLiteral("/opt/Zy Build/zy") });
    QVERIFY(!entry.isEnabled());
    QCOMPARE(entry.setEnabled(true), std::nullopt);
    QVERIFY(entry.isEnabled());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    QVERIFY(text.contains("\nType=Application\n"));
    QVERIFY(text.contains("\nExec=\"/opt/Zy Build/zy\"\n"));
    // Named like the desktop entry, so the login screen and session lists show Zy's icon.
    QVERIFY(text.contains("\nIcon=zy\n"));
    file.close();

    // Off removes the entry; off again is no failure.
    QCOMPARE(entry.setEnabled(false), std::nullopt);
    QVERIFY(!QFile::exists(path));
    QVERIFY(!entry.isEnabled());
    QCOMPARE(entry.setEnabled(false), std::nullopt);
}

void TestAutostartEntry::hiddenCountsAsOff_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("on");
    QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nExec=zy\nHidden=true\n") << false;
    QTest::newRow("hidden with spaces") << QByteArray("[Desktop Entry]\nHidden = true\n") << false;
    QTest::newRow("hidden false") << QByteArray("[Desktop Entry]\nHidden=false\n") << true;
    QTest::newRow("hidden in another group")
        << QByteArray("[Desktop Entry]\nExec=zy\n[Desktop Action x]\nHidden=true\n") << true;
    QTest::newRow("switched off by GNOME")
        << QByteArray("[Desktop Entry]\nType=Application\nExec=zy\nX-GNOME-Autostart-enabled=false\n") << false;
    QTest::newRow("GNOME's switch with spaces")
        << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-enabled = false\n") << false;
    QTest::newRow("GNOME's switch on") << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n") << true;
    QTest::newRow("GNOME's switch in another group")
        << QByteArray("[Desktop Entry]\nExec=zy\n[Desktop Action x]\nX-GNOME-Autostart-enabled=false\n") << true;
    QTest::newRow("empty file") << QByteArray() << true;
}

// A desktop that switches the entry off marks it instead of removing it.
void TestAutostartEntry::hiddenCountsAsOff()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, on);
    QDir().mkpath(m_storage->root() + QStringLiteral("/config/autostart"));
    QFile file(AutostartEntry::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    AutostartEntry entry({ QStringLiteral("/usr/bin/zy") });
    QCOMPARE(entry.isEnabled(), on);
    // Turning it on writes a fresh entry, which is on, for the desktop too.
    QCOMPARE(entry.setEnabled(true), std::nullopt);
    QVERIFY(entry.isEnabled());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY(!written.contains("Hidden"));
    QVERIFY(!written.contains("X-GNOME-Autostart-enabled=false"));
}

void TestAutostartEntry::aFailureIsReported()
{
    // A file where the folder should be: the entry cannot be written, and says so.
    QDir().mkpath(m_storage->root() + QStringLiteral("/config"));
    QFile blocker(m_storage->root() + QStringLiteral("/config/autostart"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AutostartEntry entry({ QStringLiteral("/usr/bin/zy") });
    const std::optional<QString> failure = entry.setEnabled(true);
    QVERIFY(failure.has_value());
    QVERIFY(!failure->isEmpty());
    QVERIFY(!entry.isEnabled());
}

QTEST_GUILESS_MAIN(TestAutostartEntry)
#include "TestAutostartEntry.moc"
