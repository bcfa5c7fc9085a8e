/*
 * Checks both directions of TXT record handling, entries to a key/value map and pairs back to
 * entries, plus the cutting of service names. A slot whose name ends in _data fills a table, and
 * Qt Test runs the slot of the same name once for each row. Limits are counted in UTF-8 bytes,
 * while the texts are QStrings, so many rows sit just at or past a byte limit. The test of long
 * values joins the two directions by parsing what it has encoded.
 */
#include "platform/TxtRecord.h"

#include <QTest>

using Pairs = QList<QPair<QString, QString>>;
using Entries = QList<QByteArray>;
using Txt = QMap<QString, QString>;

class TestTxtRecord : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<Txt>("expected");

        QTest::newRow("room") << Entries { "id=abc", "name=Ana", "v=1" }
                              << Txt { { "id", "abc" }, { "name", "Ana" }, { "v", "1" } };
        // Keys come back in lower case, while values keep theirs: "Name=Ana" gives "name" and
        // "Ana".
        QTest::newRow("keys without case")
            << Entries { "ID=abc", "Name=Ana" } << Txt { { "id", "abc" }, { "name", "Ana" } };
        // "ID" counts as a repeat of "id", so the comparison of keys must ignore case too, and
        // later values must not overwrite the first.
        QTest::newRow("first of a repeated key")
            << Entries { "id=first", "ID=second", "id=third" } << Txt { { "id", "first" } };
        QTest::newRow("no '=': present, empty") << Entries { "id" } << Txt { { "id", "" } };
        QTest::newRow("empty value") << Entries { "id=" } << Txt { { "id", "" } };
        QTest::newRow("'=' inside the value") << Entries { "name=a=b" } << Txt { { "name", "a=b" } };
        // An entry without a key is skipped and does not become an empty key in the map.
        QTest::newRow("no key") << Entries { "=x", "" } << Txt {};
        QTest::newRow("UTF-8 value") << Entries { "name=Zoë 🙂" } << Txt { { "name", QStringLiteral("Zoë 🙂") } };
        QTest::newRow("broken UTF-8 replaced")
            << Entries { QByteArray("name=A\xff\xfe") } << Txt { { "name", QStringLiteral("A\uFFFD\uFFFD") } };
        // The length 8 is given because QByteArray would otherwise stop at the NUL: five bytes of
        // "name=" and three of value.
        QTest::newRow("NUL inside a value kept")
            << Entries { QByteArray("name=a\0b", 8) } << Txt { { "name", QString::fromUtf8("a\0b", 3) } };
    }

    void parse()
    {
        QFETCH(Entries, entries);
        // QFETCH finds the column by the variable's name and needs the very type given to
        // addColumn. The alias also keeps the comma of QMap<QString, QString> out of the macro's
        // arguments.
        QFETCH(Txt, expected);
        QCOMPARE(TxtRecord::parse(entries), expected);
    }

    void encode_data()
    {
        QTest::addColumn<Pairs>("pairs");
        QTest::addColumn<Entries>("expected");

        // The expected side is a list, so the order of the entries is compared as well; the map in
        // parse() could not show it.
        QTest::newRow("room, in order") << Pairs { { "id", "abc" }, { "name", "Ana" }, { "v", "1" } }
                                        << Entries { "id=abc", "name=Ana", "v=1" };
        QTest::newRow("repeated key, any case") << Pairs { { "id", "a" }, { "ID", "b" } } << Entries { "id=a" };
        // An empty key, one with '=', one with a non-ASCII letter and one with a tab each lose
        // their whole pair. An empty value is no reason to drop a pair, so "ok=" stays.
        QTest::newRow("bad keys left out")
            << Pairs { { "", "x" }, { "a=b", "x" }, { QStringLiteral("ké"), "x" }, { "t\tab", "x" }, { "ok", "" } }
            << Entries { "ok=" };
        // With its '=', a key of 255 bytes needs 256 and is left out, not shortened; one of 254
        // fills the entry exactly.
        QTest::newRow("key too long for an entry") << Pairs { { QString(255, u'k'), "" }, { QString(254, u'k'), "" } }
                                                   << Entries { QByteArray(254, 'k') + '=' };
    }

    void encode()
    {
        QFETCH(Pairs, pairs);
        QFETCH(Entries, expected);
        QCOMPARE(TxtRecord::encode(pairs), expected);
    }

    // Each entry holds at most 255 bytes; a value is cut at the end of a whole character.
    void longValuesAreCut_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("kept");

        const QString a250 = QString(250, u'a');
        QTest::newRow("fits exactly") << a250 << a250; // "name=" + 250 = 255
        QTest::newRow("one byte over") << a250 + u'b' << a250;
        // "é" is two bytes: 249 + 2 = 251 > 250, so it goes whole.
        QTest::newRow("two-byte letter at the edge") << QString(249, u'a') + QStringLiteral("é") << QString(249, u'a');
        // A flag is two four-byte code points: one grapheme, kept or dropped whole.
        QTest::newRow("flag at the edge") << QString(244, u'a') + QStringLiteral("🇫🇷") << QString(244, u'a');
        // 242 + 8 = 250 just fits, whereas 244 + 8 = 252 above does not, though its first code
        // point alone would end at 248.
        QTest::newRow("flag fits") << QString(242, u'a') + QStringLiteral("🇫🇷")
                                   << QString(242, u'a') + QStringLiteral("🇫🇷");
        // e + combining acute: the accent never stays behind alone, nor goes without its letter.
        QTest::newRow("combining mark") << QString(248, u'a') + QStringLiteral("e\u0301") << QString(248, u'a');
    }

    void longValuesAreCut()
    {
        QFETCH(QString, value);
        QFETCH(QString, kept);
        const Entries entries = TxtRecord::encode({ { QStringLiteral("name"), value } });
        // A failed QCOMPARE leaves the function, so first() below is not reached with an empty
        // list.
        QCOMPARE(entries.size(), 1);
        QVERIFY(entries.first().size() <= TxtRecord::maxEntryBytes);
        // The first five bytes are "name=", and what follows is the value as it was cut.
        QCOMPARE(QString::fromUtf8(entries.first().mid(5)), kept);
        // And it reads back the same.
        QCOMPARE(TxtRecord::parse(entries).value(QStringLiteral("name")), kept);
    }

    void serviceNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        QTest::newRow("short") << QStringLiteral("Ana") << QStringLiteral("Ana");
        QTest::newRow("63 bytes") << QString(63, u'x') << QString(63, u'x');
        QTest::newRow("64 bytes") << QString(64, u'x') << QString(63, u'x');
        // 24 characters of three bytes each are 72 bytes: 21 fit.
        QTest::newRow("24 CJK characters") << QString(24, QChar(0x5B57)) << QString(21, QChar(0x5B57));
        // Family emoji: one grapheme of 18 bytes; three fit, the fourth does not.
        const QString family = QStringLiteral("👨‍👩‍👧");
        // Three families take 54 bytes and a fourth would make 72, past the 63 allowed; the 9
        // bytes left over stay unused.
        QTest::newRow("emoji sequences") << family + family + family + family << family + family + family;
    }

    void serviceNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QByteArray cut = TxtRecord::serviceName(name);
        // The size is taken from the UTF-8 bytes, before they are turned back into a QString,
        // whose size would count UTF-16 units.
        QVERIFY(cut.size() <= TxtRecord::maxNameBytes);
        QCOMPARE(QString::fromUtf8(cut), expected);
    }
};

QTEST_GUILESS_MAIN(TestTxtRecord)
#include "TestTxtRecord.moc"
