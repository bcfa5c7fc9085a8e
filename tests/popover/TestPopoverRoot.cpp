#include "popover/PopoverRoot.h"

#include "app/Environment.h"
#include "companion/views/Palette.h"
#include "engine/EngineFakes.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// The popover wrapped with a model on fakes, laid out as the panel lays it out.
struct Popover
{
    Popover()
        : model(rig.build())
    {
        zyEnvironment(&root, model);
        root.adjustSize();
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

} // namespace

class TestPopoverRoot : public QObject
{
    Q_OBJECT

private slots:
    void buildsOnceTheEnvironmentComes();
    void startsATypedSession();
    void oneWayOutOfEachPhase();
    void timerOnlyWhileSomethingRuns();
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
    auto timerText = [&popover] {
        for (QLabel *label : popover.root.findChildren<QLabel *>()) {
            if (label->isVisibleTo(&popover.root) && label->text().contains(QLatin1Char(':')))
                return label->text();
        }
        return QString();
    };
    QCOMPARE(timerText(), QString());
    popover.model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
    QCOMPARE(timerText(), QStringLiteral("25:00"));
    popover.rig.run(61);
    QCOMPARE(timerText(), QStringLiteral("23:59"));
    popover.model.setPhase(Phase::complete);
    QCOMPARE(timerText(), QString());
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
