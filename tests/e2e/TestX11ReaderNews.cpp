// What a screen reader is told while it reads one of Zy's screens, on a real accessibility bus
// with a window manager. A reader speaks what the bus brings it at once, over what it was saying:
// a screen's own reading is cut short by any change the user did not ask to hear, and news the
// user needs must come. The test is the application, with the event filter main installs.

#include "AccessibilityBus.h"
#include "TrayRig.h"

#include "buddies/BuddyFixtures.h"
#include "buddies/views/BuddiesView.h"
#include "companion/views/Ticker.h"
#include "engine/EngineFakes.h"
#include "panels/FloatingPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QVBoxLayout>

#include <memory>

using namespace AccessibilityBus;

class TestX11ReaderNews : public QObject
{
    Q_OBJECT

public:
    explicit TestX11ReaderNews(const SessionBus &bus)
        : m_bus(bus)
    { }

private slots:
    void initTestCase()
    {
        ZY_READER_START(m_ear, m_bus, Filter::asMain, Proof::mark, QStringLiteral("object:state-changed:focused"),
            QStringLiteral("object:state-changed:showing"), QStringLiteral("focus:"),
            QStringLiteral("object:property-change:accessible-name"),
            QStringLiteral("object:property-change:accessible-value"));
    }

    // The focus screen's progress moves every second: a reader would say each new percentage over
    // the screen's reading. It is read when asked for.
    void theFocusScreensProgressIsNotAnnounced()
    {
        ScreenTray tray;
        tray.model.startSession(QStringLiteral("write report"), 25, {}, {}, SessionOrigin::typed, {});
        tray.item.open(Route::main);
        FloatingPanel *panel = tray.item.panel();
        QVERIFY(QTest::qWaitForWindowActive(panel, waitMs));
        auto *ticker = panel->findChild<Ticker *>();
        QVERIFY(ticker);
        QTRY_VERIFY_WITH_TIMEOUT(ticker->isVisible() && QApplication::focusWidget(), waitMs);
        QVERIFY2(m_ear.mark(waitMs), "the mark came unheard");
        m_ear.take();

        // A minute and a half of a 25-minute session: 6 percent.
        tray.rig.run(90);
        QVERIFY2(m_ear.mark(waitMs), "the mark came unheard");
        const Object bar = objectOf(ticker, m_ear.application());
        int changes = 0;
        for (const Event &event : m_ear.take())
            changes += event.source == bar && event.kind == u"value" ? 1 : 0;
        QCOMPARE(changes, 0);
        QCOMPARE(m_ear.name(bar), QStringLiteral("Session progress"));
        QCOMPARE(m_ear.property(bar, QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue")).toDouble(),
            6.0);
    }

    // The daemon's line, heard on the lobby, comes back as a key opens a room: the keyboard goes to
    // the join code, read whole, with the room not listed yet, and no notification cuts it. The
    // room listed later is news, said as it comes.
    void theJoinCodeIsReadWhole()
    {
        BuddyFixtures::Rig rig;
        QWidget window;
        auto *view = new BuddiesView(rig.app(), &window);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(view);
        window.resize(340, 640);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(X11Test::activate(window.winId()));
        QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), waitMs);
        const auto notification = [this](const Event &event) {
            return event.kind == u"showing" && event.detail == 1 && m_ear.role(event.source) == Role::notification;
        };
        m_ear.take();
        rig.room().updateBrowsing();
        rig.model.discovery.setDaemonState(DiscoveryState::noDaemon);
        const std::optional<Event> daemon = m_ear.waitFor(notification);
        QVERIFY2(daemon, "the daemon's line was not said on the lobby");
        QVERIFY(m_ear.name(daemon->source).contains(QStringLiteral("avahi-daemon")));

        QAbstractButton *open = nullptr;
        for (QAbstractButton *button : view->findChildren<QAbstractButton *>())
            open = button->text() == u"Open a room" && button->isVisible() ? button : open;
        QVERIFY(open);
        open->setFocus(Qt::TabFocusReason);
        QVERIFY2(m_ear.mark(waitMs), "the mark came unheard");
        m_ear.take();
        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("space") }));
        QTRY_VERIFY_WITH_TIMEOUT(view->section() == BuddiesView::Section::hosting, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), view->codeCaps(), waitMs);
        QVERIFY(view->problemLine()->isVisible());
        const Object caps = objectOf(view->codeCaps(), m_ear.application());
        const std::optional<Event> focused = m_ear.waitFor([&caps](const Event &event) {
            return event.source == caps && event.kind == u"focused" && event.detail == 1;
        });
        QVERIFY2(focused, "the join code's focus came unheard");
        QVERIFY2(m_ear.mark(waitMs), "the mark came unheard");
        QStringList after;
        for (const Event &event : m_ear.take())
            after << (notification(event) ? m_ear.name(event.source) : QString());
        after.removeAll(QString());
        QVERIFY2(after.isEmpty(), qPrintable(QStringLiteral("said over the code: ") + after.join(u'|')));
        QVERIFY2(m_ear.name(caps).endsWith(QStringLiteral(". Your room isn't on the network yet")),
            qPrintable(m_ear.name(caps)));

        rig.model.discovery.setDaemonState(DiscoveryState::ready);
        const std::optional<Event> listed = m_ear.waitFor([this, &notification](const Event &event) {
            return notification(event) && m_ear.name(event.source) == u"Your room is open.";
        });
        QVERIFY2(listed, "the room's listing was not said");
        QVERIFY(!m_ear.name(caps).contains(QStringLiteral("network")));
    }

private:
    const SessionBus &m_bus;
    Ear m_ear;
};

ZY_X11_READER_TEST_MAIN(TestX11ReaderNews)
#include "TestX11ReaderNews.moc"
#include "moc_AccessibilityBus.cpp"
