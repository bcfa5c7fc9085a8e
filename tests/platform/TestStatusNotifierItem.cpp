/*
 * Checks the tray item that talks to the desktop over D-Bus, from the side of the panel that shows
 * it. A private bus carries the traffic: a fake host plays the panel, the item registers with it,
 * and the cases compare what the host reads and hears with what was set on the item. Calls go the
 * other way too, as clicks and menu events that must come out as Qt signals. Because signals
 * arrive later than the call that caused them, cases wait for a registration or make a round trip
 * to the item before they count. The remaining cases cover the static helpers, the choice between
 * this item and Qt's own tray icon, and that icon's picture and tool tip.
 */
#include "CaseDeadline.h"
#include "PrivateBus.h"

#include "platform/StatusIcon.h"
#include "platform/fake/FakeDBusMenuHost.h"
#include "platform/fake/FakeStatusNotifierHost.h"
#include "platform/linux/StatusNotifierItem.h"
#include "platform/linux/TrayIconQt.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

namespace {

// A picture that is not square and not symmetric, with every channel different, so that a
// byte order, a row order or a lost alpha shows.
QImage picture(int width = 24, int height = 16, qreal ratio = 1.0)
{
    // A new QImage holds whatever was in memory, so it is cleared first. The top left quarter is
    // then painted opaque and the bottom right one half transparent; the other two stay clear.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(0x10, 0x20, 0x30));
    // Taking the rest of the width and height, not half again, reaches the edge at odd sizes: a
    // width of 37 is split into 18 and 19.
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(0xc0, 0x80, 0x40, 0x80));
    painter.end();
    // Set after the painting, as a painter on an image with a ratio of 2 would scale the
    // rectangles above.
    image.setDevicePixelRatio(ratio);
    return image;
}

// The pixel at (x, y) of a pixmap as the protocol carries it: A, R, G, B bytes.
QByteArray argbAt(const QByteArray &argb, int width, int x, int y)
{
    // Rows follow each other without padding, four bytes a pixel. In a 24 × 16 picture, (23, 15)
    // starts at (15 * 24 + 23) * 4 = 1532, the last four of 1536 bytes.
    return argb.mid((y * width + x) * 4, 4);
}

} // namespace

// The cases share one bus, but each makes its own host and item on it, so the registrations and
// signals a host has recorded belong to the case that reads them.
class TestStatusNotifierItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void registersAndDescribesItself();
    void picturesGoOutAsArgbInNetworkOrder();
    void denserPicturesAlsoGoOutAt1x();
    void clicksBecomeSignals_data();
    void clicksBecomeSignals();
    void changesAreAnnouncedOnlyWhenTheyChange();
    void aToolTipNobodyReadIsAnnouncedOnce();
    void toolTipDescriptionIsEscaped();
    void newWatcherGetsTheItemAgain();
    void menuGoesOutOverDBus_data();
    void menuGoesOutOverDBus();
    void createdItemFollowsTheDesktop_data();
    void createdItemFollowsTheDesktop();
    void labelGuide_data();
    void labelGuide();
    void trayIconToolTip_data();
    void trayIconToolTip();
    void trayIconKeepsTheSamePicture();

private:
    void requireBus()
    {
        if (m_bus.address().isEmpty())
            QSKIP("needs dbus-daemon");
    }
    // A started host and an item shown to it.
    std::unique_ptr<StatusNotifierItem> shownItem(FakeStatusNotifierHost &host);
    // Waits until the host has had every signal the item sent before now, and what the item
    // queued before now has run: the item answers a call only after both, and the host hears
    // the item in the order it spoke.
    static bool settled(FakeStatusNotifierHost &host, const StatusNotifierItem &item)
    {
        // The value itself does not matter; an invalid one means the item gave no answer. Reading
        // Id also leaves the tool tip unread, which the tool tip case depends on.
        return host.property(item.serviceName(), QStringLiteral("Id")).isValid();
    }

    PrivateBus m_bus;
};

// Also makes the private bus the session bus, as StatusIcon::create() is given no address and has
// to find the fake host by itself.
void TestStatusNotifierItem::initTestCase()
{
    if (m_bus.start())
        m_bus.makeSessionBus();
}

// Qt Test drops these patterns at the end of each test function, so they are set before every case
// and not once in initTestCase().
void TestStatusNotifierItem::init()
{
    // Quiet in every case: whatever Zy or Qt D-Bus warns about fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

// Returns null when the host does not start or hears of no item within five seconds, so callers
// check the result before using it. Callers declare the host first, which makes the item go before
// its host.
std::unique_ptr<StatusNotifierItem> TestStatusNotifierItem::shownItem(FakeStatusNotifierHost &host)
{
    if (!host.start(m_bus.address()))
        return {};
    auto item = std::make_unique<StatusNotifierItem>(m_bus.address());
    QSignalSpy registered(&host, &FakeStatusNotifierHost::itemRegistered);
    item->show();
    if (!registered.wait(5000))
        return {};
    return item;
}

// Picture, label and tool tip are set before show(), so this also checks that what was set on a
// hidden item is there once a host reads it.
void TestStatusNotifierItem::registersAndDescribesItself()
{
    requireBus();
    FakeStatusNotifierHost host;
    QVERIFY(host.start(m_bus.address()));
    StatusNotifierItem item(m_bus.address());
    item.setImage(picture());
    item.setLabel(QStringLiteral("24:59"));
    item.setToolTip(QStringLiteral("ZU!"), QStringLiteral("Focused. 24:59 left."));
    QVERIFY(!item.isShown());
    QSignalSpy registered(&host, &FakeStatusNotifierHost::itemRegistered);
    item.show();
    QVERIFY(item.isShown());
    QVERIFY(registered.wait(5000));

    // The name is built from the process id and a number, such as
    // org.kde.StatusNotifierItem-1234-1. The pattern accepts any digits at the end, and the
    // comparison after it ties the registration to the item's own name.
    const QString service = QStringLiteral("org.kde.StatusNotifierItem-") + QString::number(::getpid());
    QCOMPARE(host.registrations().size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(service) + QStringLiteral("-\\d+$"))
                 .match(host.registrations()[0])
                 .hasMatch(),
        qPrintable(host.registrations()[0]));
    QCOMPARE(host.registrations()[0], item.serviceName());

    const QVariantMap properties = host.allProperties(item.serviceName());
    const QVariantMap expected {
        { QStringLiteral("Category"), QStringLiteral("ApplicationStatus") },
        { QStringLiteral("Id"), QStringLiteral("zy") },
        { QStringLiteral("Title"), QStringLiteral("ZU!") },
        { QStringLiteral("Status"), QStringLiteral("Active") },
        { QStringLiteral("WindowId"), 0 },
        { QStringLiteral("IconName"), QString() },
        { QStringLiteral("OverlayIconName"), QString() },
        { QStringLiteral("AttentionIconName"), QString() },
        { QStringLiteral("ItemIsMenu"), false },
        { QStringLiteral("Menu"), QStringLiteral("/NO_DBUSMENU") },
        { QStringLiteral("XAyatanaLabel"), QStringLiteral("24:59") },
        { QStringLiteral("XAyatanaLabelGuide"), QStringLiteral("00:00") },
    };
    // Looks for the key first, so that a missing property is reported by its name and not as an
    // empty value. Properties beyond the expected ones do not fail the case.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        QVERIFY2(properties.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(properties.value(it.key()), it.value());
    }
    QCOMPARE(host.property(item.serviceName(), QStringLiteral("Title")), QVariant(QStringLiteral("ZU!")));

    // The types hosts rely on, as the item describes itself.
    QCOMPARE(host.propertySignature(item.serviceName(), QStringLiteral("IconPixmap")), QStringLiteral("a(iiay)"));
    // An icon name, a list of pictures (width, height, bytes), a title and a description: the four
    // fields read back below.
    QCOMPARE(host.propertySignature(item.serviceName(), QStringLiteral("ToolTip")), QStringLiteral("(sa(iiay)ss)"));
    QCOMPARE(host.propertySignature(item.serviceName(), QStringLiteral("WindowId")), QStringLiteral("i"));
    QCOMPARE(host.propertySignature(item.serviceName(), QStringLiteral("Menu")), QStringLiteral("o"));

    const FakeStatusNotifierHost::ToolTip toolTip = host.toolTip(item.serviceName());
    QCOMPARE(toolTip.title, QStringLiteral("ZU!"));
    QCOMPARE(toolTip.description, QStringLiteral("Focused. 24:59 left."));
    // The item has a picture of its own by now, but its tool tip carries neither an icon name nor
    // pictures.
    QVERIFY(toolTip.iconName.isEmpty());
    QVERIFY(toolTip.pixmaps.isEmpty());

    // Nothing to say about its place.
    QVERIFY(!item.geometry());
    QVERIFY(item.supportsLabel());
}

void TestStatusNotifierItem::picturesGoOutAsArgbInNetworkOrder()
{
    requireBus();
    FakeStatusNotifierHost host;
    const std::unique_ptr<StatusNotifierItem> item = shownItem(host);
    QVERIFY(item);
    // Before any picture: no pictures, not an empty one.
    QVERIFY(host.pixmaps(item->serviceName()).isEmpty());

    item->setImage(picture(24, 16));
    const QList<FakeStatusNotifierHost::Pixmap> pixmaps = host.pixmaps(item->serviceName());
    QCOMPARE(pixmaps.size(), 1);
    QCOMPARE(pixmaps[0].width, 24);
    QCOMPARE(pixmaps[0].height, 16);
    // Four bytes for each pixel and no padding: 1536 in all.
    QCOMPARE(pixmaps[0].argb.size(), 24 * 16 * 4);
    QCOMPARE(argbAt(pixmaps[0].argb, 24, 0, 0), QByteArray("\xff\x10\x20\x30", 4));
    // Not premultiplied: the colour as drawn, with its alpha.
    const QByteArray corner = argbAt(pixmaps[0].argb, 24, 23, 15);
    QCOMPARE(quint8(corner[0]), quint8(0x80));
    // The alpha must be exact, but the colours may be off by one. The picture is stored
    // premultiplied: 0xc0 is 192, times 128 / 255 gives 96 after rounding, and turning that back
    // gives about 191.
    QVERIFY(qAbs(quint8(corner[1]) - 0xc0) <= 1);
    QVERIFY(qAbs(quint8(corner[2]) - 0x80) <= 1);
    QVERIFY(qAbs(quint8(corner[3]) - 0x40) <= 1);
    // The top right quarter was never painted: clear pixels go out as four zero bytes.
    QCOMPARE(argbAt(pixmaps[0].argb, 24, 23, 0), QByteArray(4, '\0'));
}

void TestStatusNotifierItem::denserPicturesAlsoGoOutAt1x()
{
    // A static helper, so this case needs neither a bus nor a host. The picture comes first at its
    // full 48 × 32 pixels, then divided by its ratio of 2 as 24 × 16.
    const QList<StatusNotifierItem::Pixmap> pixmaps = StatusNotifierItem::pixmapsFor(picture(48, 32, 2.0));
    QCOMPARE(pixmaps.size(), 2);
    QCOMPARE(pixmaps[0].width, 48);
    QCOMPARE(pixmaps[0].height, 32);
    QCOMPARE(pixmaps[1].width, 24);
    QCOMPARE(pixmaps[1].height, 16);
    QCOMPARE(pixmaps[1].argb.size(), 24 * 16 * 4);
    // The opaque quarter covers 12 × 8 pixels after scaling. (2, 2) lies well inside it, so
    // smoothing at the edges cannot change its colour.
    QCOMPARE(argbAt(pixmaps[1].argb, 24, 2, 2), QByteArray("\xff\x10\x20\x30", 4));

    // An odd size at 1.5× still gives whole pixels, at least one.
    const QList<StatusNotifierItem::Pixmap> odd = StatusNotifierItem::pixmapsFor(picture(37, 1, 1.5));
    QCOMPARE(odd.size(), 2);
    // 37 / 1.5 is 24.67 and becomes 25; 1 / 1.5 is 0.67 and becomes 1.
    QCOMPARE(odd[1].width, 25);
    QCOMPARE(odd[1].height, 1);
    QVERIFY(StatusNotifierItem::pixmapsFor(QImage()).isEmpty());
}

// The counts say how many of each signal a call must cause. The last two methods have to be
// accepted without causing either, and their point is not looked at. An unknown place arrives as
// 0, 0, which equals QPoint().
void TestStatusNotifierItem::clicksBecomeSignals_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<int>("activations");
    QTest::addColumn<int>("menus");
    QTest::addColumn<QPoint>("at");

    QTest::newRow("Activate") << "Activate" << QVariantList { 10, 20 } << 1 << 0 << QPoint(10, 20);
    QTest::newRow("Activate, place unknown") << "Activate" << QVariantList { 0, 0 } << 1 << 0 << QPoint();
    QTest::newRow("ContextMenu") << "ContextMenu" << QVariantList { 1270, 3 } << 0 << 1 << QPoint(1270, 3);
    QTest::newRow("SecondaryActivate") << "SecondaryActivate" << QVariantList { 10, 20 } << 0 << 0 << QPoint();
    QTest::newRow("Scroll") << "Scroll" << QVariantList { 120, QStringLiteral("vertical") } << 0 << 0 << QPoint();
}

void TestStatusNotifierItem::clicksBecomeSignals()
{
    requireBus();
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(int, activations);
    QFETCH(int, menus);
    QFETCH(QPoint, at);

    FakeStatusNotifierHost host;
    const std::unique_ptr<StatusNotifierItem> item = shownItem(host);
    QVERIFY(item);
    QSignalSpy activated(item.get(), &StatusIcon::activated);
    QSignalSpy menu(item.get(), &StatusIcon::contextMenuRequested);

    QVERIFY(host.call(item->serviceName(), method, arguments));
    // Gives a signal the item queued during the call time to be emitted. Without this the rows
    // that expect none could pass too early.
    QVERIFY(settled(host, *item));
    QCOMPARE(activated.size(), activations);
    QCOMPARE(menu.size(), menus);
    // The spy is empty in the rows that expect no activation, so its first entry may be read only
    // when there is one.
    if (activations)
        QCOMPARE(activated[0][0].toPoint(), at);
    if (menus)
        QCOMPARE(menu[0][0].toPoint(), at);
}

void TestStatusNotifierItem::changesAreAnnouncedOnlyWhenTheyChange()
{
    requireBus();
    FakeStatusNotifierHost host;
    const std::unique_ptr<StatusNotifierItem> item = shownItem(host);
    QVERIFY(item);

    item->setImage(picture());
    // Waits for the first announcement before going on, so that the repeats below cannot be
    // mistaken for it.
    QTRY_COMPARE(host.itemSignalNames(), QStringList { QStringLiteral("NewIcon") });
    QCOMPARE(host.itemSignals[0].sender.isEmpty(), false);

    // The same picture: the same image again, a copy, and the same pixels drawn anew.
    item->setImage(picture());
    // picture() paints a new image at each call, so these share no cache key with the first one.
    // Only a comparison of the pixels can tell that nothing changed.
    const QImage same = picture();
    item->setImage(same);
    item->setImage(same.copy());
    // The same text, the same tool tip.
    item->setLabel(QString());
    // Neither text was ever set, so setting empty ones changes nothing.
    item->setToolTip(QString(), QString());
    // Something that did change, to know every earlier signal has arrived.
    item->setLabel(QStringLiteral("4:59"));
    QTRY_COMPARE(host.itemSignals.size(), 2);
    QCOMPARE(host.itemSignals[1].name, QStringLiteral("XAyatanaNewLabel"));
    // The signal brings the label and its guide along, the guide being the label with zeros for
    // digits.
    QCOMPARE(host.itemSignals[1].arguments, (QVariantList { QStringLiteral("4:59"), QStringLiteral("0:00") }));

    // One pixel differs, which must be enough for a new announcement. Of the calls that follow,
    // the second picture, the second tool tip and the unchanged label stay silent, so three
    // signals join the two already heard.
    QImage changed = picture();
    changed.setPixelColor(0, 0, Qt::red);
    item->setImage(changed);
    item->setImage(changed);
    item->setToolTip(QStringLiteral("ZU!"), QStringLiteral("Idle."));
    item->setToolTip(QStringLiteral("ZU!"), QStringLiteral("Idle."));
    item->setLabel(QStringLiteral("4:59"));
    item->setLabel(QString());
    QVERIFY(settled(host, *item));
    QCOMPARE(host.itemSignalNames(),
        (QStringList { QStringLiteral("NewIcon"), QStringLiteral("XAyatanaNewLabel"), QStringLiteral("NewIcon"),
            QStringLiteral("NewToolTip"), QStringLiteral("XAyatanaNewLabel") }));
    // Opaque red as A, R, G, B. The length is given because the zero bytes would otherwise end the
    // string early.
    QCOMPARE(host.pixmaps(item->serviceName()).value(0).argb.left(4), QByteArray("\xff\xff\x00\x00", 4));
    QCOMPARE(host.property(item->serviceName(), QStringLiteral("XAyatanaLabel")), QVariant(QString()));
}

void TestStatusNotifierItem::aToolTipNobodyReadIsAnnouncedOnce()
{
    requireBus();
    FakeStatusNotifierHost host;
    const std::unique_ptr<StatusNotifierItem> item = shownItem(host);
    QVERIFY(item);
    // Stands for one second of a running session: the title stays and the time in the description
    // moves on.
    const auto tick = [&item](const QString &time) {
        item->setToolTip(QStringLiteral("ZU!"), QStringLiteral("Focused · ") + time);
    };

    // Three seconds of a session with a host that does not read the tool tip: told once.
    tick(QStringLiteral("24:59"));
    tick(QStringLiteral("24:58"));
    tick(QStringLiteral("24:57"));
    // Settling reads Id and not the tool tip, so it does not count as the host having read the new
    // text.
    QVERIFY(settled(host, *item));
    QCOMPARE(host.itemSignalNames(), QStringList { QStringLiteral("NewToolTip") });

    // Read when wanted, it is the current one; once read, the next change is told again.
    QCOMPARE(host.toolTip(item->serviceName()).description, QStringLiteral("Focused · 24:57"));
    tick(QStringLiteral("24:56"));
    tick(QStringLiteral("24:55"));
    QVERIFY(settled(host, *item));
    // Reading 24:57 allowed one more announcement. 24:56 used it and 24:55 was held back again,
    // which makes two in all, while the read below still gets the latest text.
    QCOMPARE(host.itemSignalNames(), (QStringList { QStringLiteral("NewToolTip"), QStringLiteral("NewToolTip") }));
    QCOMPARE(host.toolTip(item->serviceName()).description, QStringLiteral("Focused · 24:55"));
}

// Hosts may show the description as markup, so text from outside must reach them with its angle
// brackets and ampersand escaped. The curly quotes pass unchanged.
void TestStatusNotifierItem::toolTipDescriptionIsEscaped()
{
    requireBus();
    FakeStatusNotifierHost host;
    const std::unique_ptr<StatusNotifierItem> item = shownItem(host);
    QVERIFY(item);
    item->setToolTip(QStringLiteral("ZU!"), QStringLiteral("On “<b>Fix</b> & ship”"));
    const FakeStatusNotifierHost::ToolTip toolTip = host.toolTip(item->serviceName());
    QCOMPARE(toolTip.title, QStringLiteral("ZU!"));
    QCOMPARE(toolTip.description, QStringLiteral("On “&lt;b&gt;Fix&lt;/b&gt; &amp; ship”"));
}

void TestStatusNotifierItem::newWatcherGetsTheItemAgain()
{
    requireBus();
    FakeStatusNotifierHost host;
    const std::unique_ptr<StatusNotifierItem> item = shownItem(host);
    QVERIFY(item);
    QCOMPARE(host.registrations().size(), 1);

    // The panel restarts.
    host.stop();
    // Made after the stop and before the new start, so that it can only catch the second
    // registration.
    QSignalSpy registered(&host, &FakeStatusNotifierHost::itemRegistered);
    QVERIFY(host.start(m_bus.address()));
    QVERIFY(registered.wait(5000));
    // The fake keeps its list across a restart. The same name twice shows that the item came back
    // under its old service name and not as a new one.
    QCOMPARE(host.registrations(), (QStringList { item->serviceName(), item->serviceName() }));
}

// The menu may be there before the item registers or be set afterwards; a host must be able to
// read it in both orders.
void TestStatusNotifierItem::menuGoesOutOverDBus_data()
{
    QTest::addColumn<bool>("menuBeforeShow");

    QTest::newRow("menu, then shown") << true;
    QTest::newRow("shown, then menu") << false;
}

void TestStatusNotifierItem::menuGoesOutOverDBus()
{
    requireBus();
    QFETCH(bool, menuBeforeShow);

    FakeStatusNotifierHost host;
    QVERIFY(host.start(m_bus.address()));
    StatusNotifierItem item(m_bus.address());
    // Held by the test and not by the item, so that it can be destroyed first further down.
    auto menu = std::make_unique<QMenu>();
    QAction *open = menu->addAction(QStringLiteral("Open ZU!"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Quit ZU!"));
    QSignalSpy opened(open, &QAction::triggered);
    if (menuBeforeShow)
        item.setContextMenu(menu.get());
    QSignalSpy registered(&host, &FakeStatusNotifierHost::itemRegistered);
    item.show();
    QVERIFY(registered.wait(5000));
    if (!menuBeforeShow)
        item.setContextMenu(menu.get());

    // With a menu set, the path changes from the /NO_DBUSMENU that an item without one reports.
    QCOMPARE(host.property(item.serviceName(), QStringLiteral("Menu")), QVariant(QStringLiteral("/MenuBar")));
    // A left click still opens the popover, not the menu.
    QCOMPARE(host.property(item.serviceName(), QStringLiteral("ItemIsMenu")), QVariant(false));

    // The host reads the menu where the item's service is.
    FakeDBusMenuHost menuHost;
    QVERIFY(menuHost.start(m_bus.address(), item.serviceName(), StatusNotifierItem::menuPath));
    QString error;
    // Asks for the root, which has id 0, with a depth of -1, which in this protocol means all
    // levels.
    const FakeDBusMenuHost::Item root = menuHost.layout(0, -1, {}, nullptr, &error);
    QCOMPARE(error, QString());
    QCOMPARE(root.id, 0);
    QStringList items;
    // A separator has no label, so its type is listed in its place.
    for (const FakeDBusMenuHost::Item &child : root.children)
        items << child.properties.value(QStringLiteral("label"), child.properties.value(QStringLiteral("type")))
                     .toString();
    QCOMPARE(
        items, (QStringList { QStringLiteral("Open ZU!"), QStringLiteral("separator"), QStringLiteral("Quit ZU!") }));

    // The first child is the open entry, as the list above has shown. The click crosses the bus,
    // so the action may fire only once the event loop runs.
    QVERIFY(menuHost.event(root.children.at(0).id, QStringLiteral("clicked")));
    QTRY_COMPARE(opened.size(), 1);

    // The menu goes before the item: the host gets errors, never a crash, and the item serves on.
    menu.reset();
    // The item is still on the bus after its menu is gone: asking for the layout gives an error
    // reply, and its other properties can still be read.
    menuHost.layout(0, -1, {}, nullptr, &error);
    QCOMPARE(error, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    QCOMPARE(host.property(item.serviceName(), QStringLiteral("Title")), QVariant(QStringLiteral("ZU!")));
}

// A watcher alone is not enough: with no host registered nothing would draw the item, so Qt's tray
// icon is expected there just as it is without a watcher.
void TestStatusNotifierItem::createdItemFollowsTheDesktop_data()
{
    QTest::addColumn<bool>("watcher");
    QTest::addColumn<bool>("hostRegistered");
    QTest::addColumn<bool>("notifierItem");

    QTest::newRow("watcher with a host") << true << true << true;
    QTest::newRow("watcher without a host") << true << false << false;
    QTest::newRow("no watcher") << false << false << false;
}

void TestStatusNotifierItem::createdItemFollowsTheDesktop()
{
    requireBus();
    QFETCH(bool, watcher);
    QFETCH(bool, hostRegistered);
    QFETCH(bool, notifierItem);

    FakeStatusNotifierHost host;
    if (watcher)
        QVERIFY(host.start(m_bus.address(), hostRegistered));
    // The check gives a watcher a moment to answer, which a freshly started fake may miss on a
    // loaded machine, several times over while the load lasts: it is asked again until it has
    // answered once.
    const CaseDeadline within;
    QVERIFY(within.until([&] { return StatusNotifierItem::hostAvailable(m_bus.address()) == notifierItem; }));
    std::unique_ptr<StatusIcon> icon;
    // create() makes its own check of the desktop and may also meet a slow answer, so it is
    // repeated until the kind of icon is right. Each new try replaces the icon of the one before.
    QVERIFY(within.until([&] {
        return (icon = StatusIcon::create())
            && (dynamic_cast<StatusNotifierItem *>(icon.get()) != nullptr) == notifierItem;
    }));
    // Exactly one of the two kinds has to be there, and only the D-Bus item can show a label.
    QCOMPARE(dynamic_cast<StatusNotifierItem *>(icon.get()) != nullptr, notifierItem);
    QCOMPARE(dynamic_cast<TrayIconQt *>(icon.get()) != nullptr, !notifierItem);
    QCOMPARE(icon->supportsLabel(), notifierItem);
}

// Digits turn into zeros and everything else stays, so the guide keeps its shape while a timer
// counts down and a host can reserve a steady width from it.
void TestStatusNotifierItem::labelGuide_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("guide");

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("timer") << "24:59"
                           << "00:00";
    QTest::newRow("long timer") << "1:07:31"
                                << "0:00:00";
    QTest::newRow("words kept") << "Break 4:02"
                                << "Break 0:00";
}

void TestStatusNotifierItem::labelGuide()
{
    QFETCH(QString, label);
    QFETCH(QString, guide);
    QCOMPARE(StatusNotifierItem::labelGuide(label), guide);
}

// Two empty texts give an empty tool tip, not an empty <qt> element. The line break between title
// and description appears only when both are there.
void TestStatusNotifierItem::trayIconToolTip_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing") << ""
                             << ""
                             << "";
    QTest::newRow("title only") << "ZU!"
                                << ""
                                << "<qt><b>ZU!</b></qt>";
    QTest::newRow("both") << "ZU!"
                          << "Focused."
                          << "<qt><b>ZU!</b><br>Focused.</qt>";
    // The text is escaped before its newline becomes <br>; the other way round, the break itself
    // would be shown as text.
    QTest::newRow("outside text stays text") << "ZU!"
                                             << "On <b>“x & y”</b>\nnext line"
                                             << "<qt><b>ZU!</b><br>On &lt;b&gt;“x &amp; y”&lt;/b&gt;<br>next line</qt>";
    QTest::newRow("description only") << ""
                                      << "<i>"
                                      << "<qt>&lt;i&gt;</qt>";
}

void TestStatusNotifierItem::trayIconToolTip()
{
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QString, text);
    QCOMPARE(TrayIconQt::toolTipText(title, description), text);
}

// An equal picture must leave the icon alone, which its cache key shows: the key stays the same
// for pixels drawn anew and changes as soon as a single pixel differs.
void TestStatusNotifierItem::trayIconKeepsTheSamePicture()
{
    TrayIconQt icon;
    QVERIFY(!icon.supportsLabel());
    icon.setImage(picture());
    const qint64 first = icon.icon().cacheKey();
    QVERIFY(!icon.icon().isNull());
    // The picture keeps its size: not padded to a square.
    QCOMPARE(icon.icon().availableSizes().value(0), QSize(24, 16));

    icon.setImage(picture());
    QCOMPARE(icon.icon().cacheKey(), first);
    QImage changed = picture();
    changed.setPixelColor(0, 0, Qt::red);
    icon.setImage(changed);
    QVERIFY(icon.icon().cacheKey() != first);
}

// The menu and Qt's tray icon need a full application object, so the variant without a GUI would
// not do here.
QTEST_MAIN(TestStatusNotifierItem)
#include "TestStatusNotifierItem.moc"
