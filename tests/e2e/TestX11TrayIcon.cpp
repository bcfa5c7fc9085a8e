#include "X11TestSupport.h"

#include "platform/linux/TrayIconQt.h"
#include "platform/linux/TrayIconX11.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

// Both tray items docked in a real system tray (a tint2 panel under openbox): Zy's own X11 item
// and Qt's, kept for displays without RENDER and for other platforms. Each is embedded, keeps
// its picture's proportions and reports clicks; every test runs for both.
class TestX11TrayIcon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanupTestCase();
    void docksIntoThePanel();
    void keepsThePicturesProportions();
    void clicksReachTheItem();
    void blinkingSendsNoPictureAgain();
    void toolTipOnHover();
    void toolTipFollowsEitherPart();

private:
    xcb_window_t trayOwner();
    // The item's window, once there is one.
    xcb_window_t iconWindow() const;
    // The box of the screen where the icon shows pixels near `colour`; empty when none.
    QRect shownBox(const QRect &geometry, QColor colour);
    // Every ancestor of a window, nearest first, up to (not including) the root.
    QList<xcb_window_t> ancestors(xcb_window_t window);
    QByteArray windowName(xcb_window_t window);
    QRect waitForGeometry();

    xcb_connection_t *m_x = nullptr;
    xcb_window_t m_root = 0;
    std::unique_ptr<TrayIconQt> m_qtIcon;
    std::unique_ptr<TrayIconX11> m_x11Icon;
    StatusIcon *m_icon = nullptr; // the one of the current row
    QImage m_red;
};

void TestX11TrayIcon::initTestCase_data()
{
    QTest::addColumn<bool>("own");
    QTest::newRow("own X11 item") << true;
    QTest::newRow("Qt's item") << false;
}

void TestX11TrayIcon::initTestCase()
{
    if (!X11Test::skipReason().isEmpty())
        QSKIP(X11Test::skipReason().constData());
    m_x = xcb_connect(nullptr, nullptr);
    QVERIFY(m_x && !xcb_connection_has_error(m_x));
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
    QTRY_VERIFY_WITH_TIMEOUT(trayOwner() != 0, 30000);
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());

    // Wider than high, as the eyes are: a 24×16 picture in one colour.
    m_red = QImage(24, 16, QImage::Format_ARGB32_Premultiplied);
    m_red.fill(QColor(0xe0, 0x20, 0x20));
}

void TestX11TrayIcon::init()
{
    QFETCH_GLOBAL(bool, own);
    if (own && !m_x11Icon) {
        m_x11Icon = TrayIconX11::create();
        QVERIFY(m_x11Icon);
    } else if (!own && !m_qtIcon) {
        m_qtIcon = std::make_unique<TrayIconQt>();
    }
    m_icon = own ? static_cast<StatusIcon *>(m_x11Icon.get()) : m_qtIcon.get();
    if (!m_icon->isShown()) {
        m_icon->setImage(m_red);
        m_icon->setToolTip(QStringLiteral("ZU!"), QStringLiteral("Idle."));
        m_icon->show();
        QVERIFY(m_icon->isShown());
    }
}

void TestX11TrayIcon::cleanupTestCase()
{
    m_qtIcon.reset();
    m_x11Icon.reset();
    if (m_x)
        xcb_disconnect(m_x);
}

xcb_window_t TestX11TrayIcon::trayOwner()
{
    static const char name[] = "_NET_SYSTEM_TRAY_S0";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(m_x, xcb_intern_atom(m_x, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return 0;
    xcb_get_selection_owner_reply_t *owner
        = xcb_get_selection_owner_reply(m_x, xcb_get_selection_owner(m_x, atom->atom), nullptr);
    const xcb_window_t window = owner ? owner->owner : 0;
    std::free(owner);
    std::free(atom);
    return window;
}

xcb_window_t TestX11TrayIcon::iconWindow() const
{
    if (m_icon == m_x11Icon.get())
        return m_x11Icon->window();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("QSystemTrayIconSys") && widget->windowHandle())
            return xcb_window_t(widget->winId());
    }
    return 0;
}

QList<xcb_window_t> TestX11TrayIcon::ancestors(xcb_window_t window)
{
    QList<xcb_window_t> found;
    for (int depth = 0; depth < 16 && window; ++depth) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_x, xcb_query_tree(m_x, window), nullptr);
        if (!tree)
            break;
        window = tree->parent;
        std::free(tree);
        if (window == m_root || window == 0)
            break;
        found.append(window);
    }
    return found;
}

QByteArray TestX11TrayIcon::windowName(xcb_window_t window)
{
    xcb_get_property_reply_t *property = xcb_get_property_reply(
        m_x, xcb_get_property(m_x, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
    QByteArray name;
    if (property) {
        name = QByteArray(
            static_cast<const char *>(xcb_get_property_value(property)), xcb_get_property_value_length(property));
        std::free(property);
    }
    return name;
}

QRect TestX11TrayIcon::waitForGeometry()
{
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (const std::optional<QRect> geometry = m_icon->geometry()) {
            // Docked: inside the tray, which tint2 puts at the bottom of the screen.
            if (geometry->top() > 0)
                return *geometry;
        }
        QTest::qWait(20);
    }
    return {};
}

QRect TestX11TrayIcon::shownBox(const QRect &geometry, QColor colour)
{
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, geometry.x(), geometry.y(), geometry.width(), geometry.height())
                                 .toImage();
        QRect box;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (qAbs(c.red() - colour.red()) < 0x20 && qAbs(c.green() - colour.green()) < 0x20
                    && qAbs(c.blue() - colour.blue()) < 0x20)
                    box |= QRect(x, y, 1, 1);
            }
        }
        if (!box.isEmpty())
            return box;
        QTest::qWait(50);
    }
    return {};
}

void TestX11TrayIcon::docksIntoThePanel()
{
    QTRY_VERIFY_WITH_TIMEOUT(iconWindow() != 0, 30000);
    const xcb_window_t icon = iconWindow();
    // Reparented out of the root into the panel.
    QTRY_VERIFY_WITH_TIMEOUT(!ancestors(icon).isEmpty(), 30000);
    // The panel window (tint2 names it so) holds the tray; the window manager may frame it.
    QStringList names;
    for (const xcb_window_t window : ancestors(icon))
        names.append(QString::fromLatin1(windowName(window)));
    QVERIFY2(names.contains(QStringLiteral("tint2")), qPrintable(names.join(QLatin1Char('|'))));

    const QRect geometry = waitForGeometry();
    QVERIFY(geometry.isValid() && !geometry.isEmpty());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // In the 32-pixel panel along the bottom edge.
    QVERIFY2(geometry.top() >= screen.bottom() - 32 && geometry.bottom() <= screen.bottom(),
        qPrintable(QStringLiteral("%1,%2 %3x%4")
                       .arg(geometry.x())
                       .arg(geometry.y())
                       .arg(geometry.width())
                       .arg(geometry.height())));
}

void TestX11TrayIcon::keepsThePicturesProportions()
{
    const QRect geometry = waitForGeometry();
    QVERIFY(geometry.isValid());
    // What is on the screen where the icon is: the picture's colour, in a box of its proportions.
    const QRect box = shownBox(geometry, QColor(0xe0, 0x20, 0x20));
    QVERIFY2(!box.isEmpty(), "the picture is not on the screen");
    const double aspect = double(box.width()) / box.height();
    QVERIFY2(qAbs(aspect - 1.5) < 0.15,
        qPrintable(QStringLiteral("%1x%2 in %3x%4")
                       .arg(box.width())
                       .arg(box.height())
                       .arg(geometry.width())
                       .arg(geometry.height())));
    // Centred in its square, and as wide as the room allows.
    QVERIFY(qAbs(box.center().y() - geometry.height() / 2) <= 1);
    QVERIFY(box.width() >= qMin(24, geometry.width()) - 1);
}

void TestX11TrayIcon::clicksReachTheItem()
{
    const QRect geometry = waitForGeometry();
    QVERIFY(geometry.isValid());
    QSignalSpy activated(m_icon, &StatusIcon::activated);
    QSignalSpy menu(m_icon, &StatusIcon::contextMenuRequested);
    const QPoint at = geometry.center();

    QVERIFY(X11Test::xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
        QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1") }));
    QVERIFY(activated.wait(5000));
    QCOMPARE(activated.size(), 1);
    QVERIFY((activated[0][0].toPoint() - at).manhattanLength() <= 2);
    QCOMPARE(menu.size(), 0);

    // Far enough apart not to be a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QVERIFY(X11Test::xdotool({ QStringLiteral("click"), QStringLiteral("3") }));
    QVERIFY(menu.wait(5000));
    QCOMPARE(menu.size(), 1);
    QVERIFY((menu[0][0].toPoint() - at).manhattanLength() <= 2);
    QCOMPARE(activated.size(), 1);
}

// A blink goes back and forth between two pictures: each is sent to the server once, and the
// screen shows whichever is current.
void TestX11TrayIcon::blinkingSendsNoPictureAgain()
{
    QFETCH_GLOBAL(bool, own);
    if (!own)
        QSKIP("Qt's item paints every picture anew");
    const QRect geometry = waitForGeometry();
    QVERIFY(geometry.isValid());
    QImage green(24, 16, QImage::Format_ARGB32_Premultiplied);
    green.fill(QColor(0x20, 0xc0, 0x40));
    const int before = m_x11Icon->uploads();
    for (int round = 0; round < 3; ++round) {
        m_x11Icon->setImage(green);
        QVERIFY(!shownBox(geometry, QColor(0x20, 0xc0, 0x40)).isEmpty());
        m_x11Icon->setImage(m_red);
        QVERIFY(!shownBox(geometry, QColor(0xe0, 0x20, 0x20)).isEmpty());
    }
    // The red picture was there already; the green one went once.
    QCOMPARE(m_x11Icon->uploads(), before + 1);
}

// The pointer resting on the item shows the tool tip, with the title and the description as
// given; moving away hides it.
void TestX11TrayIcon::toolTipOnHover()
{
    QFETCH_GLOBAL(bool, own);
    if (!own)
        QSKIP("Qt's tray widget shows its tool tip by Qt's own rules, which depend on the clicks before");
    const QRect geometry = waitForGeometry();
    QVERIFY(geometry.isValid());
    const auto shownTip = []() -> QString {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QTipLabel") && widget->isVisible())
                return widget->property("text").toString();
        }
        return {};
    };
    QVERIFY(X11Test::xdotool({ QStringLiteral("mousemove"), QStringLiteral("--sync"),
        QString::number(geometry.center().x()), QString::number(geometry.center().y()) }));
    QTRY_VERIFY_WITH_TIMEOUT(shownTip().contains(QStringLiteral("Idle.")), 5000);
    QVERIFY(shownTip().contains(QStringLiteral("ZU!")));
    // A tool tip that is up follows the timer.
    m_icon->setToolTip(QStringLiteral("ZU!"), QStringLiteral("Focused · 24:59"));
    QTRY_VERIFY_WITH_TIMEOUT(shownTip().contains(QStringLiteral("24:59")), 5000);
    m_icon->setToolTip(QStringLiteral("ZU!"), QStringLiteral("Idle."));
    QTRY_VERIFY_WITH_TIMEOUT(shownTip().contains(QStringLiteral("Idle.")), 5000);
    QVERIFY(X11Test::xdotool(
        { QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("600"), QStringLiteral("300") }));
    QTRY_VERIFY_WITH_TIMEOUT(shownTip().isEmpty(), 5000);
}

// The tool tip comes every second in a session, mostly the same; whichever part changes, the
// item shows the last one given.
void TestX11TrayIcon::toolTipFollowsEitherPart()
{
    QFETCH_GLOBAL(bool, own);
    const auto shown = [&] { return own ? m_x11Icon->toolTip() : m_qtIcon->toolTip(); };
    const std::vector<std::pair<QString, QString>> steps { { QStringLiteral("ZU!"), QStringLiteral("Focused · 24:59") },
        { QStringLiteral("ZU!"), QStringLiteral("Focused · 24:59") },
        { QStringLiteral("ZU!"), QStringLiteral("Focused · 24:58") },
        { QStringLiteral("Break"), QStringLiteral("Focused · 24:58") }, { QString(), QString() },
        { QStringLiteral("ZU!"), QStringLiteral("Idle.") } };
    for (const auto &[title, description] : steps) {
        m_icon->setToolTip(title, description);
        QCOMPARE(shown(), TrayIconQt::toolTipText(title, description));
    }
}

ZY_X11_TRAY_TEST_MAIN(TestX11TrayIcon)
#include "TestX11TrayIcon.moc"
