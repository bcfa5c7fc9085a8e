// What a screen reader hears of the keyboard in Zy's windows, on a real X display with a window
// manager: Qt serves the windows to a private session's accessibility bus, and the test listens
// there as a screen reader does. A reader speaks every control that the bus says has taken the
// focus ("object:state-changed:focused"), so a popover on its way out must give none the focus;
// and a control that is switched off must take no action from the bus.

#include "AccessibilityBus.h"
#include "SettingsWindow.h"
#include "TrayRig.h"

#include "engine/EngineFakes.h"
#include "panels/FloatingPanel.h"
#include "popover/PopoverRoot.h"
#include "settings/SettingsView.h"
#include "storage/SettingsStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSpinBox>

#include <memory>
#include <utility>

using namespace AccessibilityBus;

class TestX11ReaderFocus : public QObject
{
    Q_OBJECT

public:
    explicit TestX11ReaderFocus(const SessionBus &bus)
        : m_bus(bus)
    { }

private slots:
    void initTestCase()
    {
        ZY_READER_START(m_ear, m_bus, Filter::none, Proof::mark, QStringLiteral("object:state-changed:focused"),
            QStringLiteral("focus:"), QStringLiteral("object:property-change:accessible-name"));
    }

    // A screen's answer that starts a session or sends the user back to work closes the popover:
    // the keyboard goes back to the user's window, and the screen that takes the answered one's
    // place while the popover goes gives none of its controls the focus on the way out.
    void aClosingPopoverGivesNothingTheFocus_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("start, Return in the task field") << QStringLiteral("start");
        QTest::newRow("break, Return on I'M BACK") << QStringLiteral("break");
        QTest::newRow("suspicious, Return on Get back to it") << QStringLiteral("suspicious");
    }

    void aClosingPopoverGivesNothingTheFocus()
    {
        QFETCH(QString, screen);
        ScreenTray tray;
        if (screen == u"start") {
            tray.model.setDraftTask(QStringLiteral("Write the intro"));
        } else {
            tray.model.startSession(QStringLiteral("Write the intro"), 25, {}, {}, SessionOrigin::typed, {});
            if (screen == u"break")
                tray.model.startBreak();
            else
                tray.model.setDriftLevel(DriftLevel::suspicious);
        }
        tray.item.open(Route::main);
        FloatingPanel *panel = tray.item.panel();
        QVERIFY(QTest::qWaitForWindowActive(panel, waitMs));
        // The opening's own focus is given once the window is active: it is heard before the mark.
        QTRY_VERIFY_WITH_TIMEOUT(
            QApplication::focusWidget() && panel->isAncestorOf(QApplication::focusWidget()), waitMs);
        const QString opened = QString::fromLatin1(
            qobject_cast<PopoverRoot *>(panel->root())->screenWidget()->metaObject()->className());
        // What the opening said is heard and set aside.
        QVERIFY2(m_ear.mark(waitMs), "the mark came unheard");
        m_ear.take();

        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
        QTRY_VERIFY_WITH_TIMEOUT(tray.model.phase() == Phase::focus && !tray.model.isSuspicious(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), waitMs);
        // Everything sent before the mark is heard before it.
        QVERIFY2(m_ear.mark(waitMs), "the mark came unheard");
        QStringList focused;
        // An object gone by the time it is asked (role 0) is one a reader can say nothing of: Qt
        // tells of the keyboard taken off a control of the screen that is going, and a loaded
        // machine may still have the window active then.
        for (const Event &heard : m_ear.take()) {
            if (heard.kind != u"focused" || heard.detail != 1)
                continue;
            const uint role = m_ear.role(heard.source);
            if (role != 0)
                focused << m_ear.name(heard.source) + QStringLiteral(" (role ") + QString::number(role)
                        + QLatin1Char(')');
        }
        QVERIFY2(focused.isEmpty(), qPrintable(opened + QStringLiteral(": focus heard on ") + focused.join(u'|')));
    }

    // The stakes' limit is off while "Stakes you set yourself" is: neither the bus's Increase
    // and Decrease nor a value set through it changes the limit.
    void aSwitchedOffControlTakesNothingFromTheBus_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Increase") << QStringLiteral("Increase");
        QTest::newRow("Decrease") << QStringLiteral("Decrease");
        QTest::newRow("a value set") << QStringLiteral("set");
    }

    void aSwitchedOffControlTakesNothingFromTheBus()
    {
        QFETCH(QString, way);
        ModelRig rig;
        AppModel &model = rig.build();
        model.settings().setStoredStakes(false);
        model.settings().setStakeLimit(3);
        model.setSettingsPane(SettingsPane::extras);
        SettingsView view(model);
        QVERIFY(showSettings(view, model));
        auto *box = view.findChild<QSpinBox *>();
        QVERIFY(box);
        QVERIFY(!box->isEnabled());
        const Object object = objectOf(box, m_ear.application());
        if (way == u"set")
            m_ear.setProperty(object, QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue"), 7.0);
        else
            m_ear.doAction(object, way);
        // The box's own value is what the bus reads back; a mark after the call proves the
        // application has handled it.
        QVERIFY(m_ear.mark(waitMs));
        QCOMPARE(model.settings().stakeLimit(), 3);
        QCOMPARE(box->value(), 3);
    }

private:
    const SessionBus &m_bus;
    Ear m_ear;
};

ZY_X11_READER_TEST_MAIN(TestX11ReaderFocus)
#include "TestX11ReaderFocus.moc"
#include "moc_AccessibilityBus.cpp"
