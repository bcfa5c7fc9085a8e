/*
 * Checks the delay row, a slider with a title and a value label, both where FocusPane places it
 * and built alone over a settings store. Two of the tests run once per row of a data table; the
 * third follows a single sequence of moves. The store inside the ModelRig is the shared state: a
 * test writes a delay there or moves the slider, then compares the slider, the label and the
 * store. Signal spies count the store's change signals, which is how an unwanted write shows up.
 */
#include "settings/DelaySlider.h"
#include "settings/FocusPane.h"

#include "engine/EngineFakes.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <memory>

// The Focus pane's two drift-delay rows: their range and step, what they show for a stored
// value, and what moving them writes.
class TestDelaySlider : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each data row too, so a delay stored by one row cannot reach the
    // next.
    void init()
    {
        m_rig = std::make_unique<ModelRig>();
        m_rig->build();
    }
    // Rows and panes are locals of the tests, so they are gone before the rig whose store they
    // were given.
    void cleanup() { m_rig.reset(); }

    void theFocusPaneRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        // The ranges are spelled out here instead of read from DelaySlider, so changing a range
        // there fails this table.
        QTest::newRow("suspicious") << "suspiciousAfter"
                                    << "Suspicious after" << 5 << 60 << 1;
        QTest::newRow("intervene") << "interveneAfter"
                                   << "Intervene after" << 15 << 180 << 5;
    }

    void theFocusPaneRows()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, step);
        FocusPane pane(*m_rig->model);
        // Lookup goes by object name, so renaming a row in the pane breaks this test. The check
        // after it returns early on null, before the pointer is used.
        auto *row = pane.findChild<DelaySlider *>(name);
        QVERIFY(row);
        QCOMPARE(row->findChild<QLabel *>()->text(), title);
        QCOMPARE(row->slider()->minimum(), minimum);
        QCOMPARE(row->slider()->maximum(), maximum);
        QCOMPARE(row->slider()->singleStep(), step);

        // From the bottom, one key press is one step and the stored delay follows; the top is
        // reached on the grid.
        row->slider()->setFocus();
        // Starting from the minimum makes the key press predictable: for the intervene row 15
        // becomes 20 and the label reads "20 s".
        row->slider()->setValue(minimum);
        QTest::keyClick(row->slider(), Qt::Key_Right);
        QCOMPARE(row->slider()->value(), minimum + step);
        QCOMPARE(row->valueLabel()->text(), QString::number(minimum + step) + QStringLiteral(" s"));
        QTest::keyClick(row->slider(), Qt::Key_End);
        QCOMPARE(row->valueLabel()->text(), QString::number(maximum) + QStringLiteral(" s"));
    }

    // The slider's position for a stored delay, and the number beside it.
    void shownValues_data()
    {
        QTest::addColumn<bool>("intervene");
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("label");
        QTest::newRow("suspicious default") << false << 12.0 << 12 << "12 s";
        // The slider rounds while the label cuts the fraction off: 12.7 sits at 13 but reads "12
        // s".
        QTest::newRow("suspicious fraction") << false << 12.7 << 13 << "12 s";
        QTest::newRow("suspicious low end") << false << 5.0 << 5 << "5 s";
        // Outside the range only the slider is clamped. The label keeps telling the stored delay,
        // so 2 sits at 5 and still reads "2 s".
        QTest::newRow("suspicious below") << false << 2.0 << 5 << "2 s";
        QTest::newRow("suspicious above") << false << 90.0 << 60 << "90 s";
        QTest::newRow("intervene default") << true << 40.0 << 40 << "40 s";
        // On the grid of five, 42 is two away from 40 and three away from 45, so it goes down; 43
        // in the next row goes up.
        QTest::newRow("intervene between steps") << true << 42.0 << 40 << "42 s";
        QTest::newRow("intervene nearer the next step") << true << 43.0 << 45 << "43 s";
        QTest::newRow("intervene top") << true << 180.0 << 180 << "180 s";
        QTest::newRow("intervene above") << true << 300.0 << 180 << "300 s";
        QTest::newRow("intervene below") << true << 1.5 << 15 << "1 s";
    }

    void shownValues()
    {
        QFETCH(bool, intervene);
        QFETCH(double, stored);
        QFETCH(int, position);
        QFETCH(QString, label);
        const DelaySlider::Range range = intervene ? DelaySlider::intervention : DelaySlider::suspicious;
        // The two static functions are checked first, so a wrong calculation is told apart from a
        // row that fails to use it.
        QCOMPARE(DelaySlider::position(stored, range), position);
        QCOMPARE(DelaySlider::text(stored), label);

        // Opening the row shows the value without writing anything back.
        SettingsStore &store = m_rig->model->settings();
        if (intervene)
            store.setInterventionDelay(stored);
        else
            store.setSuspiciousDelay(stored);
        // Created after the delay is stored, so that the test's own write is not counted.
        QSignalSpy writes(&store, &SettingsStore::settingChanged);
        auto row = make(intervene);
        QCOMPARE(row->slider()->value(), position);
        QCOMPARE(row->valueLabel()->text(), label);
        QCOMPARE(writes.size(), 0);
        // Compares the exact number: 12.7 must not have become the 13 that the slider shows.
        QCOMPARE(intervene ? store.interventionDelay() : store.suspiciousDelay(), stored);
    }

    // A position between grid points (a drag passes them all) lands on the grid, and only the
    // grid value is stored; a change made elsewhere moves the row without writing back.
    void movingWritesOnlyGridValues()
    {
        SettingsStore &store = m_rig->model->settings();
        auto row = make(true);
        QSignalSpy writes(&store, &SettingsStore::interventionDelayChanged);
        // 63 is three above 60 and two below 65, so it moves up to 65.
        row->slider()->setValue(63);
        QCOMPARE(row->slider()->value(), 65);
        QCOMPARE(store.interventionDelay(), 65.0);
        QCOMPARE(row->valueLabel()->text(), QStringLiteral("65 s"));
        // 66 falls back to 65, which is already stored, so the count of signals stays at one.
        row->slider()->setValue(66);
        QCOMPARE(row->slider()->value(), 65);
        QCOMPARE(writes.size(), 1);

        store.setInterventionDelay(120);
        QCOMPARE(row->slider()->value(), 120);
        QCOMPARE(row->valueLabel()->text(), QStringLiteral("120 s"));
        // The second signal comes from the test's own call above; the row following it added none.
        QCOMPARE(writes.size(), 2);
    }

private:
    // Builds a row on the getter, setter and change signal of one delay. It has no parent widget,
    // so the caller owns it through the returned pointer.
    std::unique_ptr<DelaySlider> make(bool intervene)
    {
        SettingsStore &store = m_rig->model->settings();
        if (intervene)
            return std::make_unique<DelaySlider>(store, &SettingsStore::interventionDelay,
                &SettingsStore::setInterventionDelay, &SettingsStore::interventionDelayChanged,
                QStringLiteral("Intervene after"), DelaySlider::intervention);
        return std::make_unique<DelaySlider>(store, &SettingsStore::suspiciousDelay, &SettingsStore::setSuspiciousDelay,
            &SettingsStore::suspiciousDelayChanged, QStringLiteral("Suspicious after"), DelaySlider::suspicious);
    }

    std::unique_ptr<ModelRig> m_rig;
};

QTEST_MAIN(TestDelaySlider)
#include "TestDelaySlider.moc"
