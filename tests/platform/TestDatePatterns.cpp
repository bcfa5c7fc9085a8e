/*
 * Checks how locale-data date patterns, in which letters are fields and quotes mark literal text,
 * become format strings for Qt, and how a skeleton of wanted fields becomes a localized format. Qt
 * Test runs a slot once for each row of the _data slot with the same name, so column names and
 * types must agree with the QFETCH lines. A pattern or skeleton that can't be expressed is
 * expected to give an empty string, not a partial format.
 */
#include "platform/DatePatterns.h"

#include <QDate>
#include <QLocale>
#include <QTest>

class TestDatePatterns : public QObject
{
    Q_OBJECT

private slots:
    void qtFormatFromPattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("format");

        // Qt uses d for both weekday and day of month and tells them apart by count, so EEE
        // becomes ddd and d stays d. Literal runs, even a single space, come out quoted.
        QTest::newRow("English") << "EEE, MMM d"
                                 << "ddd', 'MMM' 'd";
        QTest::newRow("German") << "EEE, d. MMM"
                                << "ddd', 'd'. 'MMM";
        // Letters of other scripts are literal too, and stay so once quoted for Qt.
        QTest::newRow("Japanese") << QStringLiteral("M月d日(EEE)") << QStringLiteral("M'月'd'日('ddd')'");
        QTest::newRow("quoted word") << "EEE, d 'de' MMM"
                                     << "ddd', 'd' de 'MMM";
        // Inside Qt quotes a letter such as 'd' must not become a day.
        QTest::newRow("quoted letters of Qt's own") << "d 'dd' MMM"
                                                    << "d' dd 'MMM";
        // Outside quotes '' is one apostrophe. In the result it needs an opening quote, the
        // doubled apostrophe and a closing quote, hence four in a row.
        QTest::newRow("doubled quote") << "d''MMM"
                                       << "d''''MMM";
        QTest::newRow("doubled quote inside a quote") << "'o''clock' d"
                                                      << "'o''clock 'd";
        QTest::newRow("stand-alone forms") << "ccc d LLL"
                                           << "ddd' 'd' 'MMM";
        // Qt has no narrow names, so five letters fall back to the three-letter form, while four
        // keep the full name.
        QTest::newRow("long and narrow") << "EEEE EEEEE MMMM MMMMM"
                                         << "dddd' 'ddd' 'MMMM' 'MMM";
        // A single y is the full year and widens to yyyy; only yy stays at two digits.
        QTest::newRow("numbers and years") << "dd.MM.yy y yyyy"
                                           << "dd'.'MM'.'yy' 'yyyy' 'yyyy";
        QTest::newRow("empty") << ""
                               << "";
        // One untranslatable field empties the whole result: y alone would give yyyy, but beside G
        // nothing comes back.
        QTest::newRow("era") << "G y"
                             << "";
        QTest::newRow("numeric weekday") << "e d"
                                         << "";
        QTest::newRow("week of year") << "w d"
                                      << "";
        QTest::newRow("hour") << "d H"
                              << "";
        QTest::newRow("unterminated quote") << "d 'de MMM"
                                            << "";
    }
    void qtFormatFromPattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, format);
        QCOMPARE(DatePatterns::qtFormatFromPattern(pattern), format);
    }

    // What Qt writes with the format matches the locale data's order for every locale tried.
    void localizedFormat_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");

        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "Mon, Dec 14";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "Mo., 14. Dez.";
        // The skeleton says which fields appear, not their order: EEE comes first in it, yet
        // Hungarian puts the weekday last.
        QTest::newRow("hu_HU: the day after")
            << QLocale(QLocale::Hungarian, QLocale::Hungary) << QStringLiteral("dec. 14., H");
    }
    void localizedFormat()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        const QString format = DatePatterns::localizedFormat(QStringLiteral("EEEMMMd"), locale);
        QVERIFY(!format.isEmpty());
        // 14 December 2026 is a Monday, which the weekday in each row's text relies on.
        QCOMPARE(locale.toString(QDate(2026, 12, 14), format), text);
    }

    void noLayoutGivesNothing_data()
    {
        QTest::addColumn<QString>("skeleton");
        QTest::newRow("no fields") << "";
        // The best layout for an era holds a field Qt has no letter for.
        QTest::newRow("era") << "GGGGyMMMd";
    }
    void noLayoutGivesNothing()
    {
        QFETCH(QString, skeleton);
        // QString treats null and empty as equal here, so either passes.
        QCOMPARE(DatePatterns::localizedFormat(skeleton, QLocale(QLocale::German, QLocale::Germany)), QString());
    }
};

QTEST_GUILESS_MAIN(TestDatePatterns)
#include "TestDatePatterns.moc"
