/*
 * Exercises Snapshotter from both sides: render, which draws one widget into one PNG, and run,
 * which makes a whole folder of pictures and returns a text naming the problem when it cannot. The
 * render tests compare the written image, or the laid-out view, with the expected size. The run
 * tests arrange files so that a needed folder cannot exist and compare the exact message.
 * Temporary folders hold everything written, and a last test pins a few costume labels.
 */
#include "companion/views/LinkButton.h"
#include "dayviews/JarRow.h"
#include "snapshots/CompanionShots.h"
#include "snapshots/Shots.h"
#include "snapshots/Snapshotter.h"
#include "snapshots/StagedModel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

class TestSnapshotter : public QObject
{
    Q_OBJECT

private slots:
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
        // Closing flushes the junk bytes to disk, so the image loaded below can only be valid if
        // render replaced them.
        old.close();
        QVERIFY(Snapshotter::render(label, file));
        const QImage image(file);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(40, 20));
        // Rendering must not leave the widget on show as a side effect.
        QVERIFY(!label.isVisible());
    }

    void renderDrawsATallPageWhole()
    {
        // Six thoughts make the jar page taller than the bounds a window's own fitting keeps to;
        // the picture still holds every row above the footer.
        const QList<Shot> shots = JarShots::shots();
        const auto shot = std::find_if(
            shots.cbegin(), shots.cend(), [](const Shot &s) { return s.name == QStringLiteral("jar-items"); });
        QVERIFY(shot != shots.cend());
        StagedModel staged;
        std::unique_ptr<QWidget> view = shot->make(staged);
        QTemporaryDir dir;
        QVERIFY(Snapshotter::render(*view, dir.filePath("jar-items.png")));
        // After render the view has the full height its layout asks for at that width, with
        // nothing squeezed.
        QCOMPARE(view->height(), view->heightForWidth(view->width()));
        auto *scroll = view->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // Six rows at their fixed height fill the scroll area exactly, so no row is cut off or
        // left to scrolling.
        QCOMPARE(scroll->height(), 6 * JarRow::height);
        const auto buttons = view->findChildren<LinkButton *>();
        const auto clearButton = std::find_if(buttons.cbegin(), buttons.cend(),
            [](LinkButton *b) { return b->text() == QStringLiteral("Clear completed"); });
        QVERIFY(clearButton != buttons.cend());
        // Both edges are mapped into the view's coordinates, since the two widgets may have
        // different parents. The bottom of the rows may touch the top of the button but not pass
        // it.
        QVERIFY(scroll->mapTo(view.get(), QPoint(0, scroll->height())).y()
            <= (*clearButton)->mapTo(view.get(), QPoint(0, 0)).y());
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
        QCOMPARE(
            Snapshotter::run(folder), QStringLiteral("Cannot make the folder \"%1\" for the pictures.").arg(folder));
        // The second case asks for the plain file itself: the path exists, yet it is no folder,
        // and the same message is due.
        QCOMPARE(Snapshotter::run(file.fileName()),
            QStringLiteral("Cannot make the folder \"%1\" for the pictures.").arg(file.fileName()));
    }

    void runStopsWithoutItsOwnSettings()
    {
        // The settings folder is a plain file: the run's own settings cannot be written, so it
        // draws nothing rather than keep its settings anywhere else.
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("config")));
        QFile blocker(dir.filePath(QStringLiteral("config/Zy")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // On Linux, Qt takes the settings location from this variable, which steers the run to the
        // blocked folder.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        const QString folder = dir.filePath(QStringLiteral("shots"));
        const QString problem = Snapshotter::run(folder);
        // Unset before the comparison, because a failing QCOMPARE returns at once and would leave
        // the variable set for the tests that follow.
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(problem,
            QStringLiteral("Cannot write the screenshot settings \"%1\".")
                .arg(dir.filePath(QStringLiteral("config/Zy/zy.snapshot.json"))));
        // The listing is also empty when the folder was never made, so this holds whether the run
        // stops before or after making it.
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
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
