// What a screen reader hears of the settings' values: a combo box read with its value, and a
// value changed from the keyboard said as it changes.

#include "companion/views/Environment.h"
#include "engine/EngineFakes.h"
#include "settings/SettingsView.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QTest>

namespace {

// The announcement the window last showed (Announcement::say), or empty.
QString announced(QWidget *near)
{
    auto *said = near->window()->findChild<QWidget *>(QStringLiteral("zyAnnouncement"), Qt::FindDirectChildrenOnly);
    return said && said->isVisible() ? said->accessibleName() : QString();
}

} // namespace

class TestSpokenSettings : public QObject
{
    Q_OBJECT

private slots:
    void comboBoxesSayTheirValue_data();
    void comboBoxesSayTheirValue();
};

void TestSpokenSettings::comboBoxesSayTheirValue_data()
{
    QTest::addColumn<SettingsPane>("pane");
    for (SettingsPane pane : allCases<SettingsPane>())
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
    zyEnvironment(&view, model);
    view.resize(780, 580);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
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

QTEST_MAIN(TestSpokenSettings)
#include "TestSpokenSettings.moc"
