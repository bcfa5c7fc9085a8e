// What a screen reader hears of the settings' values: a combo box read with its value, and a
// value changed from the keyboard said as it changes.

#include "companion/views/Environment.h"
#include "engine/EngineFakes.h"
#include "settings/SettingsView.h"

#include "Announced.h"
#include "SettingsWindow.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QToolButton>

class TestSpokenSettings : public QObject
{
    Q_OBJECT

private slots:
    void comboBoxesSayTheirValue_data();
    void comboBoxesSayTheirValue();
    void slidersSayWhatTheirNumberMeans();
    void theStuckStepsSayTheValue();
    void aPaneIsEnteredWithoutALayeredPane();
    void aPickInTheOpenListIsSaidOnce();
    void eachSiteFieldNamesItsList();
};

void TestSpokenSettings::comboBoxesSayTheirValue_data()
{
    QTest::addColumn<SettingsPane>("pane");
    // The panes with combo boxes.
    for (SettingsPane pane : { SettingsPane::focus, SettingsPane::workday, SettingsPane::coaching, SettingsPane::voice,
             SettingsPane::extras })
        QTest::newRow(qPrintable(toString(pane))) << pane;
}

// A reader takes a closed combo box's value from its text: each box of the pane has its shown
// value as its text, and the arrow keys on it say the new value, and again the old one on the
// way back.
void TestSpokenSettings::comboBoxesSayTheirValue()
{
    QFETCH(SettingsPane, pane);
    ModelRig rig;
    AppModel &model = rig.build();
    // The workday's check-ins show with working hours on.
    model.settings().setStoredWorkHours(true);
    model.setSettingsPane(pane);
    SettingsView view(model);
    QVERIFY(showSettings(view, model));
    QApplication::setActiveWindow(&view);
    const QList<QComboBox *> boxes = view.findChildren<QComboBox *>();
    for (QComboBox *box : boxes) {
        if (!box->isVisibleTo(&view) || box->isEditable())
            continue;
        const QString which = box->objectName() + QLatin1Char(' ') + box->accessibleName();
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(box);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::ComboBox);
        QAccessibleTextInterface *text = face->textInterface();
        QVERIFY2(text, qPrintable(which));
        QCOMPARE(text->text(0, text->characterCount()), box->currentText());
        QVERIFY2(!box->currentText().isEmpty(), qPrintable(which));
        // Its list is still its one child.
        QCOMPARE(face->childCount(), 1);
        QCOMPARE(face->child(0)->object(), box->view());
        if (!box->isEnabled() || box->count() < 2)
            continue;
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        const QString before = box->currentText();
        const bool last = box->currentIndex() == box->count() - 1;
        QTest::keyClick(box, last ? Qt::Key_Up : Qt::Key_Down);
        const QString after = box->currentText();
        QVERIFY2(after != before, qPrintable(which));
        QCOMPARE(announced(box), after);
        QCOMPARE(text->text(0, text->characterCount()), after);
        QTest::keyClick(box, last ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(box->currentText(), before);
        QCOMPARE(announced(box), before);
    }
}

// A reader says a slider's bare number: the description gives its unit or what its ends mean.
void TestSpokenSettings::slidersSayWhatTheirNumberMeans()
{
    ModelRig rig;
    AppModel &model = rig.build();
    for (const auto &[pane, name, said] :
        { std::tuple(SettingsPane::focus, QStringLiteral("Suspicious after"), QStringLiteral("In seconds.")),
            std::tuple(SettingsPane::focus, QStringLiteral("Intervene after"), QStringLiteral("In seconds.")),
            std::tuple(SettingsPane::personality, QStringLiteral("Nag intensity"),
                QStringLiteral("From 0, Polite, to 1000, Unbearable.")),
            std::tuple(SettingsPane::extras, QStringLiteral("Volume"), QStringLiteral("In percent, from 5 to 100.")),
            std::tuple(SettingsPane::voice, QStringLiteral("Volume"),
                QStringLiteral("In tenths of a percent, from 100 to 1000, full volume.")) }) {
        model.setSettingsPane(pane);
        SettingsView view(model);
        zyEnvironment(&view, model);
        view.show();
        QSlider *found = nullptr;
        for (QSlider *slider : view.findChildren<QSlider *>()) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(slider);
            QString label = face->text(QAccessible::Name);
            for (const auto &relation : face->relations(QAccessible::Label))
                label = relation.first->text(QAccessible::Name);
            if (label == name)
                found = slider;
        }
        QVERIFY2(found, qPrintable(name));
        QCOMPARE(QAccessible::queryAccessibleInterface(found)->text(QAccessible::Description), said);
    }
}

// "Fewer minutes" and "More minutes" say where the value stands, and the new value once pressed.
void TestSpokenSettings::theStuckStepsSayTheValue()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.settings().setStoredStuckCheck(true);
    model.settings().setStuckMinutes(5);
    model.setSettingsPane(SettingsPane::coaching);
    SettingsView view(model);
    zyEnvironment(&view, model);
    view.show();
    QToolButton *more = nullptr;
    QToolButton *fewer = nullptr;
    for (QToolButton *button : view.findChildren<QToolButton *>()) {
        if (button->accessibleName() == QLatin1String("More minutes"))
            more = button;
        if (button->accessibleName() == QLatin1String("Fewer minutes"))
            fewer = button;
    }
    QVERIFY(more && fewer);
    QCOMPARE(more->accessibleDescription(), QStringLiteral("After 5 minutes without typing"));
    QCOMPARE(fewer->accessibleDescription(), QStringLiteral("After 5 minutes without typing"));
    more->click();
    QCOMPARE(model.settings().stuckMinutes(), 6);
    QCOMPARE(more->accessibleDescription(), QStringLiteral("After 6 minutes without typing"));
}

// Between the window and a pane's control a reader meets no nameless holder it would say
// ("layered pane").
void TestSpokenSettings::aPaneIsEnteredWithoutALayeredPane()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.setSettingsPane(SettingsPane::focus);
    SettingsView view(model);
    zyEnvironment(&view, model);
    view.show();
    auto *box = view.findChild<QComboBox *>(QStringLiteral("defaultDuration"));
    QVERIFY(box);
    for (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(box)->parent();
         face && face->object() != &view; face = face->parent())
        QVERIFY2(
            face->role() != QAccessible::LayeredPane, face->object() ? face->object()->metaObject()->className() : "");
}

// A row picked in the open list is heard as the keyboard comes back to the box, with its value:
// no announcement says it again. The arrow keys on the closed box after it are still said.
void TestSpokenSettings::aPickInTheOpenListIsSaidOnce()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.setSettingsPane(SettingsPane::focus);
    SettingsView view(model);
    QVERIFY(showSettings(view, model));
    QApplication::setActiveWindow(&view);
    auto *box = view.findChild<QComboBox *>(QStringLiteral("defaultDuration"));
    QVERIFY(box);
    box->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(box->hasFocus());
    QCOMPARE(box->currentText(), QStringLiteral("25 min"));
    // Said as the arrow key moves it, before the list is opened.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(announced(box), QStringLiteral("45 min"));
    // Heard: what comes next shows it again.
    view.findChild<QWidget *>(QStringLiteral("zyAnnouncement"))->hide();

    QTest::keyClick(box, Qt::Key_F4);
    QTRY_VERIFY(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(box->currentText(), QStringLiteral("60 min"));
    QCOMPARE(model.settings().defaultMinutes(), 60);
    QTRY_VERIFY(box->hasFocus());
    QCOMPARE(announced(box), QString());

    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(announced(box), QStringLiteral("45 min"));
}

// A reader names a field by the label standing for it: each list's field names its own list.
void TestSpokenSettings::eachSiteFieldNamesItsList()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.setSettingsPane(SettingsPane::focus);
    SettingsView view(model);
    zyEnvironment(&view, model);
    view.show();
    QStringList heard;
    for (const QString &list : { QStringLiteral("relevantDomains"), QStringLiteral("distractingDomains") }) {
        auto *editor = view.findChild<QWidget *>(list);
        QVERIFY(editor);
        auto *field = editor->findChild<QLineEdit *>(QStringLiteral("draft"));
        QVERIFY(field);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(field);
        QString label;
        for (const auto &relation : face->relations(QAccessible::Label))
            label = relation.first->text(QAccessible::Name);
        heard << (label.isEmpty() ? face->text(QAccessible::Name) : label);
    }
    QCOMPARE(heard,
        QStringList(
            { QStringLiteral("Add domain to relevant domains"), QStringLiteral("Add domain to distracting domains") }));
}

QTEST_MAIN(TestSpokenSettings)
#include "TestSpokenSettings.moc"
