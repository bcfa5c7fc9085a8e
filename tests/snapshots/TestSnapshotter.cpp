#include "snapshots/CompanionShots.h"
#include "snapshots/Shots.h"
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
        QTemporaryDir parent;
        // A folder that is not there yet is made.
        const QString folder = parent.filePath(QStringLiteral("shots/new"));
        QCOMPARE(Snapshotter::run(folder), QString());
        QDir written(folder);
        const QStringList expected { "20-moods.png", "21-menubar-glyphs.png", "68-menubar-buddies.png",
            "89-accessories.png", "101-costumes.png", "102-menubar-costumes.png", "guest-paperclip.png",
            "guest-calendarPage.png", "guest-envelope.png", "guest-egg.png", "guest-rubberDuck.png", "guest-blackCat.png",
            "guest-tabGhost.png", "guest-fairyLights.png", "guest-partyPopper.png", "guest-cake.png", "guest-mug.png" };
        QStringList files = written.entryList(QDir::Files);
        files.sort();
        QStringList sorted = expected;
        // Every area's shots come too.
        for (const QList<Shot> &area : { PanelShots::shots(), InterventionShots::shots(), BreakShots::shots(),
                 NudgeShots::shots(), PopoverShots::shots(), StartShots::shots(), SessionShots::shots(),
                 WindowShots::shots(), ReceiptShots::shots() }) {
            for (const Shot &shot : area)
                sorted << shot.name + QStringLiteral(".png");
        }
        sorted.sort();
        QCOMPARE(files, sorted);
        for (const QString &name : expected) {
            const QImage image(written.filePath(name));
            QVERIFY2(!image.isNull(), qPrintable(name));
            // Each shot is drawn on its own ground: no transparent pixel in the corner.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 255);
        }
        // Nine moods side by side, each 90 wide with 18 between and 24 of padding.
        const QImage moods(written.filePath("20-moods.png"));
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
        QVERIFY(Snapshotter::render(label, file));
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
        QVERIFY(!Snapshotter::render(label, file));
        QVERIFY(!QFile::exists(file));
    }

    void runSaysWhyItWroteNothing()
    {
        // A path under a plain file can never be a folder, not even for root.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString folder = dir.filePath(QStringLiteral("file/sub"));
        QCOMPARE(Snapshotter::run(folder), QStringLiteral("Cannot make the folder \"%1\" for the pictures.").arg(folder));
        QCOMPARE(Snapshotter::run(file.fileName()),
            QStringLiteral("Cannot make the folder \"%1\" for the pictures.").arg(file.fileName()));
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
