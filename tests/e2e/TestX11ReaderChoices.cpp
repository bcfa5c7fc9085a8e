// What a screen reader hears as a list of choices opens from the keyboard, on the accessibility
// bus it listens to: an open combo box's list says the row it stands on, the box's value, and the
// ZU! menu stands on its first entry, where a reader would otherwise say nothing at all.

#include "AccessibilityBus.h"
#include "SettingsWindow.h"

#include "engine/EngineFakes.h"
#include "popover/GearMenu.h"
#include "settings/SettingsView.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QMenu>
#include <QVBoxLayout>

using namespace AccessibilityBus;

class TestX11ReaderChoices : public QObject
{
    Q_OBJECT

public:
    explicit TestX11ReaderChoices(const SessionBus &bus)
        : m_bus(bus)
    { }

private slots:
    void initTestCase()
    {
        ZY_READER_START(m_ear, m_bus, Filter::asMain, Proof::showingWindow,
            QStringLiteral("object:state-changed:showing"), QStringLiteral("object:state-changed:focused"),
            QStringLiteral("object:property-change:accessible-name"));
        // Shown before the tests' windows, which then take the keyboard from it.
        m_marker = std::make_unique<QWidget>();
        m_marker->resize(20, 20);
        m_marker->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_marker.get()));
    }

    // Opened with the keyboard, the list takes it and its row is told after it: "45 min", the
    // value the box shows, not only "list with 5 items".
    void anOpenListSaysTheRowItOpensOn()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        model.settings().setDefaultMinutes(45);
        model.setSettingsPane(SettingsPane::focus);
        SettingsView view(model);
        QVERIFY(showSettings(view, model));
        view.activateWindow();
        QTRY_VERIFY(view.isActiveWindow());
        auto *box = view.findChild<QComboBox *>(QStringLiteral("defaultDuration"));
        QVERIFY(box);
        QCOMPARE(box->currentText(), QStringLiteral("45 min"));
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        QVERIFY(mark());

        QTest::keyClick(box, Qt::Key_F4);
        // Qt marks the row before the list shows and takes the keyboard: the list's own focus
        // comes after it, and a reader would say the list alone. The row must come after the list.
        constexpr uint listRole = 31;
        QStringList focused;
        bool listFocused = false;
        const std::optional<Event> row = m_ear.waitFor(
            [this, &focused, &listFocused](const Event &event) {
                if (event.kind != QLatin1String("focused") || event.detail != 1)
                    return false;
                focused << m_ear.name(event.source);
                if (m_ear.role(event.source) == listRole) {
                    listFocused = true;
                    return false;
                }
                return listFocused && focused.constLast() == QLatin1String("45 min");
            },
            nullptr, 5000);
        box->hidePopup();
        QVERIFY2(row, qPrintable(QStringLiteral("heard focused, in order: ") + focused.join(QStringLiteral(" | "))));
    }

    // The ZU! menu, opened from the keyboard, stands on its first entry: the reader hears the
    // entry as the menu comes, and the arrow keys go on from it.
    void theMenuOpensOnItsFirstEntry()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        QWidget window;
        window.setWindowTitle(QStringLiteral("ZU!"));
        auto *layout = new QVBoxLayout(&window);
        auto *gear = new GearMenu(model, &window);
        layout->addWidget(gear);
        window.resize(200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QTRY_VERIFY(window.isActiveWindow());
        gear->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(gear->hasFocus());
        QVERIFY(mark());

        QTest::keyClick(gear, Qt::Key_Space);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = gear->findChild<QMenu *>()) && menu->isVisible());
        const QStringList focused = focusedUntilMark();
        const bool first = menu->activeAction() == menu->actions().constFirst();
        menu->close();
        QVERIFY2(!focused.isEmpty() && focused.constLast() == QStringLiteral("Settings…"),
            qPrintable(QStringLiteral("heard focused, in order: ") + focused.join(QStringLiteral(" | "))));
        QVERIFY(first);
    }

private:
    // Waits until what was sent before is heard, and leaves nothing of it to be taken: the bus
    // carries the application's events in order, and a marker's new name comes after them. The
    // marker shows, as unseen widgets send no change.
    bool mark() { return mark(nullptr); }

    bool mark(QList<Event> *seen)
    {
        m_marker->setAccessibleName(QStringLiteral("marker ") + QString::number(++m_marks));
        const Object marker = objectOf(m_marker.get(), m_ear.application());
        const bool heard = m_ear
                               .waitFor(
                                   [&marker](const Event &event) {
                                       return event.kind == QLatin1String("name") && event.source == marker;
                                   },
                                   seen)
                               .has_value();
        m_ear.forget();
        return heard;
    }

    // The names of what was told the keyboard, in order, up to a mark.
    QStringList focusedUntilMark()
    {
        QList<Event> seen;
        if (!mark(&seen))
            return { QStringLiteral("(no mark heard)") };
        QStringList focused;
        for (const Event &event : std::as_const(seen)) {
            if (event.kind == QLatin1String("focused") && event.detail == 1)
                focused << m_ear.name(event.source);
        }
        return focused;
    }

    const SessionBus &m_bus;
    std::unique_ptr<QWidget> m_marker;
    int m_marks = 0;
    Ear m_ear;
};

ZY_X11_READER_TEST_MAIN(TestX11ReaderChoices)
#include "TestX11ReaderChoices.moc"
#include "moc_AccessibilityBus.cpp"
