// A card shown after another in the same panel takes its own size and place on its first frame,
// with a compositor (sliding in) and without one (appearing in place), whether the first card
// was put away before or is still up: the same frame a panel that never showed anything else
// takes, and the card's own size.

#include "engine/EngineFakes.h"

#include "panels/BreakPromptRoot.h"
#include "panels/InterventionRoot.h"
#include "panels/NudgeRoot.h"
#include "panels/PanelCoordinator.h"
#include "platform/fake/FakePanelWindows.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

using Which = PanelCoordinator::Which;

namespace {

enum class Card { firm, caught, chaos, breakReminder, sessionDone, sessionDoneWithWrapUp, endOfDay, trophy };

Which panelOf(Card card)
{
    switch (card) {
    case Card::firm:
    case Card::caught:
    case Card::chaos:
        return Which::intervention;
    case Card::breakReminder:
    case Card::sessionDone:
    case Card::sessionDoneWithWrapUp:
        return Which::breakPrompt;
    case Card::endOfDay:
    case Card::trophy:
        break;
    }
    return Which::nudge;
}

// A model on fakes with a real coordinator linked in; with a compositor the panels slide.
struct SizesRig
{
    explicit SizesRig(bool composited)
    {
        windows.composited = composited;
        FloatingPanel::setWindows(&windows);
        model.build();
        model.model->setReduceMotion(false);
        coordinator = std::make_unique<PanelCoordinator>(*model.model);
        model.model->setPanels(coordinator.get());
        model.model->setStatusItem(&model.statusItem);
    }
    ~SizesRig()
    {
        model.model->setPanels(nullptr);
        coordinator.reset();
        FloatingPanel::setWindows(nullptr);
    }

    AppModel &app() { return *model.model; }
    FloatingPanel *panel(Card card) const { return coordinator->panel(panelOf(card)); }

    // What the model does to bring each card up.
    void show(Card card)
    {
        const auto completed = [this](const QString &task) {
            CompletedSession done;
            done.task = task;
            done.minutes = 25;
            done.focusedSeconds = 25 * 60 - 120;
            done.caught = 2;
            app().setLastCompleted(done);
        };
        switch (card) {
        case Card::firm:
            app().setShownIntervention(InterventionKind::strong);
            coordinator->showIntervention();
            break;
        case Card::caught:
            app().setShownIntervention(InterventionKind::caught);
            coordinator->showIntervention();
            break;
        case Card::chaos:
            app().setShownIntervention(InterventionKind::chaos);
            coordinator->showIntervention();
            break;
        case Card::breakReminder:
            app().presentBreakPrompt(BreakPrompt::reminder(1, 55));
            break;
        case Card::sessionDone:
            completed(QStringLiteral("Write intro"));
            app().presentBreakPrompt(BreakPrompt::sessionDone());
            break;
        case Card::sessionDoneWithWrapUp:
            // An unnamed session asks for its name in the wrap-up form.
            completed(QString());
            app().presentBreakPrompt(BreakPrompt::sessionDone());
            break;
        case Card::endOfDay:
            app().showNudge(NudgeKind::endOfDay());
            break;
        case Card::trophy:
            app().showNudge(NudgeKind::achievement(QStringLiteral("boomerang"), std::nullopt));
            break;
        }
    }
    void hide(Card card)
    {
        switch (panelOf(card)) {
        case Which::intervention:
            coordinator->hideIntervention();
            break;
        case Which::breakPrompt:
            coordinator->hideBreakPrompt();
            break;
        default:
            coordinator->hideNudge();
            break;
        }
    }
    // The card the panel's root draws now.
    QWidget *card(Card card) const
    {
        QWidget *root = panel(card)->root();
        if (auto *intervention = qobject_cast<InterventionRoot *>(root))
            return intervention->card();
        if (auto *prompt = qobject_cast<BreakPromptRoot *>(root))
            return prompt->card();
        if (auto *nudge = qobject_cast<NudgeRoot *>(root))
            return nudge->card();
        return nullptr;
    }

    FakePanelWindows windows;
    ModelRig model;
    std::unique_ptr<PanelCoordinator> coordinator;
};

// Where a panel that never showed anything else puts this card.
QRect frameAlone(Card card, bool composited)
{
    SizesRig alone(composited);
    alone.show(card);
    return alone.panel(card)->landing();
}

} // namespace

Q_DECLARE_METATYPE(Card)

class TestPanelSizes : public QObject
{
    Q_OBJECT

private slots:
    void theNextCardTakesItsOwnFrameAtOnce_data();
    void theNextCardTakesItsOwnFrameAtOnce();
    void placesOnTheScreen_data();
    void placesOnTheScreen();
};

void TestPanelSizes::theNextCardTakesItsOwnFrameAtOnce_data()
{
    QTest::addColumn<Card>("first");
    QTest::addColumn<Card>("second");
    QTest::addColumn<bool>("composited");
    QTest::addColumn<bool>("putAway");
    const struct
    {
        const char *name;
        Card first;
        Card second;
    } pairs[] = {
        { "firm, then Caught", Card::firm, Card::caught },
        { "chaos, then Caught", Card::chaos, Card::caught },
        { "Caught, then firm", Card::caught, Card::firm },
        { "break reminder, then session done", Card::breakReminder, Card::sessionDone },
        { "break reminder, then session done with the wrap-up form", Card::breakReminder, Card::sessionDoneWithWrapUp },
        { "session done, then break reminder", Card::sessionDone, Card::breakReminder },
        { "end of day, then trophy", Card::endOfDay, Card::trophy },
    };
    for (const auto &pair : pairs) {
        for (const bool composited : { false, true }) {
            for (const bool putAway : { true, false }) {
                const QByteArray name = QByteArray(pair.name) + (composited ? ", compositor" : ", no compositor")
                    + (putAway ? "" : ", first still up");
                QTest::newRow(name.constData()) << pair.first << pair.second << composited << putAway;
            }
        }
    }
}

void TestPanelSizes::theNextCardTakesItsOwnFrameAtOnce()
{
    QFETCH(Card, first);
    QFETCH(Card, second);
    QFETCH(bool, composited);
    QFETCH(bool, putAway);
    const QRect expected = frameAlone(second, composited);
    QVERIFY(expected.isValid());

    SizesRig rig(composited);
    rig.show(first);
    FloatingPanel *panel = rig.panel(first);
    QTRY_VERIFY(!panel->isSliding());
    if (putAway) {
        rig.hide(first);
        QTRY_VERIFY(!panel->isVisible());
    }

    rig.show(second);
    QCOMPARE(rig.panel(second), panel);
    QVERIFY(panel->isVisible());
    // Without a compositor the panel is in place at once; with one it slides into place, or only
    // moves when it was up already.
    QCOMPARE(panel->isSliding(), composited && putAway);
    QCOMPARE(panel->landing(), expected);
    // The window is exactly the card: nothing of the one before stays around it.
    QWidget *card = rig.card(second);
    QVERIFY(card);
    QCOMPARE(card->geometry(), QRect(QPoint(0, 0), expected.size()));

    // Nothing moves it afterwards.
    QTRY_VERIFY(!panel->isSliding());
    QTest::qWait(100);
    QVERIFY(!panel->isRefitting());
    QCOMPARE(panel->geometry(), expected);
    QCOMPARE(card->geometry(), QRect(QPoint(0, 0), expected.size()));
}

void TestPanelSizes::placesOnTheScreen_data()
{
    QTest::addColumn<Card>("card");
    QTest::addColumn<bool>("composited");
    for (const bool composited : { false, true }) {
        const char *suffix = composited ? ", compositor" : ", no compositor";
        QTest::newRow(QByteArray(QByteArray("Caught") + suffix).constData()) << Card::caught << composited;
        QTest::newRow(QByteArray(QByteArray("chaos") + suffix).constData()) << Card::chaos << composited;
        QTest::newRow(QByteArray(QByteArray("session done") + suffix).constData()) << Card::sessionDone << composited;
        QTest::newRow(QByteArray(QByteArray("trophy") + suffix).constData()) << Card::trophy << composited;
    }
}

// The oracle above is a panel that showed nothing before: it hangs 14 from the right edge and
// 12 below the top, the chaos card in the middle, a little above it.
void TestPanelSizes::placesOnTheScreen()
{
    QFETCH(Card, card);
    QFETCH(bool, composited);
    const QRect frame = frameAlone(card, composited);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(frame.width() >= 200);
    QVERIFY(frame.height() >= 100);
    if (card == Card::chaos) {
        QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= 1);
        QVERIFY(frame.center().y() < screen.center().y());
    } else {
        QCOMPARE(frame.right() + 1, screen.right() + 1 - 14);
        QCOMPARE(frame.top(), screen.top() + 12);
    }
}

QTEST_MAIN(TestPanelSizes)
#include "TestPanelSizes.moc"
