// Every screen, walked the way a screen reader walks it: each control the user can reach has a
// name, and no two controls of one screen share a name.

#include "companion/views/Environment.h"
#include "engine/EngineFakes.h"
#include "popover/PopoverRoot.h"
#include "settings/OnboardingView.h"
#include "settings/SettingsView.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

#include <QAccessible>
#include <QMap>
#include <QTest>

namespace {

// The roles a user acts on.
bool interactive(QAccessible::Role role)
{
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

// The reachable controls under `face`, as "role name" lines; hidden ones are skipped.
void walk(QAccessibleInterface *face, QList<QAccessibleInterface *> &found)
{
    if (!face || !face->isValid())
        return;
    const QAccessible::State state = face->state();
    if (state.invisible)
        return;
    if (interactive(face->role()) && !state.disabled) {
        found << face;
        // A list's rows and a combo box's parts are its own business.
        if (face->role() == QAccessible::List || face->role() == QAccessible::ComboBox
            || face->role() == QAccessible::SpinBox)
            return;
    }
    for (int i = 0; i < face->childCount(); ++i)
        walk(face->child(i), found);
}

QString describe(QAccessibleInterface *face)
{
    const QObject *object = face->object();
    return QString::number(int(face->role())) + QLatin1Char(' ')
        + (object ? QString::fromLatin1(object->metaObject()->className()) + QLatin1Char('#') + object->objectName()
                  : QString())
        + QStringLiteral(" \"") + face->text(QAccessible::Name) + QLatin1Char('"');
}

} // namespace

class TestAccessibleNames : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyControlHasItsOwnName_data();
    void everyControlHasItsOwnName();

private:
    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
};

void TestAccessibleNames::init()
{
    m_rig = std::make_unique<ModelRig>();
    m_model = &m_rig->build();
}

void TestAccessibleNames::cleanup()
{
    m_rig.reset();
}

void TestAccessibleNames::everyControlHasItsOwnName_data()
{
    QTest::addColumn<QString>("screen");
    // Full coach: every feature on, so every control the panes hide behind a switch shows.
    QTest::addColumn<bool>("coach");
    for (SettingsPane pane : allCases<SettingsPane>()) {
        const QString name = QStringLiteral("settings:") + toString(pane);
        QTest::newRow(qPrintable(QStringLiteral("settings ") + toString(pane))) << name << false;
        QTest::newRow(qPrintable(QStringLiteral("settings ") + toString(pane) + QStringLiteral(", full coach")))
            << name << true;
    }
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
}

void TestAccessibleNames::everyControlHasItsOwnName()
{
    QFETCH(QString, screen);
    QFETCH(bool, coach);
    if (coach)
        m_model->settings().apply(UsagePreset::coach);
    const QString kind = screen.section(QLatin1Char(':'), 0, 0);
    const QString which = screen.section(QLatin1Char(':'), 1);
    std::unique_ptr<QWidget> shown;
    if (kind == QLatin1String("settings")) {
        m_model->setSettingsPane(*fromString<SettingsPane>(which));
        auto view = std::make_unique<SettingsView>(*m_model);
        zyEnvironment(view.get(), *m_model);
        view->resize(780, 580);
        shown = std::move(view);
    } else if (kind == QLatin1String("onboarding")) {
        auto view = std::make_unique<OnboardingView>(
            *m_model, [] {}, which.toInt());
        zyEnvironment(view.get(), *m_model);
        shown = std::move(view);
    } else {
        m_model->jar().add(QStringLiteral("check new Raspberry Pi board"));
        m_model->jar().add(QStringLiteral("reply to Sam"));
        m_model->plan().add(QStringLiteral("Budget"), 25, std::nullopt);
        const QMap<QString, Route> routes { { QStringLiteral("main"), Route::main },
            { QStringLiteral("later"), Route::later }, { QStringLiteral("today"), Route::today },
            { QStringLiteral("plan"), Route::plan } };
        m_model->setRoute(routes.value(which));
        auto root = std::make_unique<PopoverRoot>();
        zyEnvironment(root.get(), *m_model);
        root->adjustSize();
        shown = std::move(root);
    }
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));

    QList<QAccessibleInterface *> controls;
    walk(QAccessible::queryAccessibleInterface(shown.get()), controls);
    QVERIFY(!controls.isEmpty());
    QStringList unnamed;
    QMap<QString, QStringList> byName;
    for (QAccessibleInterface *face : controls) {
        const QString name = face->text(QAccessible::Name).trimmed();
        // A list box is called by the value it shows (Qt does so on Linux, for the accessibility
        // bus): its name is the label that labels it, and without one it is as good as unnamed.
        const bool byValue = face->role() == QAccessible::ComboBox && name == face->text(QAccessible::Value).trimmed()
            && face->relations(QAccessible::Label).isEmpty();
        if (name.isEmpty() || byValue)
            unnamed << describe(face);
        else
            byName[name] << describe(face);
    }
    QStringList twice;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        if (it.value().size() > 1)
            twice << it.value().join(QStringLiteral(" | "));
    }
    // Whatever Tab stops on says what it is, whatever its role.
    for (QWidget *stop : shown->findChildren<QWidget *>()) {
        if (!stop->isVisibleTo(shown.get()) || !stop->isEnabled() || !(stop->focusPolicy() & Qt::TabFocus)
            || stop->focusProxy())
            continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(stop);
        if (face && !controls.contains(face) && face->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("Tab stop ") + describe(face);
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("unnamed: ") + unnamed.join(QStringLiteral("; "))));
    QVERIFY2(twice.isEmpty(), qPrintable(QStringLiteral("named alike: ") + twice.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestAccessibleNames)
#include "TestAccessibleNames.moc"
