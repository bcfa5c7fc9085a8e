#include "CaseDeadline.h"
#include "SlowFolder.h"
#include "platform/ForeignFile.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The threads of this process now.
int threadsOfTheProcess()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

// Other programs' files read, and folders looked at, for a thread that must not wait: on a mount
// that stopped answering.
class TestForeignFile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SlowFolder::stopWatching(); }
    void aHungMountPilesNoThreadsUp_data();
    void aHungMountPilesNoThreadsUp();
};

void TestForeignFile::aHungMountPilesNoThreadsUp_data()
{
    QTest::addColumn<ForeignFile::Kind>("kind");
    QTest::newRow("readWithin") << ForeignFile::Kind::reads;
    QTest::newRow("readAll") << ForeignFile::Kind::reads;
    QTest::newRow("firstAnsweringFolder") << ForeignFile::Kind::looks;
    QTest::newRow("run") << ForeignFile::Kind::runs;
}

// Every call of a kind finds the disk held: the calls wait for their turn on that kind's few
// threads rather than each starting one, and once the disk answers again the kind serves at
// once.
void TestForeignFile::aHungMountPilesNoThreadsUp()
{
    QFETCH(ForeignFile::Kind, kind);
    const CaseDeadline within;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("mount"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/kdeglobals");
    {
        QFile written(file);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write("[General]\n");
    }
    SlowFolder::watch(folder);
    SlowFolder::hold(true);
    const auto letGo = qScopeGuard([] { SlowFolder::hold(false); });
    if (ForeignFile::readWithin(file, 1024, 200))
        QSKIP("the C library's file calls cannot be stood in for in this build (a sanitizer's runtime has them)");

    const int before = threadsOfTheProcess();
    const int calls = 5 * ForeignFile::threadsPerKind;
    QObject context;
    int answered = 0;
    for (int i = 0; i < calls; ++i) {
        switch (kind) {
        case ForeignFile::Kind::reads:
            if (QByteArray(QTest::currentDataTag()) == "readWithin") {
                QVERIFY(!ForeignFile::readWithin(file, 1024, 10));
                ++answered;
            } else {
                ForeignFile::readAll({ file }, 1024, 10, &context,
                    [&answered](const QList<std::optional<QByteArray>> &files) { answered += !files.value(0); });
            }
            break;
        case ForeignFile::Kind::looks:
            ForeignFile::firstAnsweringFolder([folder] { return QStringList { folder }; }, 100, 10, &context,
                [&answered](const QString &found) { answered += found.isEmpty(); });
            break;
        case ForeignFile::Kind::runs:
            ForeignFile::run(
                [file] {
                    QByteArray bytes;
                    return RegularFile::read(file, &bytes, 1024) == RegularFile::Read::read;
                },
                &context, [&answered](std::optional<bool> done) { answered += done.value_or(false); });
            break;
        }
    }
    // What waits for the disk is answered as not there in its time, all the same.
    if (kind != ForeignFile::Kind::runs)
        QVERIFY(within.until([&] { return answered == calls; }));
    const int grown = threadsOfTheProcess() - before;
    QVERIFY2(grown <= ForeignFile::threadsPerKind,
        qPrintable(QString::number(grown) + QStringLiteral(" more threads for ") + QString::number(calls)
            + QStringLiteral(" calls")));
    QVERIFY(ForeignFile::threadsAt(kind) <= ForeignFile::threadsPerKind);

    // The disk answers again: what waited is done, and the next call is served.
    SlowFolder::hold(false);
    if (kind == ForeignFile::Kind::runs)
        QVERIFY(within.until([&] { return answered == calls; }));
    QVERIFY(within.until([&] { return ForeignFile::readWithin(file, 1024, 1000) == QByteArray("[General]\n"); }));
}

QTEST_GUILESS_MAIN(TestForeignFile)
#include "TestForeignFile.moc"
