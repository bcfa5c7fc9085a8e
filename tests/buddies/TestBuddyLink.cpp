#include "buddies/BuddyLink.h"
#include "buddies/BuddySeal.h"
#include "buddies/BuddyWire.h"
#include "platform/BuddyConnection.h"
#include "platform/BuddyListener.h"
#include "platform/fake/FakeBuddyConnection.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <memory>

class TestBuddyLink : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    // Driven through a fake connection, piece by piece.
    void plainHandshakeMessages();
    void framesSplitAndJoined();
    void closesOnWhatMayNotBeRead_data();
    void closesOnWhatMayNotBeRead();
    void sealedFramesInOrder_data();
    void sealedFramesInOrder();
    void unreadableLeavesTheRestForLater();
    void unreadableWithoutHandlerCloses();
    void sealedHelloIsAccepted();
    void sendsPlainOrSealed();
    void lastWordThenClose();
    void closesExactlyOnce();
    void closingLinkDropsWhatItReads();
    void handlerClosingStopsTheDrain();
    void peerHangsUpAfterItsLastFrame();
    void plainFramesAreSmall_data();
    void plainFramesAreSmall();
    void peerThatDoesNotReadIsCut();

    // Over real TCP on 127.0.0.1.
    void loopbackConversation();
    void loopbackFrameInPieces();
    void loopbackOversizeFrameCloses();
};

namespace {

using M = BuddyMessage;

const QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// A link over a fake connection with every callback recorded.
struct LinkRig
{
    FakeBuddyConnection *connection = new FakeBuddyConnection;
    std::unique_ptr<BuddyLink> link = std::make_unique<BuddyLink>(connection, 0);
    QList<std::pair<M, bool>> messages;
    int unreadable = 0;
    int closed = 0;
    int ready = 0;

    explicit LinkRig(bool withUnreadable = true)
    {
        link->onReady = [this](BuddyLink *) { ++ready; };
        link->onMessage = [this](BuddyLink *, const M &message, bool sealed) { messages.append({ message, sealed }); };
        if (withUnreadable)
            link->onUnreadable = [this](BuddyLink *) { ++unreadable; };
        link->onClose = [this](BuddyLink *from) {
            QVERIFY(from->isClosed() && from->isClosing());
            ++closed;
        };
        link->start();
    }
};

// Both ends of one connection's keys.
struct KeyPair
{
    BuddyKeys guest;
    BuddyKeys host;
};

KeyPair keyPair()
{
    const QByteArray secret = BuddyKeys::secret(QStringLiteral("2468"));
    const QByteArray guestNonce = BuddyKeys::nonce();
    const QByteArray hostNonce = BuddyKeys::nonce();
    return { BuddyKeys::derive(secret, guestNonce, hostNonce, true),
        BuddyKeys::derive(secret, guestNonce, hostNonce, false) };
}

QByteArray plainFrame(const M &message)
{
    return BuddyWire::frame(BuddyWire::Kind::plain, message.toJson());
}

QByteArray sealedFrame(const M &message, const QByteArray &key, quint64 seq)
{
    return BuddyWire::frame(BuddyWire::Kind::sealed, BuddySeal::seal(message.toJson(), key, seq).value());
}

const M hello = M::Hello { QStringLiteral("g"), QStringLiteral("Guest"), QByteArray(16, 'n'), false, 1 };
const M poke = M::Poke { QStringLiteral("a"), QStringLiteral("b") };

M left(int n)
{
    return M::Left { QString::number(n) };
}

} // namespace

void TestBuddyLink::cleanup()
{
    // Connections are let go with deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestBuddyLink::plainHandshakeMessages()
{
    LinkRig rig;
    QCOMPARE(rig.connection->starts, 1);
    rig.connection->becomeReady();
    QCOMPARE(rig.ready, 1);
    rig.connection->arrive(plainFrame(hello) + plainFrame(M::Challenge { QByteArray(16, 'c') })
        + plainFrame(M::Denied { BuddyDenial::full }));
    QCOMPARE(rig.messages.size(), 3);
    QVERIFY(rig.messages[0] == std::pair(hello, false));
    QVERIFY(rig.messages[1].first.kind() == M::Kind::challenge);
    QVERIFY(rig.messages[2].first == M(M::Denied { BuddyDenial::full }));
    QCOMPARE(rig.closed, 0);
}

void TestBuddyLink::framesSplitAndJoined()
{
    LinkRig rig;
    const QByteArray first = plainFrame(hello);
    const QByteArray second = plainFrame(M::Challenge { QByteArray(16, 'c') });
    // One byte at a time: nothing until the last byte of the frame.
    for (qsizetype i = 0; i + 1 < first.size(); ++i)
        rig.connection->arrive(first.mid(i, 1));
    QVERIFY(rig.messages.isEmpty());
    // The end of one frame, a whole frame and half of the next in one read.
    rig.connection->arrive(first.right(1) + second + first.left(7));
    QCOMPARE(rig.messages.size(), 2);
    rig.connection->arrive(first.mid(7));
    QCOMPARE(rig.messages.size(), 3);
    QVERIFY(rig.messages[2].first == hello);
    QCOMPARE(rig.closed, 0);
}

void TestBuddyLink::closesOnWhatMayNotBeRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("length 0") << QByteArray::fromHex("00000000");
    QTest::newRow("oversize length") << QByteArray::fromHex("00010001");
    QTest::newRow("kind 2") << QByteArray::fromHex("000000020200");
    QTest::newRow("plain status") << plainFrame(M::Status { BuddyStatus { "i", "n", "m", "p", {}, 0, {}, {} } });
    QTest::newRow("plain bye") << plainFrame(M::Bye {});
    QTest::newRow("plain broken JSON") << BuddyWire::frame(BuddyWire::Kind::plain, "{\"hello\":");
    QTest::newRow("plain empty") << BuddyWire::frame(BuddyWire::Kind::plain, {});
}

void TestBuddyLink::closesOnWhatMayNotBeRead()
{
    QFETCH(QByteArray, bytes);
    LinkRig rig;
    rig.connection->arrive(plainFrame(hello) + bytes + plainFrame(hello));
    QCOMPARE(rig.messages.size(), 1);
    QCOMPARE(rig.closed, 1);
    QVERIFY(rig.connection->cancelled);
}

void TestBuddyLink::sealedFramesInOrder_data()
{
    QTest::addColumn<QList<quint64>>("sent");
    QTest::addColumn<QList<quint64>>("accepted");
    QTest::addColumn<int>("unreadable");

    QTest::newRow("1 2 3") << QList<quint64> { 1, 2, 3 } << QList<quint64> { 1, 2, 3 } << 0;
    QTest::newRow("gaps are fine") << QList<quint64> { 1, 2, 5 } << QList<quint64> { 1, 2, 5 } << 0;
    QTest::newRow("repeat") << QList<quint64> { 1, 2, 2 } << QList<quint64> { 1, 2 } << 1;
    QTest::newRow("older") << QList<quint64> { 2, 1, 3 } << QList<quint64> { 2, 3 } << 1;
    QTest::newRow("zero is never new") << QList<quint64> { 0, 1 } << QList<quint64> { 1 } << 1;
}

// Each frame in its own read, as the unreadable path ends a drain pass.
void TestBuddyLink::sealedFramesInOrder()
{
    QFETCH(QList<quint64>, sent);
    QFETCH(QList<quint64>, accepted);
    QFETCH(int, unreadable);

    const KeyPair keys = keyPair();
    LinkRig rig;
    rig.link->setKeys(keys.host);
    for (const quint64 seq : sent)
        rig.connection->arrive(sealedFrame(left(int(seq)), keys.guest.send, seq));
    QList<quint64> got;
    for (const auto &[message, sealed] : rig.messages) {
        QVERIFY(sealed);
        got.append(message.as<M::Left>()->id.toULongLong());
    }
    QCOMPARE(got, accepted);
    QCOMPARE(rig.unreadable, unreadable);
    QCOMPARE(rig.link->receiveSeq(), accepted.last());
    QCOMPARE(rig.closed, 0);
}

void TestBuddyLink::unreadableLeavesTheRestForLater()
{
    const KeyPair keys = keyPair();
    LinkRig rig;
    rig.link->setKeys(keys.host);
    const QByteArray replayed = sealedFrame(left(1), keys.guest.send, 1);
    // Sealed under the wrong direction's key, then a good frame behind it.
    rig.connection->arrive(
        replayed + sealedFrame(left(2), keys.host.send, 2) + sealedFrame(left(3), keys.guest.send, 3));
    QCOMPARE(rig.messages.size(), 1);
    QCOMPARE(rig.unreadable, 1);
    // The next read looks at the frame that waited, then at the new one: a replay.
    rig.connection->arrive(replayed);
    QCOMPARE(rig.messages.size(), 2);
    QVERIFY(rig.messages[1].first == left(3));
    QCOMPARE(rig.unreadable, 2);
    QCOMPARE(rig.closed, 0);

    // A sealed frame before any keys are set is unreadable too.
    LinkRig early;
    early.connection->arrive(sealedFrame(left(1), keys.guest.send, 1));
    QCOMPARE(early.unreadable, 1);
    QVERIFY(early.messages.isEmpty());
}

void TestBuddyLink::unreadableWithoutHandlerCloses()
{
    const KeyPair keys = keyPair();
    LinkRig rig(false);
    rig.link->setKeys(keys.host);
    QByteArray frame = sealedFrame(poke, keys.guest.send, 1);
    frame[frame.size() - 1] = char(frame[frame.size() - 1] ^ 1);
    rig.connection->arrive(frame);
    QVERIFY(rig.messages.isEmpty());
    QCOMPARE(rig.closed, 1);
}

void TestBuddyLink::sealedHelloIsAccepted()
{
    const KeyPair keys = keyPair();
    LinkRig rig;
    rig.link->setKeys(keys.host);
    rig.connection->arrive(sealedFrame(hello, keys.guest.send, 1));
    QCOMPARE(rig.messages.size(), 1);
    QVERIFY(rig.messages[0] == std::pair(hello, true));

    // A sealed frame that opens but holds no message costs the link, its number already used.
    rig.connection->arrive(BuddyWire::frame(BuddyWire::Kind::sealed, *BuddySeal::seal("{}", keys.guest.send, 4)));
    QCOMPARE(rig.link->receiveSeq(), quint64(4));
    QCOMPARE(rig.closed, 1);
}

void TestBuddyLink::sendsPlainOrSealed()
{
    const KeyPair keys = keyPair();
    LinkRig rig;
    rig.link->send(M::Status {});
    QVERIFY(rig.connection->writes.isEmpty());
    QCOMPARE(rig.link->sendSeq(), quint64(0));

    rig.link->send(hello);
    QCOMPARE(rig.connection->writes.size(), 1);
    QCOMPARE(rig.connection->writes[0], plainFrame(hello));

    rig.link->setKeys(keys.guest);
    rig.link->send(poke);
    rig.link->send(hello); // the handshake stays plain even with keys
    rig.link->send(M::Bye {});
    QCOMPARE(rig.connection->writes.size(), 4);
    QCOMPARE(rig.connection->writes[2], plainFrame(hello));
    QCOMPARE(rig.link->sendSeq(), quint64(2));

    // The other end reads them in order.
    LinkRig host;
    host.link->setKeys(keys.host);
    for (const QByteArray &frame : rig.connection->writes)
        host.connection->arrive(frame);
    QCOMPARE(host.messages.size(), 4);
    QVERIFY(host.messages[1] == std::pair(poke, true));
    QVERIFY(host.messages[3] == std::pair(M(M::Bye {}), true));
    QCOMPARE(host.unreadable, 0);
}

void TestBuddyLink::lastWordThenClose()
{
    const KeyPair keys = keyPair();
    LinkRig rig;
    rig.link->setKeys(keys.host);
    rig.link->send(M::Bye {}, true);
    QVERIFY(rig.link->isClosing());
    QVERIFY(!rig.link->isClosed());
    rig.link->send(poke);
    QCOMPARE(rig.connection->writes.size(), 1);
    QCOMPARE(rig.closed, 0);
    rig.connection->flush();
    QCOMPARE(rig.closed, 1);
    QVERIFY(rig.connection->cancelled);

    // A refusal goes out plain on a link without keys, then the link closes.
    LinkRig refused;
    refused.link->send(M::Denied { BuddyDenial::wrongCode }, true);
    QCOMPARE(refused.connection->writes, QList<QByteArray> { plainFrame(M::Denied { BuddyDenial::wrongCode }) });
    refused.connection->flush();
    QCOMPARE(refused.closed, 1);

    // A sealed-only last word without keys is not sent, and the link does not close for it.
    LinkRig keyless;
    keyless.link->send(M::Bye {}, true);
    QVERIFY(keyless.connection->writes.isEmpty());
    QVERIFY(!keyless.link->isClosing());
}

void TestBuddyLink::closesExactlyOnce()
{
    LinkRig rig;
    rig.link->close();
    rig.link->close();
    QCOMPARE(rig.closed, 1);
    QCOMPARE(rig.connection->cancels, 1);
    // Whatever the connection still reports changes nothing.
    emit rig.connection->ended();
    emit rig.connection->received(plainFrame(hello));
    emit rig.connection->ready();
    QCOMPARE(rig.closed, 1);
    QVERIFY(rig.messages.isEmpty());
    QCOMPARE(rig.ready, 0);
    rig.link->send(hello);
    QVERIFY(rig.connection->writes.isEmpty());

    // The peer hanging up, then the link closed by its owner.
    LinkRig hungUp;
    hungUp.connection->hangUp();
    hungUp.link->close();
    QCOMPARE(hungUp.closed, 1);
}

void TestBuddyLink::closingLinkDropsWhatItReads()
{
    const KeyPair keys = keyPair();
    LinkRig rig;
    rig.link->setKeys(keys.host);
    rig.connection->arrive(plainFrame(hello).left(5));
    rig.link->send(M::Bye {}, true);
    rig.connection->arrive(plainFrame(hello).mid(5) + QByteArray(100000, 'x'));
    QVERIFY(rig.messages.isEmpty());
    QCOMPARE(rig.closed, 0);
    QVERIFY(rig.link->buffered() <= 5);
}

void TestBuddyLink::handlerClosingStopsTheDrain()
{
    LinkRig rig;
    rig.link->onMessage = [&](BuddyLink *link, const M &message, bool sealed) {
        rig.messages.append({ message, sealed });
        link->send(M::Denied { BuddyDenial::full }, true);
    };
    rig.connection->arrive(plainFrame(hello) + plainFrame(hello));
    QCOMPARE(rig.messages.size(), 1);
    QCOMPARE(rig.connection->writes.size(), 1);

    // A handler may close and let go of the link in the middle of a drain.
    LinkRig dropped;
    dropped.link->onMessage = [&](BuddyLink *link, const M &, bool) {
        ++dropped.ready;
        link->close();
        link->deleteLater();
        dropped.link.release();
    };
    QPointer<FakeBuddyConnection> connection = dropped.connection;
    connection->arrive(plainFrame(hello) + plainFrame(hello));
    QCOMPARE(dropped.ready, 1);
    QCOMPARE(dropped.closed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(connection.isNull());
}

void TestBuddyLink::peerHangsUpAfterItsLastFrame()
{
    LinkRig rig;
    rig.link->onClose = [&](BuddyLink *) {
        QCOMPARE(rig.messages.size(), 1); // delivered before the close
        ++rig.closed;
    };
    rig.connection->arrive(plainFrame(hello));
    rig.connection->hangUp();
    QCOMPARE(rig.closed, 1);
}

namespace {

// Keys both ends of a test connection agree on, the same in a table's rows and its test.
KeyPair fixedKeys()
{
    const QByteArray secret = BuddyKeys::secret(QStringLiteral("1357"));
    return { BuddyKeys::derive(secret, QByteArray(16, 'g'), QByteArray(16, 'h'), true),
        BuddyKeys::derive(secret, QByteArray(16, 'g'), QByteArray(16, 'h'), false) };
}

// A plain hello frame whose payload is exactly `size` bytes, padded with a member the reader
// passes over.
QByteArray helloOfSize(qsizetype size)
{
    const QByteArray json = hello.toJson();
    return BuddyWire::frame(
        BuddyWire::Kind::plain, json.chopped(1) + ",\"pad\":\"" + QByteArray(size - json.size() - 9, 'x') + "\"}");
}

} // namespace

void TestBuddyLink::plainFramesAreSmall_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("messages");
    QTest::addColumn<bool>("closes");

    QCOMPARE(helloOfSize(BuddyLink::plainLimit).size(), 5 + BuddyLink::plainLimit);
    QTest::newRow("hello of 4,096 bytes") << helloOfSize(BuddyLink::plainLimit) << 1 << false;
    QTest::newRow("hello of 4,097 bytes") << helloOfSize(BuddyLink::plainLimit + 1) << 0 << true;
    QTest::newRow("hello of 65,535 bytes") << helloOfSize(BuddyWire::maxPayload) << 0 << true;
    // Refused from its first five bytes: nothing of the rest is waited for.
    QTest::newRow("header of a hello of 65,535 bytes") << helloOfSize(BuddyWire::maxPayload).left(5) << 0 << true;
    QTest::newRow("header of a plain frame, length only") << helloOfSize(BuddyWire::maxPayload).left(4) << 0 << false;
    // Sealed frames may be long: they are judged when whole.
    const M longLeft = M::Left { QString(60000, QLatin1Char('i')) };
    QTest::newRow("sealed frame of 60 KB") << sealedFrame(longLeft, fixedKeys().guest.send, 1) << 1 << false;
    QTest::newRow("header of a sealed frame of 65,535 bytes") << QByteArray::fromHex("0001000001") << 0 << false;
}

void TestBuddyLink::plainFramesAreSmall()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, messages);
    QFETCH(bool, closes);

    LinkRig rig;
    rig.link->setKeys(fixedKeys().host);
    rig.connection->arrive(bytes);
    QCOMPARE(rig.messages.size(), messages);
    QCOMPARE(rig.closed, closes ? 1 : 0);
    QCOMPARE(rig.connection->cancelled, closes);
    if (closes)
        QCOMPARE(rig.link->buffered(), 0);
}

void TestBuddyLink::peerThatDoesNotReadIsCut()
{
    const M status
        = M::Status { BuddyStatus { "g", "Guest", "happy", "focus", 20, 1, QString(80, QLatin1Char('t')), {} } };

    // A peer that reads: any amount goes out.
    LinkRig reader;
    reader.link->setKeys(fixedKeys().host);
    int read = 0;
    for (int i = 0; i < 4000; ++i) {
        reader.link->send(status);
        read += int(std::exchange(reader.connection->writes, {}).size());
        reader.connection->flush();
    }
    QCoreApplication::processEvents();
    QCOMPARE(reader.closed, 0);
    QCOMPARE(read, 4000);

    // One that does not: the frame that would pass the cap is not queued, nothing more is sent,
    // and the link closes on the next turn of the event loop, not inside the send.
    LinkRig stuck;
    stuck.link->setKeys(fixedKeys().host);
    int sends = 0;
    while (!stuck.link->isClosing() && sends < 4000) {
        stuck.link->send(status);
        ++sends;
        QVERIFY(stuck.connection->unsent() <= BuddyLink::unsentLimit);
    }
    QVERIFY(stuck.link->isClosing());
    QVERIFY(stuck.connection->unsent() > BuddyLink::unsentLimit - 1024);
    QCOMPARE(stuck.closed, 0);
    const qsizetype queued = stuck.connection->writes.size();
    QCOMPARE(queued, sends - 1);
    stuck.link->send(status);
    QCOMPARE(stuck.connection->writes.size(), queued);
    const QPointer<FakeBuddyConnection> connection = stuck.connection;
    QCoreApplication::processEvents();
    QCOMPARE(stuck.closed, 1);
    QVERIFY(!connection || connection->cancelled);
}

namespace {

// Real links over 127.0.0.1: the host's link is accepted through the listener; the peer is a
// guest link or a raw connection that writes whatever bytes the test gives it.
struct Loopback
{
    std::unique_ptr<BuddyListener> listener { BuddyListener::create() };
    QPointer<BuddyLink> guest;
    QPointer<BuddyLink> host;
    QList<std::pair<M, bool>> atGuest;
    QList<std::pair<M, bool>> atHost;
    int guestClosed = 0;
    int hostClosed = 0;

    bool listen()
    {
        QObject::connect(listener.get(), &BuddyListener::incoming, listener.get(), [this](BuddyConnection *connection) {
            host = new BuddyLink(connection, 0);
            host->onMessage = [this](BuddyLink *, const M &message, bool sealed) {
                atHost.append({ message, sealed });
            };
            host->onClose = [this](BuddyLink *link) {
                ++hostClosed;
                link->deleteLater();
            };
            host->start();
        });
        return listener->listen(0, true) && listener->port() != 0;
    }

    bool connectGuest()
    {
        bool ready = false;
        guest = new BuddyLink(BuddyConnection::create(QStringLiteral("127.0.0.1"), listener->port()), 0);
        guest->onReady = [&ready](BuddyLink *) { ready = true; };
        guest->onMessage = [this](BuddyLink *, const M &message, bool sealed) { atGuest.append({ message, sealed }); };
        guest->onClose = [this](BuddyLink *link) {
            ++guestClosed;
            link->deleteLater();
        };
        guest->start();
        const bool connected = QTest::qWaitFor([&] { return ready && host; }, 5000);
        guest->onReady = nullptr;
        return connected;
    }

    std::unique_ptr<BuddyConnection> connectRaw()
    {
        std::unique_ptr<BuddyConnection> raw(BuddyConnection::create(QStringLiteral("127.0.0.1"), listener->port()));
        QSignalSpy ready(raw.get(), &BuddyConnection::ready);
        raw->start();
        if (!QTest::qWaitFor([&] { return ready.size() == 1 && host; }, 5000))
            return {};
        return raw;
    }

    ~Loopback()
    {
        delete guest;
        delete host;
    }
};

} // namespace

void TestBuddyLink::loopbackConversation()
{
    Loopback loop;
    QVERIFY(loop.listen());
    QVERIFY(loop.connectGuest());
    const KeyPair keys = keyPair();

    loop.guest->send(hello);
    QTRY_COMPARE(loop.atHost.size(), 1);
    QVERIFY(loop.atHost[0] == std::pair(hello, false));

    loop.guest->setKeys(keys.guest);
    loop.host->setKeys(keys.host);
    BuddyStatus status { "g", "Guest", "happy", "focus", 20, 1, QStringLiteral("Tax"), {} };
    loop.guest->send(M::Status { status });
    loop.guest->send(poke);
    QTRY_COMPARE(loop.atHost.size(), 3);
    QVERIFY(loop.atHost[1] == std::pair(M(M::Status { status }), true));
    QVERIFY(loop.atHost[2] == std::pair(poke, true));

    // The host's last word arrives before either end reports the close, once each.
    loop.host->send(M::Bye {}, true);
    QTRY_COMPARE(loop.guestClosed, 1);
    QTRY_COMPARE(loop.hostClosed, 1);
    QCOMPARE(loop.atGuest.size(), 1);
    QVERIFY(loop.atGuest[0] == std::pair(M(M::Bye {}), true));
    // Once each: both links are gone, and a link that is gone reports nothing more.
    QTRY_VERIFY(loop.guest.isNull() && loop.host.isNull());
    QCOMPARE(loop.guestClosed, 1);
    QCOMPARE(loop.hostClosed, 1);
}

void TestBuddyLink::loopbackFrameInPieces()
{
    Loopback loop;
    QVERIFY(loop.listen());
    const std::unique_ptr<BuddyConnection> raw = loop.connectRaw();
    QVERIFY(raw);

    const QByteArray frame = plainFrame(hello);
    raw->write(frame.left(3));
    QTest::qWait(30);
    raw->write(frame.mid(3, 10));
    QTest::qWait(30);
    QVERIFY(loop.atHost.isEmpty());
    raw->write(frame.mid(13) + frame);
    QTRY_COMPARE(loop.atHost.size(), 2);
    QVERIFY(loop.atHost[0] == std::pair(hello, false));
    QVERIFY(loop.atHost[1] == std::pair(hello, false));
    QCOMPARE(loop.hostClosed, 0);

    // The peer going away closes the link once.
    raw->cancel();
    QTRY_COMPARE(loop.hostClosed, 1);
    // Once: the host's link is gone, and a link that is gone reports nothing more.
    QTRY_VERIFY(loop.host.isNull());
    QCOMPARE(loop.hostClosed, 1);
}

void TestBuddyLink::loopbackOversizeFrameCloses()
{
    Loopback loop;
    QVERIFY(loop.listen());
    const std::unique_ptr<BuddyConnection> raw = loop.connectRaw();
    QVERIFY(raw);
    QSignalSpy ended(raw.get(), &BuddyConnection::ended);

    // A good frame, then only the length of one a byte too large: refused before its body comes.
    raw->write(plainFrame(hello) + QByteArray::fromHex("00010001"));
    QTRY_COMPARE(loop.hostClosed, 1);
    QCOMPARE(loop.atHost.size(), 1);
    QTRY_COMPARE(ended.size(), 1);
    QTRY_VERIFY(loop.host.isNull());
    QCOMPARE(loop.hostClosed, 1);
}

QTEST_GUILESS_MAIN(TestBuddyLink)
#include "TestBuddyLink.moc"
