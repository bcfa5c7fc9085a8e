#include "settings/SettingsView.h"

#include "companion/views/Symbol.h"
#include "engine/EngineFakes.h"

#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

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
    void aPaneStaysSelected();
    void theTitleBarNamesThePane();
    void sizes();
    void eachShowingBuildsAFreshForm();

private:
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

    QCOMPARE(int(allCases<SettingsPane>().size()), 13);
    const SettingsPane pane = allCases<SettingsPane>().at(row);
    QCOMPARE(toString(pane), name);
    QVERIFY(fromString<SettingsPane>(name) == std::optional(pane));
    QCOMPARE(SettingsPanes::title(pane), title);
    QCOMPARE(SettingsPanes::symbol(pane), symbol);
    QVERIFY(Symbol::exists(symbol));

    SettingsView view(*m_model);
    QCOMPARE(view.sidebar()->count(), 13);
    QCOMPARE(view.sidebar()->item(row)->text(), title);
    QVERIFY(view.page(pane));
}

void TestSettingsView::namesMatchExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("capitalised") << QStringLiteral("Focus");
    QTest::newRow("empty") << QString();
    QTest::newRow("spaced") << QStringLiteral(" focus");
    QTest::newRow("title of another") << QStringLiteral("Privacy");
}

void TestSettingsView::namesMatchExactly()
{
    QFETCH(QString, name);
    QVERIFY(fromString<SettingsPane>(name) == std::nullopt);
}

void TestSettingsView::aFreshModelShowsGeneral()
{
    QVERIFY(m_model->settingsPane() == std::optional(SettingsPane::general));
    SettingsView view(*m_model);
    QVERIFY(view.shownPane() == SettingsPane::general);
    QCOMPARE(view.shownTitle(), QStringLiteral("General"));
    QCOMPARE(view.sidebar()->currentRow(), 0);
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
    m_model->setSettingsPane(SettingsPane(pane));
    QVERIFY(view.shownPane() == SettingsPane(pane));
    QCOMPARE(view.shownTitle(), title);
    QCOMPARE(view.sidebar()->selectedItems().size(), 1);
    QCOMPARE(view.sidebar()->selectedItems().first()->text(), title);

    // A view built afterwards starts on the same pane.
    SettingsView later(*m_model);
    QVERIFY(later.shownPane() == SettingsPane(pane));
    QCOMPARE(later.sidebar()->currentRow(), pane);
}

void TestSettingsView::aClickChoosesThePane()
{
    SettingsView view(*m_model);
    view.resize(780, 580);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy changes(m_model, &AppModel::settingsPaneChanged);
    QListWidget *sidebar = view.sidebar();
    const QRect row = sidebar->visualItemRect(sidebar->item(int(SettingsPane::workday)));
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, row.center());
    QVERIFY(m_model->settingsPane() == std::optional(SettingsPane::workday));
    QCOMPARE(changes.size(), 1);
    QVERIFY(view.shownPane() == SettingsPane::workday);

    // The keyboard moves it too.
    sidebar->setFocus();
    QTest::keyClick(sidebar, Qt::Key_Down);
    QVERIFY(m_model->settingsPane() == std::optional(SettingsPane::coaching));
    QCOMPARE(view.shownTitle(), QStringLiteral("Coaching"));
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
    QVERIFY(last.bottom() + 20 < sidebar->viewport()->height());
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 20));
    QVERIFY(m_model->settingsPane() == std::optional(SettingsPane::extras));
    QVERIFY(view.shownPane() == SettingsPane::extras);
    QCOMPARE(sidebar->selectedItems().size(), 1);
    QCOMPARE(sidebar->selectedItems().first()->text(), QStringLiteral("Extras"));
    sidebar->clearSelection();
    QCOMPARE(sidebar->selectedItems().size(), 1);
    QVERIFY(m_model->settingsPane() == std::optional(SettingsPane::extras));

    // Nothing chosen in the model shows General with its row lit.
    m_model->setSettingsPane(std::nullopt);
    QVERIFY(view.shownPane() == SettingsPane::general);
    QCOMPARE(sidebar->selectedItems().size(), 1);
    QCOMPARE(sidebar->selectedItems().first()->text(), QStringLiteral("General"));
}

void TestSettingsView::theTitleBarNamesThePane()
{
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
    QCOMPARE(view.sidebar()->width(), SettingsView::sidebarIdeal);
    // Dragging the divider stops at the sidebar's bounds.
    auto *split = view.findChild<QSplitter *>();
    QVERIFY(split);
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
    QPointer<QWidget> general = view.form();
    QVERIFY(general);
    QCOMPARE(general->metaObject()->className(), "GeneralPane");
    QVERIFY(view.page(SettingsPane::general)->isAncestorOf(general));

    m_model->setSettingsPane(SettingsPane::focus);
    QCOMPARE(view.form()->metaObject()->className(), "FocusPane");
    QVERIFY(view.page(SettingsPane::focus)->isAncestorOf(view.form()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(general.isNull());

    // Choosing the shown pane again keeps its form.
    QPointer<QWidget> focus = view.form();
    m_model->setSettingsPane(SettingsPane::focus);
    view.sidebar()->setCurrentRow(int(SettingsPane::focus));
    QCOMPARE(view.form(), focus.data());

    // Away and back: a new form.
    m_model->setSettingsPane(SettingsPane::general);
    m_model->setSettingsPane(SettingsPane::focus);
    QCOMPARE(view.form()->metaObject()->className(), "FocusPane");
    QVERIFY(view.form() != focus.data());
}

QTEST_MAIN(TestSettingsView)
#include "TestSettingsView.moc"
