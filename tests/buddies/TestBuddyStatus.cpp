/*
 * Checks how a buddy's status is brought within bounds. The name is trimmed, replaced by "Buddy"
 * if nothing remains, and cut to 24 characters; sanitized applies this along with limits on
 * minutes, catches, task and costume, and can put another id in place of the status's own. Lengths
 * count characters as a reader sees them, so an emoji made of several code points is one. The
 * expected values in both tables are written out in full and compared with the result.
 */
#include "buddies/BuddyStatus.h"
#include "MetaTypes.h"

#include <QTest>

class TestBuddyStatus : public QObject
{
    Q_OBJECT

private slots:
    void cleanName_data();
    void cleanName();
    void sanitized_data();
    void sanitized();
};

namespace {

// The count is in whole pieces, not in QChars: the coder emoji takes 5 QChars, so 30 of them are
// 150 QChars but 30 characters.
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
    // Four people joined by three zero-width joiners: 11 QChars that count as one character.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");

    QTest::newRow("plain") << QStringLiteral("Ada") << QStringLiteral("Ada");
    QTest::newRow("empty") << QString() << QStringLiteral("Buddy");
    QTest::newRow("spaces only") << QStringLiteral("   ") << QStringLiteral("Buddy");
    QTest::newRow("control white space") << QStringLiteral("\t\n\v\f\r") << QStringLiteral("Buddy");
    QTest::newRow("trimmed both ends") << QStringLiteral("  Ada \n") << QStringLiteral("Ada");
    // Only the ends are trimmed; the double space inside stays.
    QTest::newRow("inner space kept") << QStringLiteral(" Ada  Lovelace ") << QStringLiteral("Ada  Lovelace");
    // No-break and ideographic spaces and the line and paragraph separators count as white space
    // as well.
    QTest::newRow("unicode separators") << QString::fromUtf8("\u00A0\u2028Ada\u3000\u2029") << QStringLiteral("Ada");
    QTest::newRow("next line") << QString::fromUtf8("\u0085Ada\u0085") << QStringLiteral("Ada");
    // A zero-width space is a format character, not white space.
    QTest::newRow("zero-width space stays") << QString::fromUtf8("\u200B") << QString::fromUtf8("\u200B");
    QTest::newRow("exactly 24") << alphabet.left(24) << alphabet.left(24);
    // A longer name keeps 23 characters and ends in "…", 24 in all.
    const QString cut = alphabet.left(23) + QChar(0x2026);
    QTest::newRow("25 cut to 24") << alphabet.left(25) << cut;
    // A name that was cut is 24 characters long, so cleaning it again changes nothing.
    QTest::newRow("cut once stays") << cut << cut;
    // Cutting first would count the three spaces and leave only 20 letters before the ellipsis.
    QTest::newRow("trimmed before cutting") << QStringLiteral("   ") + alphabet << cut;
    // The cut may end on a space; the result is not trimmed again.
    QTest::newRow("not trimmed twice") << alphabet.left(22) + QStringLiteral(" xyz")
                                       << alphabet.left(22) + u' ' + QChar(0x2026);
    QTest::newRow("ZWJ emoji") << repeated(coder, 30) << repeated(coder, 23) + QChar(0x2026);
    QTest::newRow("ZWJ emoji, exactly 24") << repeated(coder, 24) << repeated(coder, 24);
    // Flags are pairs of regional indicators. A cut in the middle of a pair would leave half a
    // flag at the end.
    QTest::newRow("flags") << repeated(flag, 25) << repeated(flag, 23) + QChar(0x2026);
    QTest::newRow("combining marks") << repeated(accented, 25) << repeated(accented, 23) + QChar(0x2026);
    // 23 letters and one family make 24 characters, so nothing is cut, although the text is 34
    // QChars long.
    QTest::newRow("family is one character")
        << alphabet.left(23) + family << alphabet.left(23) + family;
    // 22 letters, a family, a z and another family are 25 characters. The first 23 stay, ending
    // with the whole family, and the ellipsis is the 24th.
    QTest::newRow("family cut") << alphabet.left(22) + family + QStringLiteral("z") + family
                                << alphabet.left(22) + family + QChar(0x2026);
    QTest::newRow("short emoji name") << QStringLiteral(" ") + family + QStringLiteral(" ") << family;
}

void TestBuddyStatus::cleanName()
{
    QFETCH(QString, name);
    QFETCH(QString, cleaned);
    QCOMPARE(BuddyStatus::cleanName(name), cleaned);
}

namespace {

// A status with two oddities: spaces around the name, which cleaning removes, and an unknown mood,
// which it must leave alone. Its other fields are within bounds.
BuddyStatus sample()
{
    BuddyStatus status;
    status.id = QStringLiteral("OWN-ID");
    status.name = QStringLiteral("  Ada ");
    status.mood = QStringLiteral("no such mood");
    status.phase = QStringLiteral("focus");
    status.minutesLeft = 12;
    status.catches = 4;
    status.task = QStringLiteral("Draft");
    status.costume = QStringLiteral("santaHat");
    return status;
}

} // namespace

// Lets the test table hold a BuddyStatus. It has to stand outside any namespace and before the
// first column of that type.
Q_DECLARE_METATYPE(BuddyStatus)

void TestBuddyStatus::sanitized_data()
{
    QTest::addColumn<BuddyStatus>("status");
    QTest::addColumn<std::optional<QString>>("id");
    QTest::addColumn<BuddyStatus>("cleaned");

    const BuddyStatus base = sample();
    // The expected result differs from the input in its name only, so the rows built from this
    // pair check the trimming along the way.
    BuddyStatus clean = base;
    clean.name = QStringLiteral("Ada");
    const std::optional<QString> none;

    QTest::newRow("own id kept, mood unexamined") << base << none << clean;
    BuddyStatus replaced = clean;
    replaced.id = QStringLiteral("ADMITTED");
    QTest::newRow("given id replaces") << base << std::optional<QString>(QStringLiteral("ADMITTED")) << replaced;

    // Starts from fresh copies for each row, so a change made for one case cannot leak into the
    // next. The change sets both the input and what is expected of it.
    const auto with = [&](auto change) {
        BuddyStatus in = base;
        BuddyStatus out = clean;
        change(in, out);
        return std::pair(in, out);
    };
    const auto add = [&](const char *name, std::pair<BuddyStatus, BuddyStatus> pair) {
        QTest::newRow(name) << pair.first << none << pair.second;
    };
    add("minutes below 0", with([](BuddyStatus &in, BuddyStatus &out) { in.minutesLeft = -5, out.minutesLeft = 0; }));
    // The upper limit is one day, 24 × 60 = 1440 minutes; the limit itself is allowed, as the next
    // row shows.
    add("minutes above a day",
        with([](BuddyStatus &in, BuddyStatus &out) { in.minutesLeft = 5000, out.minutesLeft = 1440; }));
    add("minutes at a day",
        with([](BuddyStatus &in, BuddyStatus &out) { in.minutesLeft = 1440, out.minutesLeft = 1440; }));
    // No minutes means something other than 0 minutes, so an absent value must not be filled in.
    add("minutes absent stay absent",
        with([](BuddyStatus &in, BuddyStatus &out) { in.minutesLeft.reset(), out.minutesLeft.reset(); }));
    add("catches below 0", with([](BuddyStatus &in, BuddyStatus &out) { in.catches = -1, out.catches = 0; }));
    add("catches above 999", with([](BuddyStatus &in, BuddyStatus &out) { in.catches = 12345, out.catches = 999; }));
    // A task with nothing left after trimming becomes absent rather than an empty text.
    add("task of spaces",
        with([](BuddyStatus &in, BuddyStatus &out) { in.task = QStringLiteral("   "), out.task.reset(); }));
    add("task trimmed", with([](BuddyStatus &in, BuddyStatus &out) {
        in.task = QStringLiteral("\n Plan Q3 \t"), out.task = QStringLiteral("Plan Q3");
    }));
    // Unlike a name, a task is cut without an ellipsis: 80 of the 100 letters remain and nothing
    // is added.
    add("task cut to 80",
        with([](BuddyStatus &in, BuddyStatus &out) { in.task = QString(100, u'x'), out.task = QString(80, u'x'); }));
    const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA");
    // The limit counts flags, not QChars: 81 flags are 324 QChars, and exactly one flag is
    // dropped.
    add("task cut by characters",
        with([&](BuddyStatus &in, BuddyStatus &out) { in.task = repeated(flag, 81), out.task = repeated(flag, 80); }));
    add("task absent stays absent", with([](BuddyStatus &in, BuddyStatus &out) { in.task.reset(), out.task.reset(); }));
    add("unknown costume",
        with([](BuddyStatus &in, BuddyStatus &out) { in.costume = QStringLiteral("crown"), out.costume.reset(); }));
    // Costume names are matched with their case, so this one is dropped like an unknown costume.
    add("costume in other case",
        with([](BuddyStatus &in, BuddyStatus &out) { in.costume = QStringLiteral("SantaHat"), out.costume.reset(); }));
    add("empty name",
        with([](BuddyStatus &in, BuddyStatus &out) { in.name = QString(), out.name = QStringLiteral("Buddy"); }));
}

void TestBuddyStatus::sanitized()
{
    QFETCH(BuddyStatus, status);
    QFETCH(std::optional<QString>, id);
    QFETCH(BuddyStatus, cleaned);
    // Without a given id the status keeps its own; a given one replaces it.
    const BuddyStatus result = status.sanitized(id);
    // The fields are compared one by one first, so a failure names the field at fault before the
    // whole is compared.
    QCOMPARE(result.id, cleaned.id);
    QCOMPARE(result.name, cleaned.name);
    QCOMPARE(result.mood, cleaned.mood);
    QVERIFY(result.minutesLeft == cleaned.minutesLeft);
    QCOMPARE(result.catches, cleaned.catches);
    QVERIFY2(result.task == cleaned.task, qPrintable(result.task.value_or(QStringLiteral("(absent)"))));
    QVERIFY(result.costume == cleaned.costume);
    QVERIFY(result == cleaned);
}

QTEST_GUILESS_MAIN(TestBuddyStatus)
#include "TestBuddyStatus.moc"
