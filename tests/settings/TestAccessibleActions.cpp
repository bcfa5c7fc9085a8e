// Every control of every screen, acted on each way a user can: with the pointer or the keyboard,
// and with each action its accessible face offers a screen reader, switch access or voice
// control. Every way must leave the same saved settings, the same drafts and the same screen.
// Each way is tried on a screen of its own, built afresh in a home of its own; a screen an
// action was not offered on is untouched, and the next way takes it.

#include "companion/views/Environment.h"
#include "engine/EngineFakes.h"
#include "platform/fake/FakeLoginItem.h"
#include "popover/PopoverRoot.h"
#include "settings/OnboardingView.h"
#include "settings/SettingsFacilities.h"
#include "settings/SettingsView.h"
#include "settings/StoredSettings.h"
#include "settings/VoicePane.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

#include "UserActions.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTableInterface>
#include <QAccessibleValueInterface>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMap>
#include <QTest>

namespace {

// One screen in a home of its own.
struct Screen
{
    std::unique_ptr<ModelRig> rig;
    AppModel *model = nullptr;
    std::unique_ptr<QWidget> shown;
};

// Starting at login, held in memory: a change of the real entry is written on a thread of its
// own, which would go on after its screen and home are gone.
FakeLoginItem &accessibleActionsLogin()
{
    static FakeLoginItem item;
    return item;
}

// "settings:<pane>", "onboarding:<step>" or "popover:<route>"; `coach` turns every feature on
// first, so the controls the panes hide behind a switch show, and adds a slot of allowed time.
std::unique_ptr<Screen> open(const QString &name, bool coach)
{
    auto screen = std::make_unique<Screen>();
    screen->rig = std::make_unique<ModelRig>();
    if (coach) {
        // Written as one file rather than setting by setting, each a write of its own: the
        // screen is built many times over.
        static const QByteArray coached = [] {
            ModelRig once;
            SettingsStore &settings = once.build().settings();
            settings.apply(UsagePreset::coach);
            // And a slot of allowed time, so its row shows.
            settings.setStoredAllowedWindowsOn(true);
            settings.setAllowedWindows({ AllowedWindow {
                QUuid::createUuid(), QStringLiteral("*"), QStringLiteral("Anything distracting"), 12 * 60, 13 * 60 } });
            QJsonObject stored = storedSettings(once);
            stored.remove(QStringLiteral("buddyID"));
            return QJsonDocument(stored).toJson();
        }();
        const QString path = screen->rig->defaults->filePath();
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(coached) != coached.size())
            return nullptr;
        file.close();
        screen->rig->defaults = std::make_unique<UserDefaults>(path);
    }
    // Off, as in a home of its own.
    accessibleActionsLogin().enabled = false;
    AppModel &model = screen->rig->build();
    screen->model = &model;
    const QString kind = name.section(QLatin1Char(':'), 0, 0);
    const QString which = name.section(QLatin1Char(':'), 1);
    if (kind == QLatin1String("settings")) {
        model.setSettingsPane(*fromString<SettingsPane>(which));
        auto view = std::make_unique<SettingsView>(model);
        zyEnvironment(view.get(), model);
        view->resize(780, 580);
        screen->shown = std::move(view);
    } else if (kind == QLatin1String("onboarding")) {
        auto view = std::make_unique<OnboardingView>(
            model, [] {}, which.toInt());
        zyEnvironment(view.get(), model);
        screen->shown = std::move(view);
    } else {
        model.jar().add(QStringLiteral("reply to Sam"));
        model.plan().add(QStringLiteral("Budget"), 25, std::nullopt);
        const QMap<QString, Route> routes { { QStringLiteral("main"), Route::main },
            { QStringLiteral("later"), Route::later }, { QStringLiteral("plan"), Route::plan } };
        model.setRoute(routes.value(which));
        auto root = std::make_unique<PopoverRoot>();
        zyEnvironment(root.get(), model);
        root->adjustSize();
        screen->shown = std::move(root);
    }
    screen->shown->show();
    if (!QTest::qWaitForWindowExposed(screen->shown.get()))
        return nullptr;
    return screen;
}

// The kinds of control a way of acting applies to.
enum class Kind {
    choice, // a checkable button: a click
    stepper, // a spin box, a time field or a slider: the arrow keys
    field, // a one-line text field: typing
    combo, // a list box: the arrow keys choose the next entry
};

std::optional<Kind> kindOf(QAccessibleInterface *face)
{
    auto *widget = qobject_cast<QWidget *>(face->object());
    if (!widget)
        return std::nullopt;
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->isCheckable())
        return Kind::choice;
    if (auto *box = qobject_cast<QComboBox *>(widget); box && !box->isEditable() && box->count() > 1)
        return Kind::combo;
    if (face->valueInterface() && face->role() != QAccessible::ProgressBar && face->role() != QAccessible::ScrollBar)
        return Kind::stepper;
    if (qobject_cast<QLineEdit *>(widget) && !static_cast<QLineEdit *>(widget)->isReadOnly())
        return Kind::field;
    return std::nullopt;
}

// The controls of the screen a way of acting applies to.
QList<QAccessibleInterface *> controlsOf(const Screen &screen)
{
    QList<QAccessibleInterface *> found;
    reachableControls(
        QAccessible::queryAccessibleInterface(screen.shown.get()),
        [](QAccessibleInterface *face) { return kindOf(face).has_value(); }, found);
    return found;
}

QString describe(QAccessibleInterface *face)
{
    return QString::fromLatin1(face->object()->metaObject()->className()) + QStringLiteral(" \"")
        + face->text(QAccessible::Name) + QLatin1Char('"');
}

// What a way of acting left behind: the saved settings, the drafts, and what a screen reader
// reads off every control of the screen.
QString outcome(const Screen &screen)
{
    QStringList lines;
    // Less the buddy identity each new home draws.
    QJsonObject stored = storedSettings(*screen.rig);
    stored.remove(QStringLiteral("buddyID"));
    lines << QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact));
    lines << QStringLiteral("draft: ") + screen.model->draftTask() + QLatin1Char('|') + screen.model->draftStep()
            + QLatin1Char('|') + QString::number(screen.model->draftMinutes());
    lines << QStringLiteral("phase: ") + QString::number(int(screen.model->phase()));
    QList<QAccessibleInterface *> all;
    std::function<void(QAccessibleInterface *)> visit = [&](QAccessibleInterface *face) {
        if (!face || !face->isValid() || face->state().invisible)
            return;
        // What was said as it happened (the arrow keys on a combo box say its new value) is no
        // part of what the screen holds.
        if (face->object() && face->object()->objectName() == QLatin1String("zyAnnouncement"))
            return;
        all << face;
        if (face->role() == QAccessible::List || face->role() == QAccessible::ComboBox)
            return;
        for (int i = 0; i < face->childCount(); ++i)
            visit(face->child(i));
    };
    visit(QAccessible::queryAccessibleInterface(screen.shown.get()));
    for (QAccessibleInterface *face : all) {
        const QAccessible::State state = face->state();
        QString line = QString::number(int(face->role())) + QLatin1Char(' ') + face->text(QAccessible::Name);
        if (state.checkable)
            line += state.checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
        if (state.disabled)
            line += QStringLiteral(" (disabled)");
        // Where a form is scrolled to is no part of what it holds: the keyboard that the user's
        // way gives a control scrolls the form to it, an action on the bus gives none.
        QAccessibleValueInterface *value = face->role() == QAccessible::ScrollBar ? nullptr : face->valueInterface();
        if (value)
            line += QStringLiteral(" = ") + value->currentValue().toString();
        else if (face->role() == QAccessible::EditableText || face->role() == QAccessible::ComboBox)
            line += QStringLiteral(" = ") + face->text(QAccessible::Value);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// The first line that differs, for a readable failure.
QString firstDifference(const QString &expected, const QString &actual)
{
    const QStringList a = expected.split(QLatin1Char('\n'));
    const QStringList b = actual.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (a.value(i) != b.value(i))
            return QStringLiteral("expected \"") + a.value(i) + QStringLiteral("\", got \"") + b.value(i)
                + QLatin1Char('"');
    }
    return QString();
}

// Lets an action finish: a stock button's press clicks only once its animation is over.
bool settle(QWidget *widget)
{
    auto *button = qobject_cast<QAbstractButton *>(widget);
    if (button && !QTest::qWaitFor([button] { return !button->isDown(); }, 5000))
        return false;
    QCoreApplication::processEvents();
    return true;
}

const QString typed = QStringLiteral("35");

// Acts on the control `index` of the screen in one way; false when the control does not offer it
// or the action did not finish. `untouched` tells whether the screen is still as it was.
bool act(const Screen &screen, int index, const QString &how, const QVariant &value = {}, bool *untouched = nullptr)
{
    const auto notOffered = [untouched] {
        if (untouched)
            *untouched = true;
        return false;
    };
    if (untouched)
        *untouched = false;
    QAccessibleInterface *face = controlsOf(screen).value(index);
    if (!face)
        return notOffered();
    auto *widget = static_cast<QWidget *>(face->object());
    if (how == QLatin1String("click")) {
        // Near the left end: a check box takes clicks on its box and title only.
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(std::min(8, widget->width() / 2), widget->height() / 2));
    } else if (how == QLatin1String("up") || how == QLatin1String("down")) {
        widget->setFocus();
        QTest::keyClick(widget, how == QLatin1String("up") ? Qt::Key_Up : Qt::Key_Down);
    } else if (how == QLatin1String("choose")) {
        // The next entry down, or up from the last one.
        auto *box = static_cast<QComboBox *>(widget);
        box->setFocus();
        QTest::keyClick(box, box->currentIndex() + 1 < box->count() ? Qt::Key_Down : Qt::Key_Up);
    } else if (how == QLatin1String("select row") || how == QLatin1String("toggle row")) {
        // A combo box's list, closed, as a screen reader reaches it: the row chosen by `value`.
        QAccessibleInterface *list = face->childCount() > 0 ? face->child(0) : nullptr;
        if (!list || list->role() != QAccessible::List)
            return notOffered();
        const int row = value.toInt();
        if (how == QLatin1String("select row")) {
            if (!list->tableInterface())
                return notOffered();
            if (!list->tableInterface()->selectRow(row))
                return false;
        } else {
            QAccessibleInterface *cell = list->child(row);
            if (!cell || !cell->actionInterface()
                || !cell->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()))
                return notOffered();
            cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        }
    } else if (how == QLatin1String("type")) {
        widget->setFocus();
        QTest::keyClicks(widget, typed);
    } else if (how == QLatin1String("insert")) {
        QAccessibleEditableTextInterface *text = face->editableTextInterface();
        if (!text)
            return notOffered();
        text->insertText(face->textInterface() ? face->textInterface()->characterCount() : 0, typed);
    } else if (how == QLatin1String("set value")) {
        QAccessibleValueInterface *values = face->valueInterface();
        if (!values)
            return notOffered();
        values->setCurrentValue(value);
    } else {
        QAccessibleActionInterface *actions = face->actionInterface();
        if (!actions || !actions->actionNames().contains(how))
            return notOffered();
        actions->doAction(how);
    }
    return settle(widget);
}

} // namespace

class TestAccessibleActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyActionDoesWhatTheUserDoes_data();
    void everyActionDoesWhatTheUserDoes();
    void aSwitchedOffControlTakesNoAction_data();
    void aSwitchedOffControlTakesNoAction();
};

void TestAccessibleActions::initTestCase()
{
    // Filthy's question is answered yes at once, whichever way its segment was chosen.
    VoicePane::setConfirm([](QWidget *) { return true; });
    SettingsFacilities::setLoginItem(&accessibleActionsLogin());
}

void TestAccessibleActions::cleanupTestCase()
{
    VoicePane::setConfirm({});
    SettingsFacilities::setLoginItem(nullptr);
}

void TestAccessibleActions::everyActionDoesWhatTheUserDoes_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("coach");
    // Full coach shows every control the forms hide behind a switch; one way of a switch is
    // enough to tell the paths apart.
    for (SettingsPane pane : allCases<SettingsPane>())
        QTest::newRow(qPrintable(QStringLiteral("settings ") + toString(pane)))
            << (QStringLiteral("settings:") + toString(pane)) << true;
    for (int step = 0; step < OnboardingView::steps(); ++step)
        QTest::newRow(qPrintable(QStringLiteral("onboarding step ") + QString::number(step + 1)))
            << (QStringLiteral("onboarding:") + QString::number(step)) << false;
    QTest::newRow("mode step, full coach") << QStringLiteral("onboarding:3") << true;
    QTest::newRow("popover start") << QStringLiteral("popover:main") << true;
    QTest::newRow("popover jar") << QStringLiteral("popover:later") << true;
    QTest::newRow("popover plan") << QStringLiteral("popover:plan") << true;
}

void TestAccessibleActions::everyActionDoesWhatTheUserDoes()
{
    QFETCH(QString, screen);
    QFETCH(bool, coach);

    // What each control is and offers, read off a screen no way has acted on yet.
    struct Control
    {
        QString what;
        Kind kind;
        QStringList offered;
    };
    QList<Control> controls;
    // A screen as built, nothing done to it yet: the next way takes it rather than building one.
    std::unique_ptr<Screen> spare = open(screen, coach);
    QVERIFY(spare);
    for (QAccessibleInterface *face : controlsOf(*spare))
        controls << Control { describe(face), *kindOf(face),
            face->actionInterface() ? face->actionInterface()->actionNames() : QStringList() };
    const auto fresh = [&] { return spare ? std::move(spare) : open(screen, coach); };
    QStringList wrong;
    for (int i = 0; i < controls.size(); ++i) {
        const QString &what = controls.at(i).what;
        const Kind kind = controls.at(i).kind;
        // The user's own ways, each against the actions that must match it.
        QList<std::pair<QString, QStringList>> ways;
        switch (kind) {
        case Kind::choice:
            ways = { { QStringLiteral("click"),
                { QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction() } } };
            break;
        case Kind::stepper:
            ways = { { QStringLiteral("up"), { QAccessibleActionInterface::increaseAction() } },
                { QStringLiteral("down"), { QAccessibleActionInterface::decreaseAction() } } };
            break;
        case Kind::field:
            ways = { { QStringLiteral("type"), { QStringLiteral("insert") } } };
            break;
        case Kind::combo:
            ways = { { QStringLiteral("choose"), { QStringLiteral("select row"), QStringLiteral("toggle row") } } };
            break;
        }
        // What a screen reader offers besides: every action it lists must be one of those.
        for (const QString &action : controls.at(i).offered) {
            // A list box's press opens its list, as Show Menu does: no choice yet.
            bool known = action == QAccessibleActionInterface::setFocusAction()
                || action == QAccessibleActionInterface::showMenuAction()
                || (kind == Kind::combo && action == QAccessibleActionInterface::pressAction());
            for (const auto &[way, actions] : ways)
                known = known || actions.contains(action);
            if (!known)
                wrong << what + QStringLiteral(": offers \"") + action + QStringLiteral("\", which nothing checks");
        }
        for (const auto &[way, actions] : ways) {
            std::unique_ptr<Screen> byUser = fresh();
            QVERIFY(byUser);
            QVERIFY2(act(*byUser, i, way), qPrintable(what));
            const QString expected = outcome(*byUser);
            QVariant valueAfter;
            QAccessibleInterface *after = controlsOf(*byUser).value(i);
            if (QAccessibleValueInterface *values = after->valueInterface())
                valueAfter = values->currentValue();
            else if (auto *box = qobject_cast<QComboBox *>(after->object()))
                valueAfter = box->currentIndex();
            byUser.reset();
            QStringList tried = actions;
            if (kind == Kind::stepper)
                tried << QStringLiteral("set value");
            for (const QString &action : tried) {
                std::unique_ptr<Screen> byAction = fresh();
                QVERIFY(byAction);
                // Qt offers Increase and Decrease on a spin box alone, and no press on a radio
                // button; a slider and a time field step through their value.
                bool untouched = false;
                if (!act(*byAction, i, action, valueAfter, &untouched)) {
                    if (action == QStringLiteral("set value") || action == QStringLiteral("insert")
                        || action == QAccessibleActionInterface::toggleAction() || kind == Kind::combo)
                        wrong << what + QStringLiteral(": no \"") + action + QLatin1Char('"');
                    // An action not offered did nothing: the screen is still as built.
                    if (untouched)
                        spare = std::move(byAction);
                    continue;
                }
                const QString actual = outcome(*byAction);
                if (actual != expected)
                    wrong << what + QStringLiteral(": \"") + action + QStringLiteral("\" unlike \"") + way
                            + QStringLiteral("\": ") + firstDifference(expected, actual);
            }
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void TestAccessibleActions::aSwitchedOffControlTakesNoAction_data()
{
    // Out of the box, the controls that hang on a feature switch are off with it.
    QTest::addColumn<QString>("screen");
    for (SettingsPane pane : allCases<SettingsPane>())
        QTest::newRow(qPrintable(QStringLiteral("settings ") + toString(pane)))
            << (QStringLiteral("settings:") + toString(pane));
    QTest::newRow("popover start") << QStringLiteral("popover:main");
}

// A control shown switched off takes nothing from a screen reader either: each action it lists,
// a value set and text inserted leave the saved settings, the drafts and the screen as they were.
void TestAccessibleActions::aSwitchedOffControlTakesNoAction()
{
    QFETCH(QString, screen);
    std::unique_ptr<Screen> shown = open(screen, false);
    QVERIFY(shown);
    QList<QAccessibleInterface *> off;
    std::function<void(QAccessibleInterface *)> visit = [&](QAccessibleInterface *face) {
        if (!face || !face->isValid() || face->state().invisible)
            return;
        if (face->state().disabled
            && (face->actionInterface() || face->valueInterface() || face->editableTextInterface()))
            off << face;
        for (int i = 0; i < face->childCount(); ++i)
            visit(face->child(i));
    };
    visit(QAccessible::queryAccessibleInterface(shown->shown.get()));
    QString before = outcome(*shown);
    QStringList wrong;
    for (QAccessibleInterface *face : std::as_const(off)) {
        QStringList ways;
        if (QAccessibleActionInterface *actions = face->actionInterface())
            ways << actions->actionNames();
        if (face->valueInterface())
            ways << QStringLiteral("set value");
        if (face->editableTextInterface())
            ways << QStringLiteral("insert");
        for (const QString &way : std::as_const(ways)) {
            if (way == QAccessibleActionInterface::setFocusAction())
                continue;
            if (way == u"set value") {
                QAccessibleValueInterface *value = face->valueInterface();
                value->setCurrentValue(value->currentValue().toDouble() + value->minimumStepSize().toDouble() + 1);
            } else if (way == u"insert") {
                face->editableTextInterface()->insertText(0, typed);
            } else {
                face->actionInterface()->doAction(way);
            }
            QVERIFY(settle(static_cast<QWidget *>(face->object())));
            const QString after = outcome(*shown);
            if (after != before)
                wrong << describe(face) + QStringLiteral(": \"") + way + QStringLiteral("\": ")
                        + firstDifference(before, after);
            // Each way is judged on its own.
            before = after;
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestAccessibleActions)
#include "TestAccessibleActions.moc"
