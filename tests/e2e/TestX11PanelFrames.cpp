// The cards on an X server with openbox, without a compositor and with one (xcompmgr, started
// here where it is installed): two cards in a row in the same panel (firm then Caught; a break
// reminder then the session-done card with its wrap-up form). Each card's window has exactly
// the card's frame at the top right, and over a white desktop behind, the pixels just outside
// a rounded corner are that white, never black.
//
// The pixels are read from the screen (the root window), not from the card's own window: on
// Xvfb a window with an alpha channel is redirected off screen by the server's Composite
// extension, and its own picture holds black wherever it is cut away, although the screen
// shows the window behind there. seenFromTheScreenNotTheWindow shows it.

#include "X11TestSupport.h"
#include "X11WidgetMain.h"

#include "engine/EngineFakes.h"

#include "companion/views/Palette.h"
#include "panels/BreakPromptRoot.h"
#include "panels/InterventionRoot.h"
#include "panels/PanelCoordinator.h"
#include "platform/PanelWindows.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace {

QString output(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

// What xwininfo says of a window: its rectangle on the screen, its depth, whether it is mapped.
struct WindowInfo
{
    QRect frame;
    int depth = 0;
    bool viewable = false;
};

WindowInfo windowInfo(quint64 window)
{
    const QString info = output(QStringLiteral("xwininfo"), { QStringLiteral("-id"), QString::number(window) });
    const auto number = [&info](const char *label) {
        const QRegularExpression pattern(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return pattern.match(info).captured(1).toInt();
    };
    return { QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height")),
        number("Depth"), info.contains(QLatin1String("IsViewable")) };
}

// Asked as the panels ask: who owns the compositing manager's selection.
bool compositorRuns()
{
    return PanelWindows::create()->compositing();
}

// The screen as the user sees it.
QImage screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Paints the root window white: the desktop behind every window. A window of this program
// would share the cards' window group, whose stacking is the window manager's choice.
bool whiteDesktop()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *connection = x11->connection();
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t white = screen->white_pixel;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_BACK_PIXEL, &white);
    xcb_clear_area(connection, 0, screen->root, 0, 0, 0, 0);
    xcb_flush(connection);
    return true;
}

// A red square.
class RedSquare : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::red); }
};

enum class Card { firm, caught, breakReminder, sessionDoneWithWrapUp };

struct Rig
{
    Rig()
        : windows(PanelWindows::create())
    {
        FloatingPanel::setWindows(windows.get());
        model.build();
        coordinator = std::make_unique<PanelCoordinator>(*model.model);
        model.model->setPanels(coordinator.get());
        model.model->setStatusItem(&model.statusItem);
    }
    ~Rig()
    {
        model.model->setPanels(nullptr);
        coordinator.reset();
        FloatingPanel::setWindows(nullptr);
    }

    AppModel &app() { return *model.model; }

    FloatingPanel *show(Card card)
    {
        switch (card) {
        case Card::firm:
        case Card::caught:
            app().setShownIntervention(card == Card::firm ? InterventionKind::strong : InterventionKind::caught);
            coordinator->showIntervention();
            return coordinator->panel(PanelCoordinator::Which::intervention);
        case Card::breakReminder:
            app().presentBreakPrompt(BreakPrompt::reminder(1, 55));
            break;
        case Card::sessionDoneWithWrapUp: {
            // An unnamed session asks for its name in the wrap-up form.
            CompletedSession done;
            done.minutes = 25;
            done.focusedSeconds = 25 * 60 - 120;
            app().setLastCompleted(done);
            app().presentBreakPrompt(BreakPrompt::sessionDone());
            break;
        }
        }
        return coordinator->panel(PanelCoordinator::Which::breakPrompt);
    }
    QWidget *card(FloatingPanel *panel) const
    {
        if (auto *intervention = qobject_cast<InterventionRoot *>(panel->root()))
            return intervention->card();
        if (auto *prompt = qobject_cast<BreakPromptRoot *>(panel->root()))
            return prompt->card();
        return nullptr;
    }

    std::unique_ptr<PanelWindows> windows;
    ModelRig model;
    std::unique_ptr<PanelCoordinator> coordinator;
};

} // namespace

Q_DECLARE_METATYPE(Card)

class TestX11PanelFrames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!X11Test::skipReason().isEmpty())
            QSKIP(X11Test::skipReason().constData());
        if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
            QSKIP("needs xwininfo");
        QVERIFY(whiteDesktop());
        QTRY_COMPARE_WITH_TIMEOUT(screen().pixel(640, 512), qRgb(255, 255, 255), 30000);
    }
    void cleanupTestCase() { stopCompositor(); }

    void cardsInARowWithoutACompositor_data() { rows(); }
    void cardsInARowWithoutACompositor()
    {
        QVERIFY(!compositorRuns());
        cardsInARow(false);
    }

    void cardsInARowWithACompositor_data() { rows(); }
    void cardsInARowWithACompositor()
    {
        // xcompmgr is a listed package: in CI a compositor that is missing or does not start
        // fails the test, so the composited half never goes unchecked unnoticed.
        const auto notChecked = [](const char *reason) {
            if (X11Test::inCi())
                QFAIL(reason);
            QSKIP(reason);
        };
        if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty())
            return notChecked("needs xcompmgr for a compositor");
        if (!startCompositor())
            return notChecked("xcompmgr did not take the compositing selection");
        cardsInARow(true);
    }

    // A window with an alpha channel cut to a shape: the screen shows the white behind its cut
    // corner, while the window's own picture, which Xvfb keeps off screen, holds black there. An
    // opaque window's picture is read from the screen, so both say white.
    void seenFromTheScreenNotTheWindow_data()
    {
        QTest::addColumn<bool>("translucent");
        QTest::newRow("opaque window") << false;
        QTest::newRow("window with an alpha channel") << true;
    }
    void seenFromTheScreenNotTheWindow()
    {
        QFETCH(bool, translucent);
        stopCompositor();
        RedSquare cut(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        if (translucent)
            cut.setAttribute(Qt::WA_TranslucentBackground);
        cut.setGeometry(200, 200, 100, 100);
        cut.setMask(QRegion(0, 0, 100, 100) - QRegion(0, 0, 20, 20));
        cut.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cut));
        QTRY_COMPARE_WITH_TIMEOUT(screen().pixel(250, 250), qRgb(255, 0, 0), 30000);
        QCOMPARE(screen().pixel(205, 205), qRgb(255, 255, 255));
        const QImage own
            = QGuiApplication::primaryScreen()->grabWindow(cut.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(own.pixel(50, 50), qRgb(255, 0, 0));
        QCOMPARE(own.pixel(5, 5), translucent ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }

private:
    void rows()
    {
        QTest::addColumn<Card>("first");
        QTest::addColumn<Card>("second");
        QTest::newRow("firm, then Caught") << Card::firm << Card::caught;
        QTest::newRow("break reminder, then session done with the wrap-up form")
            << Card::breakReminder << Card::sessionDoneWithWrapUp;
    }

    void cardsInARow(bool composited)
    {
        QFETCH(Card, first);
        QFETCH(Card, second);
        Rig rig;
        for (const Card card : { first, second }) {
            FloatingPanel *panel = rig.show(card);
            QVERIFY(panel);
            checkCard(rig, panel, composited);
            if (QTest::currentTestFailed())
                return;
            // The card is answered; the next one comes once it has gone.
            const quint64 window = panel->winId();
            panel->dismiss();
            QTRY_VERIFY_WITH_TIMEOUT(!windowInfo(window).viewable, 30000);
        }
    }

    void checkCard(Rig &rig, FloatingPanel *panel, bool composited)
    {
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        // Past the slide, when there is one, and the window manager's placing.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isSliding(), 30000);
        QRect frame;
        QVERIFY2(X11Test::waitUntilStill([panel] { return windowInfo(panel->winId()).frame; }, &frame),
            qPrintable(QStringLiteral("the card never stayed put: last at %1, %2").arg(frame.x()).arg(frame.y())));
        QWidget *card = rig.card(panel);
        QVERIFY(card);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect expected(QPoint(available.right() + 1 - 14 - card->width(), available.top() + 12), card->size());

        const WindowInfo info = windowInfo(panel->winId());
        QVERIFY(info.viewable);
        QCOMPARE(frame, expected);
        // See-through only where a compositor shows it so.
        qDebug() << "depth" << info.depth;

        // Inside, just under the top edge, the card's paper: the card is drawn and on top. Just
        // outside its corners, the desktop as it shows far from the card: white, or the grey a
        // compositor that knows no wallpaper paints; never black.
        const QPoint paper = expected.topLeft() + QPoint(expected.width() / 2, 4);
        QImage shot;
        QTRY_COMPARE_WITH_TIMEOUT((shot = screen(), shot.pixel(paper)), Palette::paper().rgb(), 30000);
        const QRgb desktop = shot.pixel(available.left() + 100, available.bottom() - 100);
        QVERIFY(qGray(desktop) >= 128);
        if (!composited)
            QCOMPARE(desktop, qRgb(255, 255, 255));
        for (const QPoint &outside :
            { expected.topLeft() + QPoint(1, 1), expected.topLeft() + QPoint(2, 1), expected.topLeft() + QPoint(1, 2),
                expected.bottomRight() - QPoint(1, 1), expected.topRight() + QPoint(-1, 1) }) {
            const QRgb pixel = shot.pixel(outside);
            QVERIFY2(pixel == desktop,
                qPrintable(QStringLiteral("(%1, %2) is #%3")
                               .arg(outside.x())
                               .arg(outside.y())
                               .arg(pixel & 0xFFFFFF, 6, 16, QLatin1Char('0'))));
        }
    }

    bool startCompositor()
    {
        if (m_compositor.state() == QProcess::Running)
            return true;
        m_compositor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_compositor.start(QStringLiteral("xcompmgr"), {});
        if (!m_compositor.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (compositorRuns())
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    void stopCompositor()
    {
        if (m_compositor.state() == QProcess::NotRunning)
            return;
        m_compositor.terminate();
        if (!m_compositor.waitForFinished(5000)) {
            m_compositor.kill();
            m_compositor.waitForFinished(2000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!compositorRuns(), 30000);
    }

    QProcess m_compositor;
};

ZY_X11_WIDGET_TEST_MAIN(TestX11PanelFrames, qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zy-no-bus"))
#include "TestX11PanelFrames.moc"
