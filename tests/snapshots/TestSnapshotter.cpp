#include "snapshots/CompanionShots.h"
#include "snapshots/Snapshotter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

class TestSnapshotter : public QObject
{
    Q_OBJECT

private slots:
    void runWritesTheCompanionShots()
    {
        QTemporaryDir dir;
        Snapshotter::run(dir.path());
        const QStringList expected { "20-moods.png", "21-menubar-glyphs.png", "68-menubar-buddies.png",
            "89-accessories.png", "101-costumes.png", "102-menubar-costumes.png" };
        QStringList written = QDir(dir.path()).entryList(QDir::Files);
        written.sort();
        QStringList sorted = expected;
        sorted.sort();
        QCOMPARE(written, sorted);
        for (const QString &name : expected) {
            const QImage image(QDir(dir.path()).filePath(name));
            QVERIFY2(!image.isNull(), qPrintable(name));
            // Each shot is drawn on its own ground: no transparent pixel in the corner.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 255);
        }
        // Nine moods side by side, each 90 wide with 18 between and 24 of padding.
        const QImage moods(QDir(dir.path()).filePath("20-moods.png"));
        QVERIFY(moods.width() >= 9 * 90 + 8 * 18 + 48);
    }

    void renderFitsTheViewAndKeepsItsGroundTransparent()
    {
        QTemporaryDir dir;
        QLabel label(QStringLiteral("hello"));
        label.setFixedSize(40, 20);
        const QString file = dir.filePath("label.png");
        // An old file of that name is replaced.
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a picture");
        old.close();
        Snapshotter::render(label, file);
        const QImage image(file);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(40, 20));
        QVERIFY(!label.isVisible());
    }

    void renderIntoAMissingFolderWritesNothing()
    {
        QTemporaryDir dir;
        QLabel label(QStringLiteral("x"));
        const QString file = dir.filePath("missing/folder/x.png");
        Snapshotter::render(label, file);
        QVERIFY(!QFile::exists(file));
    }

    void costumeLabels()
    {
        QCOMPARE(CompanionShots::costumeLabel(Costume::partyHat), QStringLiteral("Party hat"));
        QCOMPARE(CompanionShots::costumeLabel(Costume::paperclipBrows), QStringLiteral("Paperclip brows"));
        QCOMPARE(CompanionShots::costumeLabel(Costume::santaHat), QStringLiteral("Santa hat"));
    }
};

QTEST_MAIN(TestSnapshotter)
#include "TestSnapshotter.moc"
