/*
 * Renders the settings, about and onboarding windows to PNG files and checks size and corner
 * colour. Each data row names a shot; the test looks it up in WindowShots, extended by two shots
 * built through ShotViews, then builds it on a StagedModel and reads the image back.
 */
#include "snapshots/ShotViews.h"
#include "snapshots/Shots.h"
#include "snapshots/Snapshotter.h"
#include "snapshots/StagedModel.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class TestWindowShots : public QObject
{
    Q_OBJECT

private slots:
    void drawn_data();
    void drawn();
};

void TestWindowShots::drawn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("ground");
    // The settings window on the desktop's own ground; onboarding on paper.
    QTest::newRow("settings") << QStringLiteral("22-settings") << QSize(780, 580) << QColor();
    // The invalid colour means that no particular ground is expected, only an opaque one.
    QTest::newRow("about") << QStringLiteral("settings-about") << QSize(780, 580) << QColor();
    QTest::newRow("onboarding") << QStringLiteral("19-onboarding") << QSize(560, 660) << QColor(0xF4, 0xF1, 0xEA);
}

// Each window's picture at the size the window opens at, filled to its corners.
void TestWindowShots::drawn()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QColor, ground);

    // The staged run's window pictures come from the same builders as the area's.
    QList<Shot> shots = WindowShots::shots();
    shots.append({ QStringLiteral("22-settings"),
        [](StagedModel &staged) { return ShotViews::settingsWindow(staged, SettingsPane::general); } });
    shots.append({ QStringLiteral("19-onboarding"), [](StagedModel &staged) { return ShotViews::onboarding(staged, 0); } });
    const auto shot = std::find_if(shots.begin(), shots.end(), [&](const Shot &s) { return s.name == name; });
    // A name in the data table that matches no shot fails here, before the iterator is used.
    QVERIFY(shot != shots.end());
    QTemporaryDir folder;
    StagedModel staged;
    std::unique_ptr<QWidget> view = shot->make(staged);
    QVERIFY(view);
    const QString file = folder.filePath(name + QStringLiteral(".png"));
    QVERIFY(Snapshotter::render(*view, file));
    const QImage image(file);
    QCOMPARE(image.size() / image.devicePixelRatio(), size);
    const QPoint corner(image.width() - 2, image.height() - 2);
    // Full opacity near the far corner shows that the ground reaches the edge of the picture; a
    // window left partly unpainted would be transparent there.
    QCOMPARE(qAlpha(image.pixel(corner)), 255);
    if (ground.isValid())
        QCOMPARE(QColor(image.pixel(corner)), ground);
}

QTEST_MAIN(TestWindowShots)
#include "TestWindowShots.moc"
