/*
 * Puts a settings view on the model of a test rig and checks that the model's chosen pane, the lit
 * sidebar row, the title and the form agree, whichever side moves first. Some tests set the pane
 * in the model and read the view; others click, press keys or use accessibility actions on the
 * sidebar and read the model. The views live on the stack of each test function, so they are gone
 * before cleanup frees the model they were built on. Panes are often passed as plain ints, because
 * a pane's enum value is also its row in the sidebar.
 */
#include "settings/SettingsView.h"

#include "companion/views/Symbol.h"
#include "engine/EngineFakes.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

// Qt Test runs the private slots in order and pairs a slot with the one of the same name ending in
// _data. init and cleanup run round each data row, not just round each function, so no row sees
// the pane that another one chose.
class TestSettingsView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void panes_data();
    void panes();
    void namesMatchExactly_data();
    void namesMatchExactly();
    void aFreshModelShowsGeneral();
    void theSidebarFollowsTheModel_data();
    void theSidebarFollowsTheModel();
    void aClickChoosesThePane();
    void everyWayOfChoosingARowShowsItsPane_data();
    void everyWayOfChoosingARowShowsItsPane();
    void aPaneStaysSelected();
    void theTitleBarNamesThePane();
    void sizes();
    void eachShowingBuildsAFreshForm();
    void theKeyboardIsAlwaysOnScreen_data();
    void theKeyboardIsAlwaysOnScreen();

private:
    // The rig has to outlive what is built on its model. m_model is only borrowed from it and is
    // set anew by init.
    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
};

void TestSettingsView::init()
{
    m_rig = std::make_unique<ModelRig>();
    m_model = &m_rig->build();
}

void TestSettingsView::cleanup()
{
    m_rig.reset();
}

void TestSettingsView::panes_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("symbol");

    // The three lists are parallel: index 3, for example, gives "starting", "Starting" and
    // "play.circle". The loop runs over the names, so a new pane needs an entry at the same place
    // in all three, and the count of 13 in panes() has to grow with them.
    const QStringList names { "general", "shortcuts", "focus", "starting", "workday", "coaching", "buddies",
        "personality", "voice", "extras", "privacy", "advanced", "about" };
    const QStringList titles { "General", "Shortcuts", "Focus", "Starting", "Workday", "Coaching", "Buddies",
        "Personality", "Voice", "Extras", "Privacy", "Advanced", "About" };
    const QStringList symbols { "gearshape", "keyboard", "scope", "play.circle", "briefcase", "figure.mind.and.body",
        "person.2", "theatermasks", "waveform", "sparkles", "hand.raised", "wrench.and.screwdriver", "info.circle" };
    for (int i = 0; i < names.size(); ++i)
        QTest::newRow(qPrintable(names.at(i))) << i << names.at(i) << titles.at(i) << symbols.at(i);
}

// The sidebar's rows in order, each with its title and a symbol the icon table knows.
void TestSettingsView::panes()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, symbol);

    // The count is checked before the lookup, which keeps rows 0 to 12 in range for at(), and
    // makes a pane missing from the table show up as a wrong count.
    QCOMPARE(int(allCases<SettingsPane>().size()), 13);
    const SettingsPane pane = allCases<SettingsPane>().at(row);
    QCOMPARE(toString(pane), name);
    // With the line above, this proves the round trip: pane to name and the same name back to the
    // same pane.
    QVERIFY(fromString<SettingsPane>(name) == std::optional(pane));
    QCOMPARE(SettingsPanes::title(pane), title);
    QCOMPARE(SettingsPanes::symbol(pane), symbol);
    QVERIFY(Symbol::exists(symbol));

    SettingsView view(*m_model);
    QCOMPARE(view.sidebar()->count(), 13);
    QCOMPARE(view.sidebar()->item(row)->text(), title);
    // A page has to exist for panes that are not shown as well. The model still stands at General
    // here, so for rows 1 to 12 this asks for the page of a pane nobody has opened.
    QVERIFY(view.page(pane));
}

void TestSettingsView::namesMatchExactly_data()
{
    // Near misses for the name lookup. The real names are lower case with no spaces, so "Focus"
    // and "Privacy" fail on one letter's case and " focus" on its leading space.
    QTest::addColumn<QString>("name");
    QTest::newRow("capitalised") << QStringLiteral("Focus");
    QTest::newRow("empty") << QString();
    QTest::newRow("spaced") << QStringLiteral(" focus");
    QTest::newRow("title of another") << QStringLiteral("Privacy");
}

void TestSettingsView::namesMatchExactly()
{
    QFETCH(QString, name);
    // A miss has to come back empty and not as some default pane, so that the caller can tell an
    // unknown name from General.
    QVERIFY(fromString<SettingsPane>(name) == std::nullopt);
}

void TestSettingsView::aFreshModelShowsGeneral()
{
    // The model really holds General from the start. That differs from holding no pane, which the
    // view also shows as General and which aPaneStaysSelected covers.
    QVERIFY(m_model->settingsPane() == std::optional(SettingsPane::general));
    SettingsView view(*m_model);
    QVERIFY(view.shownPane() == SettingsPane::general);
    QCOMPARE(view.shownTitle(), QStringLiteral("General"));
    QCOMPARE(view.sidebar()->currentRow(), 0);
    // Qt keeps the current row and the selection apart: a row can be current without being lit.
    // Both are checked for that reason.
    QCOMPARE(view.sidebar()->selectedItems().size(), 1);
}

void TestSettingsView::theSidebarFollowsTheModel_data()
{
    QTest::addColumn<int>("pane");
    QTest::addColumn<QString>("title");
    QTest::newRow("privacy") << int(SettingsPane::privacy) << QStringLiteral("Privacy");
    QTest::newRow("about, the last") << int(SettingsPane::about) << QStringLiteral("About");
    QTest::newRow("shortcuts") << int(SettingsPane::shortcuts) << QStringLiteral("Shortcuts");
}

// Set from anywhere, with the window up or not, the sidebar and the detail move with it.
void TestSettingsView::theSidebarFollowsTheModel()
{
    QFETCH(int, pane);
    QFETCH(QString, title);
    SettingsView view(*m_model);
    view.show();
    // This change reaches a view that is already built and shown. The second view further down
    // covers the other path, reading the pane from the model while being built.
    m_model->setSettingsPane(SettingsPane(pane));
    QVERIFY(view.shownPane() == SettingsPane(pane));
    QCOMPARE(view.shownTitle(), title);
    QCOMPARE(view.sidebar()->selectedItems().size(), 1);
    QCOMPARE(view.sidebar()->selectedItems().first()->text(), title);

    // A view built afterwards starts on the same pane.
    SettingsView later(*m_model);
    QVERIFY(later.shownPane() == SettingsPane(pane));
    // Compares a row number with an enum value, so it also holds the two numberings together:
    // Privacy is 10 in both.
    QCOMPARE(later.sidebar()->currentRow(), pane);
}

void TestSettingsView::aClickChoosesThePane()
{
    SettingsView view(*m_model);
    view.resize(780, 580);
    view.show();
    // The click is aimed by the list's geometry, so the window has to be up and its rows laid out
    // before the row's rectangle is asked for.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy changes(m_model, &AppModel::settingsPaneChanged);
    QListWidget *sidebar = view.sidebar();
    const QRect row = sidebar->visualItemRect(sidebar->item(int(SettingsPane::workday)));
    // An item view takes its mouse events on the viewport, and visualItemRect answers in viewport
    // coordinates. The same point sent to the list itself could land elsewhere because of its
    // frame.
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, row.center());
    QVERIFY(m_model->settingsPane() == std::optional(SettingsPane::workday));
    // One click makes one change. If the view's answer to the model's signal wrote the pane back
    // as a new change, the count would be 2.
    QCOMPARE(changes.size(), 1);
    QVERIFY(view.shownPane() == SettingsPane::workday);

    // The keyboard moves it too.
    sidebar->setFocus();
    // Key events go to the list itself, unlike the click. Down moves from row 4, Workday, to row
    // 5, Coaching.
    QTest::keyClick(sidebar, Qt::Key_Down);
    QVERIFY(m_model->settingsPane() == std::optional(SettingsPane::coaching));
    QCOMPARE(view.shownTitle(), QStringLiteral("Coaching"));
}

void TestSettingsView::everyWayOfChoosingARowShowsItsPane_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("from");
    // The target must not be the last pane, since the test ends by pressing Down and expecting to
    // + 1. Advanced, 11, leaves room for About, 12.
    QTest::addColumn<int>("to");
    // A click and a screen reader's actions on the row; the arrow keys go on from there.
    for (const char *how : { "click", "toggle", "every action" }) {
        QTest::newRow(qPrintable(QLatin1String(how) + QStringLiteral(", to Advanced")))
            << how << int(SettingsPane::general) << int(SettingsPane::advanced);
        QTest::newRow(qPrintable(QLatin1String(how) + QStringLiteral(", to Coaching")))
            << how << int(SettingsPane::general) << int(SettingsPane::coaching);
        // Starts from Extras because from and to have to differ: the test checks that the old row
        // is no longer selected while the new one is.
        QTest::newRow(qPrintable(QLatin1String(how) + QStringLiteral(", back to General")))
            << how << int(SettingsPane::extras) << int(SettingsPane::general);
    }
}

// Builds the list of ways from the data row, then takes them one at a time, going back to the old
// pane before each. The model, the view, the selection, the current row and the accessible states
// are compared after each way, and a single arrow key closes the test.
void TestSettingsView::everyWayOfChoosingARowShowsItsPane()
{
    QFETCH(QString, how);
    QFETCH(int, from);
    QFETCH(int, to);
    m_model->setSettingsPane(SettingsPane(from));
    SettingsView view(*m_model);
    view.resize(780, 580);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QListWidget *sidebar = view.sidebar();

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(sidebar);
    QVERIFY(list);
    // Accessible children are asked for by index. Comparing the child's name with the item's text
    // confirms that child number to really is sidebar row to.
    QAccessibleInterface *row = list->child(to);
    QVERIFY(row);
    QCOMPARE(row->text(QAccessible::Name), sidebar->item(to)->text());
    QAccessibleActionInterface *actions = row->actionInterface();
    const QStringList offered = actions ? actions->actionNames() : QStringList();
    QStringList ways;
    if (how == QLatin1String("click"))
        ways << how;
    else if (how == QLatin1String("toggle"))
        ways << QAccessibleActionInterface::toggleAction();
    else
        ways = offered;
    // Without this, a row that offers no accessible actions would leave the "every action" case
    // with an empty loop, and the test would pass having tried nothing.
    QVERIFY(!ways.isEmpty());
    for (const QString &way : ways) {
        // Back to the old pane before each way, so that one way's success cannot hide the failure
        // of the next.
        m_model->setSettingsPane(SettingsPane(from));
        if (way == QLatin1String("click")) {
            QTest::mouseClick(
                sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(sidebar->item(to)).center());
        } else {
            // When the row has no action interface the offered list is empty, so this stops the
            // test before the next line would use a null interface. The message lists what was on
            // offer.
            QVERIFY2(offered.contains(way), qPrintable(offered.join(QLatin1Char(','))));
            list->child(to)->actionInterface()->doAction(way);
        }
        QVERIFY2(m_model->settingsPane() == std::optional(SettingsPane(to)), qPrintable(way));
        QVERIFY2(view.shownPane() == SettingsPane(to), qPrintable(way));
        // The chosen row alone is lit, and is where the arrow keys go on from.
        QCOMPARE(sidebar->selectedItems().size(), 1);
        QCOMPARE(sidebar->selectedItems().first(), sidebar->item(to));
        QCOMPARE(sidebar->currentRow(), to);
        QVERIFY(list->child(to)->state().selected);
        // Assistive software reads these states and not the list's selection model, so the old row
        // has to have lost its state there too.
        QVERIFY(!list->child(from)->state().selected);
    }
    sidebar->setFocus();
    QTest::keyClick(sidebar, Qt::Key_Down);
    // From Coaching, 5, the key has to reach Buddies, 6. A keyboard position left on the old row
    // would give that row's neighbour instead.
    QVERIFY(m_model->settingsPane() == std::optional(SettingsPane(to + 1)));
    QVERIFY(view.shownPane() == SettingsPane(to + 1));
}

void TestSettingsView::aPaneStaysSelected()
{
    m_model->setSettingsPane(SettingsPane::extras);
    SettingsView view(*m_model);
    view.resize(780, 580);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QListWidget *sidebar = view.sidebar();
    // A click below the last row keeps Extras chosen, shown and lit.
    const QRect last = sidebar->visualItemRect(sidebar->item(sidebar->count() - 1));
    // The click needs bare viewport under the list. With a last row ending at 400 the click lands
    // at 420, so the viewport has to be taller than that, or the click would fall outside it.
    QVERIFY(last.bottom() + 20 < sidebar->viewport()->height());
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 20));
    QVERIFY(m_model->settingsPane() == std::optional(SettingsPane::extras));
    QVERIFY(view.shownPane() == SettingsPane::extras);
    QCOMPARE(sidebar->selectedItems().size(), 1);
    QCOMPARE(sidebar->selectedItems().first()->text(), QStringLiteral("Extras"));
    // Takes the selection away from code, as no click can here. The view has to light the row
    // again at once, since no events are run before the next check.
    sidebar->clearSelection();
    QCOMPARE(sidebar->selectedItems().size(), 1);
    QVERIFY(m_model->settingsPane() == std::optional(SettingsPane::extras));

    // Nothing chosen in the model shows General with its row lit.
    m_model->setSettingsPane(std::nullopt);
    // The model's pane is optional, and the view turns an empty one into General, so a row is lit
    // even then.
    QVERIFY(view.shownPane() == SettingsPane::general);
    QCOMPARE(sidebar->selectedItems().size(), 1);
    QCOMPARE(sidebar->selectedItems().first()->text(), QStringLiteral("General"));
}

void TestSettingsView::theTitleBarNamesThePane()
{
    // Declared before the view so that it is destroyed after it. The other way round, the window
    // would try to delete a child that lives on the stack. The title is read from this window,
    // since the view is only a widget inside it.
    QWidget window;
    SettingsView view(*m_model, &window);
    QCOMPARE(window.windowTitle(), QStringLiteral("General"));
    m_model->setSettingsPane(SettingsPane::workday);
    QCOMPARE(window.windowTitle(), QStringLiteral("Workday"));
    m_model->setSettingsPane(SettingsPane::about);
    QCOMPARE(window.windowTitle(), QStringLiteral("About"));
}

void TestSettingsView::sizes()
{
    SettingsView view(*m_model);
    QCOMPARE(view.minimumSize(), QSize(740, 540));
    view.resize(1000, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Before anyone moves the divider the sidebar has its ideal width, and the extra room of the
    // 1000 wide view goes to the detail.
    QCOMPARE(view.sidebar()->width(), SettingsView::sidebarIdeal);
    // Dragging the divider stops at the sidebar's bounds.
    auto *split = view.findChild<QSplitter *>();
    QVERIFY(split);
    // The splitter holds a widget within its minimum and maximum width when sizes are set. Asking
    // for 400 ends at the maximum, and asking for 50 below ends at the minimum.
    split->setSizes({ 400, 600 });
    QCOMPARE(view.sidebar()->width(), SettingsView::sidebarMaximum);
    split->setSizes({ 50, 950 });
    QCOMPARE(view.sidebar()->width(), SettingsView::sidebarMinimum);
}

// Only the shown pane has a form, and coming back to a pane builds it anew, so nothing typed or
// shown for the moment outlives leaving the pane.
void TestSettingsView::eachShowingBuildsAFreshForm()
{
    SettingsView view(*m_model);
    // A QPointer turns null when its object is deleted, which lets the test see later that the
    // form is gone and not merely hidden.
    QPointer<QWidget> general = view.form();
    QVERIFY(general);
    // The class is read from the meta-object, so this test needs no header of the pane's own.
    QCOMPARE(general->metaObject()->className(), "GeneralPane");
    QVERIFY(view.page(SettingsPane::general)->isAncestorOf(general));

    m_model->setSettingsPane(SettingsPane::focus);
    QCOMPARE(view.form()->metaObject()->className(), "FocusPane");
    QVERIFY(view.page(SettingsPane::focus)->isAncestorOf(view.form()));
    // Objects given to deleteLater go when the event loop gets round to them, and none runs here.
    // Sending the deferred deletes by hand gives an old form its chance to go before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(general.isNull());

    // Choosing the shown pane again keeps its form.
    QPointer<QWidget> focus = view.form();
    // Chosen again from both sides, the model and the sidebar. Neither may count as leaving the
    // pane.
    m_model->setSettingsPane(SettingsPane::focus);
    view.sidebar()->setCurrentRow(int(SettingsPane::focus));
    QCOMPARE(view.form(), focus.data());

    // Away and back: a new form.
    m_model->setSettingsPane(SettingsPane::general);
    m_model->setSettingsPane(SettingsPane::focus);
    QCOMPARE(view.form()->metaObject()->className(), "FocusPane");
    // The old pointer is null if that form is already deleted, or still holds the address it
    // occupies while waiting for deletion. A new form differs from it in both cases.
    QVERIFY(view.form() != focus.data());
}

void TestSettingsView::theKeyboardIsAlwaysOnScreen_data()
{
    QTest::addColumn<bool>("back");
    // Both rows leave the form at the end away from the control the key goes to, so a form that
    // did not scroll would fail.
    QTest::addColumn<bool>("scrolledDown");
    // Tab from the sidebar comes to the form's first control, Shift+Tab to its last, whichever
    // end the form was left scrolled to.
    QTest::newRow("Tab, left at the bottom") << false << true;
    QTest::newRow("Shift+Tab, left at the top") << true << false;
}

// The keyboard coming into a long form from outside its scroll area (from the sidebar, wrapping
// round) scrolls the form to the control that has it, as Tab inside the form does.
void TestSettingsView::theKeyboardIsAlwaysOnScreen()
{
    QFETCH(bool, back);
    QFETCH(bool, scrolledDown);
    m_model->setSettingsPane(SettingsPane::focus);
    SettingsView view(*m_model);
    // At its smallest the view leaves the form the least height, which is what makes it overflow
    // and gives the scroll bar a range.
    view.resize(SettingsView::minimumWidth, SettingsView::minimumHeight);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // focusWidget and hasFocus look at the active window, so the view has to be active before
    // either is asked.
    QApplication::setActiveWindow(&view);
    // Searched for by object name inside the Focus page alone, so a scroll area of another page
    // cannot be picked up.
    auto *scroll = view.page(SettingsPane::focus)->findChild<QScrollArea *>(QStringLiteral("paneScroll"));
    QVERIFY(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    // The form is longer than the window.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(scrolledDown ? bar->maximum() : 0);

    // Focus is put on the sidebar as a click would do it, so that the Tab sent below is the first
    // keyboard move of the test.
    view.sidebar()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(view.sidebar()->hasFocus());
    QTest::keyClick(view.sidebar(), Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    QWidget *keyboard = QApplication::focusWidget();
    QVERIFY(keyboard);
    QVERIFY2(view.form()->isAncestorOf(keyboard), keyboard->metaObject()->className());
    // The control's rectangle in the viewport's coordinates, where the visible part starts at 0. A
    // control at y -30 is partly above the top edge, and contains() then fails, since the whole
    // control has to be in view.
    const QRect where(keyboard->mapTo(scroll->viewport(), QPoint(0, 0)), keyboard->size());
    QVERIFY2(scroll->viewport()->rect().contains(where),
        qPrintable(QStringLiteral("%1 \"%2\" at y %3, the pane 0 to %4")
                       .arg(QString::fromLatin1(keyboard->metaObject()->className()), keyboard->accessibleName())
                       .arg(where.y())
                       .arg(scroll->viewport()->height())));
}

// With Q_OBJECT in a .cpp file, the .moc file has to be included after the class, or the
// meta-object is missing at link time.
QTEST_MAIN(TestSettingsView)
#include "TestSettingsView.moc"
