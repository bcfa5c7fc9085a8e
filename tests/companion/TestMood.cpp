/*
 * Pins down the data and arithmetic behind the companion's moods: the pose of each mood for the
 * three places eyes are drawn, the spoken labels, the raw names and the vector operations on
 * EyePose. The tables identify a mood by its name, so fromString is exercised on the way to
 * poseFor and accessibilityLabel. No window or picture is needed.
 */
#include "companion/Mood.h"

#include <QTest>

#include <limits>

class TestMood : public QObject
{
    Q_OBJECT

private slots:
    void poseTable_data()
    {
        QTest::addColumn<QString>("mood");
        QTest::addColumn<double>("lookX");
        QTest::addColumn<double>("lookY");
        QTest::addColumn<double>("pupilView");
        QTest::addColumn<double>("pupilMenuBar");
        QTest::addColumn<double>("pupilBuddy");
        QTest::addColumn<double>("lidOuter");
        QTest::addColumn<double>("lidInner");
        QTest::addColumn<double>("shades");
        // In every row the menu bar pupil is 0.08 larger than the view's and the buddy's 0.10
        // larger, as in 0.52, 0.60 and 0.62 here. The literals are written out so that a change to
        // any one of them is noticed.
        QTest::newRow("idle") << "idle" << 0.35 << -0.05 << 0.52 << 0.60 << 0.62 << 0.0 << 0.0 << 0.0;
        QTest::newRow("focused") << "focused" << 0.6 << -0.25 << 0.56 << 0.64 << 0.66 << 0.0 << 0.0 << 0.0;
        QTest::newRow("suspicious") << "suspicious" << 0.95 << 0.15 << 0.50 << 0.58 << 0.60 << 0.28 << 0.42 << 0.0;
        QTest::newRow("annoyed") << "annoyed" << 0.1 << 0.35 << 0.50 << 0.58 << 0.60 << 0.12 << 0.5 << 0.0;
        QTest::newRow("glare") << "glare" << 0.0 << 0.5 << 0.36 << 0.44 << 0.46 << 0.45 << 0.45 << 0.0;
        QTest::newRow("tired") << "tired" << -0.1 << 0.65 << 0.46 << 0.54 << 0.56 << 0.56 << 0.46 << 0.0;
        // Cool is the one mood with shades, fully on at 1; its lids stay at 0.
        QTest::newRow("cool") << "cool" << 0.3 << 0.0 << 0.50 << 0.58 << 0.60 << 0.0 << 0.0 << 1.0;
        QTest::newRow("happy") << "happy" << 0.25 << -0.7 << 0.50 << 0.58 << 0.60 << 0.0 << 0.0 << 0.0;
        QTest::newRow("smug") << "smug" << 0.85 << -0.1 << 0.46 << 0.54 << 0.56 << 0.36 << 0.2 << 0.0;
    }
    void poseTable()
    {
        QFETCH(QString, mood);
        QFETCH(double, lookX);
        QFETCH(double, lookY);
        QFETCH(double, pupilView);
        QFETCH(double, pupilMenuBar);
        QFETCH(double, pupilBuddy);
        QFETCH(double, lidOuter);
        QFETCH(double, lidInner);
        QFETCH(double, shades);

        const auto parsed = fromString<Mood>(mood);
        // QVERIFY returns from the test on failure, so an unknown name does not reach the
        // dereference below.
        QVERIFY(parsed);
        const EyePose view = poseFor(*parsed);
        // EyePose is filled by position: look x and y, pupil, outer lid, inner lid, shades. The
        // extra parentheses are required, because the preprocessor would otherwise split the
        // macro's argument at the commas inside the braces.
        QVERIFY(view == (EyePose { lookX, lookY, pupilView, lidOuter, lidInner, shades }));
        // Leaving out the column must mean the view.
        QVERIFY(poseFor(*parsed, PupilColumn::view) == view);
        // Only the pupil changes with where the eyes are drawn.
        QVERIFY(poseFor(*parsed, PupilColumn::menuBar)
            == (EyePose { lookX, lookY, pupilMenuBar, lidOuter, lidInner, shades }));
        QVERIFY(poseFor(*parsed, PupilColumn::menuBarBuddy)
            == (EyePose { lookX, lookY, pupilBuddy, lidOuter, lidInner, shades }));
    }

    void everyMoodLooksDifferent()
    {
        // Compares poses in the view column. Two moods may share single values, such as the 0.50
        // pupil of suspicious and annoyed, as long as the whole pose differs.
        const auto moods = allCases<Mood>();
        for (Mood a : moods) {
            for (Mood b : moods) {
                if (a != b)
                    QVERIFY2(!(poseFor(a) == poseFor(b)), qPrintable(toString(a) + QLatin1Char('/') + toString(b)));
            }
        }
    }

    void labels_data()
    {
        QTest::addColumn<QString>("mood");
        QTest::addColumn<QString>("label");
        // The wording after the name matters beyond this function: the tray's description shortens
        // buddy labels that begin with "ZU! is " and leaves those with "looks" as they are.
        QTest::newRow("idle") << "idle"
                              << "ZU! is idle";
        QTest::newRow("focused") << "focused"
                                 << "ZU! is watching calmly";
        QTest::newRow("suspicious") << "suspicious"
                                    << "ZU! is suspicious";
        QTest::newRow("annoyed") << "annoyed"
                                 << "ZU! is annoyed";
        QTest::newRow("glare") << "glare"
                               << "ZU! is glaring";
        QTest::newRow("tired") << "tired"
                               << "ZU! looks tired";
        QTest::newRow("cool") << "cool"
                              << "ZU! is on a break";
        QTest::newRow("happy") << "happy"
                               << "ZU! looks pleased";
        QTest::newRow("smug") << "smug"
                              << "ZU! looks smug";
    }
    void labels()
    {
        QFETCH(QString, mood);
        QFETCH(QString, label);
        // The result is dereferenced unchecked, so every name in the table must be one that
        // fromString accepts.
        QCOMPARE(accessibilityLabel(*fromString<Mood>(mood)), label);
    }

    void rawValues()
    {
        QStringList names;
        for (Mood mood : allCases<Mood>())
            names << toString(mood);
        // Checks order as well as spelling, so inserting or moving a mood fails here.
        QCOMPARE(names,
            QStringList({ "idle", "focused", "suspicious", "annoyed", "glare", "tired", "cool", "happy", "smug" }));
        QVERIFY(fromString<Mood>(u"cool") == Mood::cool);
        // Matching is exact: a different case, an empty string and an unknown name each give an
        // empty optional rather than some default mood.
        QVERIFY(!fromString<Mood>(u"Cool"));
        QVERIFY(!fromString<Mood>(u"GLARE"));
        QVERIFY(!fromString<Mood>(u""));
        QVERIFY(!fromString<Mood>(u"sleepy"));
    }

    void posesBlendAsVectors()
    {
        // These values are all exact in binary floating point, so the sums and the round trip
        // through += and -= can be compared without a tolerance.
        const EyePose a { 1, 2, 3, 4, 5, 6 };
        const EyePose b { 0.5, -1, 0, 2, 1, 0.25 };
        QVERIFY(a + b == (EyePose { 1.5, 1, 3, 6, 6, 6.25 }));
        QVERIFY(a - b == (EyePose { 0.5, 3, 3, 2, 4, 5.75 }));
        QVERIFY(a * 2 == (EyePose { 2, 4, 6, 8, 10, 12 }));
        QVERIFY(0.5 * a == (EyePose { 0.5, 1, 1.5, 2, 2.5, 3 }));
        // The sum is 91 and takes in all six fields, shades included.
        QCOMPARE(a.magnitudeSquared(), 1.0 + 4 + 9 + 16 + 25 + 36);
        QCOMPARE(EyePose::zero().magnitudeSquared(), 0.0);
        QVERIFY(a + EyePose::zero() == a);

        EyePose c = a;
        c += b;
        c -= b;
        QVERIFY(c == a);
        c *= 0;
        QVERIFY(c == EyePose::zero());

        // Halfway from cool to idle the shades are half on.
        const EyePose half = poseFor(Mood::cool) + (poseFor(Mood::idle) - poseFor(Mood::cool)) * 0.5;
        QCOMPARE(half.shades, 0.5);

        EyePose broken = a;
        // NaN is unequal to itself, so a pose that holds one must not equal even itself. A
        // comparison of raw bytes, or a shortcut for the same object, would fail here.
        broken.lidInner = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(!(broken == broken));
    }
};

QTEST_GUILESS_MAIN(TestMood)
#include "TestMood.moc"
