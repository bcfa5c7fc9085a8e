/*
 * Checks the jar page as a whole, along with its place in the popover and the short list on the
 * break screen. A thought goes in through the field or straight into the store, and the tests then
 * compare what the rows, badge, illustration and file make of it. The store is what ties these
 * together: changes made there, by a row's buttons or by the page's clear button have to show in
 * each of them. Page sets up the model and the view for most tests, while the last two build their
 * own model because they use a different screen.
 */
#include "dayviews/JarIllustration.h"
#include "dayviews/JarList.h"
#include "dayviews/JarRow.h"
#include "dayviews/JarView.h"

#include "companion/views/BackHeader.h"
#include "companion/views/Environment.h"
#include "companion/views/LinkButton.h"
#include "companion/views/SessionParts.h"
#include "engine/EngineFakes.h"
#include "popover/BreakView.h"
#include "popover/PopoverRoot.h"
#include "storage/JarStore.h"
#include "storage/KeyCombo.h"
#include "storage/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

namespace {

// A model on fakes with the jar page on it, as wide as the popover.
struct Page
{
    // Members are built in the order they are declared, so the rig exists by the time model is
    // bound to what it builds.
    Page()
        : model(rig.build())
    {
        rig.link();
        view = std::make_unique<JarView>(model);
        view->setFixedWidth(340);
        view->show();
    }
    // The view works on the model, so it goes first, while the rig and the model are still alive.
    ~Page() { view.reset(); }

    JarStore &jar() { return model.jar(); }
    // Read from the row widgets from top to bottom, so it tells what the page lists and not what
    // the store holds.
    QStringList texts() const
    {
        QStringList out;
        for (JarRow *row : view->list()->rows())
            out << row->item().text;
        return out;
    }
    // The thoughts as written to "jar.json": text and done.
    QStringList onDisk() const
    {
        QStringList out;
        const QJsonArray items = QJsonDocument::fromJson(rig.storage.read(QStringLiteral("jar.json"))).array();
        for (const QJsonValue &value : items) {
            const QJsonObject item = value.toObject();
            // A done item gets a mark at its end: "look up flights" comes back as "look up flights
            // ✓". One string then compares text and state together.
            out << item.value(QStringLiteral("text")).toString()
                    + (item.value(QStringLiteral("done")).toBool() ? QStringLiteral(" ✓") : QString());
        }
        return out;
    }
    void type(const QString &text)
    {
        // setText() puts tabs and line breaks in as they are, where typed keys would move the
        // focus or submit. Only the Return is a real key press.
        view->field()->setText(text);
        QTest::keyClick(view->field(), Qt::Key_Return);
    }

    ModelRig rig;
    AppModel &model;
    std::unique_ptr<JarView> view;
};

} // namespace

class TestJarView : public QObject
{
    Q_OBJECT

private slots:
    void emptyJar();
    void addingTrimsAndWritesTheFile_data();
    void addingTrimsAndWritesTheFile();
    void doneItemsStayUntilCleared();
    void sevenOpenItemsScroll();
    void rowsKeepTheirStateAcrossChanges();
    void shortcutHint();
    void popoverShowsThePage();
    void breakScreenListsTheNewestOpenThoughts();
};

void TestJarView::emptyJar()
{
    Page page;
    QCOMPARE(page.view->badge()->text(), QStringLiteral("0"));
    QCOMPARE(page.view->illustration()->notes(), QStringList());
    QVERIFY(page.view->emptyText()->isVisible());
    QCOMPARE(page.view->emptyText()->text(), QStringLiteral("Empty. Suspiciously."));
    QVERIFY(!page.view->listArea()->isVisible());
    // Clearing removes done items only, so with none there is nothing to click for.
    QVERIFY(!page.view->clearButton()->isEnabled());
    QCOMPARE(page.view->field()->placeholderText(), QStringLiteral("Throw it in the jar…"));
}

void TestJarView::addingTrimsAndWritesTheFile_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("jar");
    QTest::newRow("blanks around") << "  call the bank \n" << QStringList { "call the bank" };
    QTest::newRow("blanks only") << " \t  " << QStringList {};
    QTest::newRow("nothing") << "" << QStringList {};
    QTest::newRow("markup stays text") << "<b>bold</b>" << QStringList { "<b>bold</b>" };
}

void TestJarView::addingTrimsAndWritesTheFile()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, jar);
    Page page;
    page.type(typed);
    // The field empties after blank input too, although nothing is added.
    QCOMPARE(page.view->field()->text(), QString());
    QCOMPARE(page.texts(), jar);
    QCOMPARE(page.view->badge()->text(), QString::number(jar.size()));
    // The same list serves for rows, notes and file because a new thought is open: it counts in
    // the illustration and gets no done mark.
    QCOMPARE(page.view->illustration()->notes(), jar);
    if (jar.isEmpty()) {
        // Blank input must not reach the store's file at all, not even as an empty list.
        QVERIFY(!page.rig.storage.exists(QStringLiteral("jar.json")));
        QVERIFY(page.view->emptyText()->isVisible());
    } else {
        QCOMPARE(page.onDisk(), jar);
        // The area is only as tall as its content, here a single row.
        QCOMPARE(page.view->listArea()->height(), JarRow::height);
        QCOMPARE(page.view->list()->rows().first()->textLabel()->textFormat(), Qt::PlainText);
    }
}

void TestJarView::doneItemsStayUntilCleared()
{
    Page page;
    for (const char *thought : { "email Sam", "look up flights", "water the plant" })
        page.type(QString::fromUtf8(thought));
    // New thoughts go on top, so the order is the reverse of the typing.
    QCOMPARE(page.texts(), (QStringList { "water the plant", "look up flights", "email Sam" }));

    // Ticking the middle one: it keeps its place, the jar and the badge skip it.
    page.view->list()->rows().at(1)->toggle()->click();
    QCOMPARE(page.texts(), (QStringList { "water the plant", "look up flights", "email Sam" }));
    QCOMPARE(page.onDisk(), (QStringList { "water the plant", "look up flights ✓", "email Sam" }));
    QCOMPARE(page.view->badge()->text(), QStringLiteral("2"));
    QCOMPARE(page.view->illustration()->notes(), (QStringList { "water the plant", "email Sam" }));
    QVERIFY(page.view->clearButton()->isEnabled());

    page.view->clearButton()->click();
    QCOMPARE(page.texts(), (QStringList { "water the plant", "email Sam" }));
    // Clearing takes out the ticked thought alone, keeps the order of the rest, and is written to
    // the file at once.
    QCOMPARE(page.onDisk(), (QStringList { "water the plant", "email Sam" }));
    QVERIFY(!page.view->clearButton()->isEnabled());

    // Every item done: nothing open, the rows still listed; clearing empties the jar.
    for (JarRow *row : page.view->list()->rows())
        row->toggle()->click();
    QCOMPARE(page.view->badge()->text(), QStringLiteral("0"));
    QCOMPARE(page.view->illustration()->notes(), QStringList());
    // Done rows still count as rows, so the empty text must not appear yet, even with the badge at
    // 0.
    QCOMPARE(page.texts().size(), 2);
    QVERIFY(page.view->listArea()->isVisible());
    page.view->clearButton()->click();
    // Widgets given to deleteLater() wait for the event loop, which does not run between these
    // lines. This deletes them now, before the page is looked at again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(page.texts(), QStringList());
    QCOMPARE(page.onDisk(), QStringList());
    QVERIFY(page.view->emptyText()->isVisible());
    QVERIFY(!page.view->listArea()->isVisible());
}

void TestJarView::sevenOpenItemsScroll()
{
    Page page;
    for (int i = 1; i <= 7; ++i)
        page.jar().add(QStringLiteral("thought ") + QString::number(i));
    // The thoughts went straight into the store, so the page has to follow its changes and not
    // just its own field.
    QCOMPARE(page.view->badge()->text(), QStringLiteral("7"));
    // The page hands over the six newest notes only. The picture's name therefore says 6 while the
    // badge says 7.
    QCOMPARE(page.view->illustration()->notes().size(), 6);
    QCOMPARE(page.view->illustration()->notes().first(), QStringLiteral("thought 7"));
    QCOMPARE(page.view->illustration()->accessibleName(), QStringLiteral("Distraction jar with 6 items"));
    QCOMPARE(page.view->list()->rows().size(), 7);
    // Seven rows get an area of exactly 216, where the single row above got JarRow::height.
    QCOMPARE(page.view->listArea()->height(), 216);

    // Deleting from a row needs no confirmation and reaches the file.
    JarRow *last = page.view->list()->rows().last();
    // With the newest on top, the last row is the oldest, "thought 1".
    last->setHovering(true);
    last->deleteButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(page.view->list()->rows().size(), 6);
    QVERIFY(!page.onDisk().contains(QStringLiteral("thought 1")));
    QCOMPARE(page.onDisk().size(), 6);
}

void TestJarView::rowsKeepTheirStateAcrossChanges()
{
    Page page;
    page.jar().add(QStringLiteral("first"));
    JarRow *row = page.view->list()->rows().first();
    row->setHovering(true);
    // A thought added elsewhere comes in on top; the row under the pointer stays as it was.
    page.jar().add(QStringLiteral("second"));
    QCOMPARE(page.view->list()->rows().size(), 2);
    // Compares pointers: it must be the same widget, moved down by one. A list built anew would
    // lose the hover, and the keyboard focus with it.
    QCOMPARE(page.view->list()->rows().at(1), row);
    QVERIFY(row->hovering());
}

void TestJarView::shortcutHint()
{
    // An empty shortcut gets words of its own, without the "from anywhere" ending.
    QCOMPARE(JarView::shortcutText(QString()), QStringLiteral("No shortcut"));
    Page page;
    const std::optional<KeyCombo> combo = page.model.settings().captureShortcut();
    // Fresh settings come with a capture shortcut. Without one, reading the combo below would be
    // undefined.
    QVERIFY(combo);
    QCOMPARE(page.view->shortcutHint()->text(), combo->display() + QStringLiteral(" from anywhere"));
    // Removing the shortcut must change the hint on the open page, with no new view built.
    page.model.settings().setShortcut(std::nullopt, ShortcutAction::capture);
    QCOMPARE(page.view->shortcutHint()->text(), QStringLiteral("No shortcut"));
}

void TestJarView::popoverShowsThePage()
{
    ModelRig rig;
    AppModel &model = rig.build();
    rig.link();
    PopoverRoot root;
    zyEnvironment(&root, model);
    root.show();
    // The route changes after the popover is shown, so the page has to come in while it is open.
    model.setRoute(Route::later);
    QVERIFY(root.findChild<JarView *>());
    auto *header = root.findChild<JarView *>()->findChild<BackHeader *>();
    QCOMPARE(header->titleLabel()->text(), QStringLiteral("Distraction Jar"));
    // Going back may take the page away, so the header is not used after this click.
    header->backButton()->click();
    QVERIFY(model.route() == Route::main);
}

void TestJarView::breakScreenListsTheNewestOpenThoughts()
{
    ModelRig rig;
    AppModel &model = rig.build();
    rig.link();
    for (int i = 1; i <= 8; ++i)
        model.jar().add(QStringLiteral("thought ") + QString::number(i));
    // Newest first, index 1 is "thought 7". Ticking it leaves seven open thoughts for a list of
    // six.
    model.jar().toggle(model.jar().items().at(1));
    BreakView view(model);
    view.setFixedWidth(340);
    view.show();
    // The list opens on this click. The rows are read only afterwards.
    view.jarToggle()->click();
    QVERIFY(view.jarListOpen());
    QStringList shown;
    for (JarRow *row : view.jarList()->rows())
        shown << row->item().text;
    // The done 7 is skipped and the next open one takes its place, so six rows reach down to
    // "thought 2" and only "thought 1" drops off.
    QCOMPARE(shown, (QStringList { "thought 8", "thought 6", "thought 5", "thought 4", "thought 3", "thought 2" }));
    QVERIFY(view.jarList()->isVisibleTo(&view));
}

QTEST_MAIN(TestJarView)
#include "TestJarView.moc"
