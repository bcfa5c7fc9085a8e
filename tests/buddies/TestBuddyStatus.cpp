#include "buddies/BuddyStatus.h"

#include <QTest>

class TestBuddyStatus : public QObject
{
    Q_OBJECT

private slots:
    void cleanName_data();
    void cleanName();
};

namespace {

QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

void TestBuddyStatus::cleanName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cleaned");

    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const QString coder = QString::fromUtf8("\U0001F469\u200D\U0001F4BB"); // woman technologist, a ZWJ sequence
    const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA"); // two regional indicators
    const QString accented = QString::fromUtf8("e\u0301"); // e + combining acute
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");

    QTest::newRow("plain") << QStringLiteral("Ada") << QStringLiteral("Ada");
    QTest::newRow("empty") << QString() << QStringLiteral("Buddy");
    QTest::newRow("spaces only") << QStringLiteral("   ") << QStringLiteral("Buddy");
    QTest::newRow("control white space") << QStringLiteral("\t\n\v\f\r") << QStringLiteral("Buddy");
    QTest::newRow("trimmed both ends") << QStringLiteral("  Ada \n") << QStringLiteral("Ada");
    QTest::newRow("inner space kept") << QStringLiteral(" Ada  Lovelace ") << QStringLiteral("Ada  Lovelace");
    QTest::newRow("unicode separators") << QString::fromUtf8("\u00A0\u2028Ada\u3000\u2029") << QStringLiteral("Ada");
    QTest::newRow("next line") << QString::fromUtf8("\u0085Ada\u0085") << QStringLiteral("Ada");
    // A zero-width space is a format character, not white space.
    QTest::newRow("zero-width space stays") << QString::fromUtf8("\u200B") << QString::fromUtf8("\u200B");
    QTest::newRow("exactly 24") << alphabet.left(24) << alphabet.left(24);
    QTest::newRow("25 cut to 24") << alphabet.left(25) << alphabet.left(24);
    QTest::newRow("trimmed before cutting") << QStringLiteral("   ") + alphabet << alphabet.left(24);
    // The cut may end on a space; the result is not trimmed again.
    QTest::newRow("not trimmed twice") << alphabet.left(23) + QStringLiteral(" xyz") << alphabet.left(23) + u' ';
    QTest::newRow("ZWJ emoji") << repeated(coder, 30) << repeated(coder, 24);
    QTest::newRow("flags") << repeated(flag, 25) << repeated(flag, 24);
    QTest::newRow("combining marks") << repeated(accented, 25) << repeated(accented, 24);
    QTest::newRow("family is one character")
        << alphabet.left(23) + family + QStringLiteral("z") << alphabet.left(23) + family;
    QTest::newRow("short emoji name") << QStringLiteral(" ") + family + QStringLiteral(" ") << family;
}

void TestBuddyStatus::cleanName()
{
    QFETCH(QString, name);
    QFETCH(QString, cleaned);
    QCOMPARE(BuddyStatus::cleanName(name), cleaned);
}

QTEST_GUILESS_MAIN(TestBuddyStatus)
#include "TestBuddyStatus.moc"
