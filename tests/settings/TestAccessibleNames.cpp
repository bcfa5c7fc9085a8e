// Every screen, walked the way a screen reader walks it: each control the user can reach has a
// name, and no two controls of one screen share a name; nothing inside a screen reads as a window
// of its own (a reader judges a control by the nearest one), and no text read out holds a "·",
// which a reader says as "middle dot". The screens are the settings panes, the onboarding, every
// page and phase of the popover, and every card of the floating panels.

#include "companion/views/AccessibleWindows.h"
#include "companion/views/Environment.h"
#include "engine/EngineFakes.h"
#include "panels/CardAccessibility.h"
#include "panels/PanelCoordinator.h"
#include "popover/PopoverRoot.h"
#include "settings/OnboardingView.h"
#include "settings/SettingsView.h"
#include "storage/Achievement.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

#include "UserActions.h"

#include <QAccessible>
#include <QLabel>
#include <QMap>
#include <QScopeGuard>
#include <QTest>

namespace {

// The roles a user acts on.
bool interactive(QAccessible::Role role)
{
    // A role left out of this list is not compared for duplicate names. If a widget with such a
    // role takes Tab focus, the test still asks it for a name in its second pass.
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::List:
    case QAccessible::EditableText:
        return true;
    default:
        return false;
    }
}

// Makes the line a failure prints: the role's number, the class and object name, then the name in
// quotes. A nameless button called save gives 43 QPushButton#save "".
QString describeNamed(QAccessibleInterface *face)
{
    // Qt allows an interface without a QObject, as the cells of an item view have, so the class
    // part is built only where there is an object.
    const QObject *object = face->object();
    return QString::number(int(face->role())) + QLatin1Char(' ')
        + (object ? QString::fromLatin1(object->metaObject()->className()) + QLatin1Char('#') + object->objectName()
                  : QString())
        + QStringLiteral(" \"") + face->text(QAccessible::Name) + QLatin1Char('"');
}

// Every node under `face`, the hidden ones left out as a reader leaves them.
void everyNode(QAccessibleInterface *face, QList<QAccessibleInterface *> &nodes)
{
    // Walks depth first and puts a parent before its children. `face` itself is not added, and the
    // nodes are appended, so the caller passes an empty list.
    for (int i = 0; i < face->childCount(); ++i) {
        // child() may return null for a valid index, so that is tested before state(). An
        // invisible child is skipped with its whole subtree, because the recursion below is not
        // reached for it.
        QAccessibleInterface *child = face->child(i);
        if (!child || child->state().invisible)
            continue;
        nodes << child;
        everyNode(child, nodes);
    }
}

// The roles a screen reader takes for a window.
bool windowLike(QAccessible::Role role)
{
    return role == QAccessible::Window || role == QAccessible::Dialog || role == QAccessible::AlertMessage
        || role == QAccessible::Border;
}

} // namespace

// One test slot runs over a table of screens. Each row names its screen as "kind:which" and the
// slot builds that screen, shows it and checks its accessibility tree. Qt Test calls init and
// cleanup around every row, so the settings, jar entries or session of one row do not reach the
// next.
class TestAccessibleNames : public QObject
{
    Q_OBJECT

private slots:
    // As main does, before any window is made.
    void initTestCase() { exposeWindowsToAccessibility(); }
    void init();
    void cleanup();
    void everyControlHasItsOwnName_data();
    void everyControlHasItsOwnName();

private:
    // The model is taken from the rig, so m_model is for use only between init and cleanup.
    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
};

void TestAccessibleNames::init()
{
    m_rig = std::make_unique<ModelRig>();
    m_model = &m_rig->build();
}

// Runs after the test slot has returned, so the views and panels, which are locals there and refer
// to the model, are gone before the rig is.
void TestAccessibleNames::cleanup()
{
    m_rig.reset();
}

// The text after the colon is read back in the test by fromString, toInt or a lookup by name, so
// it has to be spelled exactly as those expect. The row's title is only for the report.
void TestAccessibleNames::everyControlHasItsOwnName_data()
{
    QTest::addColumn<QString>("screen");
    // Full coach: every feature on, so every control the panes hide behind a switch shows.
    QTest::addColumn<bool>("coach");
    // The panes come from allCases, so a pane added there gets its two rows, plain and full coach,
    // with no change here.
    for (SettingsPane pane : allCases<SettingsPane>()) {
        const QString name = QStringLiteral("settings:") + toString(pane);
        QTest::newRow(qPrintable(QStringLiteral("settings ") + toString(pane))) << name << false;
        QTest::newRow(qPrintable(QStringLiteral("settings ") + toString(pane) + QStringLiteral(", full coach")))
            << name << true;
    }
    // The title counts from one and the data from zero: "onboarding step 4" carries
    // "onboarding:3", the same step that the row after this loop repeats with full coach.
    for (int step = 0; step < 5; ++step)
        QTest::newRow(qPrintable(QStringLiteral("onboarding step ") + QString::number(step + 1)))
            << (QStringLiteral("onboarding:") + QString::number(step)) << false;
    QTest::newRow("mode step, full coach") << QStringLiteral("onboarding:3") << true;
    for (const bool coach : { false, true }) {
        const char *with = coach ? ", full coach" : "";
        QTest::newRow(qPrintable(QStringLiteral("popover start") + QLatin1String(with)))
            << QStringLiteral("popover:main") << coach;
        QTest::newRow(qPrintable(QStringLiteral("popover jar") + QLatin1String(with)))
            << QStringLiteral("popover:later") << coach;
        QTest::newRow(qPrintable(QStringLiteral("popover today") + QLatin1String(with)))
            << QStringLiteral("popover:today") << coach;
    }
    QTest::newRow("popover plan, full coach") << QStringLiteral("popover:plan") << true;
    for (const char *route : { "patterns", "receipt", "trophies", "buddies" }) {
        QTest::newRow(qPrintable(QStringLiteral("popover ") + QLatin1String(route)))
            << (QStringLiteral("popover:") + QLatin1String(route)) << true;
    }
    // These words are also compared with toString of the model's phase once the session is set up,
    // so they must match its spelling.
    for (const char *phase : { "focus", "complete", "rest" }) {
        QTest::newRow(qPrintable(QStringLiteral("popover in ") + QLatin1String(phase)))
            << (QStringLiteral("phase:") + QLatin1String(phase)) << true;
    }
    for (InterventionKind kind : allCases<InterventionKind>()) {
        QTest::newRow(qPrintable(QStringLiteral("card ") + toString(kind)))
            << (QStringLiteral("intervention:") + toString(kind)) << true;
    }
    for (const char *prompt : { "reminder1", "reminder2", "reminder3", "sessionDone", "breakOver" }) {
        QTest::newRow(qPrintable(QStringLiteral("break card ") + QLatin1String(prompt)))
            << (QStringLiteral("break:") + QLatin1String(prompt)) << true;
    }
    // Each name here needs a key of the same spelling in nudgeNamed.
    for (const char *nudge : { "morning", "offer", "driftCheck", "checkIn", "stuck", "jarAtBreak", "calendarStarted",
             "achievement", "guest", "paperclipLetter", "paperclipFound", "endOfDay" }) {
        QTest::newRow(qPrintable(QStringLiteral("nudge card ") + QLatin1String(nudge)))
            << (QStringLiteral("nudge:") + QLatin1String(nudge)) << true;
    }
}

namespace {

// Gives the sample nudge for a row. The whole map is made on each call, and value() returns a
// default NudgeKind for a key it lacks, so a new row needs its entry here too.
NudgeKind nudgeNamed(const QString &name)
{
    // Counted from the present, so the calendar nudge gets a time one hour ahead whenever the test
    // runs.
    const QDateTime soon = QDateTime::currentDateTimeUtc().addSecs(3600);
    const QMap<QString, NudgeKind> kinds {
        { QStringLiteral("morning"), NudgeKind::morning() },
        { QStringLiteral("offer"), NudgeKind::offer(TaskGuess { QStringLiteral("Budget"), false, std::nullopt }) },
        { QStringLiteral("driftCheck"), NudgeKind::driftCheck(QStringLiteral("YouTube")) },
        { QStringLiteral("checkIn"), NudgeKind::checkIn(QStringLiteral("Budget"), 10) },
        { QStringLiteral("stuck"), NudgeKind::stuck(20) },
        { QStringLiteral("jarAtBreak"), NudgeKind::jarAtBreak(2) },
        { QStringLiteral("calendarStarted"), NudgeKind::calendarStarted(QStringLiteral("Deep work"), soon) },
        { QStringLiteral("achievement"), NudgeKind::achievement(Achievement::all().first().id, std::nullopt) },
        { QStringLiteral("guest"),
            NudgeKind::guest(GuestVisit { Guest::paperclip, QStringLiteral("Hello"), QStringLiteral("Just passing.") }) },
        { QStringLiteral("paperclipLetter"), NudgeKind::paperclip(PaperclipTip::letter) },
        { QStringLiteral("paperclipFound"), NudgeKind::paperclip(PaperclipTip::found) },
        { QStringLiteral("endOfDay"), NudgeKind::endOfDay() },
    };
    return kinds.value(name);
}

BreakPrompt promptNamed(const QString &name)
{
    if (name == QLatin1String("sessionDone"))
        return BreakPrompt::sessionDone();
    if (name == QLatin1String("breakOver"))
        return BreakPrompt::breakOver();
    // The last character is the reminder's number: "reminder2" gives reminder(2, 50). Only one
    // digit is read, so a tenth reminder would come out as 0.
    return BreakPrompt::reminder(name.right(1).toInt(), 50);
}

} // namespace

// Builds and shows the screen, then gathers the offenders of each kind in lists and checks those
// lists afterwards, so that a failing row names all the controls of that kind and not just the
// first.
void TestAccessibleNames::everyControlHasItsOwnName()
{
    QFETCH(QString, screen);
    QFETCH(bool, coach);
    // Applied before any view is made, so the view is built with the coach settings already in
    // force.
    if (coach)
        m_model->settings().apply(UsagePreset::coach);
    const QString kind = screen.section(QLatin1Char(':'), 0, 0);
    // Everything after the first colon: "popover:later" splits into "popover" and "later".
    const QString which = screen.section(QLatin1Char(':'), 1);
    std::unique_ptr<QWidget> owned;
    // The cards live in the panels of a coordinator, shown as the model shows them.
    std::unique_ptr<PanelCoordinator> panels;
    // Does not own the widget. It points either into `owned` or to a panel of the coordinator, and
    // both outlive its use in this function.
    QWidget *shown = nullptr;
    if (kind == QLatin1String("settings")) {
        m_model->setSettingsPane(*fromString<SettingsPane>(which));
        auto view = std::make_unique<SettingsView>(*m_model);
        zyEnvironment(view.get(), *m_model);
        view->resize(780, 580);
        owned = std::move(view);
    } else if (kind == QLatin1String("onboarding")) {
        // The onboarding is only looked at and never finished, so its callback does nothing.
        auto view = std::make_unique<OnboardingView>(
            *m_model, [] {}, which.toInt());
        zyEnvironment(view.get(), *m_model);
        owned = std::move(view);
    } else if (kind == QLatin1String("popover") || kind == QLatin1String("phase")) {
        // Two entries rather than one, because controls repeated for each entry can only clash in
        // name when there is a second entry.
        m_model->jar().add(QStringLiteral("check new Raspberry Pi board"));
        m_model->jar().add(QStringLiteral("reply to Sam"));
        m_model->plan().add(QStringLiteral("Budget"), 25, std::nullopt);
        if (kind == QLatin1String("phase")) {
            // Every phase row begins with a running session. "focus" stops there, "complete" ends
            // the session and "rest" goes on to a break.
            m_model->startSession(QStringLiteral("Budget"), 25, std::nullopt, std::nullopt, SessionOrigin::typed,
                std::nullopt);
            if (which == QLatin1String("complete"))
                m_model->endSession(true);
            else if (which == QLatin1String("rest"))
                m_model->startBreak();
            // Confirms that the model got to the phase before the popover is drawn, so a row
            // cannot pass on the wrong screen.
            QCOMPARE(QString(toString(m_model->phase())), which);
        } else {
            m_model->setRoute(*fromString<Route>(which));
        }
        auto root = std::make_unique<PopoverRoot>();
        zyEnvironment(root.get(), *m_model);
        root->adjustSize();
        owned = std::move(root);
    } else {
        panels = std::make_unique<PanelCoordinator>(*m_model);
        // Must come before the calls below that present a card through the model, so that the
        // model has a coordinator to show it with.
        m_model->setPanels(panels.get());
        PanelCoordinator::Which panel = PanelCoordinator::Which::nudge;
        if (kind == QLatin1String("intervention")) {
            const InterventionKind card = *fromString<InterventionKind>(which);
            // The intervention is put into the model by hand and the coordinator is asked for it
            // directly, while the break and nudge cards are raised by a single call on the model.
            m_model->setIntervention(card);
            m_model->setShownIntervention(card);
            panels->showIntervention();
            panel = PanelCoordinator::Which::intervention;
        } else if (kind == QLatin1String("break")) {
            m_model->presentBreakPrompt(promptNamed(which));
            panel = PanelCoordinator::Which::breakPrompt;
        } else {
            m_model->showNudge(nudgeNamed(which));
        }
        shown = panels->panel(panel);
        QVERIFY(shown);
    }
    if (!shown)
        shown = owned.get();
    // Declared after `panels`, so it runs before the coordinator is destroyed and the model is not
    // left pointing at it. It also runs when a failed check below returns early.
    const auto unlink = qScopeGuard([this] { m_model->setPanels(nullptr); });
    // Has to come before the tree is read: widgets of a window that is not shown report themselves
    // invisible, and everyNode would leave them out and find nothing to complain about.
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    QAccessibleInterface *top = QAccessible::queryAccessibleInterface(shown);
    if (panels) {
        // A card is a notification that says what the card says.
        QCOMPARE(top->role(), QAccessible::Notification);
        QVERIFY(!top->text(QAccessible::Name).isEmpty());
        QCOMPARE(top->text(QAccessible::Name), CardAccessibility::textOf(shown));
    }
    QList<QAccessibleInterface *> controls;
    // With no controls the name checks below would pass without having looked at anything, so an
    // empty list is a failure for every screen that is not a card.
    reachableControls(top, [](QAccessibleInterface *face) { return interactive(face->role()); }, controls);
    // A card may ask nothing (a trophy's card only tells).
    QVERIFY(panels || !controls.isEmpty());
    QStringList unnamed;
    QMap<QString, QStringList> byName;
    for (QAccessibleInterface *face : controls) {
        // Trimmed, so a name of blanks counts as none and "Save " clashes with "Save". Case still
        // tells names apart.
        const QString name = face->text(QAccessible::Name).trimmed();
        // A list box is called by the value it shows (Qt does so on Linux, for the accessibility
        // bus): its name is the label that labels it, and without one it is as good as unnamed.
        const bool byValue = face->role() == QAccessible::ComboBox && name == face->text(QAccessible::Value).trimmed()
            && face->relations(QAccessible::Label).isEmpty();
        // Nameless controls stay out of byName, so two of them are reported as unnamed and not as
        // named alike as well.
        if (name.isEmpty() || byValue)
            unnamed << describeNamed(face);
        else
            byName[name] << describeNamed(face);
    }
    QStringList twice;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        if (it.value().size() > 1)
            twice << it.value().join(QStringLiteral(" | "));
    }
    // Whatever Tab stops on says what it is, whatever its role.
    for (QWidget *stop : shown->findChildren<QWidget *>()) {
        // Passes over what Tab does not stop on: widgets hidden within the screen, disabled ones,
        // and those that hand their focus to a proxy. StrongFocus contains the TabFocus bit and is
        // kept, while ClickFocus does not and is skipped.
        if (!stop->isVisibleTo(shown) || !stop->isEnabled() || !(stop->focusPolicy() & Qt::TabFocus)
            || stop->focusProxy())
            continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(stop);
        // Controls gathered above have been judged already, so they are left out here and not
        // reported twice.
        if (face && !controls.contains(face) && face->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("Tab stop ") + describeNamed(face);
    }
    // The settings are panes chosen in the sidebar: no text sends the user to a "tab", and none
    // reads as a note of the developer's.
    if (kind == QLatin1String("settings")) {
        // findChildren does not look at visibility, so labels that are hidden at the moment are
        // checked too.
        for (const QLabel *label : shown->findChildren<QLabel *>()) {
            for (SettingsPane pane : allCases<SettingsPane>()) {
                QVERIFY2(!label->text().contains(SettingsPanes::title(pane) + QStringLiteral(" tab")),
                    qPrintable(label->text()));
            }
            QVERIFY2(!label->text().contains(QStringLiteral("Not built")), qPrintable(label->text()));
        }
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("unnamed: ") + unnamed.join(QStringLiteral("; "))));
    QVERIFY2(twice.isEmpty(), qPrintable(QStringLiteral("named alike: ") + twice.join(QStringLiteral("; "))));

    // The walk starts below `top`, so the screen may be a window itself and only what lies inside
    // it is judged.
    QList<QAccessibleInterface *> nodes;
    everyNode(top, nodes);
    QStringList framed;
    QStringList dotted;
    for (QAccessibleInterface *face : nodes) {
        if (windowLike(face->role()))
            framed << describeNamed(face);
        // Each of the three texts is tested by itself, so one node can be listed up to three
        // times, each time with the text that holds the dot.
        for (QAccessible::Text text : { QAccessible::Name, QAccessible::Description, QAccessible::Value }) {
            if (face->text(text).contains(QChar(0x00B7)))
                dotted << describeNamed(face) + QStringLiteral(" [") + face->text(text) + QLatin1Char(']');
        }
    }
    QVERIFY2(framed.isEmpty(), qPrintable(QStringLiteral("a window inside: ") + framed.join(QStringLiteral("; "))));
    QVERIFY2(dotted.isEmpty(), qPrintable(QStringLiteral("read with a dot: ") + dotted.join(QStringLiteral("; "))));
}

// Makes the application object before initTestCase runs. The moc file is included after it because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestAccessibleNames)
#include "TestAccessibleNames.moc"
