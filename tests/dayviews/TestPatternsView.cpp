/*
 * Checks the patterns page from its pure content to its place in the popover. The first test feeds
 * PatternsView::content directly and looks only at the extra line about deep work. The others
 * build a model through ModelRig, show a real widget and change the history, the settings or the
 * clock under it, to see the page follow without being rebuilt. Time comes from the rig's clock or
 * a fixed moment, so the results don't depend on the day the tests run.
 */
#include "dayviews/PatternsView.h"

#include "companion/views/Environment.h"
#include "engine/EngineFakes.h"
#include "popover/PopoverRoot.h"
#include "storage/HistoryStore.h"
#include "storage/SettingsStore.h"

#include <QLabel>
#include <QTest>

#include <ctime>

using History = QMap<QString, DayStats>;
// The alias is needed here: spelled out, the map type has a comma, which the preprocessor would
// read as a second macro argument.
Q_DECLARE_METATYPE(History)

namespace {

// The rig's clock: Monday 2026-03-09, 9:00 UTC.
DayStats viewFocused(qint64 focus, QMap<QString, qint64> hours = {}, QMap<QString, qint64> deep = {})
{
    DayStats day;
    day.focusSeconds = focus;
    // The two maps are filled apart and deep hours are not added to hourFocus, so a day can have
    // deep hours and no hours of all work.
    day.hourFocus = hours;
    day.deepFocus = deep;
    return day;
}

// Enough for the page to speak: two days with focus, the best hours 9 to 11.
History twoDays(QMap<QString, qint64> deep = {})
{
    // 1800 + 1800 s over two days is just enough, so the page falls silent as soon as either day
    // is lost.
    return { { QStringLiteral("2026-03-08"), viewFocused(1800, { { "9", 900 }, { "10", 900 } }, deep) },
        { QStringLiteral("2026-03-09"), viewFocused(1800) } };
}

} // namespace

class TestPatternsView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
    }

    void deepLine_data()
    {
        QTest::addColumn<History>("history");
        QTest::addColumn<bool>("taskKinds");
        QTest::addColumn<QString>("deepLine"); // empty: none

        // The first two rows share one history and differ in the setting alone, which shows that
        // the setting by itself holds the line back.
        QTest::newRow("task kinds off") << twoDays({ { "22", 900 }, { "23", 900 } }) << false << "";
        QTest::newRow("deep hours of their own") << twoDays({ { "22", 900 }, { "23", 900 } }) << true
                                                 << "Deep work goes best 22:00\u20130:00. Save it for then.";
        // Deep hours equal to the best hours of all work would say the same thing twice, so the
        // line is left out.
        QTest::newRow("the same hours as all work") << twoDays({ { "9", 900 }, { "10", 900 } }) << true << "";
        QTest::newRow("no deep hours") << twoDays() << true << "";
        // A single day of 1800 s is too little for an insight, and the deep line doesn't appear
        // alone, even with 900 s in both deep hours.
        QTest::newRow("deep hours but no insight")
            << History { { QStringLiteral("2026-03-09"), viewFocused(1800, {}, { { "9", 900 }, { "10", 900 } }) } } << true
            << "";
    }

    void deepLine()
    {
        QFETCH(History, history);
        QFETCH(bool, taskKinds);
        QFETCH(QString, deepLine);
        const QDateTime now(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC);
        const PatternsView::Content content = PatternsView::content(history, now, taskKinds);
        // Having no line is an empty optional, mapped to "" here to match the table.
        QCOMPARE(content.deepLine.value_or(QString()), deepLine);
    }

    void emptyHistoryShowsTheNotEnoughText()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        PatternsView view(model);
        view.show();
        QVERIFY(view.showsNotEnough());
        QCOMPARE(view.rowTexts(), QStringList());
        bool found = false;
        // isVisible is true only once the label and its parents are shown, so the view has to be
        // shown before this search.
        for (QLabel *label : view.findChildren<QLabel *>())
            found = found || (label->text() == PatternsView::notEnoughText() && label->isVisible());
        QVERIFY(found);
    }

    void rowsFollowTheHistoryWhileShown()
    {
        ModelRig rig;
        rig.makeSettings().setStoredTaskKinds(true);
        AppModel &model = rig.build();
        model.setNow(rig.clock.now());
        PatternsView view(model);
        view.show();
        // Starts out empty, so the rows checked below can only come from the change made while the
        // page was open.
        QVERIFY(view.showsNotEnough());

        HistoryFile file;
        file.days = twoDays({ { "22", 900 }, { "23", 900 } });
        // A label from outside with markup in it stays as typed.
        file.days[QStringLiteral("2026-03-09")].gateways = { { "<b>Slack</b>", 3 } };
        model.history().setFile(file);
        QVERIFY(!view.showsNotEnough());
        // Insights come first, in their fixed order, and the deep line is last. Sunday's and
        // Monday's half hours both count as this week, hence 1h 0m.
        QCOMPARE(view.rowTexts(),
            QStringList({ "Drifts usually start from <b>Slack</b>.", "Your focus holds best 9:00\u201311:00.",
                "1h 0m focused this week.", "Deep work goes best 22:00\u20130:00. Save it for then." }));
        // With plain text on every label, QLabel won't guess that <b> is rich text and swallow the
        // tags.
        for (QLabel *label : view.findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);

        // Switching the setting off under the open page takes away the deep line alone and leaves
        // the three insights.
        rig.settings->setStoredTaskKinds(false);
        QCOMPARE(view.rowTexts().size(), 3);
    }

    void theWindowMovesOnWithTheClock()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        model.setNow(rig.clock.now());
        HistoryFile file;
        file.days = twoDays();
        model.history().setFile(file);
        PatternsView view(model);
        view.show();
        QVERIFY(!view.showsNotEnough());
        // Two weeks on, the same days have left the window.
        model.setNow(rig.clock.now().addDays(14));
        // On 23 March the 14 days begin on 10 March, so 8 and 9 March are both out and the page
        // goes back to its not-enough text.
        QVERIFY(view.showsNotEnough());
    }

    void thePopoverShowsThePageOnItsRoute()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        model.setRoute(Route::patterns);
        PopoverRoot root;
        zyEnvironment(&root, model);
        root.show();
        // qobject_cast gives null for a page of another class as well as for no page, so either
        // one fails here.
        QVERIFY(qobject_cast<PatternsView *>(root.screenWidget()));
    }
};

// Widgets need a full application object, so the guiless main won't do here.
QTEST_MAIN(TestPatternsView)
#include "TestPatternsView.moc"
