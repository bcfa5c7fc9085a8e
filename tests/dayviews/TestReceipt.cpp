/*
 * Follows a day's statistics through the receipt: first to the list of printed lines, then to the
 * barcode and the paper's outline, and last to the pixels of the finished image. receiptOf() wraps
 * the statistics in a receipt with a fixed date and personality, and valueOf() and items() pick
 * the wanted lines out of its list. The geometry tests call ReceiptPaper directly with small
 * inputs whose results can be worked out by hand. The image tests then check that the same
 * measures hold in the rendering, and that an image is reused as long as the print stays the same.
 */
#include "dayviews/CrimesReceipt.h"
#include "dayviews/ReceiptPaper.h"
#include "MetaTypes.h"

#include <QPainter>
#include <QTest>

#include <limits>


namespace {

// The count comes first, then the seconds; both have the same type, so swapping them would still
// compile.
DistractionStat stat(qint64 count, qint64 seconds)
{
    DistractionStat s;
    s.count = count;
    s.seconds = seconds;
    return s;
}

// The fixed date keeps the print the same on every run. Its time is a full minute, which leaves
// room to add a second without changing the printed time.
CrimesReceipt receiptOf(const DayStats &day, qint64 streak = 0)
{
    CrimesReceipt receipt;
    receipt.day = day;
    receipt.date = QDateTime(QDate(2026, 3, 5), QTime(18, 42));
    receipt.personality = Personality::passiveAggressive;
    // The closing line is a field of its own and does not follow from the personality by itself,
    // so both are set to match.
    receipt.cashierLine = CrimesReceipt::cashierLineFor(Personality::passiveAggressive);
    receipt.streak = streak;
    return receipt;
}

// The value printed beside a row label; null when the receipt has no such row.
QString valueOf(const QList<ReceiptLine> &lines, const QString &label)
{
    for (const ReceiptLine &line : lines) {
        // An empty value is returned as an empty but non-null string, so that null keeps its one
        // meaning of "no such row". The first row with the label wins.
        if (line.kind == ReceiptLine::Kind::row && line.label == label)
            return line.value.isNull() ? QStringLiteral("") : line.value;
    }
    return QString();
}

// The item rows: those between the second and third dashed rule.
QStringList items(const QList<ReceiptLine> &lines)
{
    QStringList found;
    int dashes = 0;
    for (const ReceiptLine &line : lines) {
        // Only lines met while the count is exactly 2 are taken. A row becomes "label=value", such
        // as "IDLE TAB x0=5S"; a line of another kind, like the notice for no items, gives its
        // label alone.
        if (line.kind == ReceiptLine::Kind::dashes)
            ++dashes;
        else if (dashes == 2)
            found << (line.kind == ReceiptLine::Kind::row ? line.label + QLatin1Char('=') + line.value : line.label);
    }
    return found;
}

// One label more than the receipt prints. The counts fall from 10 to 2, so the ranking has no ties
// and "site8" is the one left out; the seconds add up to 900.
DayStats nineLabels()
{
    DayStats day;
    for (int i = 0; i < 9; ++i)
        day.distractions.insert(QStringLiteral("site%1").arg(i), stat(10 - i, 100));
    return day;
}

} // namespace

class TestReceipt : public QObject
{
    Q_OBJECT

private slots:
    void clock_data();
    void clock();
    void rows_data();
    void rows();
    void items_data();
    void items();
    void headerAndClosing();
    void cashierLines_data();
    void cashierLines();
    void barcodeBars();
    void barcodeSeedWraps();
    void zigzagOutline();
    void renderedImage();
    void imageFollowsWhatIsPrinted();
};

void TestReceipt::clock_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    // The casts are needed because the type in the table must match the declared column exactly; a
    // plain int would not be accepted for qint64.
    QTest::newRow("nothing") << qint64(0) << "0S";
    QTest::newRow("under a minute") << qint64(59) << "59S";
    QTest::newRow("a minute") << qint64(60) << "1M 0S";
    QTest::newRow("under an hour") << qint64(3599) << "59M 59S";
    // From one hour on, the text changes from minutes and seconds to hours and minutes.
    QTest::newRow("an hour") << qint64(3600) << "1H 0M";
    // 7325 seconds are 2 hours, 2 minutes and 5 seconds, and the 5 seconds are left out.
    QTest::newRow("seconds dropped, not rounded") << qint64(7325) << "2H 2M";
    QTest::newRow("59 seconds past the hour") << qint64(3659) << "1H 0M";
}

void TestReceipt::clock()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(CrimesReceipt::clock(seconds), text);
}

void TestReceipt::rows_data()
{
    QTest::addColumn<DayStats>("day");
    QTest::addColumn<qint64>("streak");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value"); // null: no such row

    const DayStats empty;
    QTest::newRow("empty: focus") << empty << qint64(0) << "FOCUS"
                                  << "0S";
    QTest::newRow("empty: sessions") << empty << qint64(0) << "SESSIONS STARTED"
                                     << "0";
    QTest::newRow("empty: breaks") << empty << qint64(0) << "BREAKS TAKEN"
                                   << "0";
    QTest::newRow("empty: escapes") << empty << qint64(0) << "ATTEMPTED ESCAPES"
                                    << "0";
    QTest::newRow("empty: caught") << empty << qint64(0) << "CAUGHT"
                                   << "0";
    // Without a rabbit hole or a recovery a dash is printed, not "0S", because zero would claim
    // that something was measured.
    QTest::newRow("empty: rabbit hole") << empty << qint64(0) << "LONGEST RABBIT HOLE"
                                        << "-";
    QTest::newRow("empty: recovery") << empty << qint64(0) << "FASTEST RECOVERY"
                                     << "-";
    QTest::newRow("empty: just checking") << empty << qint64(0) << "\"JUST CHECKING\""
                                          << "0";
    QTest::newRow("empty: stolen") << empty << qint64(0) << "TIME STOLEN"
                                   << "0S";
    QTest::newRow("empty: paid") << empty << qint64(0) << "PAID IN FOCUS"
                                 << "0S";
    // The null string stands for a missing row. A streak is printed only from 2 on, so 0 and 1
    // both leave the row out.
    QTest::newRow("streak 0: none") << empty << qint64(0) << "CLEAN STREAK" << QString();
    QTest::newRow("streak 1: none") << empty << qint64(1) << "CLEAN STREAK" << QString();
    QTest::newRow("streak 2: printed") << empty << qint64(2) << "CLEAN STREAK"
                                       << "2";

    // The neighbouring counts all differ, so a row that reads the wrong field shows up, such as
    // completed sessions (1) in place of started ones (3).
    DayStats full;
    full.focusSeconds = 5000;
    full.sessionsStarted = 3;
    full.sessionsCompleted = 1;
    full.breaks = 2;
    full.escapes = 7;
    full.caught = 4;
    full.longestRabbitHole = 95;
    // Zero is a real recovery time here and must print as "0S"; only a day without a recovery gets
    // the dash.
    full.fastestRecovery = 0;
    full.justChecking = 5;
    QTest::newRow("sessions started, not completed") << full << qint64(0) << "SESSIONS STARTED"
                                                     << "3";
    // 5000 seconds are 1 hour, 23 minutes and 20 seconds. The same focus time is printed again in
    // the "PAID IN FOCUS" row.
    QTest::newRow("focus") << full << qint64(0) << "FOCUS"
                           << "1H 23M";
    QTest::newRow("paid in focus") << full << qint64(0) << "PAID IN FOCUS"
                                   << "1H 23M";
    QTest::newRow("recovery of 0 is a time") << full << qint64(0) << "FASTEST RECOVERY"
                                             << "0S";
    QTest::newRow("rabbit hole") << full << qint64(0) << "LONGEST RABBIT HOLE"
                                 << "1M 35S";
    QTest::newRow("just checking") << full << qint64(0) << "\"JUST CHECKING\""
                                   << "5";

    DayStats drift;
    drift.driftSeconds = 100;
    drift.distractions.insert(QStringLiteral("YouTube"), stat(2, 100));
    drift.distractions.insert(QStringLiteral("Reddit"), stat(1, 30));
    // The larger of two figures is printed: the distractions add up to 100 + 30 = 130 seconds,
    // more than the drift of 100, which gives 2M 10S.
    QTest::newRow("stolen: the distractions' sum") << drift << qint64(0) << "TIME STOLEN"
                                                   << "2M 10S";
    // Now the drift is larger than the 130 seconds, so it is printed: 4000 seconds are 1H 6M. The
    // table row above holds its own copy and is not changed by this.
    drift.driftSeconds = 4000;
    QTest::newRow("stolen: the drift") << drift << qint64(0) << "TIME STOLEN"
                                       << "1H 6M";
    // All nine labels count, 9 × 100 = 900 seconds or 15M 0S; the eight printed ones alone would
    // give 13M 20S.
    QTest::newRow("stolen: every label, not the eight printed") << nineLabels() << qint64(0) << "TIME STOLEN"
                                                                << "15M 0S";

    // A hand-edited history must not print a negative total.
    DayStats huge;
    huge.distractions.insert(QStringLiteral("a"), stat(1, std::numeric_limits<qint64>::max()));
    huge.distractions.insert(QStringLiteral("b"), stat(1, 10));
    // Adding 10 to the largest value would overflow, so the sum has to stop at the maximum.
    QTest::newRow("stolen saturates") << huge << qint64(0) << "TIME STOLEN"
                                      << CrimesReceipt::clock(std::numeric_limits<qint64>::max());
}

void TestReceipt::rows()
{
    QFETCH(DayStats, day);
    QFETCH(qint64, streak);
    QFETCH(QString, label);
    QFETCH(QString, value);
    const QString printed = valueOf(receiptOf(day, streak).lines(), label);
    // Qt treats a null and an empty string as equal, so the comparison below would not tell a
    // missing row from one with an empty value.
    QCOMPARE(printed.isNull(), value.isNull());
    QCOMPARE(printed, value);
}

void TestReceipt::items_data()
{
    QTest::addColumn<DayStats>("day");
    QTest::addColumn<QStringList>("expected");

    // An empty day prints a notice in the place of the item rows.
    QTest::newRow("none") << DayStats() << QStringList { QStringLiteral("NO ITEMS. SUSPICIOUS.") };

    DayStats some;
    some.distractions.insert(QStringLiteral("YouTube"), stat(3, 754));
    some.distractions.insert(QStringLiteral("Reddit"), stat(3, 800));
    some.distractions.insert(QStringLiteral("idle tab"), stat(0, 5));
    // Labels with the same count are ranked by time: both have 3, and 800 seconds go before 754. A
    // count of zero is kept and comes last.
    QTest::newRow("ranked, upper case, zero counts kept")
        << some
        << QStringList { QStringLiteral("REDDIT x3=13M 20S"), QStringLiteral("YOUTUBE x3=12M 34S"),
               QStringLiteral("IDLE TAB x0=5S") };

    // From "SITE0 x10" down to "SITE7 x3", each with 100 seconds, printed as 1M 40S.
    QStringList eight;
    for (int i = 0; i < 8; ++i)
        eight << QStringLiteral("SITE%1 x%2=1M 40S").arg(i).arg(10 - i);
    QTest::newRow("nine labels print the first eight") << nineLabels() << eight;
}

void TestReceipt::items()
{
    QFETCH(DayStats, day);
    QFETCH(QStringList, expected);
    // The :: is needed because inside the class the plain name means this test slot and not the
    // helper above.
    QCOMPARE(::items(receiptOf(day).lines()), expected);
}

void TestReceipt::headerAndClosing()
{
    const QList<ReceiptLine> lines = receiptOf(DayStats()).lines();
    QCOMPARE(lines.at(0).label, QStringLiteral("ZU! CONVENIENCE STORE"));
    QCOMPARE(lines.at(1).label, QStringLiteral("a small app for a bigger you"));
    QCOMPARE(lines.at(2).label, QStringLiteral("RECEIPT OF TODAY'S CRIMES"));
    // The date row: the day in upper case with its year, and the time as the locale writes it.
    QVERIFY(lines.at(3).kind == ReceiptLine::Kind::row);
    QVERIFY(lines.at(3).label.contains(QStringLiteral("2026")));
    QCOMPARE(lines.at(3).label, lines.at(3).label.toUpper());
    QVERIFY(!lines.at(3).value.isEmpty());

    QCOMPARE(valueOf(lines, QStringLiteral("CASHIER")), QStringLiteral("PASSIVE AGG."));
    // The receipt ends in three fixed lines: the closing words, the barcode and the refund notice.
    // Counting from the end keeps this independent of how many items are printed.
    const qsizetype closing = lines.size() - 3;
    QVERIFY(lines.at(closing).kind == ReceiptLine::Kind::closing);
    // This is the cashier's line for the personality, put in upper case for print;
    // cashierLineFor() itself returns it in mixed case.
    QCOMPARE(lines.at(closing).label, QStringLiteral("THANK YOU. WE'LL SEE YOU TOMORROW. OBVIOUSLY."));
    QVERIFY(lines.at(closing + 1).kind == ReceiptLine::Kind::barcode);
    QCOMPARE(lines.last().label, QStringLiteral("NO REFUNDS ON WASTED TIME"));
    // Both kinds of rule are 32 characters long.
    for (const ReceiptLine &line : lines) {
        if (line.kind == ReceiptLine::Kind::dashes)
            QCOMPARE(line.label, QString(32, QLatin1Char('-')));
        if (line.kind == ReceiptLine::Kind::doubles)
            QCOMPARE(line.label, QString(32, QLatin1Char('=')));
    }
}

void TestReceipt::cashierLines_data()
{
    QTest::addColumn<Personality>("active");
    QTest::addColumn<QString>("line");
    QTest::newRow("supportive") << Personality::supportive << "Thank you. Be kind to yourself.";
    QTest::newRow("passive-aggressive") << Personality::passiveAggressive
                                        << "Thank you. We'll see you tomorrow. Obviously.";
    QTest::newRow("gremlin") << Personality::gremlin << "THANK U. COME BACK. i'll be watching.";
    QTest::newRow("deadpan") << Personality::deadpan << "TRANSACTION COMPLETE. RETURN TOMORROW.";
    QTest::newRow("unhinged") << Personality::unhinged << "Thank you. Please get some sleep.";
    QTest::newRow("grandpa") << Personality::grandpa << "Much obliged. Now get off the computer.";
    QTest::newRow("drill sergeant") << Personality::drillSergeant << "DISMISSED. SAME TIME TOMORROW.";
    QTest::newRow("duchess") << Personality::duchess << "Do come again. Or don't.";
    // This personality has no words of its own and shares those of the supportive one.
    QTest::newRow("paperclip, as supportive") << Personality::paperclip << "Thank you. Be kind to yourself.";
}

void TestReceipt::cashierLines()
{
    QFETCH(Personality, active);
    QFETCH(QString, line);
    QCOMPARE(CrimesReceipt::cashierLineFor(active), line);
}

void TestReceipt::barcodeBars()
{
    using ReceiptPaper::Bar;
    // The expected start for seed 0 is spelled out, so a change in how the bars are derived from
    // the seed fails here even if the result still looks like a barcode.
    const QList<Bar> bars = ReceiptPaper::bars(0, 30);
    const QList<Bar> first {
        { 0, 1, true },
        { 2, 2, true },
        { 5, 1, true },
        { 7, 3, false },
        { 12, 3, true },
        { 17, 2, true },
        { 21, 2, true },
        { 25, 1, false },
    };
    // mid() quietly returns fewer bars when the list is short, so the size is checked first.
    QVERIFY(bars.size() >= first.size());
    QCOMPARE(bars.mid(0, first.size()), first);
    // No bar may start at or beyond the given width.
    QVERIFY(bars.last().x < 30);

    // Only the low 32 bits count; nothing for no width.
    QCOMPARE(ReceiptPaper::bars(qint64(1) << 40, 252), ReceiptPaper::bars(0, 252));
    // The same seed gives the same bars each time, so nothing may carry over from one call to the
    // next.
    QCOMPARE(ReceiptPaper::bars(1234, 252), ReceiptPaper::bars(1234, 252));
    QVERIFY(ReceiptPaper::bars(1234, 252) != ReceiptPaper::bars(1235, 252));
    QVERIFY(ReceiptPaper::bars(7, 0).isEmpty());
}

void TestReceipt::barcodeSeedWraps()
{
    DayStats day;
    day.focusSeconds = 10;
    day.driftSeconds = 2;
    day.caught = 1;
    // Drift is weighted by 31 in the seed: 10 + 31 × 2 + 1 = 73.
    QCOMPARE(receiptOf(day).barcodeSeed(), qint64(10 + 62 + 1));
    day.focusSeconds = std::numeric_limits<qint64>::max();
    day.driftSeconds = 1;
    day.caught = 0;
    // The seed wraps round, unlike the stolen time, which stops at the maximum. Of the 31 added,
    // the first step goes from the largest value to the smallest, and 30 remain.
    QCOMPARE(receiptOf(day).barcodeSeed(), std::numeric_limits<qint64>::min() + 30);
}

void TestReceipt::zigzagOutline()
{
    // Each tooth is 8 wide and 4 high. 300 / 8 is 37.5, so 37 whole teeth fit and 4 units are left
    // over.
    const QPainterPath path = ReceiptPaper::zigzag(QRectF(0, 0, 300, 100));
    // Move, 37 teeth of two lines on top, the right side, 37 teeth below, and the close.
    QCOMPARE(path.elementCount(), 1 + 74 + 1 + 74 + 1);
    // The outline starts in the notch at the top left and climbs to the first tip.
    QCOMPARE(QPointF(path.elementAt(0)), QPointF(0, 4));
    QCOMPARE(QPointF(path.elementAt(1)), QPointF(4, 0));
    QCOMPARE(QPointF(path.elementAt(74)), QPointF(296, 4)); // the top edge ends 4 short of the side
    // The right side stops 4 above the bottom, where the lower teeth begin; these then run from
    // right to left.
    QCOMPARE(QPointF(path.elementAt(75)), QPointF(300, 96));
    QCOMPARE(QPointF(path.elementAt(76)), QPointF(296, 100));

    // Narrower than a tooth: nothing to fill.
    const QPainterPath thin = ReceiptPaper::zigzag(QRectF(0, 0, 6, 50));
    QImage image(10, 60, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this the check for clear pixels would mean
    // nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillPath(thin, Qt::black);
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }
}

void TestReceipt::renderedImage()
{
    DayStats day;
    day.focusSeconds = 3000;
    day.distractions.insert(QStringLiteral("YouTube"), stat(3, 400));
    const CrimesReceipt receipt = receiptOf(day, 3);
    const QImage image = receipt.image(2.0);
    QVERIFY(!image.isNull());
    // The paper is 300 wide with a margin of 12 on each side, and (300 + 24) × 2 = 648 pixels.
    QCOMPARE(image.width(), 648);
    QCOMPARE(image.devicePixelRatio(), 2.0);
    const qreal paperHeight = receipt.height();
    QVERIFY(paperHeight > 400);
    // The height has the same margins; a fraction of a pixel is rounded up so the lower edge is
    // not cut off.
    QCOMPARE(image.height(), qCeil((paperHeight + 24) * 2));

    // Takes positions in the receipt's own units. pixel() counts device pixels and ignores the
    // pixel ratio, so both coordinates are doubled here.
    const auto alphaAt = [&image](qreal x, qreal y) { return qAlpha(image.pixel(qFloor(x * 2), qFloor(y * 2))); };
    // The clear margin all round.
    for (qreal x : { 1.0, 100.0, 323.0 }) {
        QCOMPARE(alphaAt(x, 2), 0);
        QCOMPARE(alphaAt(x, 12 + paperHeight + 10), 0);
    }
    // The paper covers 12 to 312 across, so 5 and 320 lie in the margins to its left and right.
    QCOMPARE(alphaAt(5, 200), 0);
    QCOMPARE(alphaAt(320, 200), 0);
    // The paper is opaque inside.
    QCOMPARE(alphaAt(30, 200), 255);
    // The teeth: tips touch the paper's edge, the notches between them are clear.
    const qreal top = 12;
    const qreal bottom = 12 + paperHeight;
    // The first tooth, one further in and the last of the 37, so an error in the spacing would
    // have added up by the end.
    for (int tooth : { 0, 10, 36 }) {
        const qreal tip = 12 + tooth * 8 + 4;
        // Tooth 0 has its tip at 16 and its notch at 20; for tooth 36 they are at 304 and 308.
        const qreal notch = 12 + tooth * 8 + 8;
        // One unit below the edge the tooth is still narrow, so nearly opaque is enough here.
        QVERIFY2(alphaAt(tip, top + 1) > 200, qPrintable(QString::number(tooth)));
        QCOMPARE(alphaAt(notch, top + 1), 0);
        // Below the notch the paper is whole (the last notch is where the side begins to lean).
        if (tooth < 36)
            QVERIFY(alphaAt(notch, top + 5) > 200);
        // The bottom edge runs from the right side; its notches lie 8 apart from there.
        const qreal bottomTip = 12 + 300 - tooth * 8 - 4;
        // Counted from the right edge at 312: tooth 0 has its tip at 308 and its notch at 304. As
        // 300 is not a multiple of 8, the lower tips lie below the upper notches.
        const qreal bottomNotch = 12 + 300 - tooth * 8 - 8;
        QVERIFY(alphaAt(bottomTip, bottom - 1) > 200);
        QCOMPARE(alphaAt(bottomNotch, bottom - 1), 0);
    }
    // Ink on the paper: some dark pixels in the header.
    bool ink = false;
    // The columns searched lie well inside the opaque paper. A clear pixel also has a grey value
    // of 0 and would pass for ink in the margin.
    for (int x = 40; x < 280 && !ink; ++x)
        ink = qGray(image.pixel(x * 2, qFloor((top + 30) * 2))) < 128;
    QVERIFY(ink);
}

void TestReceipt::imageFollowsWhatIsPrinted()
{
    DayStats day;
    day.focusSeconds = 600;
    CrimesReceipt receipt = receiptOf(day);
    const QImage first = receipt.image();
    // Unchanged print: the kept image; a second later on the same minute prints the same.
    receipt.date = receipt.date.addSecs(1);
    // Equal cache keys mean the very same image data, so nothing was drawn again; equal pixels
    // alone would not prove that.
    QCOMPARE(receipt.image().cacheKey(), first.cacheKey());
    // Any printed change draws anew.
    receipt.day.focusSeconds = 660;
    // 600 seconds print as 10M 0S and 660 as 11M 0S, so the kept image no longer fits.
    const QImage second = receipt.image();
    QVERIFY(second.cacheKey() != first.cacheKey());
    QVERIFY(second != first);
    receipt.day.focusSeconds = 600;
    receipt.date = receipt.date.addSecs(-1);
    // Back at the first values the pixels must match again. The cache key is not compared, because
    // the image may have been drawn anew.
    QCOMPARE(receipt.image(), first);
}

// As the test class is declared in this source file, its moc output has to be included below.
QTEST_MAIN(TestReceipt)
#include "TestReceipt.moc"
