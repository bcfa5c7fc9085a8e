/*
 * Sets raw properties on an unmapped window through a plain xcb connection, then reads them back
 * through an XConnection and checks what XBatch and XWindows make of them. The two connections are
 * separate clients, so the X server keeps no order between their requests. A test therefore writes
 * on m_c, waits there for an answer, and only then builds its batch on m_x. Reads are queued in
 * the batch first, which hands back slot numbers, and the answers are taken by slot afterwards.
 */
#include "X11TestSupport.h"

#include "platform/linux/XConnection.h"
#include "platform/linux/XWindows.h"

#include <xcb/xcb.h>

#include <vector>

// QTest columns travel as QVariant, which needs these element types registered before addColumn
// and QFETCH can use them.
Q_DECLARE_METATYPE(std::vector<quint32>)
Q_DECLARE_METATYPE(std::vector<int>)

// Window properties as another program may set them, read back through Zy's X layer. Any
// client can set any property to any format and length, empty ones included.
class TestX11Properties : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void readsWhatAWindowCarries_data();
    void readsWhatAWindowCarries();
    void windowWithEmptyLists();
    void batchAnswersInAnyOrder_data();
    void batchAnswersInAnyOrder();

private:
    xcb_atom_t intern(const char *name) { return X11TestWindow::intern(m_c, name); }
    void set(xcb_atom_t property, xcb_atom_t type, quint8 format, const QByteArray &bytes);

    // The writing side, apart from m_x, so that properties come from a different client than the
    // one reading them.
    xcb_connection_t *m_c = nullptr;
    // Points into the setup data owned by m_c, so it is never freed here and is invalid once m_c
    // is disconnected.
    xcb_screen_t *m_screen = nullptr;
    xcb_window_t m_window = XCB_NONE;
    std::unique_ptr<XConnection> m_x;
};

void TestX11Properties::initTestCase()
{
    // QSKIP returns from here with m_c still null, and Qt Test still runs cleanupTestCase, hence
    // the null check there.
    if (!X11Test::skipReason().isEmpty())
        QSKIP(X11Test::skipReason().constData());
    m_c = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(m_c));
    m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    m_x = std::make_unique<XConnection>(true);
    QVERIFY(m_x->isConnected());
}

void TestX11Properties::cleanupTestCase()
{
    m_x.reset();
    if (m_c)
        xcb_disconnect(m_c);
}

// Runs before every data row too, so a property set by one row cannot linger into the "not set"
// row.
void TestX11Properties::init()
{
    // A window of the test's own, never mapped: nobody else touches its properties.
    m_window = xcb_generate_id(m_c);
    // The tests rely on this geometry: position 10, 20 and size 200 by 100 come back as the frame
    // and as the width.
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_screen->root, 10, 20, 200, 100, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, 0, nullptr);
}

void TestX11Properties::cleanup()
{
    xcb_destroy_window(m_c, m_window);
    xcb_flush(m_c);
}

// Only queues the request; the caller must flush or wait for an answer. The format must be 8, 16
// or 32, as a format of 0 would divide by zero.
void TestX11Properties::set(xcb_atom_t property, xcb_atom_t type, quint8 format, const QByteArray &bytes)
{
    // X counts property data in units of the format, not in bytes: 12 bytes at format 32 are 3
    // units, 4 bytes at format 16 are 2.
    const uint32_t units = uint32_t(bytes.size()) / (format / 8);
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, property, type, format, units,
        bytes.isEmpty() ? nullptr : bytes.constData());
}

namespace {

QByteArray longs(std::initializer_list<quint32> values)
{
    // The values go in with the machine's own byte order, which is what an X client sends for
    // 32-bit data.
    QByteArray bytes;
    for (const quint32 value : values)
        bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
    return bytes;
}

} // namespace

void TestX11Properties::readsWhatAWindowCarries_data()
{
    QTest::addColumn<bool>("isSet");
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::vector<quint32>>("items");

    QTest::newRow("32-bit, empty") << true << 32 << QByteArray() << std::vector<quint32> {};
    QTest::newRow("32-bit, one") << true << 32 << longs({ 7 }) << std::vector<quint32> { 7 };
    QTest::newRow("32-bit, three") << true << 32 << longs({ 1, 0xffffffff, 3 })
                                   << std::vector<quint32> { 1, 0xffffffff, 3 };
    QTest::newRow("8-bit, empty") << true << 8 << QByteArray() << std::vector<quint32> {};
    // Eight bytes would fill two 32-bit items, so this row shows that items() goes by the format
    // and not by the length.
    QTest::newRow("8-bit text is no list") << true << 8 << QByteArray("abcdefgh") << std::vector<quint32> {};
    QTest::newRow("16-bit is no list") << true << 16 << QByteArray("abcd") << std::vector<quint32> {};
    QTest::newRow("not set") << false << 0 << QByteArray() << std::vector<quint32> {};
}

void TestX11Properties::readsWhatAWindowCarries()
{
    QFETCH(bool, isSet);
    QFETCH(int, format);
    QFETCH(QByteArray, bytes);
    QFETCH(std::vector<quint32>, items);

    const xcb_atom_t property = intern("_ZY_TEST_PROPERTY");
    // The "not set" row has format 0 and must not reach set().
    if (isSet)
        set(property, XCB_ATOM_CARDINAL, quint8(format), bytes);
    xcb_flush(m_c);
    // The test's own connection has delivered the change once it has an answer back.
    QCOMPARE(intern("_ZY_TEST_PROPERTY"), property);

    XBatch batch(*m_x, QDeadlineTimer(5000));
    // Any type is accepted, because a request naming another type than the stored one would get no
    // bytes back.
    const XProperty read = batch.property(batch.getProperty(m_window, property, XCB_GET_PROPERTY_TYPE_ANY, 64));
    QVERIFY(read.answered);
    QCOMPARE(read.isSet(), isSet);
    // The format tells an empty property from a missing one: "8-bit, empty" still reports 8, while
    // an unset property reports 0. Both have no bytes.
    QCOMPARE(read.format, isSet ? format : 0);
    QCOMPARE(read.bytes, bytes);
    QCOMPARE(read.items(), items);
    // With no items, first() must be empty even if there are bytes, as for "abcdefgh".
    QCOMPARE(read.first(), items.empty() ? std::nullopt : std::optional<quint32>(items.front()));
}

void TestX11Properties::windowWithEmptyLists()
{
    // Type, state, protocols and frame extents all present and all empty.
    set(intern("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, {});
    set(intern("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, {});
    set(intern("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, {});
    set(intern("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, {});
    xcb_flush(m_c);
    // Waiting for this answer means the server has handled the four changes queued before it on
    // the same connection.
    QVERIFY(intern("_NET_FRAME_EXTENTS") != XCB_NONE);

    XBatch batch(*m_x, QDeadlineTimer(5000));
    const std::vector<XWindowFacts> read = XWindows::read(
        batch, { m_window }, XWindows::kind | XWindows::protocols | XWindows::frame | XWindows::mapState);
    QCOMPARE(read.size(), size_t(1));
    const XWindowFacts &facts = read.front();
    QVERIFY(facts.exists);
    // No type named: an ordinary window.
    QVERIFY(facts.ordinary);
    QVERIFY(!facts.desktopOrDock);
    QVERIFY(!facts.hidden);
    QVERIFY(!facts.aboveOrBelow);
    QVERIFY(!facts.acceptsDelete);
    // init() never maps the window, so it exists without being viewable.
    QVERIFY(!facts.viewable);
    // No extents: the frame is the window itself.
    QCOMPARE(facts.frame, std::optional<QRect>(QRect(10, 20, 200, 100)));
}

void TestX11Properties::batchAnswersInAnyOrder_data()
{
    // The numbers are positions in the list of requests, not slots; the test maps them to the
    // slots the batch gave out.
    QTest::addColumn<std::vector<int>>("order");
    QTest::newRow("first to last") << std::vector<int> { 0, 1, 2, 3, 4 };
    QTest::newRow("last first") << std::vector<int> { 4, 0, 3, 1, 2 };
    QTest::newRow("middle first") << std::vector<int> { 2, 4, 1, 3, 0 };
}

// The first answer taken waits for the whole batch; whatever the order they are taken in, every
// slot gets its own answer, and the errors of windows that do not exist stay with their slots.
void TestX11Properties::batchAnswersInAnyOrder()
{
    QFETCH(std::vector<int>, order);
    const xcb_atom_t first = intern("_ZY_TEST_FIRST");
    const xcb_atom_t second = intern("_ZY_TEST_SECOND");
    set(first, XCB_ATOM_CARDINAL, 32, longs({ 11 }));
    set(second, XCB_ATOM_CARDINAL, 32, longs({ 22, 23 }));
    QCOMPARE(intern("_ZY_TEST_SECOND"), second);
    // The test needs this id to belong to no window, so that requests on it end in an error.
    const xcb_window_t gone = 0x7ffffff0;

    // Taken before the batch exists, so the difference at the end covers the batch's own waiting
    // and nothing earlier.
    const quint64 roundTrips = m_x->roundTrips();
    XBatch batch(*m_x, QDeadlineTimer(5000));
    // A braced list is evaluated left to right, so the requests go out in this order. Positions 1
    // and 4 ask about the missing window, between requests that succeed.
    const std::vector<int> asked { batch.getProperty(m_window, first, XCB_ATOM_CARDINAL, 4),
        batch.getProperty(gone, first, XCB_ATOM_CARDINAL, 4), batch.getProperty(m_window, second, XCB_ATOM_CARDINAL, 4),
        batch.getGeometry(m_window), batch.getProperty(gone, second, XCB_ATOM_CARDINAL, 4) };
    for (const int index : order) {
        const int slot = asked[size_t(index)];
        switch (index) {
        case 0:
            QCOMPARE(batch.property(slot).items(), std::vector<quint32> { 11 });
            break;
        case 2:
            QCOMPARE(batch.property(slot).items(), (std::vector<quint32> { 22, 23 }));
            break;
        case 3: {
            const auto *geometry = batch.reply<xcb_get_geometry_reply_t>(slot);
            QVERIFY(geometry);
            QCOMPARE(int(geometry->width), 200);
            break;
        }
        // Positions 1 and 4. In the "last first" row, position 4 is taken first, so the wait for
        // the whole batch starts from a slot that holds an error.
        default:
            QVERIFY(!batch.property(slot).answered);
        }
    }
    // Five requests and five answers cost one round trip, whichever slot was taken first.
    QCOMPARE(m_x->roundTrips() - roundTrips, quint64(1));
    // The two errors must not have ended the connection.
    QVERIFY(m_x->isConnected());
}

ZY_X11_TEST_MAIN(TestX11Properties)
#include "TestX11Properties.moc"
