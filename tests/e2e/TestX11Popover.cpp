// The popover against a real X server and window manager: what closes it and what does not.
// Offscreen, activation is whatever the test says; here it is what openbox does with real
// clicks and keys.
#include "X11TestSupport.h"

#include "app/StatusItemController.h"
#include "engine/EngineFakes.h"
#include "panels/FloatingPanel.h"
#include "panels/PaperField.h"
#include "platform/fake/FakeStatusIcon.h"
#include "popover/CompleteView.h"
#include "popover/FooterNav.h"
#include "popover/GearMenu.h"
#include "popover/PopoverRoot.h"
#include "popover/StartScreen.h"
#include "popover/WrapUpForm.h"
#include "storage/HistoryStore.h"
#include "storage/PlanStore.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMetaEnum>
#include <QWindow>

namespace {

// What the application was sent while a menu of the popover opened: the input and the changes of
// window and focus Qt closes a popup for, each with the class of the object it went to, the
// last few kept. For the message of a menu that Qt closed before it was ever shown, and to tell
// whether Qt took the application for inactive meanwhile.
class MenuWitness : public QObject
{
public:
    MenuWitness() { qApp->installEventFilter(this); }
    ~MenuWitness() override { qApp->removeEventFilter(this); }

    QString said() const { return m_seen.join(QStringLiteral(", ")); }
    bool sawDeactivation() const { return m_deactivated; }
    void forget()
    {
        m_seen.clear();
        m_deactivated = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ApplicationDeactivate)
            m_deactivated = true;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Close:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::FocusOut:
        case QEvent::ApplicationStateChange:
        case QEvent::ApplicationDeactivate:
        case QEvent::FocusIn:
            // A window's activation reaches each of its widgets: it is told once, for the window.
            if (watched == qApp || watched->isWindowType()
                || (watched->isWidgetType()
                    && (static_cast<QWidget *>(watched)->isWindow()
                        || (event->type() != QEvent::WindowActivate && event->type() != QEvent::WindowDeactivate)))) {
                m_seen << QString::fromLatin1(QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type()))
                        + QLatin1Char(' ') + QString::fromLatin1(watched->metaObject()->className())
                        + (watched->isWindowType() && static_cast<QWindow *>(watched)->type() == Qt::Popup
                                ? QStringLiteral(" (a popup's)")
                                : QString());
                if (m_seen.size() > 16)
                    m_seen.removeFirst();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QStringList m_seen;
    bool m_deactivated = false;
};

// The tray item at the top right of the 1280 × 1024 screen; the popover hangs under it, well
// away from the other windows of these tests (at 40, 40).
const QRect itemGeometry(1180, 0, 24, 24);

// The window that has the X server's keyboard focus now; 0 when none.
quint64 inputFocus()
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), { QStringLiteral("getwindowfocus") });
    if (!xdotool.waitForFinished(5000))
        return 0;
    return xdotool.readAllStandardOutput().trimmed().toULongLong();
}

struct Tray
{
    Tray()
        : model(rig.build())
        , item(model, icon)
    {
        model.setStatusItem(&item);
        model.setPanels(&rig.panels);
        model.setReduceMotion(true);
        icon.setGeometry(itemGeometry);
    }

    // Opens on a page (it has a header and a line on every branch) and waits for the keyboard.
    bool openActive()
    {
        item.open(Route::later);
        return hasTheKeyboard();
    }

    // Whether the popover has the keyboard, as Qt and as the X server see it: Qt may take the
    // window for active a moment before the window manager has handed the server's focus over,
    // and a key typed through the server in between goes to the window before.
    bool hasTheKeyboard()
    {
        FloatingPanel *panel = item.panel();
        if (!QTest::qWaitForWindowActive(panel, 30000))
            return false;
        const QDeadlineTimer deadline(30000);
        quint64 focus = 0;
        while ((focus = inputFocus()) != quint64(panel->winId()) && !deadline.hasExpired())
            QTest::qWait(50);
        if (focus != quint64(panel->winId()))
            qWarning(
                "the X server's keyboard focus is on %llu, not on the popover %llu", focus, quint64(panel->winId()));
        return focus == quint64(panel->winId());
    }

    bool click(const QPoint &at)
    {
        return X11Test::xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                   QString::number(at.y()) })
            && X11Test::xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    }

    // Clicks the middle of `widget` once its window stays put where the X server has it: right
    // after its page changes, the popover may still be growing and the window manager moving it,
    // and a point worked out before would miss.
    static bool clickWhenStill(QWidget *widget);

    ModelRig rig;
    AppModel &model;
    FakeStatusIcon icon;
    StatusItemController item;
};

bool Tray::clickWhenStill(QWidget *widget)
{
    // The point, the window's top left as Qt has it, and as the X server has it.
    const auto where = [widget] {
        QWidget *window = widget->window();
        return QList<QPoint> { widget->mapToGlobal(widget->rect().center()), window->mapToGlobal(QPoint(0, 0)),
            X11Test::screenPosition(window->winId()).value_or(QPoint(-1, -1)) };
    };
    QList<QPoint> seen;
    if (!X11Test::waitUntilStill(where, &seen) || seen.at(1) != seen.at(2)) {
        qWarning("%s never stayed put where the X server has it: at (%d, %d), its window at (%d, %d) for Qt and "
                 "(%d, %d) for the server",
            widget->metaObject()->className(), seen.at(0).x(), seen.at(0).y(), seen.at(1).x(), seen.at(1).y(),
            seen.at(2).x(), seen.at(2).y());
        return false;
    }
    return X11Test::xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(seen.at(0).x()),
               QString::number(seen.at(0).y()) })
        && X11Test::xdotool({ QStringLiteral("click"), QStringLiteral("1") });
}

// Whether a press on the widget has come and gone.
class PressWitness : public QObject
{
public:
    explicit PressWitness(QWidget *widget) { widget->installEventFilter(this); }
    bool released() const { return m_released; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            m_released = true;
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_released = false;
};

// The first shown button of the popover with this title, or null.
QAbstractButton *buttonTitled(QWidget *root, const QString &title)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->text() == title && button->isVisible())
            return button;
    }
    return nullptr;
}

} // namespace

class TestX11Popover : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!X11Test::skipReason().isEmpty())
            QSKIP(X11Test::skipReason().constData());
    }

    void opensUnderTheItemWithTheKeyboard()
    {
        Tray tray;
        QVERIFY(tray.openActive());
        FloatingPanel *panel = tray.item.panel();
        // Where the panel put itself: under the item, within the screen.
        QTRY_VERIFY2(
            panel->geometry().top() >= itemGeometry.bottom() && panel->geometry().top() < itemGeometry.bottom() + 30,
            qPrintable(QStringLiteral("%1,%2").arg(panel->geometry().x()).arg(panel->geometry().y())));
        QVERIFY(panel->geometry().right() < 1280);
        QVERIFY(panel->geometry().left() > 1280 / 2);
    }

    // The main road from the tray: a task and a length typed and picked, the session started,
    // followed, ended and wrapped up; what it leaves is in the store files.
    void theMainRoad()
    {
        // The window hints the launch sets up for every panel.
        const std::unique_ptr<PanelWindows> windows = PanelWindows::create();
        FloatingPanel::setWindows(windows.get());
        const auto unset = qScopeGuard([] { FloatingPanel::setWindows(nullptr); });
        Tray tray;
        tray.rig.settings->setStoredBreadcrumbs(true);
        tray.item.open(Route::main);
        QVERIFY(tray.hasTheKeyboard());
        FloatingPanel *panel = tray.item.panel();

        // The task field has the caret when the popover opens.
        QVERIFY(X11Test::xdotool({ QStringLiteral("type"), QStringLiteral("Write the intro") }));
        QTRY_COMPARE(tray.model.draftTask(), QStringLiteral("Write the intro"));
        QAbstractButton *length = nullptr;
        QTRY_VERIFY((length = buttonTitled(panel, QStringLiteral("45 min"))) != nullptr);
        QVERIFY(Tray::clickWhenStill(length));
        QTRY_COMPARE(tray.model.draftMinutes(), 45);
        QAbstractButton *start = nullptr;
        QTRY_VERIFY((start = buttonTitled(panel, QStringLiteral("DO THE THING"))) != nullptr);
        QVERIFY(Tray::clickWhenStill(start));
        QTRY_VERIFY(tray.model.phase() == Phase::focus);
        QCOMPARE(tray.model.session()->task, QStringLiteral("Write the intro"));
        QCOMPARE(tray.model.session()->minutes, 45);

        // Starting puts the popover away; opened again it shows the focus screen, following the
        // clock.
        QTRY_VERIFY(!tray.item.popoverShowing());
        tray.item.open(Route::main);
        QVERIFY(tray.hasTheKeyboard());
        auto *root = qobject_cast<PopoverRoot *>(panel->root());
        QTRY_VERIFY(root->screenWidget() && root->screenWidget()->isVisible());
        QVERIFY(QByteArray(root->screenWidget()->metaObject()->className()) == "FocusView");
        tray.rig.run(3);
        QVERIFY(tray.item.popoverShowing());

        // The window manager lists every window it manages; a taskbar leaves out those that
        // skip it, as the popover does.
        // The window manager writes the state as it takes the window in, which a loaded machine
        // may delay past the moment Qt has it shown.
        const auto readState = [panel] {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"),
                { QStringLiteral("-id"), QString::number(panel->winId()), QStringLiteral("_NET_WM_STATE") });
            xprop.waitForFinished(5000);
            return QString::fromLatin1(xprop.readAllStandardOutput());
        };
        QString state;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (state = readState()).contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(state), 30000);

        QAbstractButton *end = nullptr;
        QTRY_VERIFY((end = buttonTitled(panel, QStringLiteral("End session"))) != nullptr);
        QVERIFY(Tray::clickWhenStill(end));
        QTRY_VERIFY(tray.model.phase() == Phase::complete);
        QTRY_VERIFY(buttonTitled(panel, QStringLiteral("Save")));
        // With breadcrumbs on, how it went and what comes next.
        auto *complete = qobject_cast<CompleteView *>(root->screenWidget());
        QVERIFY(complete && complete->wrapUp());
        PaperField *next = complete->wrapUp()->nextField();
        QAbstractButton *partly = nullptr;
        QTRY_VERIFY((partly = buttonTitled(panel, QStringLiteral("Partly"))) != nullptr);
        QVERIFY(Tray::clickWhenStill(partly));
        // Answered "Partly", the next-step line has the caret, and the popover the keyboard: the
        // next step is typed at once, with no click into the field.
        QTRY_VERIFY(next->hasFocus());
        QVERIFY(tray.item.popoverShowing());
        QVERIFY(X11Test::xdotool({ QStringLiteral("type"), QStringLiteral("Outline part two") }));
        QTRY_COMPARE(next->text(), QStringLiteral("Outline part two"));
        QVERIFY(tray.item.popoverShowing());
        QAbstractButton *save = buttonTitled(panel, QStringLiteral("Save"));
        QVERIFY(Tray::clickWhenStill(save));
        QTRY_VERIFY(tray.model.wrapUpSaved());

        tray.model.history().saveIfNeeded();
        tray.model.plan().saveIfNeeded();
        QFile history(tray.rig.storage.path(QStringLiteral("history.json")));
        QVERIFY(history.open(QIODevice::ReadOnly));
        QVERIFY(history.readAll().contains("Write the intro"));
        QFile plan(tray.rig.storage.path(QStringLiteral("plan.json")));
        QVERIFY(plan.open(QIODevice::ReadOnly));
        QVERIFY(plan.readAll().contains("Outline part two"));
    }

    // Closed and opened again at once, before Qt has heard that the keyboard went: the popover
    // still takes it, and the task field shows its caret and gets what is typed.
    void openedAgainAtOnceItTakesTheKeyboard()
    {
        const std::unique_ptr<PanelWindows> windows = PanelWindows::create();
        FloatingPanel::setWindows(windows.get());
        const auto unset = qScopeGuard([] { FloatingPanel::setWindows(nullptr); });
        Tray tray;
        tray.item.open(Route::main);
        FloatingPanel *panel = tray.item.panel();
        QVERIFY(QTest::qWaitForWindowActive(panel, 5000));
        tray.item.close();
        QTRY_VERIFY(!panel->isVisible());
        tray.item.open(Route::main);
        auto *root = qobject_cast<PopoverRoot *>(panel->root());
        auto *start = qobject_cast<StartScreen *>(root->screenWidget());
        QVERIFY(start);
        PaperField *task = start->taskField();
        QTRY_VERIFY(task->hasFocus());
        // Keys typed through the X server go where it has the focus; right after a reopen the
        // window manager may still be handing it over.
        QTRY_COMPARE(inputFocus(), quint64(panel->winId()));
        QVERIFY(X11Test::xdotool({ QStringLiteral("type"), QStringLiteral("Plan the week") }));
        QTRY_COMPARE(tray.model.draftTask(), QStringLiteral("Plan the week"));
        QVERIFY(tray.item.popoverShowing());
    }

    void escapeGoesBackThenCloses()
    {
        Tray tray;
        QVERIFY(tray.openActive());
        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
        QTRY_VERIFY(tray.model.route() == Route::main);
        // A main screen still to be written is empty, and X maps no window of no height.
        auto *root = qobject_cast<PopoverRoot *>(tray.item.panel()->root());
        if (root->sizeHint().height() <= 0)
            QSKIP("the main screen has no content yet");
        QVERIFY(tray.item.popoverShowing());
        // Back on main the popover keeps the keyboard; the second Escape closes it.
        QVERIFY(tray.hasTheKeyboard());
        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
        QTRY_VERIFY(!tray.item.popoverShowing());
    }

    void itsOwnMenusLeaveItOpen()
    {
        Tray tray;
        QVERIFY(tray.openActive());
        GearMenu gear(tray.model);
        FooterNav footer(tray.model);
        const std::pair<QString, QMenu *> menus[]
            = { { QStringLiteral("gear menu"), gear.buildMenu(tray.item.panel()) },
                  { QStringLiteral("personality menu"), footer.buildPersonalityMenu(tray.item.panel()) } };
        // Menus Qt closed as the application went inactive, and opened again: a loaded machine
        // may cause one now and then; more means the application goes inactive as a menu opens.
        int reopened = 0;
        for (const auto &entry : menus) {
            const QString &name = entry.first;
            QMenu *const menu = entry.second;
            MenuWitness witness;
            // Mapped by the window manager, which a loaded machine may keep busy for a while. The
            // menu's grab takes the keyboard from the popover's window, and Qt's X11 code counts the
            // application inactive when none of its windows has had the keyboard for 100 ms: then
            // Qt closes every menu. A loaded machine may tell the menu it has the keyboard later
            // than that; the popover stays, and a menu Qt closed so is opened again, as the user
            // would, once in the whole test. A menu closed any other way fails, with what the
            // application was sent.
            const auto exposed = [menu] { return menu->windowHandle() && menu->windowHandle()->isExposed(); };
            bool shown = false;
            for (;;) {
                witness.forget();
                menu->popup(tray.item.panel()->geometry().center());
                shown = QTest::qWaitFor([&] { return exposed() || !menu->isVisible(); }, 30000) && exposed();
                if (shown || !witness.sawDeactivation())
                    break;
                ++reopened;
                QVERIFY2(reopened <= 1,
                    qPrintable(QStringLiteral("%1: closed by Qt as the application went inactive, the second menu so "
                                              "closed in this test; sent: %2")
                                   .arg(name, witness.said())));
                qInfo("%s: closed by Qt as the application went inactive; opened again", qPrintable(name));
            }
            QVERIFY2(shown,
                qPrintable(QStringLiteral("%1: visible %2, Qt's popup %3, active window %4; sent: %5")
                               .arg(name, menu->isVisible() ? QStringLiteral("yes") : QStringLiteral("no"),
                                   QApplication::activePopupWidget() == menu ? QStringLiteral("this menu")
                                       : QApplication::activePopupWidget()   ? QStringLiteral("another")
                                                                             : QStringLiteral("none"),
                                   QApplication::activeWindow()
                                       ? QString::fromLatin1(QApplication::activeWindow()->metaObject()->className())
                                       : QStringLiteral("none"),
                                   witness.said())));
            // The menu takes the keyboard, and the popover under it loses it: that must not close
            // the popover. The event loop runs meanwhile, as in the program: held, it would take in
            // the server's news of the grab late and all at once.
            QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::focusWindow() == menu->windowHandle(), 30000);
            QTest::qWait(1500);
            QVERIFY(tray.item.popoverShowing());
            // Escape closes the menu, not the popover, and leaves the page as it is. It is given
            // to the menu directly: a key sent through the X server on a loaded machine may still
            // reach the popover when the menu's grab comes late, and no probe can tell without
            // taking the grab from the menu.
            QTest::keyClick(menu, Qt::Key_Escape);
            QTRY_VERIFY(!menu->isVisible());
            QTest::qWait(300);
            QVERIFY(tray.item.popoverShowing());
            QVERIFY(tray.model.route() == Route::later);
            delete menu;
        }
    }

    void aClickOnACardLeavesItOpen()
    {
        Tray tray;
        auto *label = new QLabel(QStringLiteral("A card"));
        label->setFixedSize(300, 120);
        label->setAutoFillBackground(true);
        FloatingPanel card(label, FloatingPanel::Placement::center(), false);
        card.setReduceMotion(true);
        card.present(false);
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QVERIFY(tray.openActive());

        // The click reaches the card; the window manager may hand the card the keyboard, and the
        // popover takes it back.
        PressWitness pressed(label);
        QVERIFY(Tray::clickWhenStill(label));
        QTRY_VERIFY_WITH_TIMEOUT(pressed.released(), 30000);
        QTest::qWait(500);
        QVERIFY(tray.item.popoverShowing());
        QTRY_VERIFY_WITH_TIMEOUT(tray.item.panel()->isActiveWindow(), 30000);
        QVERIFY(tray.item.popoverShowing());
    }

    void aClickInAnotherWindowClosesIt()
    {
        X11Test::TestWindow other;
        QVERIFY(other.open(QStringLiteral("Editor"), QStringLiteral("zytest-editor"), QStringLiteral("Zytest")));
        Tray tray;
        QVERIFY(tray.openActive());
        QTest::qWait(200);
        QVERIFY(tray.click(QPoint(120, 140)));
        QTRY_VERIFY_WITH_TIMEOUT(!tray.item.popoverShowing(), 30000);
        // The next plain open shows main again.
        tray.item.open(Route::main);
        QVERIFY(tray.model.route() == Route::main);
    }
};

int main(int argc, char *argv[])
{
    int status = 0;
    if (X11Test::handOff(argc, argv, &status))
        return status;
    if (X11Test::skipReason().isEmpty())
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestX11Popover test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestX11Popover.moc"
