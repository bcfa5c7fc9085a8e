#include "TestSupport.h"

#include "platform/RegularFile.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

class TestRegularFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readStopsAtTheLimit_data();
    void readStopsAtTheLimit();
    void privateFolderIsMadeWholeUnderAnOpenUmask();
    void privateFolderTellsWhatIsInTheWay();
};

void TestRegularFile::readStopsAtTheLimit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("result");
    using R = RegularFile::Read;
    QTest::newRow("empty") << 0 << int(R::read);
    QTest::newRow("below the limit") << 9 << int(R::read);
    QTest::newRow("at the limit") << 10 << int(R::read);
    QTest::newRow("one byte over") << 11 << int(R::refused);
    QTest::newRow("far over") << 100000 << int(R::refused);
}

void TestRegularFile::readStopsAtTheLimit()
{
    QFETCH(int, size);
    QFETCH(int, result);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/file");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray bytes(size, 'z');
    file.write(bytes);
    file.close();

    QByteArray read("untouched");
    QCOMPARE(int(RegularFile::read(path, &read, 10)), result);
    QCOMPARE(read, result == int(RegularFile::Read::read) ? bytes : QByteArray("untouched"));
    QCOMPARE(int(RegularFile::read(dir.path() + QStringLiteral("/none"), &read, 10)), int(RegularFile::Read::missing));
}

void TestRegularFile::privateFolderIsMadeWholeUnderAnOpenUmask()
{
    const mode_t previous = ::umask(0);
    const auto restore = qScopeGuard([previous] { ::umask(previous); });
    QTemporaryDir dir;
    QVERIFY(RegularFile::makePrivateFolder(dir.path() + QStringLiteral("/a/b/c")));
    QCOMPARE(ScopedStorage::mode(dir.path() + QStringLiteral("/a")), 0700);
    QCOMPARE(ScopedStorage::mode(dir.path() + QStringLiteral("/a/b")), 0700);
    QCOMPARE(ScopedStorage::mode(dir.path() + QStringLiteral("/a/b/c")), 0700);
}

void TestRegularFile::privateFolderTellsWhatIsInTheWay()
{
    QTemporaryDir dir;
    QFile blocker(dir.path() + QStringLiteral("/a"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    QVERIFY(!RegularFile::makePrivateFolder(dir.path() + QStringLiteral("/a"), &error));
    QCOMPARE(error, qt_error_string(ENOTDIR));
    QVERIFY(!RegularFile::makePrivateFolder(dir.path() + QStringLiteral("/a/b"), &error));
    QCOMPARE(error, qt_error_string(ENOTDIR));
}

QTEST_GUILESS_MAIN(TestRegularFile)
#include "TestRegularFile.moc"
