#include "sensing/ExternalCommand.h"

#include <QTest>
#include <QUrlQuery>

// Qt Test calls the private slots by itself and pairs a slot with its table through the _data
// suffix, so the two must be renamed together. A slot without such a partner runs once.
class TestExternalCommand : public QObject
{
    Q_OBJECT

private slots:
    void readsLinks_data();
    void readsLinks();
    void paperclipIsNotACommand_data();
    void paperclipIsNotACommand();
    void linkBuiltWithQueryItemsReadsBack();
    void hostileLinksGiveAQuietOutcome_data();
    void hostileLinksGiveAQuietOutcome();
    void refusalSaysWhy_data();
    void refusalSaysWhy();
};

namespace {

// One line per outcome, so a failing row shows what was read.
QString describeCommand(const std::optional<ExternalCommand> &command)
{
    // This covers both a refused link and one that is not a command, so a row expecting "nothing"
    // does not show which of the two happened.
    if (!command)
        return QStringLiteral("nothing");
    switch (command->kind) {
    case ExternalCommand::Kind::start:
        // The brackets make a stray blank at either end of the task visible. Absent minutes print
        // as "default", which keeps them apart from an explicit 0.
        return QStringLiteral("start task=[") + command->task + QStringLiteral("] minutes=")
            + (command->minutes ? QString::number(*command->minutes) : QStringLiteral("default"));
    case ExternalCommand::Kind::go:
        return QStringLiteral("go");
    case ExternalCommand::Kind::takeBreak:
        return QStringLiteral("takeBreak");
    case ExternalCommand::Kind::stop:
        return QStringLiteral("stop");
    case ExternalCommand::Kind::jar:
        return QStringLiteral("jar text=[") + command->text + QStringLiteral("]");
    case ExternalCommand::Kind::open:
        return QStringLiteral("open");
    }
    // Reached only by a kind with no case above. The result equals no expected value, so such a
    // row fails instead of passing unnoticed.
    return QStringLiteral("?");
}

// What any link may give: a start always has a task and minutes in 0...600, a jar a text.
void checkShape(const std::optional<ExternalCommand> &command)
{
    // No command is a valid outcome here. The QVERIFY lines below return from this helper only: a
    // failure is recorded, but the calling test runs on.
    if (!command)
        return;
    if (command->kind == ExternalCommand::Kind::start) {
        QVERIFY(!command->task.isEmpty());
        if (command->minutes)
            QVERIFY(*command->minutes >= 0 && *command->minutes <= 600);
    }
    if (command->kind == ExternalCommand::Kind::jar)
        QVERIFY(!command->text.isEmpty());
}

} // namespace

void TestExternalCommand::readsLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected");

    // The values must be streamed in the order of the columns above. Decoding as UTF-8 lets rows
    // hold characters such as é and ☕ directly.
    const auto row = [](const char *name, const char *link, const char *expected) {
        QTest::newRow(name) << QString::fromUtf8(link) << QString::fromUtf8(expected);
    };
    // Start and its minutes.
    row("task and minutes", "zy://start?task=Write%20intro&minutes=45", "start task=[Write intro] minutes=45");
    row("0 minutes is an open timer", "zy://start?task=Write%20intro&minutes=0", "start task=[Write intro] minutes=0");
    // Numbers out of range are pulled to the nearest limit and the start still counts: 900 becomes
    // 600, and -5 in the next row becomes 0.
    row("minutes above 600", "zy://start?task=Write%20intro&minutes=900", "start task=[Write intro] minutes=600");
    row("negative minutes", "zy://start?task=Write%20intro&minutes=-5", "start task=[Write intro] minutes=0");
    // Minutes that are not a whole number are dropped as a whole, not read up to the first bad
    // character: neither 45m nor 4.5 gives a number, yet the task still starts.
    row("minutes with a unit", "zy://start?task=Write%20intro&minutes=45m", "start task=[Write intro] minutes=default");
    row("fractional minutes", "zy://start?task=Write%20intro&minutes=4.5", "start task=[Write intro] minutes=default");
    row("plus sign on minutes", "zy://start?task=Write&minutes=%2B45", "start task=[Write] minutes=45");
    row("bare plus on minutes", "zy://start?task=Write&minutes=+45", "start task=[Write] minutes=45");
    // The value decodes to a space, a tab, 45 and a space, and the blanks go before the number is
    // read.
    row("minutes trimmed", "zy://start?task=Write&minutes=%20%0945%20", "start task=[Write] minutes=45");
    row("empty minutes", "zy://start?task=Write&minutes=", "start task=[Write] minutes=default");
    row("valueless minutes", "zy://start?task=Write&minutes", "start task=[Write] minutes=default");
    row("just a sign", "zy://start?task=Write&minutes=-", "start task=[Write] minutes=default");
    // Reading the number comes before limiting it. This value still fits 64 bits and is then cut
    // to 600, while one more, two rows down, does not fit and leaves the default.
    row("largest 64-bit number", "zy://start?task=Write&minutes=9223372036854775807", "start task=[Write] minutes=600");
    row("smallest 64-bit number", "zy://start?task=Write&minutes=-9223372036854775808", "start task=[Write] minutes=0");
    row("beyond 64 bits", "zy://start?task=Write&minutes=9223372036854775808", "start task=[Write] minutes=default");
    row("below 64 bits", "zy://start?task=Write&minutes=-9223372036854775809", "start task=[Write] minutes=default");
    // The escapes are the Arabic-Indic digits for 45. Only ASCII digits count as a number here.
    row("other digits", "zy://start?task=Write&minutes=%D9%A4%D9%A5", "start task=[Write] minutes=default");

    // Where the task comes from.
    row("start without a task is not go", "zy://start", "nothing");
    row("task from the path", "zy://start/Write%20intro", "start task=[Write intro] minutes=default");
    row("parameter wins over the path", "zy://start/Other?task=Report", "start task=[Report] minutes=default");
    // A name without an equals sign counts as not given, and there is no path to fall back on.
    // With "task=" the parameter is given but empty, which is why the two rows with /Report below
    // differ.
    row("valueless task is absent", "zy://start?task&minutes=30", "nothing");
    row("valueless task falls back to the path", "zy://start/Report?task", "start task=[Report] minutes=default");
    row("empty task beats the path", "zy://start/Report?task=", "nothing");
    row("blank task", "zy://start?task=%20%09%20", "nothing");
    row("names are case-sensitive", "zy://start?Task=Report", "nothing");
    row("first of a name wins", "zy://start?task=A&task=B", "start task=[A] minutes=default");
    // Only the first item of a name is looked at. It has no value, so the task is absent, and the
    // later B does not stand in for it.
    row("first valueless one still decides", "zy://start?task&task=B", "nothing");
    row("names are decoded", "zy://start?t%61sk=Report", "start task=[Report] minutes=default");
    row("plus is not a space", "zy://start?task=Write+intro", "start task=[Write+intro] minutes=default");
    // The query is split before it is decoded. %26 and %3D therefore end up as & and = inside the
    // task, while the raw & still starts the minutes.
    row("encoded delimiters", "zy://start?task=R%26D%3Dfun&minutes=5", "start task=[R&D=fun] minutes=5");
    row("UTF-8 task", "zy://start?task=Caf%C3%A9%20%E2%98%95", "start task=[Café ☕] minutes=default");
    row("unencoded non-ASCII task", "zy://start?task=Café", "start task=[Café] minutes=default");
    // %C2%A0 is a no-break space, so trimming must cover more than the ASCII blanks.
    row("spaces and tabs trimmed", "zy://start?task=%20%09Write%C2%A0", "start task=[Write] minutes=default");
    // A carriage return and two line feeds in a row give one space, not three. The last line feed
    // turns into a blank at the end and is trimmed.
    row("line breaks become one space", "zy://start?task=Write%0D%0A%0Aintro%0A",
        "start task=[Write intro] minutes=default");
    // The bytes FF and FE cannot occur in UTF-8, so the parameter does not decode and the start is
    // left without a task.
    row("task that is not UTF-8", "zy://start?task=%FF%FE", "nothing");
    row("fragment is not the query", "zy://start?task=Write#minutes=5", "start task=[Write] minutes=default");
    // The path goes through two rounds of decoding: %2520 becomes %20 and then a space. The extra
    // slashes at both ends are dropped.
    row("path decoded twice", "zy://start//Write%2520intro//", "start task=[Write intro] minutes=default");
    row("encoded slash inside the path", "zy://start/a%2Fb/", "start task=[a/b] minutes=default");
    // The first round turns 100%25 into 100%, whose lone percent is no valid escape for the second
    // round, so the path gives no task.
    row("path with a bad second escape", "zy://start/100%25", "nothing");

    // The other commands.
    row("go", "zy://go", "go");
    // Text is read only for commands that need it, so a task given here changes nothing.
    row("go ignores its path and query", "zy://go/now?task=Write", "go");
    row("break", "zy://break", "takeBreak");
    row("stop", "zy://stop", "stop");
    row("upper-case scheme and host", "ZY://STOP", "stop");
    // "end" is a second name for stop, and the host is matched without regard to case.
    row("end", "zy://End", "stop");
    row("jar text", "zy://jar?text=call%20back", "jar text=[call back]");
    row("jar text from the path", "zy://jar/call%20back", "jar text=[call back]");
    row("jar path is trimmed", "zy://jar/%20call%20", "jar text=[call]");
    row("blank jar text", "zy://jar?text=%20%20", "nothing");
    row("jar path that does not decode twice", "zy://jar/100%25%20done", "nothing");
    row("jar without text", "zy://jar", "nothing");
    // Unlike a path, a query value keeps a percent that starts no escape. Compare the jar path
    // above, where 100%25%20done is refused.
    row("stray percent in the query is kept", "zy://jar?text=100%", "jar text=[100%]");
    row("empty host", "zy://", "open");
    row("open", "zy://open", "open");
    row("no authority at all", "zy:stop", "open");

    // Not ours.
    row("unknown command", "zy://pause", "nothing");
    // This host is recognised by isPaperclip instead, so reading it as a command must give
    // nothing.
    row("paperclip", "zy://paperclip", "nothing");
    row("other scheme", "https://start?task=Write", "nothing");
    row("scheme that only starts like ours", "zyx://stop", "nothing");
    row("no scheme", "start?task=Write", "nothing");
    row("empty", "", "nothing");
    // A space is not allowed in a host, so the whole link is invalid; it must not be cut down to
    // "st" or joined into "stop".
    row("bad host", "zy://st op", "nothing");
    row("unclosed bracket", "zy://[stop", "nothing");
}

void TestExternalCommand::readsLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, expected);

    QCOMPARE(describeCommand(ExternalCommand::fromString(link)), expected);
}

void TestExternalCommand::paperclipIsNotACommand_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("paperclip");

    QTest::newRow("plain") << QStringLiteral("zy://paperclip") << true;
    QTest::newRow("any case") << QStringLiteral("Zy://PaperClip") << true;
    QTest::newRow("with a path") << QStringLiteral("zy://paperclip/now") << true;
    // Scheme and host must both match in full, in any case, while a path is ignored. One right
    // half is not enough.
    QTest::newRow("other scheme") << QStringLiteral("https://paperclip") << false;
    QTest::newRow("longer host") << QStringLiteral("zy://paperclips") << false;
    // Here the word is the path, not the host, so it does not count.
    QTest::newRow("no host") << QStringLiteral("zy:paperclip") << false;
    QTest::newRow("a command") << QStringLiteral("zy://stop") << false;
}

void TestExternalCommand::paperclipIsNotACommand()
{
    QFETCH(QString, link);
    QFETCH(bool, paperclip);

    QCOMPARE(ExternalCommand::isPaperclip(QUrl(link)), paperclip);
}

void TestExternalCommand::linkBuiltWithQueryItemsReadsBack()
{
    // How another program would build one: the task must come back exactly as it went in.
    const QString task = QStringLiteral("R&D: 50% done + a=b? #1 ☕");
    QUrlQuery query;
    // The task holds &, = and #, which would end or split a query if left raw, and a plus that
    // must not come back as a space.
    query.addQueryItem(QStringLiteral("task"), task);
    query.addQueryItem(QStringLiteral("minutes"), QStringLiteral("30"));
    QUrl url;
    url.setScheme(QStringLiteral("zy"));
    url.setHost(QStringLiteral("start"));
    url.setQuery(query);

    // The same link is read twice, once as a QUrl and once as fully encoded text, and both ways
    // must give an equal command.
    QCOMPARE(ExternalCommand::fromUrl(url), ExternalCommand::start(task, 30));
    QCOMPARE(ExternalCommand::fromString(url.toString(QUrl::FullyEncoded)), ExternalCommand::start(task, 30));
}

void TestExternalCommand::hostileLinksGiveAQuietOutcome_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected");

    // A link's task or thought obeys the command line's limits: over 1,000 characters is
    // refused, not cut.
    const QString longTask(1'000'000, u'x');
    QTest::newRow("a million-character task")
        << QStringLiteral("zy://start?task=") + longTask << QStringLiteral("nothing");
    // The limit applies to decoded text: each %41 is one letter, so 900,000 characters of escapes
    // make a text of 300,000, still far over 1,000.
    const QString escapes = QStringLiteral("zy://jar?text=") + QStringLiteral("%41").repeated(300'000);
    QTest::newRow("a long run of escapes") << escapes << QStringLiteral("nothing");
    // Exactly 1,000 characters is the longest text accepted; the next row adds one and is refused.
    QTest::newRow("1,000 characters") << QStringLiteral("zy://jar?text=") + QString(1000, u'y')
                                      << QStringLiteral("jar text=[") + QString(1000, u'y') + QStringLiteral("]");
    QTest::newRow("1,001 characters") << QStringLiteral("zy://jar?text=") + QString(1001, u'y')
                                      << QStringLiteral("nothing");
    // %C3%A9 is one character, é, written as two escapes, so this is 1,001 characters by count.
    QTest::newRow("1,001 characters as escapes")
        << QStringLiteral("zy://start?task=") + QStringLiteral("%C3%A9").repeated(1001) << QStringLiteral("nothing");
    QTest::newRow("1,001 characters in the path")
        << QStringLiteral("zy://jar/") + QString(1001, u'y') << QStringLiteral("nothing");
    // Counted before cleaning, as the command line counts.
    QTest::newRow("1,001 with a line break")
        << QStringLiteral("zy://jar?text=") + QString(1000, u'y') + QStringLiteral("%0A") << QStringLiteral("nothing");
    // Cleaned as the command line cleans: no direction overrides, no terminal escapes.
    QTest::newRow("right-to-left override")
        << QStringLiteral("zy://jar?text=invoice%E2%80%AEfdp.exe") << QStringLiteral("jar text=[invoicefdp.exe]");
    QTest::newRow("raw right-to-left override in a task") << QStringLiteral("zy://start?task=a") + QChar(0x202E)
            + QStringLiteral("b") + QChar(0x2066) << QStringLiteral("start task=[ab] minutes=default");
    // Only the control characters ESC and BEL are removed. The printable rest of the sequences,
    // such as [2J, stays as plain text.
    QTest::newRow("escape sequence") << QStringLiteral("zy://jar?text=%1B%5B2J%1B%5D0;pwned%07done")
                                     << QStringLiteral("jar text=[[2J]0;pwneddone]");
    // Nothing is left after cleaning, so the text is refused as if it had been empty from the
    // start.
    QTest::newRow("only control characters")
        << QStringLiteral("zy://jar?text=%1B%07%E2%80%AE") << QStringLiteral("nothing");
    // The NUL is dropped and does not end the text: the b after it is kept.
    QTest::newRow("encoded NUL") << QStringLiteral("zy://start?task=a%00b")
                                 << QStringLiteral("start task=[ab] minutes=default");
    QTest::newRow("raw NUL") << QStringLiteral("zy://start?task=a") + QChar(0) + QStringLiteral("b")
                             << QStringLiteral("start task=[ab] minutes=default");
    QTest::newRow("NUL in the host") << QStringLiteral("zy://st") + QChar(0) + QStringLiteral("op")
                                     << QStringLiteral("nothing");
    // A lone surrogate is not text: the parameter or path holding it does not decode.
    QTest::newRow("lone high surrogate") << QStringLiteral("zy://jar?text=a") + QChar(0xD800)
                                         << QStringLiteral("nothing");
    QTest::newRow("lone low surrogate in the path")
        << QStringLiteral("zy://jar/") + QChar(0xDC00) << QStringLiteral("nothing");
    // These three bytes would spell the surrogate U+D800, which UTF-8 does not allow, so the
    // result is the same as for a raw one.
    QTest::newRow("encoded surrogate") << QStringLiteral("zy://jar?text=%ED%A0%80") << QStringLiteral("nothing");
    QTest::newRow("overlong encoding") << QStringLiteral("zy://jar?text=%C0%AF") << QStringLiteral("nothing");
    QTest::newRow("truncated sequence") << QStringLiteral("zy://jar?text=%E2%82") << QStringLiteral("nothing");
    // Here QString::fromUtf8 has already replaced each bad byte with U+FFFD before the link is
    // read. The reader sees three ordinary characters and keeps them, unlike bad bytes that arrive
    // as escapes.
    QTest::newRow("invalid UTF-8 as text")
        << QString::fromUtf8("zy://jar?text=\xff\xfe\xc3") << QStringLiteral("jar text=[\ufffd\ufffd\ufffd]");
    // Splitting gives only items with empty names, so no task is found.
    QTest::newRow("only delimiters") << QStringLiteral("zy://start?&&==&=&") << QStringLiteral("nothing");
    QTest::newRow("percent at the very end") << QStringLiteral("zy://start/%") << QStringLiteral("nothing");
    QTest::newRow("long host") << QStringLiteral("zy://") + QString(100'000, u'a') << QStringLiteral("nothing");
}

void TestExternalCommand::hostileLinksGiveAQuietOutcome()
{
    QFETCH(QString, link);
    QFETCH(QString, expected);

    const auto command = ExternalCommand::fromString(link);
    // The general rule is checked before the exact text, so a row with a wrong expected value
    // still tests the shape.
    checkShape(command);
    QCOMPARE(describeCommand(command), expected);
    // The same bytes as an encoded URL take the other way in.
    checkShape(ExternalCommand::fromUrl(QUrl::fromEncoded(link.toUtf8())));
}

void TestExternalCommand::refusalSaysWhy_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("long thought") << QStringLiteral("zy://jar?text=") + QString(1001, u'y')
                                  << QStringLiteral("The thought is longer than 1000 characters.");
    // The wording follows the command, "task" for start and "thought" for jar, and the limit holds
    // for text from the path as well.
    QTest::newRow("long task") << QStringLiteral("zy://start/") + QString(1001, u'y')
                               << QStringLiteral("The task is longer than 1000 characters.");
    // The only character is removed by cleaning, so the reason is that the text is empty.
    QTest::newRow("empty thought") << QStringLiteral("zy://jar?text=%1B") << QStringLiteral("The thought is empty.");
    QTest::newRow("empty task") << QStringLiteral("zy://start") << QStringLiteral("The task is empty.");
    // Links that are not a command with text have nothing to explain.
    QTest::newRow("taken") << QStringLiteral("zy://jar?text=fine") << QString();
    // The text is too long here too, but the length is not reported for a link that is no command
    // of ours.
    QTest::newRow("not a command") << QStringLiteral("zy://pause?text=") + QString(1001, u'y') << QString();
    QTest::newRow("not ours") << QStringLiteral("https://jar?text=") + QString(1001, u'y') << QString();
}

void TestExternalCommand::refusalSaysWhy()
{
    QFETCH(QString, link);
    QFETCH(QString, refusal);

    QString said;
    const auto command = ExternalCommand::fromUrl(QUrl(link), &said);
    // A null and an empty QString compare equal, so an untouched string matches the rows that
    // expect no reason.
    QCOMPARE(said, refusal);
    // No reason does not mean a command was read: the last two rows have neither. Only the
    // accepted link contains "fine", so another accepted row needs that word in its link too.
    QCOMPARE(command.has_value(), refusal.isEmpty() && link.contains(QLatin1String("fine")));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestExternalCommand)
#include "TestExternalCommand.moc"
