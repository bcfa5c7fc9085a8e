/*
 * Drives the daily plan page the way a person would, by typing, clicking and hovering, and checks
 * what the widgets show against the JSON that reaches storage. All but the last test build a
 * PlanPage, which sets up a model on fakes, lets the test prepare the plan or the clock, and only
 * then creates the view. Helpers then read the state from two sides, rowTexts() from the rows on
 * screen and onDisk() from the saved file. Time comes from the rig's clock, so a test can cross
 * midnight at will. The last test reaches the page through the popover's route instead.
 */
#include "dayviews/PlanItemRow.h"
#include "dayviews/PlanView.h"

#include "companion/views/BackHeader.h"
#include "companion/views/ChoiceChip.h"
#include "companion/views/Environment.h"
#include "companion/views/LinkButton.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "engine/EngineFakes.h"
#include "engine/Fmt.h"
#include "panels/PaperField.h"
#include "popover/PopoverRoot.h"
#include "storage/DayKey.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

namespace {

// A model on fakes with the plan page on it, as wide as the popover.
struct PlanPage
{
    explicit PlanPage(std::function<void(ModelRig &, AppModel &)> setUp = {})
        : model(rig.build())
    {
        rig.link();
        // The preparation runs before the view exists, so the page is built on a store or clock
        // that is already changed. Moving this below the view's creation would test updates to a
        // live page instead.
        if (setUp)
            setUp(rig, model);
        view = std::make_unique<PlanView>(model);
        view->setFixedWidth(340);
        view->show();
    }
    // The page is destroyed while the model it was built on still exists.
    ~PlanPage() { view.reset(); }

    PlanStore &plan() { return model.plan(); }
    QString todayKey() const { return DayKey::of(rig.clock.now()); }
    // Reads the widgets, not the store, in the order in which the view lists its rows.
    QStringList rowTexts() const
    {
        QStringList out;
        for (PlanItemRow *row : view->rows())
            out << row->item().text;
        return out;
    }
    // The items as written to "plan.json".
    QList<QJsonObject> onDisk() const
    {
        QList<QJsonObject> out;
        // Content that does not parse ends as an empty list, since each JSON step falls back to an
        // empty value. That is why tests compare the size before they look at single items.
        const QJsonObject file = QJsonDocument::fromJson(rig.storage.read(PlanStore::fileName)).object();
        for (const QJsonValue &value : file.value(QStringLiteral("items")).toArray())
            out << value.toObject();
        return out;
    }
    void type(const QString &text)
    {
        view->field()->setText(text);
        // Return submits the text through the page's own key handling, so adding is tested from
        // the field down to the file.
        QTest::keyClick(view->field(), Qt::Key_Return);
    }
    // Finds a chip by its exact text, estimates before kinds, and gives null when there is none.
    // Callers use the result directly, so the title has to match.
    ChoiceChip *chip(const QString &title) const
    {
        for (ChoiceChip *c : view->estimateChips() + view->kindChips()) {
            if (c->text() == title)
                return c;
        }
        return nullptr;
    }
    // Lists estimates before kinds, whatever the order of the clicks, so expected lists read like
    // "90m", "Deep". It asks each chip for its state and does not look at whether the chip is
    // visible.
    QStringList chosen() const
    {
        QStringList out;
        for (ChoiceChip *c : view->estimateChips() + view->kindChips()) {
            if (c->chosen())
                out << c->text();
        }
        return out;
    }
    // Carries out pending deleteLater() calls at once, for all objects. A test function does not
    // return to the event loop in between, and processEvents() would leave such objects alive.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The order of these members matters: the rig must be constructed before build() is called for
    // the model reference, and it must outlive the view.
    ModelRig rig;
    AppModel &model;
    std::unique_ptr<PlanView> view;
};

// Gives each item a fresh id. The estimate is in minutes but the time spent is in seconds: 25 and
// 1800 print as "25m planned · 30m spent".
PlanItem item(const QString &text, const QString &day, qint64 estimate, bool done = false,
    std::optional<TaskKind> kind = {}, qint64 spent = 0)
{
    return PlanItem { QUuid::createUuid(), text, estimate, kind, day, done, spent };
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the test of the same name, which then runs once for each row.
class TestPlanView : public QObject
{
    Q_OBJECT

private slots:
    void emptyDay();
    void addingWritesTheFile_data();
    void addingWritesTheFile();
    void chipsChooseEstimateAndKind();
    void carryOver_data();
    void carryOver();
    void rowsToggleAndDelete();
    void rowDetailAndBudget();
    void startIsOfferedOutsideFocus();
    void midnightTurnsThePage();
    void popoverShowsThePage();
};

void TestPlanView::emptyDay()
{
    PlanPage page;
    QCOMPARE(page.view->headline()->text(), QStringLiteral("Three things.\nThat's plenty."));
    QVERIFY(!page.view->carryOverLink()->isVisible());
    QVERIFY(!page.view->summary()->isVisible());
    QVERIFY(page.view->rows().isEmpty());
    // An estimate is chosen from the start and no kind is. Later tests that add an item without
    // touching the chips rely on these 45 minutes.
    QCOMPARE(page.chosen(), QStringList { "45m" });
    QVERIFY(!page.view->kindRow()->isVisible());
    QCOMPARE(page.view->field()->placeholderText(), QStringLiteral("Add a thing…"));
    // The expected date comes from the rig's clock too, so the result does not depend on the day
    // the test is run.
    QCOMPARE(page.view->dateLabel()->text(), Fmt::day(page.rig.clock.now()));
}

void TestPlanView::addingWritesTheFile_data()
{
    // An empty "added" means that the entry must be refused.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("added");
    QTest::newRow("blanks around") << "  write the intro  "
                                   << "write the intro";
    QTest::newRow("blanks only") << "   "
                                 << "";
    QTest::newRow("nothing") << ""
                             << "";
}

void TestPlanView::addingWritesTheFile()
{
    QFETCH(QString, typed);
    QFETCH(QString, added);
    PlanPage page;
    page.type(typed);
    // The field is cleared in every case, also when the entry was refused.
    QCOMPARE(page.view->field()->text(), QString());
    if (added.isEmpty()) {
        QVERIFY(page.view->rows().isEmpty());
        // A refused entry must not cause a save at all, so not even a file with an empty list may
        // appear.
        QVERIFY(!page.rig.storage.exists(PlanStore::fileName));
        return;
    }
    QCOMPARE(page.rowTexts(), QStringList { added });
    const QList<QJsonObject> disk = page.onDisk();
    QCOMPARE(disk.size(), 1);
    QCOMPARE(disk.first().value("text").toString(), added);
    QCOMPARE(disk.first().value("estimate").toInteger(), 45);
    QCOMPARE(disk.first().value("day").toString(), page.todayKey());
    // Without a chosen kind the key is left out altogether; contains() would also find a key
    // written as null.
    QVERIFY(!disk.first().contains("kind"));
    QCOMPARE(page.view->headline()->text(), QStringLiteral("Today."));
    QVERIFY(page.view->summary()->isVisible());
    QCOMPARE(page.view->summary()->text(), QStringLiteral("0 of 1 done · planned 45m · took 0m"));
}

void TestPlanView::chipsChooseEstimateAndKind()
{
    PlanPage page;
    // Read out in words, as the start screen's length chips are.
    QCOMPARE(page.chip("90m")->accessibleName(), QStringLiteral("90 minutes"));
    page.chip("90m")->click();
    // The second click on a chosen estimate changes nothing, so an estimate stays chosen. Kinds
    // behave differently, as the second click on "Deep" further down shows.
    page.chip("90m")->click();
    QCOMPARE(page.chosen(), QStringList { "90m" });

    // The setting changes while the page is showing, and the kind row has to follow without the
    // page being rebuilt.
    page.model.settings().setStoredTaskKinds(true);
    QVERIFY(page.view->kindRow()->isVisible());
    page.chip("Deep")->click();
    QCOMPARE(page.chosen(), (QStringList { "90m", "Deep" }));
    page.type("draft the budget");
    page.type("answer the reviewers");
    // The chips stay as they were for the next item.
    QCOMPARE(page.chosen(), (QStringList { "90m", "Deep" }));
    for (const QJsonObject &saved : page.onDisk()) {
        QCOMPARE(saved.value("estimate").toInteger(), 90);
        QCOMPARE(saved.value("kind").toString(), QStringLiteral("deep"));
    }

    // A kind can be taken back by clicking it again, which leaves only the estimate.
    page.chip("Deep")->click();
    QCOMPARE(page.chosen(), QStringList { "90m" });
    page.chip("Shallow")->click();
    QCOMPARE(page.chosen(), (QStringList { "90m", "Shallow" }));

    // With task kinds off, the chips go and no kind is written, whatever was chosen.
    page.model.settings().setStoredTaskKinds(false);
    QVERIFY(!page.view->kindRow()->isVisible());
    page.type("file the receipts");
    QCOMPARE(page.onDisk().size(), 3);
    QVERIFY(!page.onDisk().last().contains("kind"));
    QCOMPARE(page.rowTexts().size(), 3);
    // The third item still took the 90 minute chip, so the plan is 3 × 90 = 270 minutes, or 4h
    // 30m.
    QCOMPARE(page.view->summary()->text(), QStringLiteral("0 of 3 done · planned 4h 30m · took 0m"));
}

void TestPlanView::carryOver_data()
{
    QTest::addColumn<QStringList>("earlier");
    QTest::addColumn<QStringList>("today");
    // An empty "link" means that nothing is offered. "after" holds all of today's rows once the
    // link was clicked, with those planned before the click first.
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("after");
    // Earlier items ending in "✓" are done.
    QTest::newRow("three open") << QStringList { "a", "b", "c" } << QStringList {}
                                << "Bring 3 unfinished from last time" << QStringList { "a", "b", "c" };
    QTest::newRow("one open of two") << QStringList { "a ✓", "b" } << QStringList {}
                                     << "Bring 1 unfinished from last time" << QStringList { "b" };
    // Letter case is ignored when looking for items already planned. "Call Sam" matches today's
    // "call sam", so of two open items only "b" is counted and copied.
    QTest::newRow("one already planned today, in other letters")
        << QStringList { "Call Sam", "b" } << QStringList { "call sam" } << "Bring 1 unfinished from last time"
        << QStringList { "call sam", "b" };
    QTest::newRow("all done") << QStringList { "a ✓" } << QStringList {} << "" << QStringList {};
}

void TestPlanView::carryOver()
{
    QFETCH(QStringList, earlier);
    QFETCH(QStringList, today);
    QFETCH(QString, link);
    QFETCH(QStringList, after);
    PlanPage page([&](ModelRig &rig, AppModel &model) {
        // The earlier day lies two days back, so the offer must not depend on the items being from
        // the day just before.
        const QString yesterday = DayKey::of(rig.clock.now().addDays(-2));
        const QString now = DayKey::of(rig.clock.now());
        PlanFile file;
        for (const QString &text : earlier) {
            // The mark is a space and a tick, two characters, which chopped(2) takes off again to
            // leave the plain text.
            const bool done = text.endsWith(QStringLiteral(" ✓"));
            // The 60 minutes, the kind and the 120 seconds spent all differ from what a newly
            // typed item gets. That shows which values a copy keeps and which it resets.
            file.items << item(done ? text.chopped(2) : text, yesterday, 60, done, TaskKind::shallow, 120);
        }
        for (const QString &text : today)
            file.items << item(text, now, 25);
        model.plan().setFile(file);
    });
    // A copy taken before the click, to prove afterwards that the earlier items were left alone.
    const PlanFile before = page.plan().file();
    QCOMPARE(page.view->carryOverLink()->isVisible(), !link.isEmpty());
    if (link.isEmpty())
        return;
    QCOMPARE(page.view->carryOverLink()->text(), link);

    page.view->carryOverLink()->click();
    QCOMPARE(page.rowTexts(), after);
    QVERIFY(!page.view->carryOverLink()->isVisible());
    QCOMPARE(page.view->headline()->text(), QStringLiteral("Today."));
    // The copies are today's, open and unspent, with the old estimate and kind; the earlier
    // day stays as it was.
    const QList<QJsonObject> disk = page.onDisk();
    // Copies are added, nothing is moved. In the "call sam" case there were 3 items before, and 2
    // rows after less 1 already there makes 1 copy, so 4 are on disk.
    QCOMPARE(disk.size(), before.items.size() + after.size() - today.size());
    // The old items keep their ids and their places at the front; the copies follow them, which is
    // why the next loop starts at the old size.
    for (qsizetype i = 0; i < before.items.size(); ++i)
        QCOMPARE(QUuid(disk.at(i).value("id").toString()), before.items.at(i).id);
    for (qsizetype i = before.items.size(); i < disk.size(); ++i) {
        QCOMPARE(disk.at(i).value("day").toString(), page.todayKey());
        QCOMPARE(disk.at(i).value("done").toBool(), false);
        QCOMPARE(disk.at(i).value("spent").toInteger(), 0);
        QCOMPARE(disk.at(i).value("estimate").toInteger(), 60);
        QCOMPARE(disk.at(i).value("kind").toString(), QStringLiteral("shallow"));
    }
    // The ids alone would not show a changed text, day or time spent, so the old items are
    // compared as a whole as well.
    QCOMPARE(page.plan().file().items.mid(0, before.items.size()), before.items);
}

void TestPlanView::rowsToggleAndDelete()
{
    PlanPage page;
    page.type("first");
    page.type("second");
    QCOMPARE(page.rowTexts(), (QStringList { "first", "second" }));
    PlanItemRow *first = page.view->rows().first();
    first->toggle()->click();
    QCOMPARE(page.onDisk().first().value("done").toBool(), true);
    QVERIFY(first->toggle()->done());
    QVERIFY(first->textLabel()->font().strikeOut());
    // A done item still counts towards the planned time: 2 × 45 minutes is 1h 30m.
    QCOMPARE(page.view->summary()->text(), QStringLiteral("1 of 2 done · planned 1h 30m · took 0m"));
    // The row stayed the same widget through the change.
    QCOMPARE(page.view->rows().first(), first);

    PlanItemRow *second = page.view->rows().at(1);
    // Hovering is set directly, so the test does not depend on where the real pointer is.
    second->setHovering(true);
    QVERIFY(second->deleteButton()->isVisible());
    QCOMPARE(second->deleteButton()->accessibleName(), QStringLiteral("Delete: second"));
    QVERIFY(second->deleteButton()->toolTip().isEmpty());
    second->deleteButton()->click();
    // Lets a row that was handed to deleteLater() really go before the rows are read again.
    page.settle();
    QCOMPARE(page.rowTexts(), QStringList { "first" });
    QCOMPARE(page.onDisk().size(), 1);
    QCOMPARE(page.onDisk().first().value("text").toString(), QStringLiteral("first"));
}

void TestPlanView::rowDetailAndBudget()
{
    PlanPage page([](ModelRig &rig, AppModel &model) {
        const QString now = DayKey::of(rig.clock.now());
        PlanFile file;
        // These two lie on either side of the budget limit. 25 minutes are 1500 seconds; 1800
        // spent is still shown in faint ink, and one second more turns the detail red, although
        // both print as 30m.
        file.items << item("on time", now, 25, false, {}, 1800) << item("over", now, 25, true, TaskKind::deep, 1801);
        model.plan().setFile(file);
    });
    const QList<PlanItemRow *> rows = page.view->rows();
    QCOMPARE(rows.at(0)->detailLabel()->text(), QStringLiteral("25m planned · 30m spent"));
    QCOMPARE(rows.at(0)->detailLabel()->palette().color(QPalette::WindowText), Palette::inkFaint());
    QCOMPARE(rows.at(1)->detailLabel()->text(), QStringLiteral("25m planned · 30m spent · deep"));
    // Done and over budget: struck through, and the detail still in alarm red.
    QCOMPARE(rows.at(1)->detailLabel()->palette().color(QPalette::WindowText), Palette::alarm());
    QVERIFY(rows.at(1)->textLabel()->font().strikeOut());
    // The seconds are added before they are shortened to minutes: 1800 + 1801 = 3601 seconds,
    // which gives 1h 0m.
    QCOMPARE(page.view->summary()->text(), QStringLiteral("1 of 2 done · planned 50m · took 1h 0m"));
}

void TestPlanView::startIsOfferedOutsideFocus()
{
    PlanPage page;
    // The engine links a session to its plan item only while the plan is on.
    page.model.settings().setStoredDailyPlan(true);
    page.model.settings().setStoredTaskKinds(true);
    page.chip("Deep")->click();
    page.type("write the intro");
    // Clicking "Deep" again clears it, so the second item has no kind.
    page.chip("Deep")->click();
    page.type("done already");
    page.view->rows().at(1)->toggle()->click();

    PlanItemRow *open = page.view->rows().at(0);
    PlanItemRow *done = page.view->rows().at(1);
    QVERIFY(!open->startButton()->isVisible());
    open->setHovering(true);
    done->setHovering(true);
    QVERIFY(open->startButton()->isVisible());
    // A done item cannot be started, but it can still be deleted.
    QVERIFY(!done->startButton()->isVisible());
    QVERIFY(done->deleteButton()->isVisible());

    // Taken before the click, so the session's link is compared with the id the item had when it
    // was started.
    const PlanItem item = open->item();
    open->startButton()->click();
    QVERIFY(page.model.phase() == Phase::focus);
    QVERIFY(page.model.session());
    QCOMPARE(page.model.session()->task, QStringLiteral("write the intro"));
    // The item's estimate becomes the length of the session; 45 is the page's default, as no other
    // chip was clicked.
    QCOMPARE(page.model.session()->minutes, 45);
    QCOMPARE(page.model.session()->kind, std::optional<TaskKind>(TaskKind::deep));
    QCOMPARE(page.model.session()->planItemID, std::optional<QUuid>(item.id));
    // While the session runs, hovering shows only delete.
    QVERIFY(!open->startButton()->isVisible());
    QVERIFY(open->deleteButton()->isVisible());
}

void TestPlanView::midnightTurnsThePage()
{
    // Puts the clock 53998 seconds on, just short of midnight, so that the 3 seconds run below
    // cross it. The figure depends on the time of day at which the rig's clock starts.
    PlanPage page([](ModelRig &rig, AppModel &) { rig.clock.advance(14 * 3600 + 59 * 60 + 58); });
    page.type("before midnight");
    const QString before = page.view->dateLabel()->text();
    QVERIFY(!page.view->carryOverLink()->isVisible());
    page.rig.run(3);
    QVERIFY(page.view->dateLabel()->text() != before);
    QCOMPARE(page.view->dateLabel()->text(), Fmt::day(page.rig.clock.now()));
    // The item is not lost: it now belongs to an earlier day, so it leaves the rows and comes back
    // as the one unfinished item in the link.
    QVERIFY(page.view->rows().isEmpty());
    QCOMPARE(page.view->headline()->text(), QStringLiteral("Three things.\nThat's plenty."));
    QCOMPARE(page.view->carryOverLink()->text(), QStringLiteral("Bring 1 unfinished from last time"));
}

void TestPlanView::popoverShowsThePage()
{
    // The page has to be created by the popover here, so the rig is set up by hand. It is declared
    // before the root and therefore outlives it.
    ModelRig rig;
    AppModel &model = rig.build();
    rig.link();
    PopoverRoot root;
    zyEnvironment(&root, model);
    root.show();
    model.setRoute(Route::plan);
    auto *view = root.findChild<PlanView *>();
    // Ends the test here when the route brought up no plan page, before the pointer is used.
    QVERIFY(view);
    QCOMPARE(view->findChild<BackHeader *>()->titleLabel()->text(), QStringLiteral("Plan"));
}

// The moc file is included below because the test class with its Q_OBJECT is declared in this
// source file and not in a header.
QTEST_MAIN(TestPlanView)
#include "TestPlanView.moc"
