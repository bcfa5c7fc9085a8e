// What a screen reader hears as the keyboard lands in a text field, on a real X display with a
// window manager: Qt serves the popover to a private session's accessibility bus, and the test
// listens there as Orca does, with the text events Orca asks for. Orca reads a text's caret,
// selection or text change of a field that has the keyboard by the time it reads the event as
// the keyboard's arrival there, silently, and then drops the field's focus event as old news:
// so nothing of a field may reach the bus before the field's focus does.

#include "AccessibilityBus.h"
#include "TrayRig.h"

#include "companion/views/BackHeader.h"
#include "engine/EngineFakes.h"
#include "panels/FloatingPanel.h"
#include "panels/PaperField.h"
#include "popover/PopoverRoot.h"
#include "popover/StartScreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>

#include <memory>

using namespace AccessibilityBus;

namespace {

bool isTextEvent(const Event &event)
{
    return event.kind == u"caret" || event.kind == u"selection" || event.kind == u"text";
}

} // namespace

class TestX11ReaderFields : public QObject
{
    Q_OBJECT

public:
    explicit TestX11ReaderFields(const SessionBus &bus)
        : m_bus(bus)
    { }

private slots:
    void initTestCase()
    {
        ZY_READER_START(m_ear, m_bus, Filter::asMain, Proof::mark, QStringLiteral("object:state-changed:focused"),
            QStringLiteral("focus:"), QStringLiteral("object:text-caret-moved"),
            QStringLiteral("object:text-selection-changed"), QStringLiteral("object:text-changed"),
            QStringLiteral("object:property-change:accessible-name"));
    }

    // A key that brings the task field back, or Tab into it with a task typed: the field's focus
    // reaches the bus before anything else of the field.
    void theFieldsFocusComesFirst_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Back from Today") << QStringLiteral("today");
        QTest::newRow("Back from Buddies") << QStringLiteral("buddies");
        QTest::newRow("Done for now on the break") << QStringLiteral("break");
        QTest::newRow("Tab into a typed task") << QStringLiteral("tab");
    }

    void theFieldsFocusComesFirst()
    {
        QFETCH(QString, way);
        ScreenTray tray;
        tray.model.setDraftTask(QStringLiteral("Write the intro"));
        if (way == u"break") {
            tray.model.startSession(QStringLiteral("Write the intro"), 25, {}, {}, SessionOrigin::typed, {});
            tray.model.startBreak();
        }
        tray.item.open(way == u"today" ? Route::today : way == u"buddies" ? Route::buddies : Route::main);
        FloatingPanel *panel = tray.item.panel();
        QVERIFY(QTest::qWaitForWindowActive(panel, waitMs));
        // The opening places the keyboard itself once the window is active: that comes first, or
        // it would move the keyboard away from where the case puts it.
        auto *root = qobject_cast<PopoverRoot *>(panel->root());
        QVERIFY(root);
        const QByteArray opensOn = way == u"today" || way == u"buddies" ? "BackButton"
            : way == u"break"                                           ? "BreakView"
                                                                        : "PaperField";
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && root->screenWidget()
                && root->screenWidget()->isAncestorOf(QApplication::focusWidget())
                && (QApplication::focusWidget()->inherits(opensOn) || root->screenWidget()->inherits(opensOn)),
            waitMs);

        // The keyboard on the button that leads to the field, or just before the field.
        QString key = QStringLiteral("space");
        if (way == u"today" || way == u"buddies") {
            auto *back = panel->findChild<BackButton *>();
            QVERIFY(back);
            back->setFocus(Qt::OtherFocusReason);
        } else if (way == u"break") {
            QAbstractButton *done = nullptr;
            for (QAbstractButton *button : panel->findChildren<QAbstractButton *>())
                done = button->text() == u"Done for now" ? button : done;
            QVERIFY(done);
            done->setFocus(Qt::OtherFocusReason);
        } else {
            auto *start = qobject_cast<StartScreen *>(qobject_cast<PopoverRoot *>(panel->root())->screenWidget());
            QVERIFY(start);
            QWidget *before = start->taskField()->previousInFocusChain();
            while (!(before->focusPolicy() & Qt::TabFocus) || !before->isVisible())
                before = before->previousInFocusChain();
            before->setFocus(Qt::OtherFocusReason);
            key = QStringLiteral("Tab");
        }
        // What the opening said is heard and set aside.
        QVERIFY2(m_ear.mark(waitMs), "the mark came unheard");
        m_ear.take();

        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), key }));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLineEdit *>(QApplication::focusWidget()), waitMs);
        auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        // Everything sent before the mark is heard before it.
        QVERIFY2(m_ear.mark(waitMs), "the mark came unheard");
        const QList<Event> heard = m_ear.take();
        const Object object = objectOf(field, m_ear.application());
        QStringList before;
        QStringList all;
        bool focused = false;
        for (const Event &event : heard) {
            all << event.kind + QString::number(event.detail) + QLatin1Char(' ') + event.source.path.section(u'/', -1)
                    + (event.source == object ? QStringLiteral("*") : QString());
            if (event.source != object || focused)
                continue;
            if (event.kind == u"focused" && event.detail == 1)
                focused = true;
            else if (isTextEvent(event))
                before << event.kind;
        }
        // What was heard, the field's own marked with "*", for a case that fails.
        QVERIFY2(focused, qPrintable(QStringLiteral("the field's focus came unheard: ") + all.join(u' ')));
        QVERIFY2(before.isEmpty(), qPrintable(QStringLiteral("before the field's focus: ") + before.join(u' ')));
    }

    // Typing in the field that has the keyboard still reaches the bus as the text changes.
    void typingIsStillHeard()
    {
        ScreenTray tray;
        tray.item.open(Route::main);
        FloatingPanel *panel = tray.item.panel();
        QVERIFY(QTest::qWaitForWindowActive(panel, waitMs));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLineEdit *>(QApplication::focusWidget()), waitMs);
        auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY2(m_ear.mark(waitMs), "the mark came unheard");
        m_ear.take();
        QVERIFY(X11Test::xdotool({ QStringLiteral("type"), QStringLiteral("ab") }));
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("ab"), waitMs);
        const Object object = objectOf(field, m_ear.application());
        const std::optional<Event> caret
            = m_ear.waitFor([&object](const Event &event) { return event.source == object && event.kind == u"caret"; });
        QVERIFY2(caret, "no caret was heard as the field took the typing");
    }

    // The field's context menu by key, an item reached in it, and the menu closed: the keyboard
    // is back in the field, the bus is told so, and the typing is heard again.
    void typingIsHeardAfterTheFieldsMenu()
    {
        ScreenTray tray;
        tray.item.open(Route::main);
        FloatingPanel *panel = tray.item.panel();
        QVERIFY(QTest::qWaitForWindowActive(panel, waitMs));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLineEdit *>(QApplication::focusWidget()), waitMs);
        auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        // Typed first, so the menu has items to reach (Undo, Select All).
        QVERIFY(X11Test::xdotool({ QStringLiteral("type"), QStringLiteral("xy") }));
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("xy"), waitMs);
        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("Menu") }));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), waitMs);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(QTest::qWaitForWindowExposed(menu, waitMs));
        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("Down") }));
        QTRY_VERIFY_WITH_TIMEOUT(menu->activeAction(), waitMs);
        QVERIFY2(m_ear.mark(waitMs), "the mark came unheard");
        m_ear.take();
        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), waitMs);
        QCOMPARE(QApplication::focusWidget(), field);
        const Object object = objectOf(field, m_ear.application());
        const std::optional<Event> back = m_ear.waitFor([&object](const Event &event) {
            return event.source == object && event.kind == u"focused" && event.detail == 1;
        });
        QVERIFY2(back, "the bus was not told that the field has the keyboard again");
        QVERIFY(X11Test::xdotool({ QStringLiteral("type"), QStringLiteral("ab") }));
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("xyab"), waitMs);
        const std::optional<Event> caret
            = m_ear.waitFor([&object](const Event &event) { return event.source == object && event.kind == u"caret"; });
        QVERIFY2(caret, "no caret was heard as the field took the typing after its menu");
    }

private:
    const SessionBus &m_bus;
    Ear m_ear;
};

ZY_X11_READER_TEST_MAIN(TestX11ReaderFields)
#include "TestX11ReaderFields.moc"
#include "moc_AccessibilityBus.cpp"
