/*
 * Sends pictures and a request through IconDecoding's own encoders and back, then gives the
 * decoders bytes written by hand and expects no value for each. The answer and request helpers
 * write fields straight to a QDataStream, so a row can claim sizes and counts its bytes do not
 * bear out. Their field order, integer widths and default version 1 must follow the real format:
 * if they drift apart, the rows are refused for the wrong reason and still pass.
 */
#include "platform/linux/IconDecoding.h"

#include <QDataStream>
#include <QIODevice>
#include <QTest>

// What crosses the icon helper's socket. Zy takes an answer only when every picture in it is
// whole and no larger than it may ask for: a helper gone wrong cannot make Zy allocate more.
class TestIconDecoding : public QObject
{
    Q_OBJECT

private slots:
    void picturesCrossWhole();
    void answersThatAreRefused_data();
    void answersThatAreRefused();
    void requestsThatAreRefused_data();
    void requestsThatAreRefused();
};

namespace {

struct Picture
{
    qint32 width;
    qint32 height;
    // Pixel bytes written, set apart from width and height so a row can make them disagree.
    qsizetype bytes;
};

// A negative count stands for the true number of pictures; any other is written as it is, and so
// can lie. The bytes in after follow the last picture.
QByteArray answer(const QList<Picture> &pictures, quint32 version = 1, int count = -1, const QByteArray &after = {})
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << version << quint32(count < 0 ? pictures.size() : count);
    for (const Picture &picture : pictures)
        out << picture.width << picture.height << QByteArray(picture.bytes, '\xff');
    return bytes + after;
}

QByteArray request(const QList<qint32> &sides, quint32 version = 1)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << version << true << quint32(sides.size());
    for (const qint32 side : sides)
        out << side;
    out << QByteArray("<svg/>");
    return bytes;
}

} // namespace

void TestIconDecoding::picturesCrossWhole()
{
    QImage wide(40, 20, QImage::Format_ARGB32);
    wide.fill(QColor(255, 0, 0, 128));
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::blue);
    const std::optional<QList<QImage>> pictures = IconDecoding::decodeAnswer(IconDecoding::encode({ wide, small }));
    QVERIFY(pictures);
    QCOMPARE(pictures->size(), 2);
    QCOMPARE(pictures->at(0).size(), QSize(40, 20));
    // The last pixel of a picture that is not square: swapped sides or lost rows would show here,
    // and so would a dropped alpha.
    QCOMPARE(pictures->at(0).pixelColor(39, 19), QColor(255, 0, 0, 128));
    QCOMPARE(pictures->at(1).pixelColor(0, 0), QColor(Qt::blue));
    // No pictures is still a valid answer: an empty list, not the empty optional of a refusal.
    QVERIFY(IconDecoding::decodeAnswer(IconDecoding::encode(QList<QImage>()))->isEmpty());

    IconDecoding::Request asked;
    asked.drawing = true;
    asked.sides = { 16, 256 };
    asked.data = "<svg/>";
    const std::optional<IconDecoding::Request> decoded = IconDecoding::decodeRequest(IconDecoding::encode(asked));
    QVERIFY(decoded);
    QCOMPARE(decoded->drawing, true);
    QCOMPARE(decoded->sides, asked.sides);
    QCOMPARE(decoded->data, asked.data);
}

void TestIconDecoding::answersThatAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a picture claiming 60000 x 60000 pixels") << answer({ { 60000, 60000, 64 } });
    // 257 x 4 bytes are right for the claimed 257 x 1, so the side is the only thing wrong.
    QTest::newRow("one side past the largest") << answer({ { 257, 1, 257 * 4 } });
    QTest::newRow("rows short of the size") << answer({ { 16, 16, 16 * 16 * 4 - 1 } });
    QTest::newRow("rows past the size") << answer({ { 16, 16, 16 * 16 * 4 + 4 } });
    QTest::newRow("no pixels") << answer({ { 0, 0, 0 } });
    // -16 x -16 x 4 is 1024, the bytes given: a check of the product alone would let it pass.
    QTest::newRow("a negative side") << answer({ { -16, -16, 1024 } });
    QTest::newRow("more pictures than sides") << answer({}, 1, IconDecoding::maxSides + 1);
    QTest::newRow("fewer pictures than counted") << answer({ { 1, 1, 4 } }, 1, 2);
    QTest::newRow("another version") << answer({ { 1, 1, 4 } }, 2);
    QTest::newRow("bytes after the pictures") << answer({ { 1, 1, 4 } }, 1, -1, "x");
    QTest::newRow("nothing") << QByteArray();
}

void TestIconDecoding::answersThatAreRefused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!IconDecoding::decodeAnswer(bytes));
}

void TestIconDecoding::requestsThatAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no side") << request({});
    QTest::newRow("a side past the largest") << request({ 16, IconDecoding::maxSide + 1 });
    QTest::newRow("a side of nothing") << request({ 0 });
    QTest::newRow("too many sides") << request(QList<qint32>(IconDecoding::maxSides + 1, 16));
    QTest::newRow("another version") << request({ 16 }, 2);
    // Drops the last of the six data bytes, so the length before them claims one more than is
    // left.
    QTest::newRow("cut short") << request({ 16 }).chopped(1);
}

void TestIconDecoding::requestsThatAreRefused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!IconDecoding::decodeRequest(bytes));
}

QTEST_GUILESS_MAIN(TestIconDecoding)
#include "TestIconDecoding.moc"
