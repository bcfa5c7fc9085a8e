/*
 * Exports a QMenu over D-Bus on a private bus and checks what a menu host at the other end sees:
 * layout, properties, the effect of clicks, change signals and error replies. A bus test builds a
 * Menu, calls serve() to export it and connect a fake host, and then addresses items by id, which
 * idOf() looks up by exported label. Exporter and tests share a thread, so signals and actions
 * arrive only while the event loop turns; heardAll() lets them catch up before a test counts them.
 * The label and shortcut conversions are static functions and are tested without a bus.
 */
#include "PrivateBus.h"

#include "platform/fake/FakeDBusMenuHost.h"
#include "platform/linux/DBusMenuExporter.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using Item = FakeDBusMenuHost::Item;

namespace {

// One path for both ends: the exporter registers the menu here, and the host and dbus-send ask for
// it here.
const QString menuPath = QStringLiteral("/MenuBar");

// Lists the direct children only, not those of submenus. A separator carries no label, so it is
// recognised by its type and shown as "-".
QStringList labels(const Item &item)
{
    QStringList labels;
    for (const Item &child : item.children)
        labels << (child.properties.value(QStringLiteral("type")) == QStringLiteral("separator")
                ? QStringLiteral("-")
                : child.properties.value(QStringLiteral("label")).toString());
    return labels;
}

// The tray's menu as tests build it: most kinds of item, one submenu.
struct Menu
{
    // The order counts, as tests pick children by position: 0 open, 1 jar, 2 the separator, 3
    // buddies, 4 mute, 5 calm, 6 rude, 7 hidden, 8 more, 9 quit. An item added here shifts those
    // indexes and the expected counts of 10 items and 12 ids.
    Menu()
    {
        open = menu.addAction(QStringLiteral("&Open ZU!"));
        jar = menu.addAction(QStringLiteral("Throw it in the jar…"));
        menu.addSeparator();
        buddies = menu.addAction(QStringLiteral("Buddies"));
        buddies->setEnabled(false);
        mute = menu.addAction(QStringLiteral("Mute"));
        mute->setCheckable(true);
        mute->setChecked(true);
        // Membership in this exclusive group is what makes Calm and Rude radio items; Mute,
        // checkable but in no group, is a checkmark. The group is a child of the menu and goes
        // with it.
        auto *group = new QActionGroup(&menu);
        calm = menu.addAction(QStringLiteral("Calm"));
        calm->setCheckable(true);
        calm->setActionGroup(group);
        rude = menu.addAction(QStringLiteral("Rude"));
        rude->setCheckable(true);
        rude->setChecked(true);
        rude->setActionGroup(group);
        hidden = menu.addAction(QStringLiteral("Hidden"));
        // A hidden item still has its place in the exported layout, with visible set to false.
        hidden->setVisible(false);
        more = menu.addMenu(QStringLiteral("More"));
        // A literal underscore on purpose: exported labels mark the mnemonic with "_", so this one
        // has to come out doubled, as "snake__case".
        deeper = more->addAction(QStringLiteral("snake_case"));
        quit = menu.addAction(QStringLiteral("Quit ZU!"));
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    // Owns the actions and the submenu as its children; the pointers below own nothing.
    // removeAction() only takes an action out and leaves it alive, but after a test deletes one,
    // its pointer here must not be used again.
    QMenu menu;
    QAction *open;
    QAction *jar;
    QAction *buddies;
    QAction *mute;
    QAction *calm;
    QAction *rude;
    QAction *hidden;
    QMenu *more;
    QAction *deeper;
    QAction *quit;
};

} // namespace

class TestDBusMenuExporter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the first test, and init() and cleanup() around each test
    // function and each of its data rows, so no exporter or host is carried over from one row to
    // the next.
    void initTestCase();
    void init();
    void cleanup();

    void layoutListsTheMenu_data();
    void layoutListsTheMenu();
    void layoutFollowsDepthAndNames_data();
    void layoutFollowsDepthAndNames();
    void describesItself();
    void groupAndSingleProperties();
    void clickedRunsTheActionOnce_data();
    void clickedRunsTheActionOnce();
    void changesAreAnnounced_data();
    void changesAreAnnounced();
    void changesInOneTurnAreToldOnce();
    void aboutToShowLetsTheOwnerFillIn_data();
    void aboutToShowLetsTheOwnerFillIn();
    void idsStayWithTheirActions();
    void badInputIsAnErrorAndTheMenuStaysUp_data();
    void badInputIsAnErrorAndTheMenuStaysUp();
    void anotherProcessGetsItsAnswerBeforeTheActionRuns();
    void label_data();
    void label();
    void shortcut_data();
    void shortcut();

private:
    // Called first by the tests that go through serve(). label() and shortcut() need no bus and do
    // without it.
    void requireBus()
    {
        if (m_bus.address().isEmpty())
            QSKIP("needs dbus-daemon");
    }
    // Serves `menu` on the session bus, and a host on a connection of its own reads it.
    bool serve(QMenu *menu);
    // The id of the first item with that label, anywhere in the layout.
    int idOf(const QString &label);
    // Everything the exporter has done and said so far has reached the host: a change made now is
    // flushed on the next turn of the event loop, a click's action runs on the turn after its
    // answer, and the answer to a question asked now comes behind both on the same connection.
    void heardAll();

    // Declared first and so destroyed last: members go in reverse order, and the bus outlives the
    // exporter and the host connected to it.
    PrivateBus m_bus;
    std::unique_ptr<DBusMenuExporter> m_exporter;
    std::unique_ptr<FakeDBusMenuHost> m_host;
};

void TestDBusMenuExporter::initTestCase()
{
    // This has to happen before the first serve(): only the host is handed the bus's address,
    // while the exporter goes to the session bus, which must be the private one by then.
    if (m_bus.start())
        m_bus.makeSessionBus();
}

// Set again for each test, because Qt Test forgets its warning patterns when a test function ends.
void TestDBusMenuExporter::init()
{
    // Whatever Zy or Qt D-Bus warns about fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void TestDBusMenuExporter::cleanup()
{
    // The host goes before the exporter it talks to. The test's local Menu is already destroyed
    // when this runs, so in the bus tests the exporter outlives the menu it was given.
    m_host.reset();
    m_exporter.reset();
}

bool TestDBusMenuExporter::serve(QMenu *menu)
{
    m_exporter = std::make_unique<DBusMenuExporter>(menu, QString(), menuPath);
    m_host = std::make_unique<FakeDBusMenuHost>();
    // The host is started only once the export has succeeded, because it needs the service name to
    // find the menu. False can mean that either end failed.
    return m_exporter->isExported() && m_host->start(m_bus.address(), m_exporter->serviceName(), menuPath);
}

void TestDBusMenuExporter::heardAll()
{
    // Any question would do; Version is one that has an answer whatever the menu holds. What
    // matters is the round trip, since the reply queues up behind the signals sent earlier.
    QVERIFY(m_host->menuProperty(QStringLiteral("Version")).isValid());
    // The signals that came before the answer were posted to this thread before it.
    QCoreApplication::processEvents();
}

int TestDBusMenuExporter::idOf(const QString &label)
{
    // Goes through the tree level by level: children join the end of the queue, so of two items
    // with the same label the one nearer the root wins. The label is the exported one, "_Open ZU!"
    // and not "&Open ZU!". With no match the result is -1, which can't be taken for the root's id,
    // 0.
    QList<Item> todo { m_host->layout() };
    while (!todo.isEmpty()) {
        const Item item = todo.takeFirst();
        if (item.properties.value(QStringLiteral("label")).toString() == label)
            return item.id;
        todo.append(item.children);
    }
    return -1;
}

void TestDBusMenuExporter::layoutListsTheMenu_data()
{
    // The index is the position in the root menu. The expected properties must be there with these
    // values, though an item may have others; the absent ones must not be sent at all.
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariantMap>("expected");
    QTest::addColumn<QStringList>("absent");

    const QString label = QStringLiteral("label");
    const QString enabled = QStringLiteral("enabled");
    const QString visible = QStringLiteral("visible");
    const QString toggleType = QStringLiteral("toggle-type");
    const QString toggleState = QStringLiteral("toggle-state");
    const QString children = QStringLiteral("children-display");
    const QString type = QStringLiteral("type");
    const QString shortcut = QStringLiteral("shortcut");

    // enabled and visible are expected even though both are true: a host is told them outright and
    // needn't know any defaults.
    QTest::newRow("mnemonic") << 0 << QVariantMap { { label, "_Open ZU!" }, { enabled, true }, { visible, true } }
                              << QStringList { type, toggleType, children, shortcut };
    QTest::newRow("plain") << 1 << QVariantMap { { label, "Throw it in the jar…" }, { enabled, true } }
                           << QStringList { toggleType, toggleState };
    QTest::newRow("separator") << 2 << QVariantMap { { type, "separator" } } << QStringList { label };
    QTest::newRow("disabled") << 3 << QVariantMap { { label, "Buddies" }, { enabled, false } } << QStringList {};
    QTest::newRow("checkmark on") << 4
                                  << QVariantMap { { label, "Mute" }, { toggleType, "checkmark" }, { toggleState, 1 } }
                                  << QStringList {};
    // An unchecked item still reports toggle-state 0; the property is missing only from items that
    // can't be checked, as in the "plain" row.
    QTest::newRow("radio off") << 5 << QVariantMap { { label, "Calm" }, { toggleType, "radio" }, { toggleState, 0 } }
                               << QStringList {};
    QTest::newRow("radio on") << 6 << QVariantMap { { label, "Rude" }, { toggleType, "radio" }, { toggleState, 1 } }
                              << QStringList {};
    QTest::newRow("hidden") << 7 << QVariantMap { { label, "Hidden" }, { visible, false } } << QStringList {};
    QTest::newRow("submenu") << 8 << QVariantMap { { label, "More" }, { children, "submenu" } }
                             << QStringList { toggleType };
    // A shortcut is a list of key presses, each of them a list of key names. Ctrl+Q is one press,
    // so the outer list has one entry.
    QTest::newRow("shortcut") << 9
                              << QVariantMap { { label, "Quit ZU!" },
                                     { shortcut,
                                         QVariant::fromValue(QList<QStringList> {
                                             { QStringLiteral("Control"), QStringLiteral("Q") } }) } }
                              << QStringList { toggleType, children };
}

void TestDBusMenuExporter::layoutListsTheMenu()
{
    requireBus();
    QFETCH(int, index);
    QFETCH(QVariantMap, expected);
    QFETCH(QStringList, absent);

    Menu menu;
    QVERIFY(serve(&menu.menu));
    uint revision = 0;
    QString error;
    // Id 0 is the root, depth -1 sets no limit, and an empty list of names asks for all
    // properties.
    const Item root = m_host->layout(0, -1, {}, &revision, &error);
    QCOMPARE(error, QString());
    QCOMPARE(revision, m_exporter->revision());

    QCOMPARE(root.id, 0);
    QCOMPARE(root.properties.value(QStringLiteral("children-display")), QVariant(QStringLiteral("submenu")));
    // Every item in order, the separator where it stands.
    QCOMPARE(labels(root),
        (QStringList { QStringLiteral("_Open ZU!"), QStringLiteral("Throw it in the jar…"), QStringLiteral("-"),
            QStringLiteral("Buddies"), QStringLiteral("Mute"), QStringLiteral("Calm"), QStringLiteral("Rude"),
            QStringLiteral("Hidden"), QStringLiteral("More"), QStringLiteral("Quit ZU!") }));

    const Item &item = root.children.at(index);
    QVERIFY(item.id > 0);
    // Presence is checked before the value, since value() gives an invalid variant for a missing
    // key and the failure would not tell which property was left out.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(item.properties.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(item.properties.value(it.key()), it.value());
    }
    for (const QString &name : absent)
        QVERIFY2(!item.properties.contains(name), qPrintable(name));

    // The submenu's item comes along, its literal "_" doubled.
    QCOMPARE(labels(root.children.at(8)), QStringList { QStringLiteral("snake__case") });

    // Ids are all different.
    QSet<int> ids { root.id };
    QList<Item> todo = root.children;
    // Visits the whole tree, submenus included, because ids must be unique across levels: a host
    // names an item by its id alone.
    while (!todo.isEmpty()) {
        const Item node = todo.takeFirst();
        QVERIFY2(!ids.contains(node.id), qPrintable(QString::number(node.id)));
        ids.insert(node.id);
        todo.append(node.children);
    }
    // The root, its ten items and the one item below "More".
    QCOMPARE(ids.size(), 12);
}

void TestDBusMenuExporter::layoutFollowsDepthAndNames_data()
{
    QTest::addColumn<QString>("parent"); // a label, or empty for the root
    QTest::addColumn<int>("depth");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("children");
    QTest::addColumn<int>("grandchildren"); // under "More"; -1: not checked
    QTest::addColumn<QStringList>("keys"); // of the first child, when names are given

    // Ten children in the root and one below "More"; the depth rows that follow vary only how far
    // down the answer reaches.
    QTest::newRow("everything") << QString() << -1 << QStringList() << 10 << 1 << QStringList();
    // Depth 0 gives the item without its children. The grandchildren then have to be -1, because
    // there is no child at index 8 to look into.
    QTest::newRow("the root alone") << QString() << 0 << QStringList() << 0 << -1 << QStringList();
    // With depth 1 "More" comes along, but its own list of children is empty.
    QTest::newRow("one level") << QString() << 1 << QStringList() << 10 << 0 << QStringList();
    QTest::newRow("deeper than the menu") << QString() << 1000 << QStringList() << 10 << 1 << QStringList();
    QTest::newRow("from the submenu") << "More" << -1 << QStringList() << 1 << -1 << QStringList();
    QTest::newRow("from a plain item") << "Mute" << -1 << QStringList() << 0 << -1 << QStringList();
    QTest::newRow("labels only") << QString() << 1 << QStringList { QStringLiteral("label") } << 10 << 0
                                 << QStringList { QStringLiteral("label") };
    // Names that no item has are no error: the items are still listed, only with no properties.
    QTest::newRow("names it lacks") << QString() << 1
                                    << QStringList { QStringLiteral("icon-data"), QStringLiteral("nonsense") } << 10
                                    << 0 << QStringList {};
}

void TestDBusMenuExporter::layoutFollowsDepthAndNames()
{
    requireBus();
    QFETCH(QString, parent);
    QFETCH(int, depth);
    QFETCH(QStringList, names);
    QFETCH(int, children);
    QFETCH(int, grandchildren);
    QFETCH(QStringList, keys);

    Menu menu;
    QVERIFY(serve(&menu.menu));
    // The root has no label to look up, so an empty parent stands for id 0. For a label that isn't
    // found idOf() gives -1, and the check below stops the test there.
    const int parentId = parent.isEmpty() ? 0 : idOf(parent);
    QVERIFY(parentId >= 0);
    QString error;
    const Item item = m_host->layout(parentId, depth, names, nullptr, &error);
    QCOMPARE(error, QString());
    QCOMPARE(item.id, parentId);
    QCOMPARE(item.children.size(), children);
    // Index 8 is "More", so a row may give a count here only if it asks for the root with at least
    // one level.
    if (grandchildren >= 0)
        QCOMPARE(item.children.at(8).children.size(), grandchildren);
    if (!names.isEmpty()) {
        // Compares the complete set of keys, so a property that was not asked for fails the test
        // as well.
        QCOMPARE(item.children.at(0).properties.keys(), keys);
        // The filter holds for the item asked about too, not just for its children.
        if (keys.isEmpty())
            QVERIFY(item.properties.isEmpty());
    }
}

void TestDBusMenuExporter::describesItself()
{
    requireBus();
    Menu menu;
    QVERIFY(serve(&menu.menu));
    QCOMPARE(m_host->menuProperty(QStringLiteral("Version")), QVariant(uint(3)));
    QCOMPARE(m_host->menuProperty(QStringLiteral("Status")), QVariant(QStringLiteral("normal")));
    QCOMPARE(m_host->menuProperty(QStringLiteral("TextDirection")), QVariant(QStringLiteral("ltr")));
    QCOMPARE(m_host->menuProperty(QStringLiteral("IconThemePath")), QVariant(QStringList()));

    // The types hosts rely on, as the object describes itself.
    const QString xml = m_host->introspect();
    // Looks for fragments rather than the whole text, so other members may come and go. In
    // "(ia{sv}av)" an item is its id, its properties and its children; the children are variants
    // because a D-Bus signature can't refer to itself.
    for (const char *fragment :
        { "<interface name=\"com.canonical.dbusmenu\">", "<arg name=\"layout\" type=\"(ia{sv}av)\" direction=\"out\"/>",
            "<arg name=\"updatedProps\" type=\"a(ia{sv})\" direction=\"out\"/>",
            "<arg name=\"removedProps\" type=\"a(ias)\" direction=\"out\"/>",
            "<arg name=\"events\" type=\"a(isvu)\" direction=\"in\"/>",
            "<arg name=\"idErrors\" type=\"ai\" direction=\"out\"/>",
            "<property name=\"Version\" type=\"u\" access=\"read\"/>" })
        QVERIFY2(xml.contains(QLatin1String(fragment)), fragment);
}

void TestDBusMenuExporter::groupAndSingleProperties()
{
    requireBus();
    Menu menu;
    QVERIFY(serve(&menu.menu));
    const int buddies = idOf(QStringLiteral("Buddies"));
    const int mute = idOf(QStringLiteral("Mute"));

    // An id that is no item is left out; the others come in the order asked.
    QString error;
    // Mute is asked for before Buddies although it stands after it in the menu, so the order of
    // the answer shows whether it follows the request or the menu.
    const QList<Item> items = m_host->groupProperties(
        { mute, 4242, -3, buddies }, { QStringLiteral("label"), QStringLiteral("enabled") }, &error);
    QCOMPARE(error, QString());
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).id, mute);
    // The whole map is compared: Mute has toggle properties too, and they must not come along when
    // only two names are asked for.
    QCOMPARE(items.at(0).properties,
        (QVariantMap { { QStringLiteral("label"), QStringLiteral("Mute") }, { QStringLiteral("enabled"), true } }));
    QCOMPARE(items.at(1).id, buddies);
    QCOMPARE(items.at(1).properties,
        (QVariantMap { { QStringLiteral("label"), QStringLiteral("Buddies") }, { QStringLiteral("enabled"), false } }));

    QCOMPARE(m_host->property(mute, QStringLiteral("toggle-state"), &error), QVariant(1));
    QCOMPARE(error, QString());
    QCOMPARE(m_host->property(0, QStringLiteral("children-display"), &error), QVariant(QStringLiteral("submenu")));
}

void TestDBusMenuExporter::clickedRunsTheActionOnce_data()
{
    // The label is the exported form, since idOf() searches what the host sees. The rows differ in
    // how often an action may run, but in all of them the event itself must be accepted without an
    // error.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("eventId");
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<int>("runs");

    QTest::newRow("clicked") << "_Open ZU!"
                             << "clicked" << false << 1;
    QTest::newRow("clicked in a group") << "_Open ZU!"
                                        << "clicked" << true << 1;
    QTest::newRow("in the submenu") << "snake__case"
                                    << "clicked" << false << 1;
    QTest::newRow("a checkmark") << "Mute"
                                 << "clicked" << false << 1;
    // Only "clicked" runs an action. Other event ids are accepted and have no effect.
    QTest::newRow("hovered") << "_Open ZU!"
                             << "hovered" << false << 0;
    QTest::newRow("opened") << "More"
                            << "opened" << false << 0;
    // A submenu's entry is an action too, but clicking it must not trigger that action.
    QTest::newRow("a submenu clicked") << "More"
                                       << "clicked" << false << 0;
    // A disabled item is still an item, so the click gets a normal answer and simply runs nothing.
    QTest::newRow("disabled") << "Buddies"
                              << "clicked" << false << 0;
    QTest::newRow("disabled, in a group") << "Buddies"
                                          << "clicked" << true << 0;
    QTest::newRow("hidden") << "Hidden"
                            << "clicked" << false << 0;
}

void TestDBusMenuExporter::clickedRunsTheActionOnce()
{
    requireBus();
    QFETCH(QString, label);
    QFETCH(QString, eventId);
    QFETCH(bool, grouped);
    QFETCH(int, runs);

    Menu menu;
    QVERIFY(serve(&menu.menu));
    const int id = idOf(label);
    QVERIFY(id > 0);
    // Watches the actions of both levels, so a click that runs the wrong one, or one too many, is
    // counted as well.
    const QList<QAction *> actions = menu.menu.actions() + menu.more->actions();
    // QSignalSpy is a QObject and can't be copied, so the list holds shared pointers to the spies.
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (QAction *action : actions)
        spies.append(std::make_shared<QSignalSpy>(action, &QAction::triggered));

    QString error;
    // The group form answers with the ids that are no items; an empty list means that the event
    // was accepted.
    if (grouped)
        QCOMPARE(m_host->eventGroup({ { id, eventId } }, &error), QList<int>());
    else
        QVERIFY(m_host->event(id, eventId, &error));
    QCOMPARE(error, QString());
    // The answer comes before the action runs, so counting right away could miss it. In the rows
    // that expect no run, this wait gives a wrong one the time to show up.
    heardAll();
    int total = 0;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        total += spies.at(i)->size();
        // Turns the text of the action that ran back into its exported label, which proves that it
        // was the item clicked and not a neighbour.
        if (!spies.at(i)->isEmpty())
            QCOMPARE(DBusMenuExporter::label(actions.at(i)->text()), label);
    }
    QCOMPARE(total, runs);
}

void TestDBusMenuExporter::changesAreAnnounced_data()
{
    // The word picks a branch in changesAreAnnounced(), so a new one needs a branch there too.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("item"); // whose properties or whose children changed; empty: the root
    QTest::addColumn<QVariantMap>("updated");
    // In alphabetical order, because the test sorts the names it received before comparing:
    // "toggle-state" comes before "toggle-type".
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<int>("items"); // in the root menu afterwards

    const QString jar = QStringLiteral("Throw it in the jar…");
    QTest::newRow("disabled") << "disable"
                              << "ItemsPropertiesUpdated" << jar << QVariantMap { { QStringLiteral("enabled"), false } }
                              << QStringList() << 10;
    QTest::newRow("renamed") << "rename"
                             << "ItemsPropertiesUpdated" << jar
                             << QVariantMap { { QStringLiteral("label"), QStringLiteral("Into the _jar") } }
                             << QStringList() << 10;
    // Qt takes a hidden action for a disabled one too.
    QTest::newRow("hidden") << "hide"
                            << "ItemsPropertiesUpdated" << jar
                            << QVariantMap { { QStringLiteral("visible"), false },
                                   { QStringLiteral("enabled"), false } }
                            << QStringList() << 10;
    QTest::newRow("unchecked") << "uncheck"
                               << "ItemsPropertiesUpdated"
                               << "Mute" << QVariantMap { { QStringLiteral("toggle-state"), 0 } } << QStringList()
                               << 10;
    // Properties that no longer apply are named as removed, not sent with some neutral value, so
    // the updated list stays empty.
    QTest::newRow("no longer checkable") << "uncheckable"
                                         << "ItemsPropertiesUpdated"
                                         << "Mute" << QVariantMap {}
                                         << QStringList { QStringLiteral("toggle-state"),
                                                QStringLiteral("toggle-type") }
                                         << 10;
    QTest::newRow("shortcut taken away") << "no shortcut"
                                         << "ItemsPropertiesUpdated"
                                         << "Quit ZU!" << QVariantMap {} << QStringList { QStringLiteral("shortcut") }
                                         << 10;
    QTest::newRow("added") << "add"
                           << "LayoutUpdated" << QString() << QVariantMap {} << QStringList() << 11;
    // Deleting the action and only taking it out of the menu, in the next row, must look the same
    // to a host.
    QTest::newRow("deleted") << "delete"
                             << "LayoutUpdated" << QString() << QVariantMap {} << QStringList() << 9;
    QTest::newRow("taken out") << "remove"
                               << "LayoutUpdated" << QString() << QVariantMap {} << QStringList() << 9;
    // The signal names "More" as the parent whose children changed, and the root keeps its 10
    // items.
    QTest::newRow("added to the submenu") << "add below"
                                          << "LayoutUpdated"
                                          << "More" << QVariantMap {} << QStringList() << 10;
}

void TestDBusMenuExporter::changesAreAnnounced()
{
    requireBus();
    QFETCH(QString, change);
    QFETCH(QString, signal);
    QFETCH(QString, item);
    QFETCH(QVariantMap, updated);
    QFETCH(QStringList, removed);
    QFETCH(int, items);

    Menu menu;
    QVERIFY(serve(&menu.menu));
    // A host has read the menu.
    const int id = item.isEmpty() ? 0 : idOf(item);
    QVERIFY(id >= 0);
    // Read before the change, so that the steps below can be counted from it.
    const uint revision = m_exporter->revision();
    heardAll();
    // Reading the menu announces nothing. Starting from an empty list, the one signal found later
    // belongs to the change.
    QVERIFY(m_host->menuSignals.isEmpty());

    // A word that matches no branch changes nothing, and the test then fails waiting for a signal.
    if (change == QLatin1String("disable"))
        menu.jar->setEnabled(false);
    else if (change == QLatin1String("rename"))
        menu.jar->setText(QStringLiteral("Into the &jar"));
    else if (change == QLatin1String("hide"))
        menu.jar->setVisible(false);
    else if (change == QLatin1String("uncheck"))
        menu.mute->setChecked(false);
    else if (change == QLatin1String("uncheckable"))
        menu.mute->setCheckable(false);
    else if (change == QLatin1String("no shortcut"))
        menu.quit->setShortcut(QKeySequence());
    else if (change == QLatin1String("add"))
        menu.menu.addAction(QStringLiteral("New"));
    else if (change == QLatin1String("delete"))
        delete menu.jar;
    else if (change == QLatin1String("remove"))
        menu.menu.removeAction(menu.jar);
    else if (change == QLatin1String("add below"))
        menu.more->addAction(QStringLiteral("New"));

    // Waits for the first signal; heardAll() then leaves room for a second one, which the
    // comparison of names below would catch.
    QTRY_COMPARE(m_host->menuSignals.size(), 1);
    heardAll();
    QCOMPARE(m_host->signalNames(), QStringList { signal });
    const FakeDBusMenuHost::Signal said = m_host->menuSignals.at(0);
    if (signal == QLatin1String("LayoutUpdated")) {
        // One change of the layout is one step of the revision, and the parent tells the host
        // which part to read again.
        QCOMPARE(said.revision, revision + 1);
        QCOMPARE(m_exporter->revision(), revision + 1);
        QCOMPARE(said.parent, id);
    } else {
        // Properties are no layout: the revision stays.
        QCOMPARE(m_exporter->revision(), revision);
        // The signal has two lists, and the one a row leaves empty is checked as well, so a
        // property can't be reported as both updated and removed.
        if (updated.isEmpty()) {
            QVERIFY(said.updated.isEmpty());
        } else {
            QCOMPARE(said.updated.size(), 1);
            QCOMPARE(said.updated.at(0).id, id);
            QCOMPARE(said.updated.at(0).properties, updated);
        }
        if (removed.isEmpty()) {
            QVERIFY(said.removed.isEmpty());
        } else {
            QCOMPARE(said.removed.size(), 1);
            QCOMPARE(said.removed.at(0).first, id);
            // Sorted in a copy, as the order of the names in the signal is not something the test
            // depends on.
            QStringList names = said.removed.at(0).second;
            names.sort();
            QCOMPARE(names, removed);
        }
    }
    uint now = 0;
    // A fresh read shows the change and carries the revision that the exporter reports now.
    QCOMPARE(m_host->layout(0, -1, {}, &now).children.size(), items);
    QCOMPARE(now, m_exporter->revision());
}

void TestDBusMenuExporter::changesInOneTurnAreToldOnce()
{
    requireBus();
    Menu menu;
    QVERIFY(serve(&menu.menu));
    const int jar = idOf(QStringLiteral("Throw it in the jar…"));
    QVERIFY(jar > 0);
    const uint revision = m_exporter->revision();

    // One turn: the menu's end rebuilt, a rename twice, a change taken back, and an item in the
    // submenu, which no host has read yet, renamed.
    menu.menu.removeAction(menu.quit);
    // Quit was last and is last again, but this still has to count as a change to the root menu.
    // If only the submenu's new item counted, the parent below would be the id of "More", not 0.
    menu.menu.addAction(menu.quit);
    menu.jar->setText(QStringLiteral("a"));
    menu.jar->setText(QStringLiteral("b"));
    menu.open->setEnabled(false);
    menu.open->setEnabled(true);
    menu.more->addAction(QStringLiteral("Deep"));
    // Two signals for the whole turn, one per kind: the changes to items in two menus share the
    // first, the property changes share the second.
    QTRY_COMPARE(m_host->menuSignals.size(), 2);
    heardAll();
    // The layout is told first, and only then the properties.
    QCOMPARE(m_host->signalNames(),
        (QStringList { QStringLiteral("LayoutUpdated"), QStringLiteral("ItemsPropertiesUpdated") }));
    // Two menus changed: the host reads it all again.
    QCOMPARE(m_host->menuSignals.at(0).revision, revision + 1);
    QCOMPARE(m_host->menuSignals.at(0).parent, 0);
    // Only the rename; the item switched off and on again is no news.
    const QList<Item> updated = m_host->menuSignals.at(1).updated;
    QCOMPARE(updated.size(), 1);
    QCOMPARE(updated.at(0).id, jar);
    // Jar went from its old text to "a" and then to "b"; only the last value is sent.
    QCOMPARE(updated.at(0).properties, (QVariantMap { { QStringLiteral("label"), QStringLiteral("b") } }));

    // Nothing more happens: nothing more is said.
    m_host->menuSignals.clear();
    heardAll();
    QVERIFY(m_host->menuSignals.isEmpty());
}

void TestDBusMenuExporter::aboutToShowLetsTheOwnerFillIn_data()
{
    // The word picks what the slot below does while the host's question is being handled;
    // needUpdate is the answer the host must get.
    QTest::addColumn<QString>("owner"); // what the owner does when asked
    QTest::addColumn<bool>("needUpdate");
    QTest::addColumn<int>("items");

    QTest::newRow("nothing to change") << "nothing" << false << 10;
    QTest::newRow("adds an item") << "add" << true << 11;
    // A changed property is a reason to read the menu again too, even though the number of items
    // stays the same.
    QTest::newRow("renames an item") << "rename" << true << 10;
}

void TestDBusMenuExporter::aboutToShowLetsTheOwnerFillIn()
{
    requireBus();
    QFETCH(QString, owner);
    QFETCH(bool, needUpdate);
    QFETCH(int, items);

    Menu menu;
    QVERIFY(serve(&menu.menu));
    int asked = 0;
    // The captures are locals of this test. The connection ends with its sender, the menu, which
    // is a local as well.
    connect(&menu.menu, &QMenu::aboutToShow, this, [&] {
        ++asked;
        if (owner == QLatin1String("add"))
            menu.menu.addAction(QStringLiteral("Just go"));
        else if (owner == QLatin1String("rename"))
            menu.jar->setText(QStringLiteral("Jar"));
    });
    // Reading the layout doesn't ask the owner: the counter stands at 1 only after the call below.
    QCOMPARE(m_host->layout().children.size(), 10);

    QString error;
    // The owner's slot runs within the call, before the answer is sent; otherwise the answer could
    // not tell whether the menu has changed.
    QCOMPARE(m_host->aboutToShow(0, &error), std::optional<bool>(needUpdate));
    QCOMPARE(error, QString());
    QCOMPARE(asked, 1);
    const Item root = m_host->layout();
    QCOMPARE(root.children.size(), items);
    if (owner == QLatin1String("rename"))
        QCOMPARE(root.children.at(1).properties.value(QStringLiteral("label")), QVariant(QStringLiteral("Jar")));
    // What the host read again is no news to it afterwards.
    heardAll();
    m_host->menuSignals.clear();

    // The group form: the submenu, whose owner does nothing, a plain item, and an id that is no item.
    const int more = idOf(QStringLiteral("More"));
    const int mute = idOf(QStringLiteral("Mute"));
    QList<int> idErrors;
    // The result lists the ids that need an update, here none, and unknown ids come back apart in
    // idErrors. One bad id doesn't fail the call for the others.
    QCOMPARE(m_host->aboutToShowGroup({ more, mute, 777 }, &idErrors, &error), QList<int>());
    QCOMPARE(error, QString());
    QCOMPARE(idErrors, QList<int> { 777 });
    // The group did not name the root, so its owner was not asked a second time.
    QCOMPARE(asked, 1);
}

void TestDBusMenuExporter::idsStayWithTheirActions()
{
    requireBus();
    Menu menu;
    QVERIFY(serve(&menu.menu));
    const Item before = m_host->layout();
    // Two reads with no change between them give an item the same id.
    QCOMPARE(m_host->layout().children.at(3).id, before.children.at(3).id);

    // Items put in front, or taken away, move the others but keep their ids.
    menu.menu.insertAction(menu.open, new QAction(QStringLiteral("First"), &menu.menu));
    // Taken from the earlier layout, since the item is gone after the next line and its id could
    // no longer be looked up.
    const int jar = before.children.at(1).id;
    delete menu.jar;
    const Item after = m_host->layout();
    // Before: Open, Jar, separator, Buddies. After: First, Open, separator, Buddies. Open moved
    // from 0 to 1, while Buddies is at 3 both times, one item having come in front of it and one
    // having gone.
    QCOMPARE(labels(after).mid(0, 3),
        (QStringList { QStringLiteral("First"), QStringLiteral("_Open ZU!"), QStringLiteral("-") }));
    QCOMPARE(after.children.at(1).id, before.children.at(0).id);
    QCOMPARE(after.children.at(3).id, before.children.at(3).id);
    // A new item must not get the id of the deleted one: a host still holding the old id would
    // then act on the wrong item.
    QVERIFY(after.children.at(0).id != jar);

    // The deleted item's id is no item any more; an action taken out of the menu neither, until
    // it is back.
    QString error;
    QVERIFY(!m_host->property(jar, QStringLiteral("label"), &error).isValid());
    QCOMPARE(error, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    QSignalSpy muted(menu.mute, &QAction::triggered);
    const int mute = before.children.at(4).id;
    // The action lives on outside the menu, so the spy stays valid and the id can be found again
    // when the action returns.
    menu.menu.removeAction(menu.mute);
    QVERIFY(!m_host->event(mute, QStringLiteral("clicked"), &error));
    QCOMPARE(error, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    menu.menu.addAction(menu.mute);
    // The action is now at the end of the menu instead of index 4. Its id belongs to the action,
    // not to the position.
    QCOMPARE(idOf(QStringLiteral("Mute")), mute);
    QVERIFY(m_host->event(mute, QStringLiteral("clicked")));
    // Exactly one run: the click refused while Mute was out of the menu must not be made up for
    // later.
    QTRY_COMPARE(muted.size(), 1);

    // A group of events answers which ids are no items, and fails only when none is.
    QCOMPARE(m_host->eventGroup({ { 4242, QStringLiteral("clicked") }, { mute, QStringLiteral("clicked") } }, &error),
        QList<int> { 4242 });
    QCOMPARE(error, QString());
    // The valid click of the pair ran although the id beside it was unknown.
    QTRY_COMPARE(muted.size(), 2);
    m_host->eventGroup({ { 4242, QStringLiteral("clicked") }, { jar, QStringLiteral("clicked") } }, &error);
    QCOMPARE(error, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    heardAll();
    // Neither id of the last group was an item, so the count stays where it was.
    QCOMPARE(muted.size(), 2);
}

void TestDBusMenuExporter::badInputIsAnErrorAndTheMenuStaysUp_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("error");

    // Two kinds of refusal: a call that fits the method but has an impossible value is an invalid
    // argument. One whose name or argument types fit no method is unknown, as Qt D-Bus finds no
    // slot to call.
    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    const QString unknown = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
    QTest::newRow("layout of no item") << "GetLayout" << QVariantList { 4242, -1, QStringList() } << invalid;
    QTest::newRow("layout of a negative id") << "GetLayout" << QVariantList { -1, -1, QStringList() } << invalid;
    // -1, for no limit, is the lowest depth that has a meaning.
    QTest::newRow("depth below -1") << "GetLayout" << QVariantList { 0, -2, QStringList() } << invalid;
    // The smallest int: counting down from it by one would overflow.
    QTest::newRow("lowest depth") << "GetLayout" << QVariantList { 0, INT_MIN, QStringList() } << invalid;
    QTest::newRow("property of no item") << "GetProperty" << QVariantList { 4242, QStringLiteral("label") } << invalid;
    QTest::newRow("no such property") << "GetProperty" << QVariantList { 0, QStringLiteral("nonsense") } << invalid;
    QTest::newRow("show no item") << "AboutToShow" << QVariantList { INT_MAX } << invalid;
    // The id is a string here, so the call is turned down for its type, although the text reads as
    // a valid id.
    QTest::newRow("wrong types") << "GetLayout" << QVariantList { QStringLiteral("0"), -1, QStringList() } << unknown;
    QTest::newRow("too few arguments") << "GetLayout" << QVariantList { 0 } << unknown;
    QTest::newRow("no such method") << "Explode" << QVariantList {} << unknown;
}

void TestDBusMenuExporter::badInputIsAnErrorAndTheMenuStaysUp()
{
    requireBus();
    QFETCH(QString, method);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, error);

    Menu menu;
    QVERIFY(serve(&menu.menu));
    QCOMPARE(m_host->layout().children.size(), 10);
    // callPlain() gives the name of the error. Because of init(), a bad call that makes the
    // program print a warning fails here too, even if the error is the right one.
    QCOMPARE(m_host->callPlain(method, arguments), error);
    // Still serving, unchanged.
    QCOMPARE(m_host->layout().children.size(), 10);
    heardAll();
    // A refused call must not look like a change to the host.
    QVERIFY(m_host->menuSignals.isEmpty());
}

void TestDBusMenuExporter::anotherProcessGetsItsAnswerBeforeTheActionRuns()
{
    requireBus();
    const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (dbusSend.isEmpty())
        QSKIP("needs dbus-send");
    Menu menu;
    QVERIFY(serve(&menu.menu));
    const int open = idOf(QStringLiteral("_Open ZU!"));
    QVERIFY(open > 0);

    QProcess process;
    // Starts one dbus-send at a time in the shared process object, so the previous one must have
    // ended. The common options and the menu's path come first, then the method and its typed
    // arguments.
    const auto start = [&](const QStringList &arguments) {
        process.start(dbusSend,
            QStringList { QStringLiteral("--bus=") + m_bus.address(), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=") + m_exporter->serviceName(), menuPath }
                + arguments);
        // Waits only until the program runs, not for its answer, which needs this thread's event
        // loop.
        return process.waitForStarted(5000);
    };
    // The exporter answers from this thread: the event loop runs while dbus-send waits.
    const auto finish = [&process] {
        // waitForFinished() would block the thread that has to send the answer. After 10 seconds
        // without an end the program is killed, so a missing answer becomes a failed check and not
        // a test that hangs.
        if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 10000))
            process.kill();
        // dbus-send prints a reply to standard output and an error to standard error; joined, one
        // string serves both the calls that succeed and those that are refused.
        return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    };

    QVERIFY(start({ QStringLiteral("com.canonical.dbusmenu.GetLayout"), QStringLiteral("int32:0"),
        QStringLiteral("int32:-1"), QStringLiteral("array:string:") }));
    const QString layout = finish();
    // "snake__case" is in the submenu, so finding it shows that nested items reach another process
    // too.
    for (const char *text : { "_Open ZU!", "Throw it in the jar…", "separator", "snake__case", "checkmark" })
        QVERIFY2(layout.contains(QString::fromUtf8(text)), qPrintable(layout));

    // The action holds this thread, as a modal window would. The caller has its answer all the
    // same: dbus-send ends while the action still runs.
    bool answered = false;
    int runs = 0;
    // This wait blocks without an event loop, on purpose: if the answer were still unsent,
    // dbus-send could not end, the wait would run out after 5 seconds and answered would stay
    // false.
    connect(menu.open, &QAction::triggered, this, [&] {
        ++runs;
        answered = process.waitForFinished(5000);
    });
    QVERIFY(start({ QStringLiteral("com.canonical.dbusmenu.Event"), QStringLiteral("int32:") + QString::number(open),
        QStringLiteral("string:clicked"), QStringLiteral("variant:int32:0"), QStringLiteral("uint32:0") }));
    // Turns the event loop, which is where the call is received, answered and followed by the
    // action.
    QTRY_COMPARE(runs, 1);
    QVERIFY(answered);
    QCOMPARE(process.exitCode(), 0);

    QVERIFY(start({ QStringLiteral("com.canonical.dbusmenu.AboutToShow"), QStringLiteral("int32:999") }));
    const QString refused = finish();
    QVERIFY2(refused.contains(QLatin1String("Error")), qPrintable(refused));
    // A refused call from outside runs nothing.
    QCOMPARE(runs, 1);
}

void TestDBusMenuExporter::label_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");

    QTest::newRow("plain") << "Distraction Jar"
                           << "Distraction Jar";
    QTest::newRow("mnemonic") << "&Open ZU!"
                              << "_Open ZU!";
    QTest::newRow("mnemonic inside") << "Open &ZU!"
                                     << "Open _ZU!";
    QTest::newRow("ampersand") << "Rock && roll"
                               << "Rock & roll";
    QTest::newRow("underscore") << "snake_case"
                                << "snake__case";
    // Read from the left: the first two ampersands give one literal "&", the third marks the x, so
    // "&&&x" becomes "&_x".
    QTest::newRow("ampersands then mnemonic") << "&&&x"
                                              << "&_x";
    // A single ampersand with nothing after it marks no letter and is dropped.
    QTest::newRow("trailing ampersand") << "end&"
                                        << "end";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("not ASCII") << "Today's crimes…"
                               << "Today's crimes…";
}

void TestDBusMenuExporter::label()
{
    QFETCH(QString, text);
    QFETCH(QString, label);
    QCOMPARE(DBusMenuExporter::label(text), label);
}

void TestDBusMenuExporter::shortcut_data()
{
    QTest::addColumn<QKeySequence>("sequence");
    QTest::addColumn<QList<QStringList>>("keys");

    // No shortcut is an empty list, not a list with one empty key press.
    QTest::newRow("none") << QKeySequence() << QList<QStringList> {};
    QTest::newRow("Ctrl+Q") << QKeySequence(Qt::CTRL | Qt::Key_Q) << QList<QStringList> { { "Control", "Q" } };
    // A key that prints a character is given as that character, "," and not a name such as
    // "Comma".
    QTest::newRow("Ctrl+,") << QKeySequence(Qt::CTRL | Qt::Key_Comma) << QList<QStringList> { { "Control", "," } };
    // The order is fixed, whatever order the modifiers were combined in: Control, Alt, Shift,
    // Super, then the key. Qt's META is called "Super" here.
    QTest::newRow("every modifier") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::META | Qt::Key_F5)
                                    << QList<QStringList> { { "Control", "Alt", "Shift", "Super", "F5" } };
    // Ctrl+K followed by S: each press has its own list, and the second has no modifier because
    // none is held for it.
    QTest::newRow("two keys") << QKeySequence(QKeyCombination(Qt::CTRL | Qt::Key_K), QKeyCombination(Qt::Key_S))
                              << QList<QStringList> { { "Control", "K" }, { "S" } };
}

void TestDBusMenuExporter::shortcut()
{
    QFETCH(QKeySequence, sequence);
    QFETCH(QList<QStringList>, keys);
    QCOMPARE(DBusMenuExporter::shortcut(sequence), keys);
}

// QMenu is a widget and needs a QApplication, so a main without a GUI would not do here.
QTEST_MAIN(TestDBusMenuExporter)
#include "TestDBusMenuExporter.moc"
