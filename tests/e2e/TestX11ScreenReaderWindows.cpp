// What a screen reader receives from Zy's windows, on a real accessibility bus with a window
// manager. A reader speaks a focus or state change only when the nearest ancestor that is a
// frame, dialog, window or alert has the state "active"; it takes that ancestor for the window.
// So every top-level window must read as a frame (or dialog) under its name and be active while
// it has the keyboard, and nothing inside one may read as a frame. The test is the
// application: Qt serves its windows on a private Xvfb display to a private session's
// accessibility bus, and the test listens and asks there as a reader does.

#include "AccessibilityBus.h"

#include "app/StatusItemController.h"
#include "app/WindowManager.h"
#include "companion/views/AccessiblePopups.h"
#include "companion/views/AccessibleWindows.h"
#include "companion/views/Environment.h"
#include "engine/EngineFakes.h"
#include "panels/FloatingPanel.h"
#include "panels/PanelCoordinator.h"
#include "panels/PaperField.h"
#include "platform/KeyboardLayout.h"
#include "platform/PanelWindows.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakeOpenApplications.h"
#include "platform/fake/FakeStatusIcon.h"
#include "popover/WrapUpForm.h"
#include "settings/OnboardingView.h"
#include "settings/SettingsFacilities.h"
#include "settings/SettingsView.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutRow.h"
#include "settings/ShortcutsPane.h"
#include "storage/Achievement.h"
#include "storage/SettingsStore.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>

using namespace AccessibilityBus;

// Tab pressed on the X server's keyboard, waited for until the focused widget has handled the
// press, which moves the focus (or does not) as it is handled. The press reaches the widget late:
// with a reader listening, the accessibility bridge holds each key until the bus has answered.
// So the widget's own filter sees it, after every filter of the application's.
class TabKeys : public QObject
{
public:
    // False when the press did not reach `focused` in time.
    bool press(QWidget *focused)
    {
        m_focused = focused;
        m_handled = false;
        focused->installEventFilter(this);
        const bool pressed = X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("Tab") })
            && QTest::qWaitFor([this] { return m_handled; }, waitMs);
        if (m_focused)
            m_focused->removeEventFilter(this);
        return pressed;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_focused && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Queued: it runs once the press has been handled.
            if (key->key() == Qt::Key_Tab && !key->isAutoRepeat())
                QMetaObject::invokeMethod(
                    this, [this] { m_handled = true; }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_focused;
    bool m_handled = false;
};

class TestX11ScreenReaderWindows : public QObject
{
    Q_OBJECT

public:
    explicit TestX11ScreenReaderWindows(const SessionBus &bus)
        : m_bus(bus)
    {
        // As main does, before any window is made.
        exposePopupsToAccessibility();
        exposeWindowsToAccessibility();
        QApplication::setApplicationDisplayName(QStringLiteral("ZU!"));
    }

private slots:
    void initTestCase()
    {
        // What a reader registers for: what makes an application send the events at all.
        ZY_READER_START(m_ear, m_bus, Filter::none, Proof::showingWindow, QStringLiteral("object:state-changed"),
            QStringLiteral("object:property-change"), QStringLiteral("window:activate"));
        SettingsFacilities::setLoginItem(&m_login);
        SettingsFacilities::setOpenApplications(&m_open);
    }

    void cleanupTestCase()
    {
        SettingsFacilities::setLoginItem(nullptr);
        SettingsFacilities::setOpenApplications(nullptr);
    }

    void init()
    {
        m_rig = std::make_unique<ModelRig>();
        m_model = &m_rig->build();
        m_model->setReduceMotion(true);
        WindowManager::shared().setModel(m_model);
        m_ear.forget();
    }

    void cleanup()
    {
        WindowManager::shared().setModel(nullptr);
        m_model = nullptr;
        m_rig.reset();
    }

    // Every window of Zy, as the bus shows it: the top a frame under a name (a card a
    // notification), and nothing inside it a frame, dialog, window or alert.
    void everyWindowIsAFrameAndNothingInsideIs_data()
    {
        QTest::addColumn<QString>("window");
        for (SettingsPane pane : allCases<SettingsPane>())
            QTest::newRow(qPrintable(QStringLiteral("settings ") + toString(pane)))
                << (QStringLiteral("settings:") + toString(pane));
        QTest::newRow("onboarding") << QStringLiteral("onboarding");
        QTest::newRow("popover") << QStringLiteral("popover");
        QTest::newRow("today's crimes") << QStringLiteral("today");
        QTest::newRow("quick capture") << QStringLiteral("capture");
        QTest::newRow("caught card") << QStringLiteral("card");
    }

    void everyWindowIsAFrameAndNothingInsideIs()
    {
        QFETCH(QString, window);
        FakeStatusIcon icon;
        std::optional<StatusItemController> item;
        std::unique_ptr<PanelCoordinator> panels;
        const auto unlink = qScopeGuard([this] { m_model->setPanels(nullptr); });
        QWidget *top = nullptr;
        bool card = false;
        if (window.startsWith(QLatin1String("settings:"))) {
            m_model->setSettingsPane(*fromString<SettingsPane>(window.section(QLatin1Char(':'), 1)));
            WindowManager::shared().showSettings();
            top = WindowManager::shared().settingsWindow();
        } else if (window == QLatin1String("onboarding")) {
            WindowManager::shared().showOnboarding();
            top = WindowManager::shared().onboardingView()->window();
        } else if (window == QLatin1String("popover") || window == QLatin1String("today")) {
            item.emplace(*m_model, icon);
            m_model->setStatusItem(&*item);
            item->open(window == QLatin1String("today") ? Route::today : Route::main);
            top = item->panel();
        } else {
            panels = std::make_unique<PanelCoordinator>(*m_model);
            m_model->setPanels(panels.get());
            if (window == QLatin1String("capture")) {
                panels->showCapture(false);
                top = panels->panel(PanelCoordinator::Which::capture);
            } else {
                m_model->setIntervention(InterventionKind::caught);
                m_model->setShownIntervention(InterventionKind::caught);
                panels->showIntervention();
                top = panels->panel(PanelCoordinator::Which::intervention);
                card = true;
            }
        }
        const auto unset = qScopeGuard([this] { m_model->setStatusItem(nullptr); });
        QVERIFY(top);
        QVERIFY(QTest::qWaitForWindowExposed(top));
        // The application's connection, as the showing of the window names it.
        QVERIFY(m_ear.waitFor([](const Event &event) { return event.kind == QLatin1String("showing"); }));
        const Object root = objectOf(top, m_ear.application());

        const uint role = m_ear.role(root);
        const QString name = m_ear.name(root);
        if (card)
            QCOMPARE(role, Role::notification);
        else
            QVERIFY2(role == Role::frame || role == Role::dialog,
                qPrintable(QString::number(role) + QStringLiteral(" \"") + name + QLatin1Char('"')));
        QVERIFY2(!name.trimmed().isEmpty(), qPrintable(QString::number(role)));
        QCOMPARE(m_ear.role(m_ear.parent(root)), Role::application);

        // Everything under it, as a reader's walk meets it.
        QList<Object> waiting = m_ear.children(root);
        QStringList framed;
        int walked = 0;
        while (!waiting.isEmpty() && walked < 3000) {
            const Object at = waiting.takeFirst();
            ++walked;
            const uint kind = m_ear.role(at);
            if (windowLike(kind))
                framed << QString::number(kind) + QStringLiteral(" \"") + m_ear.name(at) + QLatin1Char('"');
            waiting << m_ear.children(at);
        }
        QVERIFY2(walked > 3, qPrintable(QString::number(walked)));
        QVERIFY2(framed.isEmpty(), qPrintable(framed.join(QStringLiteral("; "))));
        if (QWidget *settings = WindowManager::shared().settingsWindow())
            settings->close();
        if (item)
            item->close();
    }

    // Each pane of the settings window, walked by Tab with the window in front: every stop is
    // heard with a name, in the window a reader sees active; a check box's Space is heard as its
    // state; and the Shortcuts pane binds "Open ZU!" with each step heard.
    void everySettingsPaneIsHeardAsItIsReached_data()
    {
        QTest::addColumn<SettingsPane>("pane");
        for (SettingsPane pane : allCases<SettingsPane>())
            QTest::newRow(qPrintable(QString(toString(pane)))) << pane;
    }

    void everySettingsPaneIsHeardAsItIsReached()
    {
        QFETCH(SettingsPane, pane);
        m_model->settings().apply(UsagePreset::coach);
        m_model->setSettingsPane(pane);
        WindowManager::shared().showSettings();
        QWidget *window = WindowManager::shared().settingsWindow();
        const auto close = qScopeGuard([window] { window->close(); });
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(X11Test::activate(window->winId()));
        QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), waitMs);
        QVERIFY(m_ear.waitFor([](const Event &event) { return event.kind == QLatin1String("showing"); }));
        const Object frame = objectOf(window, m_ear.application());
        QTRY_VERIFY_WITH_TIMEOUT(m_ear.has(frame, State::active), waitMs);
        SettingsView *view = WindowManager::shared().settingsView();
        QVERIFY(view->form() || pane == SettingsPane::about);

        // Tab from the sidebar through the pane and back round: each stop heard as focused, with a
        // name, judged by the settings window, which is active.
        view->sidebar()->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(view->sidebar()->hasFocus());
        // The sidebar's own focus is heard and set aside: the first focus heard after a Tab is then
        // the Tab's.
        QVERIFY(m_ear.mark());
        m_ear.forget();
        QStringList heard;
        QStringList silent;
        QWidget *first = QApplication::focusWidget();
        TabKeys tabs;
        for (int step = 0; step < 200; ++step) {
            QWidget *from = QApplication::focusWidget();
            QVERIFY(from);
            // The key as the keyboard sends it, through the X server to the active window; once
            // its release has come the press was handled, and the focus moved or it did not. A
            // time field takes Tab from its hours to its minutes first.
            bool moved = false;
            for (int press = 0; press < 4 && !moved; ++press) {
                QVERIFY(tabs.press(from));
                moved = QApplication::focusWidget() != from;
            }
            // A pane with nothing to set (About) leaves the sidebar the window's only stop.
            if (!moved && from == first)
                break;
            QVERIFY2(moved,
                qPrintable(QStringLiteral("Tab stays on ") + from->metaObject()->className() + QLatin1Char('#')
                    + from->objectName() + QStringLiteral(" \"") + from->accessibleName() + QLatin1Char('"')));
            QWidget *to = QApplication::focusWidget();
            const std::optional<Event> focused = m_ear.waitFor(
                [](const Event &event) { return event.kind == QLatin1String("focused") && event.detail == 1; });
            QVERIFY2(focused, qPrintable(QStringLiteral("no focus heard on ") + to->metaObject()->className()));
            const QString name = m_ear.name(focused->source);
            const Object judge = m_ear.readersWindow(focused->source);
            if (name.trimmed().isEmpty() || !(judge == frame) || !m_ear.has(judge, State::active))
                silent << QString::fromLatin1(to->metaObject()->className()) + QStringLiteral(" \"") + name
                        + QStringLiteral("\" judged by ") + judge.path + QStringLiteral(" (") + m_ear.name(judge)
                        + QLatin1Char(')');
            heard << name;
            if (to == first)
                break;
        }
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join(QStringLiteral("; "))));
        QVERIFY2(heard.size() > 1 || pane == SettingsPane::about, qPrintable(heard.join(QLatin1Char('|'))));

        // Space on a check box is heard as the box's new state, from the box.
        if (view->form()) {
            QCheckBox *box = nullptr;
            for (QCheckBox *candidate : view->form()->findChildren<QCheckBox *>()) {
                if (candidate->isVisibleTo(window) && candidate->isEnabled()) {
                    box = candidate;
                    break;
                }
            }
            if (box) {
                box->setFocus(Qt::TabFocusReason);
                QTRY_VERIFY(box->hasFocus());
                const Object spoken = objectOf(box, m_ear.application());
                const bool was = box->isChecked();
                m_ear.forget();
                QTest::keyClick(box, Qt::Key_Space);
                QTRY_COMPARE(box->isChecked(), !was);
                QVERIFY2(m_ear.waitFor([&spoken](const Event &event) {
                    return event.kind == QLatin1String("checked") && event.source == spoken;
                }),
                    qPrintable(box->text()));
                QCOMPARE(m_ear.has(spoken, State::checked), !was);
                QVERIFY(m_ear.has(m_ear.readersWindow(spoken), State::active));
            }
        }

        if (pane != SettingsPane::shortcuts)
            return;
        // "Open ZU!" bound from the keyboard: the recorder says what it waits for, then the keys,
        // named as the server's keyboard names them.
        KeyCombo::setLayout(KeyboardLayout::create());
        const auto forget = qScopeGuard([] { KeyCombo::setLayout(nullptr); });
        auto *shortcuts = qobject_cast<ShortcutsPane *>(view->form());
        QVERIFY(shortcuts);
        ShortcutRecorder *recorder = shortcuts->row(ShortcutAction::open)->recorder();
        recorder->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(recorder->hasFocus());
        const Object button = objectOf(recorder, m_ear.application());
        QCOMPARE(m_ear.role(button), Role::pushButton);
        QCOMPARE(m_ear.name(button), QStringLiteral("Open ZU!. Shortcut none. Click to change."));
        m_ear.forget();
        // A reader speaks no name change of the focused control that Qt sends (Qt hands over the
        // object, not the name): each step is said as a notification showing in the window.
        const auto said = [this, &frame](const QString &words) {
            return m_ear.waitFor([this, &frame, &words](const Event &event) {
                return event.kind == QLatin1String("showing") && event.detail == 1
                    && m_ear.role(event.source) == Role::notification && m_ear.name(event.source) == words
                    && m_ear.readersWindow(event.source) == frame;
            });
        };
        QTest::keyClick(recorder, Qt::Key_Space);
        QTRY_VERIFY(recorder->isRecording());
        QCOMPARE(m_ear.name(button), QStringLiteral("Open ZU!. Recording. Press the new shortcut."));
        QVERIFY(said(QStringLiteral("Open ZU!. Recording. Press the new shortcut.")));
        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+o") }));
        QTRY_VERIFY_WITH_TIMEOUT(!recorder->isRecording(), waitMs);
        QCOMPARE(m_ear.name(button), QStringLiteral("Open ZU!. Shortcut Ctrl+Alt+O. Click to change."));
        QVERIFY(said(QStringLiteral("Open ZU!. Shortcut Ctrl+Alt+O. Click to change.")));
        QVERIFY(m_ear.has(frame, State::active));
    }

    // A card tells a reader how to answer it without a pointer: the card key as it is bound, and
    // nothing while one of the user's shortcuts has those keys. A bubble is never answered.
    void aCardSaysHowToAnswerItByKey_data()
    {
        QTest::addColumn<QString>("card");
        QTest::newRow("caught") << QStringLiteral("caught");
        QTest::newRow("break reminder") << QStringLiteral("break");
        QTest::newRow("trophy") << QStringLiteral("trophy");
        QTest::newRow("hmm. bubble") << QStringLiteral("hint");
    }

    void aCardSaysHowToAnswerItByKey()
    {
        QFETCH(QString, card);
        KeyCombo::setLayout(KeyboardLayout::create());
        const auto forget = qScopeGuard([] { KeyCombo::setLayout(nullptr); });
        PanelCoordinator panels(*m_model);
        m_model->setPanels(&panels);
        const auto unlink = qScopeGuard([this] { m_model->setPanels(nullptr); });
        PanelCoordinator::Which which = PanelCoordinator::Which::nudge;
        if (card == QLatin1String("caught")) {
            m_model->setIntervention(InterventionKind::caught);
            m_model->setShownIntervention(InterventionKind::caught);
            panels.showIntervention();
            which = PanelCoordinator::Which::intervention;
        } else if (card == QLatin1String("break")) {
            m_model->presentBreakPrompt(BreakPrompt::reminder(1, 50));
            which = PanelCoordinator::Which::breakPrompt;
        } else if (card == QLatin1String("trophy")) {
            m_model->showNudge(NudgeKind::achievement(Achievement::all().first().id, std::nullopt));
        } else {
            panels.flashHint();
            which = PanelCoordinator::Which::hint;
        }
        const std::optional<Event> shown = m_ear.waitFor(
            [](const Event &event) { return event.kind == QLatin1String("showing") && event.detail == 1; });
        QVERIFY(shown);
        FloatingPanel *panel = panels.panel(which);
        QVERIFY(panel);
        const Object object = objectOf(panel, m_ear.application());
        QCOMPARE(m_ear.role(object), Role::notification);
        if (which == PanelCoordinator::Which::hint) {
            QCOMPARE(m_ear.description(object), QString());
            return;
        }
        QCOMPARE(m_ear.description(object), QStringLiteral("Press Ctrl+Alt+Z to answer from the keyboard."));
        // Reached by the card key, the card has the keyboard: the hint is not said again as the
        // user comes in, and comes back as the card is left.
        const std::unique_ptr<PanelWindows> windows = PanelWindows::create();
        FloatingPanel::setWindows(windows.get());
        const auto unset = qScopeGuard([] { FloatingPanel::setWindows(nullptr); });
        m_ear.forget();
        panel->takeKeyboard(true);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isActiveWindow(), waitMs);
        QVERIFY(m_ear.waitFor([&object](const Event &event) {
            return event.kind == QLatin1String("description") && event.source == object;
        }));
        QCOMPARE(m_ear.description(object), QString());
        QWidget elsewhere;
        elsewhere.resize(40, 40);
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
        QVERIFY(X11Test::activate(elsewhere.winId()));
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isActiveWindow(), waitMs);
        QCOMPARE(m_ear.description(object), QStringLiteral("Press Ctrl+Alt+Z to answer from the keyboard."));
        // The user's own shortcut keeps those keys: the card promises nothing.
        m_model->settings().setShortcut(cardKey(), ShortcutAction::open);
        QCOMPARE(m_ear.description(object), QString());
    }

    // A card's words are read once each, each part a sentence: the session-done card's trophies
    // one after another, and a trophy's card with no second "UNLOCKED" after its own words (a
    // label's face made before it was hidden kept reading).
    void aCardReadsEachOfItsPartsOnce()
    {
        PanelCoordinator panels(*m_model);
        m_model->setPanels(&panels);
        const auto unlink = qScopeGuard([this] { m_model->setPanels(nullptr); });
        m_model->settings().setStoredAchievements(true);
        const QList<Achievement> trophies = Achievement::all().mid(0, 2);
        QCOMPARE(trophies.size(), 2);

        CompletedSession session;
        session.task = QStringLiteral("write report");
        session.minutes = 25;
        session.focusedSeconds = 25 * 60;
        m_model->setLastCompleted(session);
        m_model->setNewUnlocks({ Unlock { trophies.at(0).id, m_rig->clock.now(), std::nullopt },
            Unlock { trophies.at(1).id, m_rig->clock.now(), std::nullopt } });
        m_model->presentBreakPrompt(BreakPrompt::sessionDone());
        QVERIFY(m_ear.waitFor([](const Event &event) { return event.kind == QLatin1String("showing"); }));
        const Object done = objectOf(panels.panel(PanelCoordinator::Which::breakPrompt), m_ear.application());
        const QString doneWords = m_ear.name(done);
        QVERIFY2(doneWords.contains(QStringLiteral("Unlocked: ") + trophies.at(0).title + QStringLiteral(". Unlocked: ")
                     + trophies.at(1).title + QLatin1Char('.')),
            qPrintable(doneWords));
        m_model->closeBreakPrompt();

        m_model->showNudge(NudgeKind::achievement(trophies.at(0).id, std::nullopt));
        FloatingPanel *nudge = panels.panel(PanelCoordinator::Which::nudge);
        QVERIFY(nudge);
        QVERIFY(QTest::qWaitForWindowExposed(nudge));
        const Object card = objectOf(nudge, m_ear.application());
        QVERIFY(m_ear.name(card).startsWith(QStringLiteral("Unlocked, ") + trophies.at(0).title));
        // What a reader finds inside as it reads the card: the card's one button, and no other words.
        QStringList inside;
        QList<Object> waiting = m_ear.children(card);
        while (!waiting.isEmpty()) {
            const Object at = waiting.takeFirst();
            const QString name = m_ear.name(at);
            if (!name.isEmpty() && m_ear.has(at, State::showing))
                inside << name;
            waiting << m_ear.children(at);
        }
        QCOMPARE(inside, QStringList { m_ear.name(card) });
    }

    // The wrap-up's save takes its fields away and shows a line: the keyboard that was in the
    // fields goes to the line, which a reader says as it gets it, in the window it judges active;
    // the screen's next button, which Qt would hand the keyboard to, does not cut the line short.
    void theWrapUpSaysItSaved()
    {
        m_model->settings().setStoredBreadcrumbs(true);
        CompletedSession session;
        session.task = QStringLiteral("write report");
        session.minutes = 25;
        session.focusedSeconds = 25 * 60;
        m_model->setLastCompleted(session);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *form = new WrapUpForm(*m_model, false, &window);
        zyEnvironment(form, *m_model);
        column->addWidget(form);
        column->addWidget(new QPushButton(QStringLiteral("TAKE A BREAK"), &window));
        window.resize(360, 360);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(X11Test::activate(window.winId()));
        QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), waitMs);
        OutcomeChip *partly = nullptr;
        for (OutcomeChip *chip : form->findChildren<OutcomeChip *>())
            partly = chip->outcome() == Outcome::partly ? chip : partly;
        QVERIFY(partly);
        partly->click();
        form->nextField()->setText(QStringLiteral("draft the intro"));
        form->saveButton()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(form->saveButton()->hasFocus());
        m_ear.forget();
        QTest::keyClick(form->saveButton(), Qt::Key_Space);
        QTRY_VERIFY(m_model->wrapUpSaved());

        const Object line = objectOf(form->savedStop(), m_ear.application());
        QList<Event> heard;
        const std::optional<Event> saved = m_ear.waitFor(
            [&line](const Event &event) {
                return event.kind == QLatin1String("focused") && event.detail == 1 && event.source == line;
            },
            &heard);
        QVERIFY2(saved, qPrintable(QString::number(heard.size()) + QStringLiteral(" events, the line not focused")));
        QCOMPARE(m_ear.name(line), QStringLiteral("Saved. Next time I'll start you there."));
        const Object judge = m_ear.readersWindow(line);
        QCOMPARE(judge, objectOf(&window, m_ear.application()));
        QVERIFY(m_ear.has(judge, State::active));
        // Nothing takes the keyboard after it, and nothing inside it reads the line again.
        QVERIFY(m_ear.mark());
        for (const Event &event : m_ear.take())
            QVERIFY2(!(event.kind == QLatin1String("focused") && event.detail == 1),
                qPrintable(QStringLiteral("focus went on to ") + m_ear.name(event.source)));
        for (const Object &inside : m_ear.children(line))
            QVERIFY2(
                m_ear.name(inside).isEmpty() || !m_ear.has(inside, State::showing), qPrintable(m_ear.name(inside)));
    }

    // What the popover's pages show beyond their buttons reaches a reader as the keyboard goes:
    // today's figures after "Back", the break's headline and clock with "I'M BACK".
    void thePagesSayWhatTheyShow_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("today's crimes") << QStringLiteral("today");
        QTest::newRow("break") << QStringLiteral("break");
    }

    void thePagesSayWhatTheyShow()
    {
        QFETCH(QString, page);
        FakeStatusIcon icon;
        StatusItemController item(*m_model, icon);
        m_model->setStatusItem(&item);
        const auto unset = qScopeGuard([this, &item] {
            item.close();
            m_model->setStatusItem(nullptr);
        });
        const bool today = page == QLatin1String("today");
        if (!today) {
            m_model->startSession(
                QStringLiteral("write report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
            m_model->startBreak();
        }
        item.open(today ? Route::today : Route::main);
        FloatingPanel *popover = item.panel();
        QVERIFY(QTest::qWaitForWindowExposed(popover));
        QVERIFY(X11Test::activate(popover->winId()));
        QTRY_VERIFY_WITH_TIMEOUT(popover->isActiveWindow(), waitMs);
        QTRY_VERIFY(QApplication::focusWidget());
        const auto focusHeard = [this](QWidget *on) {
            const Object wanted = objectOf(on, m_ear.application());
            return m_ear.waitFor([&wanted](const Event &event) {
                return event.kind == QLatin1String("focused") && event.detail == 1 && event.source == wanted;
            });
        };
        QWidget *first = QApplication::focusWidget();
        // The focus may have been given before the window was active: it is heard by now or
        // asked for again.
        std::optional<Event> landed = focusHeard(first);
        QVERIFY(landed);
        const Object frame = objectOf(popover, m_ear.application());
        QCOMPARE(m_ear.readersWindow(landed->source), frame);
        QVERIFY(m_ear.has(frame, State::active));
        if (!today) {
            QCOMPARE(m_ear.name(landed->source), QStringLiteral("I'M BACK"));
            const QString said = m_ear.description(landed->source);
            QVERIFY2(said.startsWith(QStringLiteral("Break time. ")) && said.endsWith(QStringLiteral(" left.")),
                qPrintable(said));
            return;
        }
        QCOMPARE(m_ear.name(landed->source), QStringLiteral("Back"));
        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("Tab") }));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != first, waitMs);
        const std::optional<Event> figures = focusHeard(QApplication::focusWidget());
        QVERIFY(figures);
        const QString said = m_ear.name(figures->source);
        QVERIFY2(said.startsWith(QStringLiteral("Attempted escapes: 0. "))
                && said.endsWith(QStringLiteral("Focused 0m, 0 sessions done, 0 breaks.")),
            qPrintable(said));
        QCOMPARE(m_ear.readersWindow(figures->source), frame);
    }

private:
    const SessionBus &m_bus;
    Ear m_ear;
    FakeLoginItem m_login;
    FakeOpenApplications m_open;
    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
};

ZY_X11_READER_TEST_MAIN(TestX11ScreenReaderWindows)
#include "TestX11ScreenReaderWindows.moc"
#include "moc_AccessibilityBus.cpp"
