#include "SlowFolder.h"

#include "platform/FontLibrary.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The font library's one reading at start, with the home on a disk that has stopped answering:
// the start hands it to a thread and goes on; the first font waits for it, and the main thread
// never looks at the home itself.
class TestFontLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The user's font and configuration folders that the system's fonts.conf names.
        for (const char *folder : { "/.local/share/fonts", "/.config/fontconfig", "/.cache/fontconfig", "/.fonts" })
            QVERIFY(QDir().mkpath(m_home.path() + QString::fromLatin1(folder)));
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    void theReadingAtStartNeverWaitsOnTheHome()
    {
        SlowFolder::watch(m_home.path());
        const auto stop = qScopeGuard([] { SlowFolder::stopWatching(); });
        SlowFolder::hold(true);

        // The home is held until the test lets it go, below: a start that waited for it (or for
        // the thread that reads it) would never come back from these calls.
        FontLibrary::readInBackground();
        // Asked again meanwhile, it starts nothing more.
        FontLibrary::readInBackground();
        QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
        // The reading looks at the home from its own thread, which the held disk keeps waiting.
        QTRY_VERIFY_WITH_TIMEOUT(SlowFolder::heldLooks() > 0, 30000);
        QVERIFY(!FontLibrary::isRead());

        // Work that needs fonts and can wait is done once the reading is, from the event loop,
        // and only for a receiver still there.
        int done = 0;
        QObject receiver;
        FontLibrary::whenRead(&receiver, [&done] { ++done; });
        auto gone = std::make_unique<QObject>();
        bool goneCalled = false;
        FontLibrary::whenRead(gone.get(), [&goneCalled] { goneCalled = true; });
        gone.reset();
        QCoreApplication::processEvents();
        QCOMPARE(done, 0);

        // The disk answers; the first font waits for the reading and does none of it itself.
        SlowFolder::hold(false);
        FontLibrary::settle();
        QVERIFY(FontLibrary::isRead());
        QVERIFY(!FontLibrary::rescans());
        FontLibrary::settle();
        QTRY_COMPARE(done, 1);
        QVERIFY(!goneCalled);
        // Once read, at once.
        FontLibrary::whenRead(&receiver, [&done] { ++done; });
        QCOMPARE(done, 2);
        QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestFontLibrary)
#include "TestFontLibrary.moc"
