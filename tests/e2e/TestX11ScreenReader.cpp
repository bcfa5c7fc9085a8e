// What a screen reader hears of the cards and bubbles, on the accessibility bus it listens to.
// The test is the application: Qt serves its panels on a real X display to a private session's
// accessibility bus, and the test listens there as a screen reader does. A reader speaks a
// window that comes without the keyboard when the bus says that a notification is now showing
// ("object:state-changed:showing" on the role notification); it asks the object for its role and
// name as it speaks, so those are read back over the bus too.

#include "AccessibilityBus.h"
#include "SettingsWindow.h"

#include "engine/EngineFakes.h"
#include "panels/FloatingPanel.h"
#include "panels/PanelCoordinator.h"
#include "settings/SettingsView.h"

#include <QSpinBox>

#include <memory>

using namespace AccessibilityBus;

namespace {

using Which = PanelCoordinator::Which;

// One "showing" event as the bus carried it, and what its object said when asked.
struct Heard
{
    Object source;
    int showing = 0;
    uint role = 0;
    QString name;
};

// What the ear heard showing, each object read back as it is taken, and the names of everything
// heard showing so far.
class Showings
{
public:
    explicit Showings(Ear &ear)
        : m_ear(ear)
    { }

    // Every "showing" set or cleared since the last take, each read back from its object.
    QList<Heard> take()
    {
        // Taken out first: more may come while the objects answer.
        const QList<Event> events = m_ear.take();
        QList<Heard> heard;
        for (const Event &event : events) {
            if (event.kind != QLatin1String("showing"))
                continue;
            heard << Heard { event.source, event.detail, m_ear.role(event.source), m_ear.name(event.source) };
        }
        return heard;
    }

    // Waits for the first notification that showed with a name matching `matches`.
    std::optional<Heard> waitFor(const std::function<bool(const Heard &)> &matches)
    {
        QDeadlineTimer deadline(waitMs);
        do {
            for (const Heard &event : take()) {
                if (event.showing == 1)
                    m_shown << event.name;
                if (event.showing == 1 && event.role == Role::notification && matches(event))
                    return event;
            }
            QTest::qWait(20);
        } while (!deadline.hasExpired());
        return std::nullopt;
    }

    // The names of everything heard showing so far, cards' parts included.
    QStringList shown() const { return m_shown; }

private:
    Ear &m_ear;
    QStringList m_shown;
};

} // namespace

class TestX11ScreenReader : public QObject
{
    Q_OBJECT

public:
    explicit TestX11ScreenReader(const SessionBus &bus)
        : m_bus(bus)
    { }

private slots:
    void initTestCase()
    {
        ZY_READER_START(
            m_ear, m_bus, Filter::none, Proof::showingWindow, QStringLiteral("object:state-changed:showing"));
    }

    // The "hmm." bubble, the Caught card, a firmer card in its place, and a card whose line
    // holds "·": each is heard as a notification showing, under its own words.
    void eachCardAndBubbleIsHeardAsItComes()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        model.setReduceMotion(true);
        PanelCoordinator panels(model);
        model.setPanels(&panels);
        const auto unlink = qScopeGuard([&model] { model.setPanels(nullptr); });

        panels.flashHint();
        std::optional<Heard> hint
            = m_showings.waitFor([](const Heard &heard) { return heard.name == QLatin1String("hmm."); });
        QVERIFY2(hint, "the bubble came unheard");

        // A line of parts ("Focused 0m · 0 sessions · caught 0×") reads with commas.
        model.showNudge(NudgeKind::endOfDay());
        std::optional<Heard> day
            = m_showings.waitFor([](const Heard &heard) { return heard.name.contains(QLatin1String("Focused")); });
        QVERIFY2(day, "the end-of-day card came unheard");
        QVERIFY2(!day->name.contains(QChar(0x00B7)), qPrintable(day->name));
        QVERIFY2(day->name.contains(QLatin1String(", caught")), qPrintable(day->name));

        model.setIntervention(InterventionKind::caught);
        model.setShownIntervention(InterventionKind::caught);
        panels.showIntervention();
        FloatingPanel *card = panels.panel(Which::intervention);
        QVERIFY(card);
        const QString caughtWords = QAccessible::queryAccessibleInterface(card)->text(QAccessible::Name);
        QVERIFY2(caughtWords.size() > 10, qPrintable(caughtWords));
        std::optional<Heard> caught
            = m_showings.waitFor([&caughtWords](const Heard &heard) { return heard.name == caughtWords; });
        QVERIFY2(caught, "the Caught card came unheard");
        // The dot between its links is drawn, not read.
        QVERIFY2(!m_showings.shown().contains(QStringLiteral("\u00B7")), qPrintable(m_showings.shown().join(u'|')));

        // The firmer card takes the Caught card's place in the panel up already: heard again,
        // from the same object, under the new words.
        model.setIntervention(InterventionKind::strong);
        model.setShownIntervention(InterventionKind::strong);
        panels.showIntervention();
        std::optional<Heard> strong = m_showings.waitFor([&caught](const Heard &heard) {
            return heard.source.path == caught->source.path && heard.name != caught->name;
        });
        QVERIFY2(strong, "the firmer card came unheard");
        QVERIFY(!strong->name.isEmpty());
    }

    // The stakes' spin box steps by one through the bus's Increase and Decrease, as its arrow
    // keys do: Qt's bridge otherwise steps a tenth of the range (3 → 5 in 1 … 20).
    void aSpinBoxStepsOnTheBusAsItsKeysDo()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        model.settings().setStoredStakes(true);
        model.settings().setStakeLimit(3);
        model.setSettingsPane(SettingsPane::extras);
        SettingsView view(model);
        QVERIFY(showSettings(view, model));
        auto *box = view.findChild<QSpinBox *>();
        QVERIFY(box);
        QVERIFY(box->isEnabled());
        QVERIFY(!m_ear.application().isEmpty());
        // The keys step by the box's single step.
        for (const auto &[action, step] : { std::pair(QStringLiteral("Increase"), box->singleStep()),
                 std::pair(QStringLiteral("Decrease"), -box->singleStep()) }) {
            model.settings().setStakeLimit(3);
            QVERIFY(m_ear.doAction(objectOf(box, m_ear.application()), action));
            QTRY_COMPARE(model.settings().stakeLimit(), 3 + step);
        }
    }

private:
    const SessionBus &m_bus;
    Ear m_ear;
    Showings m_showings { m_ear };
};

ZY_X11_READER_TEST_MAIN(TestX11ScreenReader)
#include "TestX11ScreenReader.moc"
#include "moc_AccessibilityBus.cpp"
