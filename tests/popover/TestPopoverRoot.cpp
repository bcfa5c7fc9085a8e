#include "popover/PopoverRoot.h"

#include "app/Environment.h"
#include "companion/views/CompanionEyes.h"
#include "companion/views/Palette.h"
#include "engine/EngineFakes.h"

#include <QAbstractButton>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// The popover wrapped with a model on fakes, laid out as the panel lays it out and shown.
struct Popover
{
    Popover()
        : model(rig.build())
    {
        zyEnvironment(&root, model);
        root.adjustSize();
        root.show();
    }

    // The one visible button with this title, or null.
    QAbstractButton *button(const QString &title)
    {
        for (QAbstractButton *button : root.findChildren<QAbstractButton *>()) {
            if (button->text() == title && button->isVisibleTo(&root))
                return button;
        }
        return nullptr;
    }
    QColor ground()
    {
        root.adjustSize();
        return root.grab().toImage().pixelColor(4, root.height() / 2);
    }

    ModelRig rig;
    AppModel &model;
    PopoverRoot root;
};

// The visible label that shows a time ("24:59"), or an empty text.
QString shownTimer(QWidget &root)
{
    for (QLabel *label : root.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&root) && label->text().contains(QLatin1Char(':')))
            return label->text();
    }
    return QString();
}

// Counts what a widget and everything in it ask of the screen: repaints and layouts. (Screen
// readers' news cannot be watched here: the offscreen platform has no accessibility bridge.)
class ScreenWork : public QObject
{
public:
    explicit ScreenWork(QWidget &root)
    {
        root.installEventFilter(this);
        for (QWidget *child : root.findChildren<QWidget *>())
            child->installEventFilter(this);
    }

    int repaints = 0;
    int layouts = 0;
    // The widgets that painted themselves, by class.
    QSet<QByteArray> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
            painted.insert(watched->metaObject()->className());
            ++repaints;
            break;
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
            ++repaints;
            break;
        case QEvent::LayoutRequest:
            ++layouts;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestPopoverRoot : public QObject
{
    Q_OBJECT

private slots:
    void buildsOnceTheEnvironmentComes();
    void startsATypedSession();
    void oneWayOutOfEachPhase();
    void timerOnlyWhileSomethingRuns();
    void aClosedPopoverDoesNoWork_data();
    void aClosedPopoverDoesNoWork();
    void anOpenPopoverRedrawsOnlyWhatChanged();
    void otherPagesLeadBack();
    void coolGroundOnlyForTheBreakScreen();
};

void TestPopoverRoot::buildsOnceTheEnvironmentComes()
{
    PopoverRoot bare;
    QVERIFY(!bare.model());
    QVERIFY(bare.findChildren<QAbstractButton *>().isEmpty());

    Popover popover;
    QCOMPARE(popover.root.model(), &popover.model);
    QCOMPARE(popover.root.width(), PopoverRoot::fixedWidth);
}

void TestPopoverRoot::startsATypedSession()
{
    Popover popover;
    popover.rig.settings->setDefaultMinutes(40);
    QAbstractButton *start = popover.button(QStringLiteral("Start"));
    QVERIFY(start);
    auto *field = popover.root.findChild<QLineEdit *>();
    QVERIFY(!start->isEnabled());
    QTest::keyClicks(field, QStringLiteral("   "));
    QVERIFY(!start->isEnabled());

    field->setText(QStringLiteral("  Write the report "));
    QVERIFY(start->isEnabled());
    start->click();
    QVERIFY(popover.model.phase() == Phase::focus);
    QCOMPARE(popover.model.session()->task, QStringLiteral("Write the report"));
    QCOMPARE(popover.model.session()->minutes, 40);
    QVERIFY(popover.model.session()->origin == SessionOrigin::typed);
    QVERIFY(!popover.button(QStringLiteral("Start")));
    QVERIFY(popover.button(QStringLiteral("End session")));
}

void TestPopoverRoot::oneWayOutOfEachPhase()
{
    Popover popover;
    popover.model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
    popover.button(QStringLiteral("End session"))->click();
    QVERIFY(popover.model.phase() == Phase::idle);

    popover.model.startBreak();
    QVERIFY(!popover.button(QStringLiteral("End session")));
    popover.button(QStringLiteral("End break"))->click();
    QVERIFY(popover.model.phase() == Phase::idle);
    QVERIFY(!popover.model.rest());

    popover.model.setPhase(Phase::complete);
    popover.button(QStringLiteral("Done"))->click();
    QVERIFY(popover.model.phase() == Phase::idle);
    QVERIFY(popover.button(QStringLiteral("Start")));
}

void TestPopoverRoot::timerOnlyWhileSomethingRuns()
{
    Popover popover;
    QCOMPARE(shownTimer(popover.root), QString());
    popover.model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
    QCOMPARE(shownTimer(popover.root), QStringLiteral("25:00"));
    popover.rig.run(61);
    QCOMPARE(shownTimer(popover.root), QStringLiteral("23:59"));
    popover.model.setPhase(Phase::complete);
    QCOMPARE(shownTimer(popover.root), QString());
}

void TestPopoverRoot::aClosedPopoverDoesNoWork_data()
{
    QTest::addColumn<QString>("phase");
    QTest::newRow("a session") << QStringLiteral("focus");
    QTest::newRow("a break") << QStringLiteral("rest");
}

void TestPopoverRoot::aClosedPopoverDoesNoWork()
{
    QFETCH(QString, phase);

    // Opened once on the start screen, then closed, as the tray leaves it.
    Popover popover;
    QVERIFY(QTest::qWaitForWindowExposed(&popover.root));
    popover.root.hide();
    QCoreApplication::processEvents();

    ScreenWork work(popover.root);
    if (phase == QLatin1String("focus"))
        popover.model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
    else
        popover.model.startBreak();
    for (int second = 0; second < 5; ++second) {
        popover.rig.run(1);
        // A blink every other second, as lively as the eyes ever get.
        popover.model.setBlinking(second % 2 == 0);
        QCoreApplication::processEvents();
    }
    QCOMPARE(work.repaints, 0);
    QCOMPARE(work.layouts, 0);

    // Opened again it shows the current page and time at once, before anything is painted.
    const QString now = popover.model.timerText();
    QVERIFY(!now.isEmpty());
    popover.root.show();
    QCOMPARE(shownTimer(popover.root), now);
    QCOMPARE(work.repaints, 0);
    QVERIFY(!popover.button(QStringLiteral("Start")));
    QVERIFY(popover.button(phase == QLatin1String("focus") ? QStringLiteral("End session") : QStringLiteral("End break")));
    // Shown, it follows the seconds again.
    popover.rig.run(1);
    QVERIFY(shownTimer(popover.root) != now);
    QCOMPARE(shownTimer(popover.root), popover.model.timerText());
}

void TestPopoverRoot::anOpenPopoverRedrawsOnlyWhatChanged()
{
    Popover popover;
    popover.model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
    QVERIFY(QTest::qWaitForWindowExposed(&popover.root));
    popover.rig.run(1);
    // The eyes have sprung to the session's look.
    auto *eyes = popover.root.findChild<CompanionEyes *>();
    QVERIFY(eyes);
    QTRY_VERIFY(!eyes->isAnimating());
    QTest::qWait(20);

    // Each second brings a new time and a new session record; only the time is news. The
    // phase's pill, the eyes and the buttons stay as they are drawn.
    ScreenWork work(popover.root);
    popover.rig.run(1);
    QTest::qWait(20);
    QVERIFY(work.painted.contains("QLabel"));
    QVERIFY(!work.painted.contains("StatusPill"));
    QVERIFY(!work.painted.contains("CompanionEyes"));
    QVERIFY(!work.painted.contains("SoftButton"));
}

void TestPopoverRoot::otherPagesLeadBack()
{
    Popover popover;
    popover.model.setRoute(Route::later);
    QVERIFY(!popover.button(QStringLiteral("Start")));
    popover.button(QStringLiteral("Back"))->click();
    QVERIFY(popover.model.route() == Route::main);
    QVERIFY(popover.button(QStringLiteral("Start")));
}

void TestPopoverRoot::coolGroundOnlyForTheBreakScreen()
{
    Popover popover;
    QCOMPARE(popover.ground(), Palette::paper());
    popover.model.startBreak();
    QCOMPARE(popover.ground(), Palette::coolPaper());
    popover.model.setRoute(Route::later);
    QCOMPARE(popover.ground(), Palette::paper());
}

QTEST_MAIN(TestPopoverRoot)
#include "TestPopoverRoot.moc"
