/*
 * Checks how free text is turned into a set of keywords and how its characters are counted as a
 * reader sees them. QTest calls a slot ending in _data first, then runs the slot of the same name
 * once per row, fetching the columns by name. The rows together pin the rule for a keyword: at
 * least four characters, or three when written as a capital acronym, lower-cased, and not a
 * stopword.
 */
#include "sensing/TaskWords.h"

#include <QTest>

#include <algorithm>

class TestTaskWords : public QObject
{
    Q_OBJECT

private slots:
    void keywords_data();
    void keywords();
    void stopwordsAreLowerCase();
    void characterCount_data();
    void characterCount();
};

void TestTaskWords::keywords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");

    // "Fix" is three characters without being all capitals, and "Q3" is only two long, so both go;
    // "API" stays as an acronym.
    QTest::newRow("the example") << QStringLiteral("Fix the API docs for Q3 launch")
                                 << QStringList { "api", "docs", "launch" };
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("stopwords and short words") << QStringLiteral("just do it") << QStringList();
    // THE would pass as a three-letter acronym, so the stopword check has to catch it whatever its
    // case.
    QTest::newRow("stopwords in capitals") << QStringLiteral("THE Research PROJECT, Really") << QStringList();
    QTest::newRow("acronyms") << QStringLiteral("API for the USA") << QStringList { "api", "usa" };
    QTest::newRow("not acronyms") << QStringLiteral("Api 123 a1 fix") << QStringList();
    QTest::newRow("acronym with a digit") << QStringLiteral("Q3A numbers") << QStringList { "numbers", "q3a" };
    QTest::newRow("digits stay inside words")
        << QStringLiteral("2024 budget v1234") << QStringList { "2024", "budget", "v1234" };
    QTest::newRow("repeats merge") << QStringLiteral("docs, Docs; DOCS") << QStringList { "docs" };
    QTest::newRow("split at punctuation and underscores")
        << QStringLiteral("snake_case-names/e-mail") << QStringList { "case", "mail", "names", "snake" };
    QTest::newRow("emoji between words") << QStringLiteral("ship🚀deploy") << QStringList { "deploy", "ship" };
    QTest::newRow("accented letters") << QStringLiteral("Café résumé") << QStringList { "café", "résumé" };
    QTest::newRow("Greek acronym") << QStringLiteral("ΑΒΓ tests") << QStringList { "tests", "αβγ" };
    QTest::newRow("CJK word of four characters") << QStringLiteral("修复文档 文档") << QStringList { "修复文档" };
    // Letters outside the Basic Multilingual Plane are one character each, not two.
    QTest::newRow("supplementary capitals") << QStringLiteral("𐐀𐐁𐐂 fix") << QStringList { "𐐨𐐩𐐪" };
    // Four characters but six UTF-16 units. Splitting at the surrogates would leave just x and y,
    // both too short to keep.
    QTest::newRow("supplementary letters of a word") << QStringLiteral("x𐐨𐐩y") << QStringList { "x𐐨𐐩y" };
}

void TestTaskWords::keywords()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);

    const QSet<QString> result = TaskWords::keywords(text);
    // A QSet has no fixed order, so both sides are sorted before comparing.
    QStringList sorted(result.cbegin(), result.cend());
    sorted.sort();
    words.sort();
    QCOMPARE(sorted, words);
}

void TestTaskWords::stopwordsAreLowerCase()
{
    const QSet<QString> &stopwords = TaskWords::stopwords();
    // Pins the size of the list, so adding or removing a stopword means changing this number too.
    QCOMPARE(stopwords.size(), 53);
    QVERIFY(
        std::all_of(stopwords.cbegin(), stopwords.cend(), [](const QString &word) { return word == word.toLower(); }));
}

void TestTaskWords::characterCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");

    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ASCII") << QStringLiteral("docs") << 4;
    QTest::newRow("combining accent") << QStringLiteral("cafe\u0301") << 4;
    // Two regional indicators, four UTF-16 units, seen as one flag.
    QTest::newRow("flag") << QStringLiteral("🇫🇷") << 1;
    QTest::newRow("skin tone") << QStringLiteral("👍🏽👍") << 2;
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << 3;
}

void TestTaskWords::characterCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(TaskWords::characterCount(text), qsizetype(count));
}

QTEST_GUILESS_MAIN(TestTaskWords)
#include "TestTaskWords.moc"
