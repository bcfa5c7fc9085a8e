// A window dragged by its background moves only with the button held past the drag distance,
// and never once the button is up.

#include "app/BackgroundDrag.h"

#include <QTest>

namespace {

// One thing the pointer does: the button goes down, moves (with the button held or not) or
// goes up.
struct Step
{
    enum Kind {
        press,
        move,
        release,
    } kind;
    QPoint at;
    // Read for a move step alone: follows() hands it to drag.move() and ignores it for a press or
    // a release.
    bool held = true;
};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(std::optional<QPoint>)

class TestBackgroundDrag : public QObject
{
    Q_OBJECT

private slots:
    void follows_data();
    void follows();
};

void TestBackgroundDrag::follows_data()
{
    // The window stands at (500, 300); the pointer is pressed at (600, 350) unless a row says
    // otherwise; the drag distance is 10.
    QTest::addColumn<QList<Step>>("steps");
    // One entry for each move step, in order: the window's new place, or nullopt where it must
    // stay. Presses and releases add none.
    QTest::addColumn<QList<std::optional<QPoint>>>("moves");
    const Step down { Step::press, { 600, 350 } };
    const Step up { Step::release, { 600, 350 } };
    using Moves = QList<std::optional<QPoint>>;

    QTest::newRow("a quick click, then the pointer wanders")
        << QList<Step> { down, up, { Step::move, { 700, 400 }, false }, { Step::move, { 1400, 900 }, false } }
        << Moves { std::nullopt, std::nullopt };
    QTest::newRow("a click with a jitter inside the distance") << QList<Step> { down, { Step::move, { 603, 354 } }, up,
        { Step::move, { 800, 500 }, false } } << Moves { std::nullopt, std::nullopt };
    // (604, 354) is 4 and 4 from the press, too near. (610, 351) is 10 and 1 away, so the window
    // goes to (500 + 10, 300 + 1) = (510, 301): the whole way from the press counts, the part
    // inside the distance too.
    QTest::newRow("held past the distance, it follows") << QList<Step> { down, { Step::move, { 604, 354 } },
        { Step::move, { 610, 351 } }, { Step::move, { 640, 380 } } }
                                                        << Moves { std::nullopt, QPoint(510, 301), QPoint(540, 330) };
    // (602, 351) is just 2 and 1 from the press, yet the window goes to (502, 301): the distance
    // has to be passed once per press, not at each move.
    QTest::newRow("once moving, it follows inside the distance too") << QList<Step> { down,
        { Step::move, { 620, 350 } }, { Step::move, { 602, 351 } } } << Moves { QPoint(520, 300), QPoint(502, 301) };
    QTest::newRow("the button up ends it")
        << QList<Step> { down, { Step::move, { 620, 350 } }, up, { Step::move, { 700, 450 }, false } }
        << Moves { QPoint(520, 300), std::nullopt };
    // The last move has the button held again and is far from the press, but a drag that has ended
    // needs a new press.
    QTest::newRow("a release lost elsewhere ends it at the next move") << QList<Step> {
        down, { Step::move, { 620, 350 } }, { Step::move, { 700, 450 }, false }, { Step::move, { 720, 460 }, true }
    } << Moves { QPoint(520, 300), std::nullopt, std::nullopt };
    QTest::newRow("moves with no press move nothing") << QList<Step> { { Step::move, { 620, 350 } },
        { Step::move, { 700, 450 } } } << Moves { std::nullopt, std::nullopt };
    // The window stands at (520, 300) after the first drag, so a move 30 to the right of the
    // second press gives (550, 300).
    QTest::newRow("a second drag starts from its own press") << QList<Step> { down, { Step::move, { 620, 350 } }, up,
        { Step::press, { 100, 100 } }, { Step::move, { 105, 104 } },
        { Step::move, { 130, 100 } } } << Moves { QPoint(520, 300), std::nullopt, QPoint(550, 300) };
}

void TestBackgroundDrag::follows()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QList<std::optional<QPoint>>, moves);
    BackgroundDrag drag(10);
    QPoint window(500, 300);
    QList<std::optional<QPoint>> seen;
    for (const Step &step : steps) {
        switch (step.kind) {
        case Step::press:
            drag.press(step.at, window);
            break;
        case Step::move: {
            // The window takes each new place, so the next press starts from where it then stands.
            // Empty answers go into the list too, to line up with the expected ones.
            const std::optional<QPoint> to = drag.move(step.at, step.held);
            if (to)
                window = *to;
            seen << to;
            break;
        }
        case Step::release:
            drag.release();
            break;
        }
    }
    QCOMPARE(seen, moves);
}

QTEST_GUILESS_MAIN(TestBackgroundDrag)
#include "TestBackgroundDrag.moc"
