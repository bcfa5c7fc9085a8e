// Feeds arbitrary bytes to the buddy wire: the frame reader, the message reader, and a link that
// receives them as a peer would, plain and sealed, in two pieces. Built and run by
// scripts/run-fuzz.sh with ZY_FUZZ_TARGET=FuzzBuddyWire.

#include "buddies/BuddyKeys.h"
#include "buddies/BuddyLink.h"
#include "buddies/BuddyMessage.h"
#include "buddies/BuddySeal.h"
#include "buddies/BuddyWire.h"
#include "platform/fake/FakeBuddyConnection.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Puts each input through a chain of checks and aborts the process at the first broken rule. The
// raw bytes go to the message check, the frame check and a link without keys. Plain payloads cut
// out by the frame check return to the message check, which passes statuses on to the status
// check. Input short enough to seal is also wrapped in well-formed frames for a link with keys,
// reaching code that random bytes would seldom get to. Keys and the application object are made
// once and shared between inputs.
void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

qsizetype characters(const QString &text)
{
    // Counts grapheme clusters, not UTF-16 units: "e" followed by a combining accent is two units
    // but one character. At the end the finder returns -1, which stops the loop, so empty text
    // gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

void checkStatus(const BuddyStatus &status)
{
    const BuddyStatus clean = status.sanitized(QStringLiteral("ID"));
    require(clean.id == QStringLiteral("ID"), "sanitized kept a foreign id");
    require(!clean.name.isEmpty() && characters(clean.name) <= 24, "name not cleaned");
    require(!clean.minutesLeft || (*clean.minutesLeft >= 0 && *clean.minutesLeft <= 1440), "minutes not clamped");
    require(clean.catches >= 0 && clean.catches <= 999, "catches not clamped");
    require(!clean.task || (!clean.task->isEmpty() && characters(*clean.task) <= 80), "task not cut");
    // A cut may end on white space that a second pass would trim; everything else holds.
    const BuddyStatus again = clean.sanitized(QStringLiteral("ID"));
    require(again.minutesLeft == clean.minutesLeft && again.catches == clean.catches && again.costume == clean.costume
            && again.mood == clean.mood && again.phase == clean.phase,
        "sanitizing twice changes the status");
}

void checkMessage(const QByteArray &json)
{
    const std::optional<BuddyMessage> message = BuddyMessage::fromJson(json);
    if (!message)
        return;
    // Text that is not valid UTF-16 may change once on the way out; after that it must hold.
    const std::optional<BuddyMessage> once = BuddyMessage::fromJson(message->toJson());
    require(once.has_value(), "a read message does not read back");
    const std::optional<BuddyMessage> twice = BuddyMessage::fromJson(once->toJson());
    require(twice && *twice == *once, "a message changes when written again");
    if (const auto *status = message->as<BuddyMessage::Status>())
        checkStatus(status->status);
    if (const auto *roster = message->as<BuddyMessage::Roster>()) {
        for (const BuddyStatus &member : roster->members)
            checkStatus(member);
    }
}

void checkFrames(QByteArray buffer)
{
    // Ends for any input, because each frame taken removes at least its five bytes of header. With
    // 20 bytes buffered and a payload of 7, exactly 8 must remain.
    for (;;) {
        const qsizetype before = buffer.size();
        const BuddyWire::Next next = BuddyWire::nextFrame(buffer);
        const auto *frame = std::get_if<BuddyWire::Frame>(&next);
        if (!frame) {
            require(buffer.size() == before, "a refused or incomplete frame changed the buffer");
            return;
        }
        require(frame->payload.size() <= BuddyWire::maxPayload, "payload above the limit");
        require(buffer.size() == before - 5 - frame->payload.size(), "frame not cut exactly");
        if (frame->kind == BuddyWire::Kind::plain)
            checkMessage(frame->payload);
        else
            BuddySeal::open(frame->payload, QByteArray(32, 'k'));
    }
}

// Both sides derive from the same inputs and differ only in the last flag, so what the guest seals
// with its send key opens with the host's receive key.
const BuddyKeys &guestKeys()
{
    static const BuddyKeys keys = BuddyKeys::derive("fuzz", QByteArray(16, 'c'), QByteArray(16, 's'), true);
    return keys;
}

const BuddyKeys &hostKeys()
{
    static const BuddyKeys keys = BuddyKeys::derive("fuzz", QByteArray(16, 'c'), QByteArray(16, 's'), false);
    return keys;
}

// A host's link that receives the bytes, split where the first byte says.
void checkLink(const QByteArray &bytes, bool withKeys)
{
    auto *connection = new FakeBuddyConnection;
    auto *link = new BuddyLink(connection, {});
    if (withKeys)
        link->setKeys(hostKeys());
    // The handlers capture these locals by reference, so the link has to be deleted before this
    // function returns.
    int closes = 0;
    quint64 lastSeq = 0;
    link->onMessage = [&](BuddyLink *from, const BuddyMessage &message, bool sealed) {
        require(!from->isClosing(), "a closing link handed on a message");
        require(sealed || message.mayTravelPlain(), "a sealed-only message came plain");
        if (sealed) {
            require(from->receiveSeq() > lastSeq, "sealed frames not in order");
            lastSeq = from->receiveSeq();
        }
        // A reply from inside the handler, as the room does.
        from->send(BuddyMessage::Poke { QStringLiteral("a"), QStringLiteral("b") });
    };
    link->onClose = [&](BuddyLink *) { ++closes; };
    link->start();
    // The cast keeps a byte above 127 from giving a negative cut, and the added one lets the cut
    // fall at the very end. A first byte of 200 in ten bytes gives 200 % 11 = 2: two bytes arrive,
    // then eight.
    const qsizetype cut = bytes.isEmpty() ? 0 : quint8(bytes.at(0)) % (bytes.size() + 1);
    connection->arrive(bytes.left(cut));
    connection->arrive(bytes.mid(cut));
    // The bytes may already have made the link close; hanging up must still bring the count to
    // one, not two.
    connection->hangUp();
    require(closes == 1, "the link did not close exactly once");
    link->close();
    require(closes == 1, "the link closed twice");
    delete link;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // QCoreApplication keeps references to argc and argv, so they are static like the application
    // itself.
    static int argc = 1;
    static char name[] = "FuzzBuddyWire";
    static char *argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkMessage(bytes);
    checkFrames(bytes);
    checkLink(bytes, false);

    // The same bytes as a peer's messages: plain, and sealed under the right key.
    if (bytes.size() <= BuddyWire::maxPayload - BuddySeal::overhead) {
        const std::optional<QByteArray> sealed = BuddySeal::seal(bytes, guestKeys().send, 1);
        require(sealed.has_value(), "sealing failed");
        const std::optional<BuddySeal::Opened> opened = BuddySeal::open(*sealed, hostKeys().receive);
        require(opened && opened->seq == 1 && opened->plaintext == bytes, "a sealed payload does not open");
        // The sealed frame is sent twice with sequence number 1. If the link handed on the copy,
        // the handler's check would fail, since 1 is not greater than 1.
        const QByteArray frames = BuddyWire::frame(BuddyWire::Kind::plain, bytes)
            + BuddyWire::frame(BuddyWire::Kind::sealed, *sealed) + BuddyWire::frame(BuddyWire::Kind::sealed, *sealed);
        checkLink(frames, true);
    }
    // No event loop runs here, so objects released with deleteLater would otherwise pile up from
    // input to input.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
