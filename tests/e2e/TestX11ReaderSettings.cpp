// What reaches a screen reader as the settings window is used, on the accessibility bus it
// listens to. A reader handles every event the bus brings it, one after the other, before what the
// user did next: a pane switch that sends a name change for each control of the new form keeps
// the reader busy for seconds before it speaks the switch.

#include "AccessibilityBus.h"
#include "SettingsWindow.h"

#include "engine/EngineFakes.h"
#include "settings/SettingsView.h"

#include <QMap>

using namespace AccessibilityBus;

class TestX11ReaderSettings : public QObject
{
    Q_OBJECT

public:
    explicit TestX11ReaderSettings(const SessionBus &bus)
        : m_bus(bus)
    { }

private slots:
    void initTestCase()
    {
        ZY_READER_START(m_ear, m_bus, Filter::asMain, Proof::showingWindow,
            QStringLiteral("object:state-changed:showing"), QStringLiteral("object:property-change:accessible-name"));
    }

    // A pane switch sends no name change, and tells of the pages that show and hide, not of every
    // control on them: the new form's controls come with their names, and a control already there
    // keeps its name unless its meaning changed.
    void aPaneSwitchIsFewEvents()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        model.setSettingsPane(SettingsPane::general);
        SettingsView view(model);
        QVERIFY(showSettings(view, model));
        QVERIFY(!m_ear.application().isEmpty());
        // What comes after the switch: the bus carries one application's events in order, so
        // everything heard before the marker's name change came with the switch. It shows, as a
        // control whose name a reader would hear change.
        QWidget marker;
        marker.resize(20, 20);
        marker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&marker));
        int marks = 0;
        QStringList renamed;
        QStringList shown;
        constexpr int maxShowings = 6;
        // Each pane in turn, from the one before it (the last one back to the first): every
        // switch drops a form and makes a fresh one.
        const auto panes = allCases<SettingsPane>();
        for (std::size_t i = 1; i <= panes.size(); ++i) {
            const SettingsPane pane = panes[i % panes.size()];
            model.setSettingsPane(panes[i - 1]);
            marker.setAccessibleName(QStringLiteral("marker ") + QString::number(++marks));
            const Object mark = objectOf(&marker, m_ear.application());
            QVERIFY(m_ear.waitFor(
                [&mark](const Event &event) { return event.kind == QLatin1String("name") && event.source == mark; }));
            model.setSettingsPane(pane);
            marker.setAccessibleName(QStringLiteral("marker ") + QString::number(++marks));
            QList<Event> seen;
            QVERIFY(m_ear.waitFor(
                [&mark](const Event &event) { return event.kind == QLatin1String("name") && event.source == mark; },
                &seen));
            int showings = 0;
            for (const Event &event : std::as_const(seen)) {
                if (event.kind == QLatin1String("name") && !(event.source == mark))
                    renamed << toString(pane) + QLatin1Char(':') + m_ear.name(event.source);
                if (event.kind == QLatin1String("showing"))
                    ++showings;
            }
            // The pages and forms that go and come, not each control in them (a form has
            // dozens, and a reader asks after each one that shows or hides).
            if (showings > maxShowings)
                shown << toString(pane) + QLatin1Char(' ') + QString::number(showings);
        }
        QVERIFY2(renamed.isEmpty(),
            qPrintable(QString::number(renamed.size()) + QStringLiteral(" renamed: ") + renamed.join(u'|')));
        QVERIFY2(shown.isEmpty(), qPrintable(QStringLiteral("showing or hiding: ") + shown.join(u'|')));
    }

private:
    const SessionBus &m_bus;
    Ear m_ear;
};

ZY_X11_READER_TEST_MAIN(TestX11ReaderSettings)
#include "TestX11ReaderSettings.moc"
#include "moc_AccessibilityBus.cpp"
