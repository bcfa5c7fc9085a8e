/*
 * Checks how raw bytes in several encodings, and text given as a command, become clean strings of
 * bounded length. Decoding is tested by a table of encodings and control characters, then come
 * separate checks of the length limit and of NUL-separated lists. Command text follows stricter
 * rules: runs of spaces shrink to one, and text that is too long gives no result where decoding
 * would cut it.
 */
#include "platform/UntrustedText.h"

#include <QTest>

// Turning bytes from other programs' windows into text that is safe to show and compare.
class TestUntrustedText : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void lengthIsBoundedWithoutSplittingCharacters();
    void lists();
    void commandText_data();
    void commandText();
};

using UntrustedText::Encoding;
// Makes Encoding known to Qt's meta-type system, through which addColumn and QFETCH store the
// column and check its type.
Q_DECLARE_METATYPE(Encoding)

void TestUntrustedText::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<QString>("text");

    QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9 \xe2\x80\x93 notes") << Encoding::utf8
                           << QStringLiteral("Café – notes");
    // Each bad byte gives its own U+FFFD, so two of them stand before the space.
    QTest::newRow("malformed UTF-8") << QByteArray("a\xff\xfe b") << Encoding::utf8
                                     << QStringLiteral("a\uFFFD\uFFFD b");
    QTest::newRow("Latin-1") << QByteArray("Caf\xe9") << Encoding::latin1 << QStringLiteral("Café");
    // All 12 bytes are passed on purpose, so that the stop at the NUL is the work of decode and
    // not of the QByteArray constructor.
    QTest::newRow("stops at NUL") << QByteArray("Title\0hidden", 12) << Encoding::utf8 << QStringLiteral("Title");
    // ESC and BEL vanish without a space in their place; the printable rest of the sequence stays
    // as plain text.
    QTest::newRow("terminal escapes lose ESC")
        << QByteArray("\x1b]0;evil\x07Inbox") << Encoding::utf8 << QStringLiteral("]0;evilInbox");
    // The carriage return and the tab become one space each and are not merged, hence the two
    // spaces before "three". The space from the last line break is trimmed.
    QTest::newRow("line breaks become spaces")
        << QByteArray("one\ntwo\r\tthree\n") << Encoding::utf8 << QStringLiteral("one two  three");
    // The literal is split because "f" is a hex digit and would otherwise be read as part of the
    // \xae escape. The same holds for "b" and "c" in the next row.
    QTest::newRow("direction overrides dropped") << QByteArray("abc\xe2\x80\xae"
                                                               "fdp.exe")
                                                 << Encoding::utf8 << QStringLiteral("abcfdp.exe");
    // U+0085 is dropped like U+009B, although it is a line break by meaning: no space takes its
    // place.
    QTest::newRow("C1 controls dropped") << QByteArray("a\xc2\x85"
                                                       "b\xc2\x9b"
                                                       "c")
                                         << Encoding::utf8 << QStringLiteral("abc");
    QTest::newRow("emoji kept") << QByteArray("\xf0\x9f\x8e\xb5 Music") << Encoding::utf8 << QStringLiteral("🎵 Music");
    QTest::newRow("compound text, Latin-1 parts") << QByteArray("\x1b-A"
                                                                "Caf\xe9 \x1b(B"
                                                                "ok")
                                                  << Encoding::compoundText << QStringLiteral("Café ok");
    // The four bytes between the escapes are two characters of a two-byte set. The whole run gives
    // a single U+FFFD, and reading goes on normally after the switch back to ASCII.
    QTest::newRow("compound text, other sets replaced") << QByteArray("ab\x1b$(B\x30\x21\x30\x22\x1b(B"
                                                                      "cd")
                                                        << Encoding::compoundText << QStringLiteral("ab\uFFFDcd");
    QTest::newRow("only spaces") << QByteArray("   \n ") << Encoding::utf8 << QString();
}

void TestUntrustedText::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Encoding, encoding);
    QFETCH(QString, text);
    // 1024 is far more than any row needs, so these rows never meet the limit.
    QCOMPARE(UntrustedText::decode(bytes, encoding, 1024), text);
}

void TestUntrustedText::lengthIsBoundedWithoutSplittingCharacters()
{
    QCOMPARE(UntrustedText::decode(QByteArray(100000, 'x'), Encoding::utf8, 1024).size(), 1024);
    // Five two-unit characters in four units: the third would be cut in half, so it goes whole.
    QCOMPARE(UntrustedText::clean(QStringLiteral("🎵🎵🎵🎵🎵"), 5), QStringLiteral("🎵🎵"));
    // A lone surrogate is no character.
    QCOMPARE(UntrustedText::clean(QString(QChar(0xD800)) + QStringLiteral("a"), 10), QStringLiteral("a"));
}

void TestUntrustedText::lists()
{
    const QByteArray wmClass("Navigator\0Firefox-esr\0", 22);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(UntrustedText::decodeList(wmClass, Encoding::latin1, 2, 256),
        (QStringList { QStringLiteral("Navigator"), QStringLiteral("Firefox-esr") }));
    // The last item counts even with no NUL after it.
    QCOMPARE(UntrustedText::decodeList(QByteArray("only"), Encoding::latin1, 2, 256),
        QStringList { QStringLiteral("only") });
    // Of four items the first two are kept and the rest are ignored.
    QCOMPARE(UntrustedText::decodeList(QByteArray("a\0b\0c\0d", 7), Encoding::latin1, 2, 256),
        (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    // No bytes give an empty list, not a list holding one empty string.
    QCOMPARE(UntrustedText::decodeList(QByteArray(), Encoding::latin1, 2, 256), QStringList());
}

// A script's or a link's task: one line, refused (not cut) past the limit, which counts the
// text as sent, before cleaning.
void TestUntrustedText::commandText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("result");

    const QString longest(UntrustedText::longestCommandText, QLatin1Char('x'));
    QTest::newRow("plain") << QStringLiteral("Write intro") << std::optional(QStringLiteral("Write intro"));
    QTest::newRow("runs of breaks and spaces")
        << QStringLiteral("  Write\r\n\n intro\tnow ") << std::optional(QStringLiteral("Write intro now"));
    QTest::newRow("controls and overrides dropped")
        << QStringLiteral("Wr\u0007ite \u202Eintro") << std::optional(QStringLiteral("Write intro"));
    // The result is present but empty, which differs from the missing result that marks a refusal
    // below.
    QTest::newRow("empty stays empty") << QStringLiteral(" \n ") << std::optional(QString());
    QTest::newRow("at the limit") << longest << std::optional(longest);
    QTest::newRow("past the limit") << longest + QLatin1Char('x') << std::optional<QString>();
    // Cleaning would leave just "a", yet the text is one unit over the limit as sent and is
    // refused.
    QTest::newRow("past the limit in spaces only")
        << QStringLiteral("a") + QString(UntrustedText::longestCommandText, QLatin1Char(' '))
        << std::optional<QString>();
}

void TestUntrustedText::commandText()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, result);
    QCOMPARE(UntrustedText::commandText(text), result);
}

QTEST_GUILESS_MAIN(TestUntrustedText)
#include "TestUntrustedText.moc"
