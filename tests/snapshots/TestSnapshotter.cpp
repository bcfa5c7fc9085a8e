#include "companion/views/LinkButton.h"
#include "dayviews/JarRow.h"
#include "snapshots/CompanionShots.h"
#include "snapshots/Shots.h"
#include "snapshots/Snapshotter.h"
#include "snapshots/StagedModel.h"
#include "snapshots/StagedNames.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class TestSnapshotter : public QObject
{
    Q_OBJECT

private slots:
    void runWritesEveryPicture()
    {
        QTemporaryDir parent;
        qputenv("XDG_CONFIG_HOME", parent.filePath(QStringLiteral("config")).toUtf8());
        // Left by an earlier run: the run starts from empty settings all the same.
        QDir().mkpath(parent.filePath(QStringLiteral("config/Zy")));
        QFile earlier(parent.filePath(QStringLiteral("config/Zy/zy.snapshot.json")));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write(R"({"personality": "grandpa", "buddiesEnabled": true})");
        earlier.close();
        // A folder that is not there yet is made.
        const QString folder = parent.filePath(QStringLiteral("shots/new"));
        QStringList written;
        QCOMPARE(Snapshotter::run(folder, &written), QString());

        // The staged run comes first, in its order; nothing is drawn twice, and every file written
        // is on the list.
        QCOMPARE(written.mid(0, stagedNames().size()), stagedNames());
        QCOMPARE(QSet<QString>(written.cbegin(), written.cend()).size(), written.size());
        QStringList files = QDir(folder).entryList(QDir::Files);
        QStringList expected;
        for (const QString &name : written)
            expected << name + QStringLiteral(".png");
        files.sort();
        expected.sort();
        QCOMPARE(files, expected);
        for (const QString &name :
            QStringList { "20-moods", "21-menubar-glyphs", "68-menubar-buddies", "89-accessories" }) {
            const QImage image(QDir(folder).filePath(name + QStringLiteral(".png")));
            QVERIFY2(!image.isNull(), qPrintable(name));
            // Each drawing is on its own ground: no transparent pixel in the corner.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 255);
        }
        // Cards and bubbles as the panels show them: paper with clear rounded corners.
        for (const QString &name : QStringList { "10-break-reminder", "14-session-done-card", "17-quick-capture",
                 "40-nudge-morning", "67-poke-bubble", "103-guest-christmas", "109-egg-bubble" }) {
            const QImage image(QDir(folder).filePath(name + QStringLiteral(".png")));
            QVERIFY2(!image.isNull(), qPrintable(name));
            QVERIFY2(qAlpha(image.pixel(0, 0)) == 0, qPrintable(name));
            QVERIFY2(qAlpha(image.pixel(image.width() / 2, image.height() / 2)) == 255, qPrintable(name));
        }
        // Nine moods side by side, each 90 wide with 18 between and 24 of padding.
        const QImage moods(QDir(folder).filePath("20-moods.png"));
        QVERIFY(moods.width() >= 9 * 90 + 8 * 18 + 48);
        // The settings of the run went into its own domain, which started empty: the staged
        // personality, not the one left there.
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        const QByteArray settings = earlier.readAll();
        QVERIFY(settings.contains("passiveAggressive"));
        QVERIFY(!settings.contains("grandpa"));
        // The buddy pictures go by the demo's name, not the login of whoever runs them.
        QVERIFY(settings.contains("\"buddyName\": \"Sam\""));
        qunsetenv("XDG_CONFIG_HOME");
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
        QCOMPARE(view->height(), view->heightForWidth(view->width()));
        auto *scroll = view->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QCOMPARE(scroll->height(), 6 * JarRow::height);
        const auto buttons = view->findChildren<LinkButton *>();
        const auto clearButton = std::find_if(buttons.cbegin(), buttons.cend(),
            [](LinkButton *b) { return b->text() == QStringLiteral("Clear completed"); });
        QVERIFY(clearButton != buttons.cend());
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
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        const QString folder = dir.filePath(QStringLiteral("shots"));
        const QString problem = Snapshotter::run(folder);
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(problem,
            QStringLiteral("Cannot write the screenshot settings \"%1\".")
                .arg(dir.filePath(QStringLiteral("config/Zy/zy.snapshot.json"))));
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
