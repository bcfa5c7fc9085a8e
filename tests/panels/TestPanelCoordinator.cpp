#include "engine/EngineFakes.h"

#include "companion/Voice.h"
#include "companion/views/ThemeButton.h"
#include "engine/StatusItemView.h"
#include "panels/AchievementCard.h"
#include "panels/CaptureModel.h"
#include "panels/CardAccessibility.h"
#include "panels/EggBubble.h"
#include "panels/PanelCoordinator.h"
#include "panels/PokeBubble.h"
#include "panels/QuickCaptureView.h"
#include "panels/ScaleFade.h"
#include "platform/fake/FakePanelWindows.h"
#include "sensing/BreakEngine.h"
#include "sensing/WorkdayEngine.h"
#include "storage/JarStore.h"
#include "MetaTypes.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QVariantAnimation>

#include <functional>

using Placement = FloatingPanel::Placement;
using Which = PanelCoordinator::Which;

namespace {

// A model on fakes with a real coordinator linked in, and bubbles and confirmations short enough
// to wait for.
struct CoordinatorRig
{
    explicit CoordinatorRig(int bubbleMs = 300)
    {
        model.build();
        model.model->setReduceMotion(true);
        coordinator = std::make_unique<PanelCoordinator>(*model.model);
        coordinator->setBubbleTimes({ bubbleMs, bubbleMs + 100, bubbleMs + 200 });
        coordinator->capture().confirmDelayMs = 300;
        model.model->setPanels(coordinator.get());
        model.model->setStatusItem(&model.statusItem);
    }
    ~CoordinatorRig()
    {
        model.model->setPanels(nullptr);
        coordinator.reset();
    }

    AppModel &app() { return *model.model; }
    FloatingPanel *panel(Which which) const { return coordinator->panel(which); }
    bool shown(Which which) const
    {
        FloatingPanel *p = panel(which);
        return p && p->isVisible() && !p->isDismissing();
    }
    QuickCaptureView *captureView() const
    {
        return panel(Which::capture) ? qobject_cast<QuickCaptureView *>(panel(Which::capture)->root()) : nullptr;
    }
    // Types into the capture field as the user would and presses a key.
    void type(const QString &text, Qt::Key key = Qt::Key_Return)
    {
        QLineEdit *field = captureView()->field();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, key);
    }
    QStringList jar() const
    {
        QStringList texts;
        for (const JarItem &item : model.model->jar().items())
            texts << item.text;
        return texts;
    }

    ModelRig model;
    std::unique_ptr<PanelCoordinator> coordinator;
};

// A status item whose popover is a panel that takes the keyboard, as the tray's does.
class KeyboardPopover : public StatusItemView
{
public:
    KeyboardPopover()
        : panel(new QWidget, Placement::topRight(), true, FloatingPanel::Kind::popover)
    {
        panel.root()->setFixedSize(200, 100);
        panel.setReduceMotion(true);
    }
    void refresh() override { }
    void open(Route) override { panel.present(true); }
    void close() override { panel.dismiss(); }
    bool popoverShowing() const override { return panel.isVisible() && !panel.isDismissing(); }

    FloatingPanel panel;
};

// The button of a panel that reads `text`.
QAbstractButton *buttonIn(const QWidget *panel, const QString &text)
{
    for (QAbstractButton *button : panel->findChildren<QAbstractButton *>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

// How long `holds` stayed true, from `since` (started before what set it going) until it no
// longer does, polled every few milliseconds up to `limitMs`. A busy machine only makes the figure
// larger, so a check that something lasted at least its time holds however late the polls come.
qint64 heldFor(const QElapsedTimer &since, const std::function<bool()> &holds, qint64 limitMs = 10000)
{
    while (holds() && since.elapsed() < limitMs)
        QTest::qWait(5);
    return since.elapsed();
}

// The least a timer of `ms` may run: Qt lets a coarse one fire a twentieth early.
constexpr qint64 atLeast(int ms)
{
    return ms - ms / 20 - 2;
}

} // namespace

class TestPanelCoordinator : public QObject
{
    Q_OBJECT

private slots:
    void panelsAreBuiltOnFirstUseAndReused();
    void aSecondHintFlashRestartsItsTime();
    void aPokeOrAnEggClosesTheHintButNotTheOtherWayRound();
    void theChaosCardIsCentredTheOthersTopRight();
    void cardsCloseTheHint();
    void cardsNeverTakeTheKeyboard();
    void bubblePlacement_data();
    void bubblePlacement();
    void bubblesFollowTheHintPlacementSetting();
    void bubblesShowTheModelsLine();
    void bubblesLetClicksThroughAndCardsSayWhatTheyAre();
    void everyWindowNamesTheProgramOnce();
    void theCardKeyReachesTheCardUp();
    void theCardKeyShowsWhereTheKeyboardIs();
    void aTrophyCardGoesByKeyOrScreenReader_data();
    void aTrophyCardGoesByKeyOrScreenReader();
    void aCardIsReadOutAsItComes();
    void everyCardAnswersByKeyAsByClick_data();
    void everyCardAnswersByKeyAsByClick();

    void captureFilesTheTrimmedTextAndConfirms();
    void theConfirmationSpringsInAndOut();
    void blanksOrEscapeFileNothing_data();
    void blanksOrEscapeFileNothing();
    void aSecondCaptureIsNotClosedByTheFirstOnesTimer();
    void reopeningDuringTheConfirmationStaysOpen();
    void captureStartingASession();
    void captureClosesWhenItLosesTheKeyboard();
    void theMenuAndTheHotKeyReachTheCapturePanel();
    void captureConfirmation_data();
    void captureConfirmation();
};

void TestPanelCoordinator::panelsAreBuiltOnFirstUseAndReused()
{
    CoordinatorRig rig;
    for (int i = 0; i < PanelCoordinator::panelCount; ++i)
        QVERIFY(!rig.panel(Which(i)));
    rig.coordinator->showNudge();
    FloatingPanel *nudge = rig.panel(Which::nudge);
    QVERIFY(nudge);
    QVERIFY(!rig.panel(Which::intervention));
    rig.coordinator->hideNudge();
    QTRY_VERIFY(!nudge->isVisible());
    rig.coordinator->showNudge();
    QCOMPARE(rig.panel(Which::nudge), nudge);
    QVERIFY(nudge->isVisible());
    // Hiding a panel never built builds it hidden and shows nothing.
    rig.coordinator->hideBreakPrompt();
    QVERIFY(!rig.panel(Which::breakPrompt) || !rig.panel(Which::breakPrompt)->isVisible());
}

void TestPanelCoordinator::aSecondHintFlashRestartsItsTime()
{
    constexpr int hintMs = 400;
    CoordinatorRig rig(hintMs);
    rig.coordinator->flashHint();
    QVERIFY(rig.shown(Which::hint));
    // The first flash's time runs out while the event loop is held: its close is due, and comes
    // at the loop's next pass unless the second flash put it off.
    QThread::msleep(hintMs + 50);
    QVERIFY(rig.shown(Which::hint));
    // Up for its whole time from the second flash on, not only what the first one had left.
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    rig.coordinator->flashHint();
    const qint64 shown = heldFor(sinceSecond, [&] { return rig.shown(Which::hint); });
    QVERIFY2(shown >= atLeast(hintMs), qPrintable(QString::number(shown) + QStringLiteral(" ms")));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.panel(Which::hint)->isVisible(), 2000);
}

void TestPanelCoordinator::aPokeOrAnEggClosesTheHintButNotTheOtherWayRound()
{
    CoordinatorRig rig(2000);
    rig.coordinator->flashHint();
    rig.coordinator->flashPoke();
    QVERIFY(!rig.shown(Which::hint));
    QVERIFY(rig.shown(Which::poke));
    rig.coordinator->flashHint();
    QVERIFY(rig.shown(Which::hint));
    QVERIFY(rig.shown(Which::poke));
    rig.coordinator->flashEgg();
    QVERIFY(!rig.shown(Which::hint));
    QVERIFY(rig.shown(Which::poke));
    QVERIFY(rig.shown(Which::egg));
}

void TestPanelCoordinator::theChaosCardIsCentredTheOthersTopRight()
{
    CoordinatorRig rig;
    rig.app().setShownIntervention(InterventionKind::chaos);
    rig.coordinator->showIntervention();
    QCOMPARE(rig.panel(Which::intervention)->placement(), Placement::center());
    rig.coordinator->hideIntervention();
    rig.app().setShownIntervention(InterventionKind::caught);
    rig.coordinator->showIntervention();
    QCOMPARE(rig.panel(Which::intervention)->placement(), Placement::topRight());
    QVERIFY(rig.shown(Which::intervention));
}

void TestPanelCoordinator::cardsCloseTheHint()
{
    CoordinatorRig rig(5000);
    rig.coordinator->flashHint();
    rig.coordinator->showIntervention();
    QVERIFY(!rig.shown(Which::hint));
    rig.coordinator->flashHint();
    rig.coordinator->showNudge();
    QVERIFY(!rig.shown(Which::hint));
    rig.coordinator->flashHint();
    // The break card leaves the hint alone.
    rig.coordinator->showBreakPrompt();
    QVERIFY(rig.shown(Which::hint));
}

void TestPanelCoordinator::cardsNeverTakeTheKeyboard()
{
    // The cards are shown without asking for the keyboard: the window that has it is not even
    // asked about (the desktop's side is the X11 end-to-end test's). Quick capture asks for it
    // and gives it back.
    FakePanelWindows windows;
    windows.active = 99;
    FloatingPanel::setWindows(&windows);
    // Undone however the test ends: a later test must not reach this one's fake.
    const auto restore = qScopeGuard([] { FloatingPanel::setWindows(nullptr); });
    {
        CoordinatorRig rig;
        rig.coordinator->showIntervention();
        rig.coordinator->showBreakPrompt();
        rig.coordinator->showNudge();
        rig.coordinator->flashHint();
        QCOMPARE(windows.activated, QList<quint64>());
        rig.coordinator->showCapture(false);
        QTRY_VERIFY(rig.panel(Which::capture)->hasKeyboard());
        // Closing capture gives the keyboard back to the window that had it, a loop turn after
        // the panel is gone.
        rig.type(QString(), Qt::Key_Escape);
        QTRY_VERIFY(!rig.panel(Which::capture)->isVisible());
        QTRY_COMPARE(windows.activated, QList<quint64>({ 99 }));
    }
}

void TestPanelCoordinator::bubblePlacement_data()
{
    QTest::addColumn<HintPlacement>("choice");
    QTest::addColumn<std::optional<QRect>>("frame");
    QTest::addColumn<Placement>("expected");
    const QRect window(100, 80, 800, 600);
    const QPoint pointer(640, 420);
    QTest::newRow("top right") << HintPlacement::topRight << std::optional<QRect>(window) << Placement::topRight();
    QTest::newRow("over the front window")
        << HintPlacement::activeWindow << std::optional<QRect>(window) << Placement::overWindowOf(window);
    QTest::newRow("no front window: top right")
        << HintPlacement::activeWindow << std::optional<QRect>() << Placement::topRight();
    QTest::newRow("beside the pointer") << HintPlacement::cursor << std::optional<QRect>()
                                        << Placement::nearCursorAt(pointer);
}

void TestPanelCoordinator::bubblePlacement()
{
    QFETCH(HintPlacement, choice);
    QFETCH(std::optional<QRect>, frame);
    QFETCH(Placement, expected);
    QCOMPARE(PanelCoordinator::bubblePlacement(choice, frame, QPoint(640, 420)), expected);
}

void TestPanelCoordinator::bubblesFollowTheHintPlacementSetting()
{
    CoordinatorRig rig(5000);
    rig.coordinator->pointer = [] { return QPoint(300, 200); };
    rig.model.front.frame = QRect(50, 60, 700, 500);
    rig.app().settings().setHintPlacement(HintPlacement::activeWindow);
    rig.coordinator->flashHint();
    QCOMPARE(rig.panel(Which::hint)->placement(), Placement::overWindowOf(QRect(50, 60, 700, 500)));
    rig.app().settings().setHintPlacement(HintPlacement::cursor);
    rig.coordinator->flashPoke();
    QCOMPARE(rig.panel(Which::poke)->placement(), Placement::nearCursorAt(QPoint(300, 200)));
    // Beside the pointer: above and to the right of it.
    QCOMPARE(rig.panel(Which::poke)->geometry().left(), 318);
    QCOMPARE(rig.panel(Which::poke)->geometry().bottom() + 1, 200 - 14);
    rig.model.front.frame.reset();
    rig.app().settings().setHintPlacement(HintPlacement::activeWindow);
    rig.coordinator->flashEgg();
    QCOMPARE(rig.panel(Which::egg)->placement(), Placement::topRight());
}

void TestPanelCoordinator::bubblesShowTheModelsLine()
{
    CoordinatorRig rig(5000);
    // Another machine's name is shown as it is, never as markup.
    rig.app().setPokedBy(QStringLiteral("<b>Sam</b>"));
    rig.coordinator->flashPoke();
    auto *poke = qobject_cast<PokeBubble *>(rig.panel(Which::poke)->root());
    QVERIFY(poke);
    QCOMPARE(poke->text(), QStringLiteral("<b>Sam</b>: ZU!"));
    rig.app().setPokedBy(QStringLiteral("Ana"));
    QCOMPARE(poke->text(), QStringLiteral("Ana: ZU!"));

    rig.app().setEggLine(QStringLiteral("I was a houseplant once."));
    rig.coordinator->flashEgg();
    auto *egg = qobject_cast<EggBubble *>(rig.panel(Which::egg)->root());
    QVERIFY(egg);
    QCOMPARE(egg->text(), QStringLiteral("I was a houseplant once."));
}

void TestPanelCoordinator::bubblesLetClicksThroughAndCardsSayWhatTheyAre()
{
    FakePanelWindows windows;
    FloatingPanel::setWindows(&windows);
    // Undone however the test ends: a later test must not reach this one's fake.
    const auto restore = qScopeGuard([] { FloatingPanel::setWindows(nullptr); });
    {
        CoordinatorRig rig(5000);
        rig.coordinator->flashHint();
        rig.coordinator->showIntervention();
        rig.coordinator->showCapture(false);
        FloatingPanel *hint = rig.panel(Which::hint);
        QVERIFY(hint->windowFlags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(hint->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(!rig.panel(Which::intervention)->windowFlags().testFlag(Qt::WindowTransparentForInput));

        QHash<quint64, PanelWindows::Kind> kinds;
        for (const FakePanelWindows::Dressing &dressing : windows.dressed)
            kinds.insert(dressing.windowId, dressing.kind);
        QCOMPARE(kinds.value(quint64(hint->winId())), PanelWindows::Kind::bubble);
        QCOMPARE(kinds.value(quint64(rig.panel(Which::intervention)->winId())), PanelWindows::Kind::card);
        QCOMPARE(kinds.value(quint64(rig.panel(Which::capture)->winId())), PanelWindows::Kind::capture);
        QCOMPARE(rig.panel(Which::intervention)->windowTitle(), QStringLiteral("Intervention"));
    }
}

// The desktop reads every title of Zy's with the program's name after it ("Intervention — ZU!"),
// as Qt writes it: a title that named the program itself would read it twice.
void TestPanelCoordinator::everyWindowNamesTheProgramOnce()
{
    CoordinatorRig rig(5000);
    rig.coordinator->showIntervention();
    rig.coordinator->showBreakPrompt();
    rig.coordinator->showNudge();
    rig.coordinator->flashHint();
    rig.coordinator->flashPoke();
    rig.coordinator->flashEgg();
    rig.coordinator->showCapture(false);
    QStringList titles;
    for (int i = 0; i < PanelCoordinator::panelCount; ++i) {
        const QString title = rig.panel(Which(i))->windowTitle();
        QVERIFY2(!title.isEmpty() && !title.contains(QStringLiteral("ZU!")), qPrintable(title));
        titles << title;
    }
    QCOMPARE(titles, (QStringList { "Intervention", "Break", "Nudge", "Hint", "Poke", "Egg", "Quick capture" }));
}

// Cards come up without the keyboard; the card key's call hands it to the card up, its first
// control focused, so the card is answered without a pointer, and the keyboard goes back to the
// user's window when the card closes.
void TestPanelCoordinator::theCardKeyReachesTheCardUp()
{
    FakePanelWindows windows;
    windows.active = 99;
    FloatingPanel::setWindows(&windows);
    // Undone however the test ends: a later test must not reach this one's fake.
    const auto restore = qScopeGuard([] { FloatingPanel::setWindows(nullptr); });
    {
        CoordinatorRig rig;
        QSignalSpy changes(rig.coordinator.get(), &PanelCoordinator::cardsChanged);
        QVERIFY(!rig.coordinator->cardUp());
        QVERIFY(!rig.coordinator->reachCard());

        rig.app().showNudge(NudgeKind::morning());
        FloatingPanel *nudge = rig.panel(Which::nudge);
        QVERIFY(rig.coordinator->cardUp());
        QCOMPARE(changes.count(), 1);
        QVERIFY(!nudge->hasKeyboard());
        QCOMPARE(windows.activated, QList<quint64>());

        QVERIFY(rig.coordinator->reachCard());
        // Asked as a pager asks: the press came from another window.
        QCOMPARE(windows.activated, QList<quint64>({ quint64(nudge->winId()) }));
        QTRY_VERIFY(nudge->hasKeyboard());
        QTRY_VERIFY(QApplication::focusWidget() && nudge->isAncestorOf(QApplication::focusWidget()));
        auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(field);
        // Nothing else up to go on to: a second press keeps the keyboard where it is.
        QVERIFY(!rig.coordinator->reachCard());

        QTest::keyClicks(field, QStringLiteral("budget bug 45"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(rig.app().phase() == Phase::focus);
        QTRY_VERIFY(!nudge->isVisible());
        QVERIFY(!rig.coordinator->cardUp());
        QCOMPARE(changes.count(), 2);
        QTRY_COMPARE(windows.activated.last(), quint64(99));
    }
}

// The Caught card reached with the card key shows the ring on the button that has the
// keyboard, which it did not draw before.
void TestPanelCoordinator::theCardKeyShowsWhereTheKeyboardIs()
{
    FakePanelWindows windows;
    windows.active = 99;
    FloatingPanel::setWindows(&windows);
    {
        CoordinatorRig rig;
        rig.app().setIntervention(InterventionKind::caught);
        rig.app().setShownIntervention(InterventionKind::caught);
        rig.coordinator->showIntervention();
        FloatingPanel *panel = rig.panel(Which::intervention);
        QVERIFY(rig.shown(Which::intervention));
        QAbstractButton *first = buttonIn(panel, QStringLiteral("BACK TO WORK"));
        QVERIFY(first);
        const QImage before = first->grab().toImage();

        QVERIFY(rig.coordinator->reachCard());
        QTRY_VERIFY(panel->hasKeyboard());
        QTRY_COMPARE(QApplication::focusWidget(), first);
        auto *themed = qobject_cast<ThemeButton *>(first);
        QVERIFY(themed);
        QVERIFY(themed->showsFocusRing());
        QVERIFY(first->grab().toImage() != before);
    }
    FloatingPanel::setWindows(nullptr);
}

void TestPanelCoordinator::aTrophyCardGoesByKeyOrScreenReader_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Space") << QStringLiteral("space");
    QTest::newRow("Return") << QStringLiteral("return");
    QTest::newRow("a screen reader's press") << QStringLiteral("press");
}

// A trophy's card has no buttons: the card itself is the stop the card key reaches, and it goes
// as it goes on a click, whichever way the user puts it away.
void TestPanelCoordinator::aTrophyCardGoesByKeyOrScreenReader()
{
    QFETCH(QString, how);
    FakePanelWindows windows;
    FloatingPanel::setWindows(&windows);
    const auto restore = qScopeGuard([] { FloatingPanel::setWindows(nullptr); });
    CoordinatorRig rig;
    rig.app().showNudge(NudgeKind::achievement(QStringLiteral("research"), std::nullopt));
    FloatingPanel *nudge = rig.panel(Which::nudge);
    QVERIFY(rig.shown(Which::nudge));
    auto *card = nudge->findChild<AchievementCard *>();
    QVERIFY(card);
    // Its words are still what the panel's alert says.
    QVERIFY(QAccessible::queryAccessibleInterface(nudge)
                ->text(QAccessible::Name)
                .contains(QStringLiteral("Actually research")));

    QVERIFY(rig.coordinator->reachCard());
    QTRY_VERIFY(nudge->hasKeyboard());
    QTRY_COMPARE(QApplication::focusWidget(), card);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(card);
    QCOMPARE(face->role(), QAccessible::Button);
    QVERIFY(face->text(QAccessible::Name).contains(QStringLiteral("Actually research")));
    if (how == QLatin1String("press")) {
        QVERIFY(face->actionInterface());
        QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        QTest::keyClick(card, how == QLatin1String("space") ? Qt::Key_Space : Qt::Key_Return);
    }
    QVERIFY(!rig.app().nudge());
    QTRY_VERIFY(!rig.shown(Which::nudge));
}

// A card or bubble panel is a notification named by what it says, and a screen reader is told
// of each card as it comes: by its window showing, and again for one that takes another's place
// in a panel up already.
void TestPanelCoordinator::aCardIsReadOutAsItComes()
{
    QList<QWidget *> heard;
    CardAccessibility::setListener([&heard](QWidget *panel) { heard << panel; });
    const auto restore = qScopeGuard([] { CardAccessibility::setListener(nullptr); });
    CoordinatorRig rig;
    rig.app().setIntervention(InterventionKind::caught);
    rig.app().setShownIntervention(InterventionKind::caught);
    rig.coordinator->showIntervention();
    FloatingPanel *card = rig.panel(Which::intervention);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(card);
    QCOMPARE(face->role(), QAccessible::Notification);
    const QString caught = face->text(QAccessible::Name);
    QVERIFY2(caught.size() > 10, qPrintable(caught));
    QVERIFY(!caught.contains(QStringLiteral("BACK TO WORK")));
    const auto again = [&heard, card] { return heard.count(card); };
    QCOMPARE(again(), 0);

    // Escalated in place: told again, under the new card's words.
    rig.app().setIntervention(InterventionKind::strong);
    rig.app().setShownIntervention(InterventionKind::strong);
    rig.coordinator->showIntervention();
    QCOMPARE(again(), 1);
    QVERIFY(face->text(QAccessible::Name) != caught);

    // The bubbles are notifications too, named by their words; quick capture is none.
    rig.coordinator->flashHint();
    QAccessibleInterface *hint = QAccessible::queryAccessibleInterface(rig.panel(Which::hint));
    QCOMPARE(hint->role(), QAccessible::Notification);
    QCOMPARE(hint->text(QAccessible::Name), QStringLiteral("hmm."));
    rig.coordinator->showCapture(false);
    QVERIFY(QAccessible::queryAccessibleInterface(rig.panel(Which::capture))->role() != QAccessible::Notification);
}

void TestPanelCoordinator::everyCardAnswersByKeyAsByClick_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("how");
    // Whether the keyboard goes back to the user's window as the card closes.
    QTest::addColumn<bool>("handsBack");
    // The button that has the keyboard after the answer, when the panel stays up.
    QTest::addColumn<QString>("focusAfter");

    // Answers that take the user somewhere decide where the keyboard goes.
    for (const char *how : { "space", "return", "enter", "click" })
        QTest::addRow("caught, back to work, %s", how) << "caught"
                                                       << "BACK TO WORK" << how << false << "";
    QTest::newRow("restore, take me back") << "restore"
                                           << "TAKE ME BACK"
                                           << "return" << false << "";
    QTest::newRow("chaos, return to focus") << "chaos"
                                            << "Return to Focus"
                                            << "enter" << false << "";
    QTest::newRow("check-in, switch task") << "checkIn"
                                           << "Switch task…"
                                           << "return" << false << "";
    QTest::newRow("jar, open the jar") << "jar"
                                       << "OPEN THE JAR"
                                       << "space" << false << "";
    QTest::newRow("jar, open the jar by click") << "jar"
                                                << "OPEN THE JAR"
                                                << "click" << false << "";
    // Answers that move nobody hand it back.
    QTest::newRow("caught, actually relevant") << "caught"
                                               << "Actually relevant"
                                               << "return" << true << "";
    QTest::newRow("caught, 5 more min") << "caught"
                                        << "5 more min"
                                        << "enter" << true << "";
    QTest::newRow("restore, I'm fine") << "restore"
                                       << "No, I'm fine"
                                       << "return" << true << "";
    QTest::newRow("strong, actually relevant") << "strong"
                                               << "It's actually relevant"
                                               << "return" << true << "";
    QTest::newRow("check-in, yes") << "checkIn"
                                   << "YES"
                                   << "return" << true << "";
    QTest::newRow("jar, later") << "jar"
                                << "Later"
                                << "enter" << true << "";
    QTest::newRow("break, take a break") << "reminder"
                                         << "TAKE A BREAK"
                                         << "return" << true << "";
    QTest::newRow("break, 10 more minutes") << "reminder"
                                            << "10 more minutes"
                                            << "space" << true << "";
    QTest::newRow("session done, finish") << "sessionDone"
                                          << "Finish"
                                          << "return" << true << "";
    // A card that makes way for another in the same panel hands the keyboard on to it.
    QTest::newRow("strong, got distracted, space") << "strong"
                                                   << "I GOT DISTRACTED"
                                                   << "space" << false << "TAKE ME BACK";
    QTest::newRow("strong, got distracted, return") << "strong"
                                                    << "I GOT DISTRACTED"
                                                    << "return" << false << "TAKE ME BACK";
    QTest::newRow("paperclip, yes") << "paperclip"
                                    << "Yes"
                                    << "return" << false << "Thanks, I guess";
}

// Each card's buttons, reached with the card key and answered by Space, Return, the keypad's
// Enter or a click, do what a click does; where the keyboard goes after is the answer's own
// business: to where it takes the user, to the card taking the place of the answered one, or
// back to the window the user was in.
void TestPanelCoordinator::everyCardAnswersByKeyAsByClick()
{
    QFETCH(QString, card);
    QFETCH(QString, button);
    QFETCH(QString, how);
    QFETCH(bool, handsBack);
    QFETCH(QString, focusAfter);

    FakePanelWindows windows;
    // Without a compositor a card goes at once, inside its own button's click.
    windows.composited = false;
    constexpr quint64 userWindow = 99;
    windows.active = userWindow;
    FloatingPanel::setWindows(&windows);
    const auto restore = qScopeGuard([] { FloatingPanel::setWindows(nullptr); });
    CoordinatorRig rig;
    KeyboardPopover popover;
    rig.app().setStatusItem(&popover);
    const auto unset = qScopeGuard([&rig] { rig.app().setStatusItem(nullptr); });

    Which which = Which::intervention;
    const QMap<QString, InterventionKind> interventions { { "caught", InterventionKind::caught },
        { "strong", InterventionKind::strong }, { "restore", InterventionKind::restore },
        { "chaos", InterventionKind::chaos } };
    if (interventions.contains(card)) {
        rig.app().setIntervention(interventions.value(card));
        rig.app().setShownIntervention(interventions.value(card));
        rig.coordinator->showIntervention();
    } else if (card == QLatin1String("reminder") || card == QLatin1String("sessionDone")) {
        which = Which::breakPrompt;
        rig.app().startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
        rig.app().presentBreakPrompt(
            card == QLatin1String("reminder") ? BreakPrompt::reminder(1, 60) : BreakPrompt::sessionDone());
    } else {
        which = Which::nudge;
        rig.app().startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
        rig.app().showNudge(card == QLatin1String("checkIn") ? NudgeKind::checkIn(QStringLiteral("Write"), 25)
                : card == QLatin1String("jar")               ? NudgeKind::jarAtBreak(2)
                                                             : NudgeKind::paperclip(PaperclipTip::letter));
    }
    FloatingPanel *panel = rig.panel(which);
    QVERIFY(rig.shown(which));

    QVERIFY(rig.coordinator->reachCard());
    QTRY_VERIFY(panel->hasKeyboard());
    QCOMPARE(windows.activated, QList<quint64>({ quint64(panel->winId()) }));
    QAbstractButton *target = buttonIn(panel, button);
    QVERIFY2(target, qPrintable(button));
    // Tab took the user there.
    target->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), target);

    if (how == QLatin1String("click"))
        QTest::mouseClick(target, Qt::LeftButton);
    else if (how == QLatin1String("space"))
        QTest::keyClick(target, Qt::Key_Space);
    else if (how == QLatin1String("return"))
        QTest::keyClick(target, Qt::Key_Return);
    else
        QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);

    if (!focusAfter.isEmpty()) {
        QVERIFY(rig.shown(which));
        QVERIFY(panel->hasKeyboard());
        auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        QVERIFY2(focused && panel->isAncestorOf(focused), "nothing on the new card has the keyboard");
        QCOMPARE(focused->text(), focusAfter);
        return;
    }
    QTRY_VERIFY(!panel->isVisible());
    // Whatever the close left for later has run by the time a turn of the loop started now ends.
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    QTRY_VERIFY(turned);
    QCOMPARE(windows.activated.count(userWindow), handsBack ? 1 : 0);
    if (handsBack)
        QCOMPARE(windows.activated.last(), userWindow);
    if (popover.popoverShowing()) {
        // The popover the answer opened has the keyboard and, closed, gives it to the user's
        // window rather than to the card that is gone.
        QTRY_VERIFY(popover.panel.hasKeyboard());
        popover.close();
        QTRY_COMPARE(windows.activated.count(userWindow), 1);
        QCOMPARE(windows.activated.last(), userWindow);
    }
}

void TestPanelCoordinator::captureFilesTheTrimmedTextAndConfirms()
{
    CoordinatorRig rig;
    rig.app().settings().setPersonality(Personality::gremlin);
    rig.coordinator->showCapture(false);
    QCOMPARE(rig.captureView()->field()->placeholderText(), QStringLiteral("Throw it in the jar…"));
    QTRY_COMPARE(QApplication::focusWidget(), rig.captureView()->field());
    QElapsedTimer typed;
    typed.start();
    rig.type(QStringLiteral("  buy milk  "));
    QCOMPARE(rig.jar(), QStringList({ QStringLiteral("buy milk") }));
    QVERIFY(rig.captureView()->showsConfirmation());
    QCOMPARE(rig.captureView()->confirmationText(), QStringLiteral("YOINK. LATER."));
    QVERIFY(rig.model.sounds().contains(rig.model.sound(SoundCue::captured)));
    // The confirmation stays for its time, then the panel goes.
    const qint64 shown = heldFor(typed, [&] { return rig.shown(Which::capture); });
    QVERIFY2(shown >= atLeast(rig.coordinator->capture().confirmDelayMs),
        qPrintable(QString::number(shown) + QStringLiteral(" ms")));
    QTRY_VERIFY(!rig.panel(Which::capture)->isVisible());
    // A new personality rewrites the line shown.
    rig.app().settings().setPersonality(Personality::deadpan);
    rig.coordinator->capture().setStartedSession(false);
    QCOMPARE(QuickCaptureView::confirmation(rig.app(), false), QStringLiteral("STORED. LATER."));
}

void TestPanelCoordinator::theConfirmationSpringsInAndOut()
{
    // An underdamped spring: from rest, a little past the mark, settled within its time.
    QCOMPARE(QuickCaptureView::spring(0), 0.0);
    qreal peak = 0;
    for (int ms = 0; ms <= QuickCaptureView::springMs; ms += 5)
        peak = std::max(peak, QuickCaptureView::spring(ms / 1000.0));
    QVERIFY(peak > 1.02 && peak < 1.08);
    QVERIFY(qAbs(QuickCaptureView::spring(QuickCaptureView::springMs / 1000.0) - 1) < 0.002);

    CoordinatorRig rig;
    rig.app().setReduceMotion(false);
    // Long enough that the card is still up however slowly the test runs.
    rig.coordinator->capture().confirmDelayMs = 60000;
    rig.coordinator->showCapture(false);
    QuickCaptureView *view = rig.captureView();
    rig.type(QStringLiteral("buy milk"));
    QVERIFY(view->showsConfirmation());
    // It starts faded out at 90 %, and springs to its size.
    QCOMPARE(view->confirmationSpring()->state(), QAbstractAnimation::Running);
    QVERIFY(view->confirmationLook()->isEnabled());
    QVERIFY(view->confirmationLook()->progress() < 0.5);
    QVERIFY(view->confirmationLook()->scale() < 0.95);
    // Halfway it is drawn faded and a little smaller than at rest.
    const auto inkWidth = [view] {
        const QImage picture = view->grab().toImage();
        int left = picture.width(), right = -1;
        // Inside the card's edge.
        for (int y = 12; y < picture.height() - 12; ++y)
            for (int x = 12; x < picture.width() - 12; ++x)
                if (QColor(picture.pixel(x, y)).lightness() < 190 && qAlpha(picture.pixel(x, y)) > 200) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left;
    };
    view->confirmationSpring()->pause();
    view->confirmationLook()->setProgress(0.5);
    const int halfway = inkWidth();
    view->confirmationLook()->setProgress(1);
    const int whole = inkWidth();
    QVERIFY(halfway > 0);
    QVERIFY(halfway < whole);
    view->confirmationSpring()->resume();
    QTRY_COMPARE(view->confirmationSpring()->state(), QAbstractAnimation::Stopped);
    QCOMPARE(view->confirmationLook()->progress(), 1.0);
    QVERIFY(!view->confirmationLook()->isEnabled());

    // Opened again meanwhile: the field is there at once, the confirmation springs away over it.
    rig.coordinator->showCapture(false);
    QVERIFY(!view->showsConfirmation());
    QVERIFY(view->field()->isVisibleTo(view));
    QCOMPARE(view->confirmationSpring()->endValue().toReal(), 0.0);
    QTRY_COMPARE(view->confirmationSpring()->state(), QAbstractAnimation::Stopped);
    QVERIFY(!view->showsConfirmation());
    QCOMPARE(rig.jar(), QStringList({ QStringLiteral("buy milk") }));

    // With motion reduced it is simply there.
    rig.app().setReduceMotion(true);
    rig.type(QStringLiteral("call the bank"));
    QVERIFY(view->showsConfirmation());
    QCOMPARE(view->confirmationSpring()->state(), QAbstractAnimation::Stopped);
    QVERIFY(!view->confirmationLook()->isEnabled());
}

void TestPanelCoordinator::blanksOrEscapeFileNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::newRow("blanks, Return") << QStringLiteral("   ") << int(Qt::Key_Return);
    QTest::newRow("nothing, Return") << QString() << int(Qt::Key_Return);
    QTest::newRow("text, Escape") << QStringLiteral("buy milk") << int(Qt::Key_Escape);
}

void TestPanelCoordinator::blanksOrEscapeFileNothing()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    CoordinatorRig rig;
    rig.coordinator->showCapture(false);
    QVERIFY(rig.shown(Which::capture));
    rig.type(typed, Qt::Key(key));
    QVERIFY(rig.panel(Which::capture)->isDismissing() || !rig.panel(Which::capture)->isVisible());
    QVERIFY(!rig.coordinator->capture().confirmed());
    QVERIFY(!rig.captureView()->showsConfirmation());
    QCOMPARE(rig.jar(), QStringList());
    QTRY_VERIFY(!rig.panel(Which::capture)->isVisible());
}

void TestPanelCoordinator::aSecondCaptureIsNotClosedByTheFirstOnesTimer()
{
    CoordinatorRig rig;
    CaptureModel &capture = rig.coordinator->capture();
    capture.confirmDelayMs = 400;
    rig.coordinator->showCapture(false);
    rig.type(QStringLiteral("first thought"));
    QVERIFY(capture.confirmed());
    // The first capture's time runs out while the event loop is held: its close is due, and
    // comes at the loop's next pass, after the second capture has begun.
    QThread::msleep(capture.confirmDelayMs + 50);
    rig.coordinator->showCapture(false);
    QElapsedTimer second;
    second.start();
    rig.type(QStringLiteral("second thought"));
    QVERIFY(capture.confirmed());
    // The first capture's time runs out meanwhile; the second's confirmation shows for all of its own.
    const qint64 shown
        = heldFor(second, [&] { return rig.shown(Which::capture) && rig.captureView()->showsConfirmation(); });
    QVERIFY2(shown >= atLeast(capture.confirmDelayMs), qPrintable(QString::number(shown) + QStringLiteral(" ms")));
    QTRY_VERIFY(!rig.panel(Which::capture)->isVisible());
    QStringList filed = rig.jar();
    filed.sort();
    QCOMPARE(filed, QStringList({ QStringLiteral("first thought"), QStringLiteral("second thought") }));
}

void TestPanelCoordinator::reopeningDuringTheConfirmationStaysOpen()
{
    CoordinatorRig rig;
    rig.coordinator->showCapture(false);
    rig.type(QStringLiteral("call the bank"));
    QVERIFY(rig.captureView()->showsConfirmation());
    rig.coordinator->showCapture(false);
    QVERIFY(!rig.captureView()->showsConfirmation());
    QCOMPARE(rig.captureView()->field()->text(), QString());
    QCOMPARE(rig.coordinator->capture().text(), QString());
    // The first capture's time runs out while the event loop is held; its close is then due,
    // and a pass of the loop carries it out.
    QThread::msleep(rig.coordinator->capture().confirmDelayMs + 50);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(rig.shown(Which::capture));
    QCOMPARE(rig.jar(), QStringList({ QStringLiteral("call the bank") }));
}

void TestPanelCoordinator::captureStartingASession()
{
    CoordinatorRig rig;
    rig.app().settings().setStoredCaptureStarts(true);
    QVERIFY(rig.app().captureStartsSession());
    rig.coordinator->showCapture(rig.app().captureStartsSession());
    QCOMPARE(rig.captureView()->field()->placeholderText(), QStringLiteral("What are we doing? (add 45 for minutes)"));
    QCOMPARE(rig.captureView()->field()->accessibleName(), QStringLiteral("Start a session"));
    rig.type(QStringLiteral("write report 45"));
    QVERIFY(rig.app().session().has_value());
    QCOMPARE(rig.app().session()->task, QStringLiteral("write report"));
    QCOMPARE(rig.app().session()->minutes, 45);
    QCOMPARE(rig.captureView()->confirmationText(), QStringLiteral("ON IT. GO."));
    QCOMPARE(rig.jar(), QStringList());

    // With the session running the same text goes to the jar, and the prompt said so.
    QVERIFY(!rig.app().captureStartsSession());
    rig.coordinator->showCapture(rig.app().captureStartsSession());
    QCOMPARE(rig.captureView()->field()->placeholderText(), QStringLiteral("Throw it in the jar…"));
    QCOMPARE(rig.captureView()->field()->accessibleName(), QStringLiteral("Distraction jar"));
    rig.type(QStringLiteral("write report 45"));
    QCOMPARE(rig.jar(), QStringList({ QStringLiteral("write report 45") }));
    QCOMPARE(rig.captureView()->confirmationText(), QStringLiteral("GOT IT. NOT NOW."));
}

void TestPanelCoordinator::captureClosesWhenItLosesTheKeyboard()
{
    CoordinatorRig rig;
    rig.coordinator->showCapture(false);
    QTRY_VERIFY(rig.panel(Which::capture)->isActiveWindow());
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_VERIFY(!rig.panel(Which::capture)->isVisible());
    QCOMPARE(rig.jar(), QStringList());
}

void TestPanelCoordinator::theMenuAndTheHotKeyReachTheCapturePanel()
{
    CoordinatorRig rig;
    rig.app().perform(ShortcutAction::capture);
    QVERIFY(rig.shown(Which::capture));
}

void TestPanelCoordinator::captureConfirmation_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<QString>("line");
    QTest::newRow("supportive") << Personality::supportive << QStringLiteral("GOT IT. NOT NOW.");
    QTest::newRow("passiveAggressive") << Personality::passiveAggressive << QStringLiteral("GOT IT. NOT NOW.");
    QTest::newRow("gremlin") << Personality::gremlin << QStringLiteral("YOINK. LATER.");
    QTest::newRow("deadpan") << Personality::deadpan << QStringLiteral("STORED. LATER.");
    QTest::newRow("unhinged") << Personality::unhinged << QStringLiteral("GOT IT. NOT NOW.");
    QTest::newRow("grandpa") << Personality::grandpa << QStringLiteral("GOT IT. NOT NOW.");
    QTest::newRow("drillSergeant") << Personality::drillSergeant << QStringLiteral("NOTED! LATER!");
    QTest::newRow("duchess") << Personality::duchess << QStringLiteral("GOT IT. NOT NOW.");
    QTest::newRow("paperclip") << Personality::paperclip << QStringLiteral("GOT IT. NOT NOW.");
}

void TestPanelCoordinator::captureConfirmation()
{
    QFETCH(Personality, personality);
    QFETCH(QString, line);
    QCOMPARE((Voice { personality, false }.captureConfirmation()), line);
    QCOMPARE((Voice { personality, true }.captureConfirmation()), line);
}

QTEST_MAIN(TestPanelCoordinator)
#include "TestPanelCoordinator.moc"
