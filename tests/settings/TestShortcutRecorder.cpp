/*
 * Takes a shortcut recorder through idle, recording and the ways a recording ends: a combo taken,
 * Esc, a click, hiding, another recorder starting, and deletion. Keys are sent to a plain text
 * field beside it and not to the recorder, which shows that a recording one catches keys meant for
 * other widgets and lets them through once it has stopped. The model's recordingShortcut flag is
 * checked next to the recorder's own state, because the two have to rise and fall together. Each
 * run gets a new rig, window, field and recorder, while the keyboard layout is set once for the
 * class.
 */
#include "settings/ShortcutRecorder.h"

#include "engine/EngineFakes.h"
#include "platform/fake/FakeKeyboardLayout.h"
#include "MetaTypes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// The recorder driven by key events as the window system hands them over: each press comes as a
// ShortcutOverride and then as the KeyPress itself, sent to the widget with the keyboard focus.
class TestShortcutRecorder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void labels();
    void onePress_data();
    void onePress();
    void heldModifiersShowWhileRecording();
    void aRefusedComboKeepsRecordingAndReportsEachPress();
    void windowShortcutsDoNotRunWhileRecording();
    void clicks();
    void startingAnotherRecorderEndsTheFirst();
    void hidingEndsRecording();
    void destroyingEndsRecording();

private:
    // One press of a key through the recorder's path: override, press and release, to the field.
    bool press(int key, quint32 xKey, Qt::KeyboardModifiers modifiers = {}, const QString &text = QString());
    // Sends a single event, with no override before it and no release after it. The caller gives
    // the modifier state, which matters because a modifier's own press may or may not include
    // itself in that state.
    void modifier(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers);

    // Declared before the window, so it is destroyed after it: the recorder inside the window was
    // built on this rig's model.
    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
    // Parent of the field and the recorder, so the two raw pointers below are borrowed and go when
    // it goes.
    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_field = nullptr;
    ShortcutRecorder *m_recorder = nullptr;
};

namespace {

// X key codes of a US keyboard.
constexpr quint32 xEscape = 9, xBackspace = 22, xW = 25, xJ = 44, xSpace = 65, xF5 = 71, xDelete = 119;

// The codes match xW and xJ above. W and J are the only letters these tests press with a key code,
// so the layout has no others.
std::shared_ptr<FakeKeyboardLayout> usLetters()
{
    auto layout = std::make_shared<FakeKeyboardLayout>();
    layout->characters = { { 25, "w" }, { 44, "j" } };
    return layout;
}

} // namespace

void TestShortcutRecorder::initTestCase()
{
    // The layout is set on the KeyCombo class and not on one combo, so setting it once serves the
    // whole run.
    KeyCombo::setLayout(usLetters());
}

void TestShortcutRecorder::init()
{
    m_rig = std::make_unique<ModelRig>();
    m_model = &m_rig->build();
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_field = new QLineEdit(m_window.get());
    // Built on the model, so it needs the rig first. The window is its parent and deletes it.
    m_recorder = new ShortcutRecorder(*m_model, m_window.get());
    layout->addWidget(m_field);
    layout->addWidget(m_recorder);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    // The field has the focus and not the recorder. Recording has to work from there, and the
    // field's text shows whether a key slipped past.
    m_field->setFocus();
}

void TestShortcutRecorder::cleanup()
{
    // The window goes first, and the recorder with it, while the model it refers to is still
    // alive.
    m_window.reset();
    m_rig.reset();
}

// Sends the three events straight to the field and returns whether the override was accepted, that
// is, whether someone claimed the key before it could count as a shortcut. The press and the
// release follow whatever the answer was.
bool TestShortcutRecorder::press(int key, quint32 xKey, Qt::KeyboardModifiers modifiers, const QString &text)
{
    // xKey is passed as the native scan code. The native virtual key and the native modifiers stay
    // 0, so the key code and Qt's own key and modifiers are all a receiver has to go on.
    QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, xKey, 0, 0, text);
    // A new event starts out accepted. Clearing that first means a true result comes from a
    // receiver and not from the constructor.
    override.ignore();
    QApplication::sendEvent(m_field, &override);
    QKeyEvent down(QEvent::KeyPress, key, modifiers, xKey, 0, 0, text);
    QApplication::sendEvent(m_field, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, xKey, 0, 0, text);
    QApplication::sendEvent(m_field, &up);
    return override.isAccepted();
}

void TestShortcutRecorder::modifier(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(type, key, modifiers, 0, 0, 0);
    QApplication::sendEvent(m_field, &event);
}

void TestShortcutRecorder::labels()
{
    QCOMPARE(m_recorder->label(), QStringLiteral("Record shortcut"));
    QCOMPARE(m_recorder->accessibleName(), QStringLiteral("Shortcut none. Click to change."));
    m_recorder->setCombo(KeyCombo { 49, 0x900 });
    QCOMPARE(m_recorder->label(), QStringLiteral("Ctrl+Alt+Space"));
    QCOMPARE(m_recorder->accessibleName(), QStringLiteral("Shortcut Ctrl+Alt+Space. Click to change."));
    // Starting changes both the visible label and the spoken name. The stop below brings the old
    // combo back, since no key was pressed in between.
    m_recorder->start();
    QCOMPARE(m_recorder->label(), QStringLiteral("Type shortcut…"));
    QCOMPARE(m_recorder->accessibleName(), QStringLiteral("Recording. Press the new shortcut."));
    // The hint is read while recording, so the button keeps room for at least 120 pixels whatever
    // the label is at the moment.
    QVERIFY(m_recorder->sizeHint().width() >= 120);
    m_recorder->stop();
    QCOMPARE(m_recorder->label(), QStringLiteral("Ctrl+Alt+Space"));
    // In a list of them, each says which shortcut it sets.
    m_recorder->setSubject(QStringLiteral("Quick capture"));
    QCOMPARE(m_recorder->accessibleName(), QStringLiteral("Quick capture. Shortcut Ctrl+Alt+Space. Click to change."));
}

void TestShortcutRecorder::onePress_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<quint32>("xKey");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("outcome"); // "recorded", "cancelled" or "refused"
    QTest::addColumn<std::optional<KeyCombo>>("combo");
    QTest::addColumn<QString>("problem");

    // An empty combo means "shortcut cleared" in the recorded rows. In the cancelled and refused
    // rows it only fills the column, as the test does not look at it there.
    const auto none = std::optional<KeyCombo>();
    const Qt::KeyboardModifiers plain;
    // The stored key code is not the X one: Space arrives as 65 and is recorded as 49, J arrives
    // as 44 and is recorded as 38. The modifiers are a mask: Alt alone gives 0x800 in the
    // Alt+Backspace row and Ctrl with Alt gives 0x900, so Ctrl adds 0x100.
    QTest::newRow("Ctrl+Alt+Space") << int(Qt::Key_Space) << xSpace << (Qt::ControlModifier | Qt::AltModifier)
                                    << "recorded" << std::optional(KeyCombo { 49, 0x900 }) << QString();
    // A function key may stand without modifiers, unlike the letter further down, because it types
    // nothing.
    QTest::newRow("F5 alone") << int(Qt::Key_F5) << xF5 << plain << "recorded" << std::optional(KeyCombo { 96, 0 })
                              << QString();
    QTest::newRow("Super+Shift+J") << int(Qt::Key_J) << xJ << (Qt::MetaModifier | Qt::ShiftModifier) << "recorded"
                                   << std::optional(KeyCombo { 38, 0x1200 }) << QString();
    QTest::newRow("Backspace clears") << int(Qt::Key_Backspace) << xBackspace << plain << "recorded" << none
                                      << QString();
    QTest::newRow("Delete clears") << int(Qt::Key_Delete) << xDelete << plain << "recorded" << none << QString();
    // Qt marks keys of the keypad with a modifier flag of their own. It must not count as a held
    // modifier, or this Delete would be taken for a combo instead of clearing.
    QTest::newRow("keypad Delete clears") << int(Qt::Key_Delete) << xDelete << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                          << "recorded" << none << QString();
    // Backspace clears only on its own. With Alt held it is a key like others and is recorded.
    QTest::newRow("Alt+Backspace is a combo")
        << int(Qt::Key_Backspace) << xBackspace << Qt::KeyboardModifiers(Qt::AltModifier) << "recorded"
        << std::optional(KeyCombo { 51, 0x800 }) << QString();
    QTest::newRow("Esc cancels") << int(Qt::Key_Escape) << xEscape << plain << "cancelled" << none << QString();
    // Esc cancels only when nothing is held. With Shift it is judged as a combo, and Shift alone
    // is not enough, so the recording goes on.
    QTest::newRow("Shift+Esc is no cancel")
        << int(Qt::Key_Escape) << xEscape << Qt::KeyboardModifiers(Qt::ShiftModifier) << "refused" << none
        << "Add Ctrl, Alt or Super so ordinary typing still works.";
    QTest::newRow("a letter alone") << int(Qt::Key_J) << xJ << plain << "refused" << none
                                    << "Add Ctrl, Alt or Super so ordinary typing still works.";
    QTest::newRow("Shift and a letter") << int(Qt::Key_J) << xJ << Qt::KeyboardModifiers(Qt::ShiftModifier) << "refused"
                                        << none << "Add Ctrl, Alt or Super so ordinary typing still works.";
    // Refused for another reason than the rows above: a modifier is held, but Ctrl with only a
    // letter clashes with what other programs use, and the message names the combo.
    QTest::newRow("Ctrl alone") << int(Qt::Key_W) << xW << Qt::KeyboardModifiers(Qt::ControlModifier) << "refused"
                                << none << "Ctrl+W belongs to other apps. Add Alt, Super or Shift.";
    // Alt is one of the modifiers the first message asks for, yet this combo is still refused,
    // because it is already in use.
    QTest::newRow("held by the desktop") << int(Qt::Key_Space) << xSpace << Qt::KeyboardModifiers(Qt::AltModifier)
                                         << "refused" << none << "The desktop already uses Alt+Space.";
}

// Each press is acted on once, although it arrives twice; the focused field never sees it.
void TestShortcutRecorder::onePress()
{
    QFETCH(int, key);
    QFETCH(quint32, xKey);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, outcome);
    QFETCH(std::optional<KeyCombo>, combo);
    QFETCH(QString, problem);

    // Gives the recorder a combo that no recorded row leaves in place by accident: the label at
    // the end has to show this one even after F5 was pressed.
    m_recorder->setCombo(KeyCombo { 49, 0x900 });
    QSignalSpy recorded(m_recorder, &ShortcutRecorder::recorded);
    QSignalSpy problems(m_recorder, &ShortcutRecorder::problem);
    QList<bool> flagWhenRecorded;
    // Reads the flag inside the signal, not after it. It has to be down already when the combo is
    // announced, so that whoever stores the combo then finds the recording over.
    connect(m_recorder, &ShortcutRecorder::recorded, this, [&] { flagWhenRecorded << m_model->recordingShortcut(); });

    m_recorder->start();
    QVERIFY(m_model->recordingShortcut());
    // Each start sends one empty problem, which takes back an earlier message. The counts below
    // include it: 1 means no complaint, 2 means one refusal.
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.at(0).at(0).toString(), QString());

    // The text "x" goes along whatever the key is. If the press got past the recorder, the field
    // would have a letter to insert.
    QVERIFY(press(key, xKey, modifiers, QStringLiteral("x")));
    QCOMPARE(m_field->text(), QString());

    if (outcome == QLatin1String("recorded")) {
        QCOMPARE(recorded.size(), 1);
        // The signal carries an optional, so clearing arrives as a recorded signal with nothing in
        // it and not as a signal of its own.
        QVERIFY(recorded.at(0).at(0).value<std::optional<KeyCombo>>() == combo);
        QCOMPARE(flagWhenRecorded, QList<bool> { false });
        QCOMPARE(problems.size(), 1);
    } else if (outcome == QLatin1String("cancelled")) {
        QCOMPARE(recorded.size(), 0);
        QCOMPARE(problems.size(), 1);
    } else {
        QCOMPARE(recorded.size(), 0);
        QCOMPARE(problems.size(), 2);
        QCOMPARE(problems.at(1).at(0).toString(), problem);
    }
    // Only a refusal leaves the recording open for another try. That is also why stop is called at
    // the end: in the other rows the recording has already ended.
    const bool still = outcome == QLatin1String("refused");
    QCOMPARE(m_recorder->isRecording(), still);
    QCOMPARE(m_model->recordingShortcut(), still);
    // The recorder shows what it is given, never what was pressed.
    if (!still)
        QCOMPARE(m_recorder->label(), QStringLiteral("Ctrl+Alt+Space"));

    // Once recording is over, keys reach the field again.
    m_recorder->stop();
    QTest::keyClick(m_field, Qt::Key_A);
    QCOMPARE(m_field->text(), QStringLiteral("a"));
}

void TestShortcutRecorder::heldModifiersShowWhileRecording()
{
    m_recorder->start();
    // X reports the state before the key: Ctrl's own press comes without Ctrl…
    modifier(QEvent::KeyPress, Qt::Key_Control, {});
    QCOMPARE(m_recorder->label(), QStringLiteral("Ctrl …"));
    // …but a state that already has it reads the same.
    modifier(QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(m_recorder->label(), QStringLiteral("Ctrl+Alt …"));
    QCOMPARE(m_recorder->held(), quint32(0x900));
    // The state sent with a release still contains the released key, here Ctrl and Alt. The
    // recorder has to take Alt out itself to be left with Ctrl.
    modifier(QEvent::KeyRelease, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(m_recorder->label(), QStringLiteral("Ctrl …"));
    modifier(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(m_recorder->label(), QStringLiteral("Type shortcut…"));
    // Letting go of all modifiers is not an answer, so the recording waits on.
    QVERIFY(m_recorder->isRecording());
    QCOMPARE(m_field->text(), QString());

    // A new recording starts with nothing held.
    modifier(QEvent::KeyPress, Qt::Key_Super_L, {});
    QCOMPARE(m_recorder->label(), QStringLiteral("Super …"));
    // Super was pressed and its release never came. The next start has to forget it, or Super
    // would seem held for good.
    m_recorder->stop();
    m_recorder->start();
    QCOMPARE(m_recorder->held(), quint32(0));
    QCOMPARE(m_recorder->label(), QStringLiteral("Type shortcut…"));
}

void TestShortcutRecorder::aRefusedComboKeepsRecordingAndReportsEachPress()
{
    QSignalSpy problems(m_recorder, &ShortcutRecorder::problem);
    QSignalSpy recorded(m_recorder, &ShortcutRecorder::recorded);
    m_recorder->start();
    // Held down: every repeat is refused again.
    press(Qt::Key_J, xJ);
    press(Qt::Key_J, xJ);
    // One empty problem from the start and one refusal for each of the two presses.
    QCOMPARE(problems.size(), 3);
    QVERIFY(m_recorder->isRecording());
    // Then a good one.
    press(Qt::Key_J, xJ, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(recorded.size(), 1);
    QVERIFY(recorded.at(0).at(0).value<std::optional<KeyCombo>>() == std::optional(KeyCombo { 38, 0x900 }));
    // Esc after a refusal says nothing, so the row keeps showing the refusal.
    m_recorder->start();
    press(Qt::Key_J, xJ);
    // Counted after the refusal and before Esc, so the comparison shows that cancelling sends no
    // problem, not even an empty one.
    const qsizetype before = problems.size();
    press(Qt::Key_Escape, xEscape);
    QCOMPARE(problems.size(), before);
    QVERIFY(!m_recorder->isRecording());
}

// Ctrl+W and Ctrl+, go to the recorder, not to the window's shortcuts.
void TestShortcutRecorder::windowShortcutsDoNotRunWhileRecording()
{
    // One counter serves both shortcuts, so the Settings one running by mistake shows up as well.
    int closes = 0;
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), m_window.get());
    connect(close, &QShortcut::activated, this, [&] { ++closes; });
    auto *settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), m_window.get());
    connect(settings, &QShortcut::activated, this, [&] { ++closes; });
    // Proves first that the shortcut does run in this window. Without that, an unchanged count
    // during the recording would prove nothing.
    QTest::keyClick(m_field, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(closes, 1);

    QSignalSpy problems(m_recorder, &ShortcutRecorder::problem);
    m_recorder->start();
    // Through the window system's path, shortcut map included.
    QTest::keyClick(m_field, Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(m_field, Qt::Key_Comma, Qt::ControlModifier);
    // These clicks carry no key code, so there is no combo to make of them. The recorder still has
    // to swallow them, and it goes on recording.
    QCOMPARE(closes, 1);
    QVERIFY(m_recorder->isRecording());
    // With its key code, Ctrl+W is refused like any Ctrl-only combo.
    QVERIFY(press(Qt::Key_W, xW, Qt::ControlModifier));
    QCOMPARE(closes, 1);
    QCOMPARE(
        problems.last().at(0).toString(), QStringLiteral("Ctrl+W belongs to other apps. Add Alt, Super or Shift."));
    m_recorder->stop();
    QTest::keyClick(m_field, Qt::Key_W, Qt::ControlModifier);
    // After the stop the same key runs the window's shortcut again, so the count goes from 1 to 2.
    QCOMPARE(closes, 2);
}

void TestShortcutRecorder::clicks()
{
    QSignalSpy recorded(m_recorder, &ShortcutRecorder::recorded);
    QSignalSpy problems(m_recorder, &ShortcutRecorder::problem);
    const QPoint middle = m_recorder->rect().center();
    QTest::mouseClick(m_recorder, Qt::LeftButton, {}, middle);
    QVERIFY(m_recorder->isRecording());
    QVERIFY(m_model->recordingShortcut());

    // A click on the recorder ends recording and does not start it again.
    QTest::mouseClick(m_recorder, Qt::LeftButton, {}, middle);
    QVERIFY(!m_recorder->isRecording());
    QVERIFY(!m_model->recordingShortcut());
    QTest::mouseClick(m_recorder, Qt::LeftButton, {}, middle);
    QVERIFY(m_recorder->isRecording());

    // A click elsewhere ends it and reaches its target.
    auto *other = new QPushButton(QStringLiteral("Other"), m_window.get());
    m_window->layout()->addWidget(other);
    other->show();
    int clicked = 0;
    connect(other, &QPushButton::clicked, this, [&] { ++clicked; });
    QTest::mouseClick(other, Qt::LeftButton);
    QVERIFY(!m_recorder->isRecording());
    // The click that ended the recording was not swallowed on the way: the button got it, once. A
    // click on the recorder itself is treated differently, as it would otherwise start a new
    // recording.
    QCOMPARE(clicked, 1);
    QCOMPARE(recorded.size(), 0);
    QCOMPARE(problems.size(), 2); // only the two starts
    // Right clicks do not end it.
    m_recorder->start();
    QTest::mouseClick(other, Qt::RightButton);
    QVERIFY(m_recorder->isRecording());
}

void TestShortcutRecorder::startingAnotherRecorderEndsTheFirst()
{
    auto *second = new ShortcutRecorder(*m_model, m_window.get());
    m_window->layout()->addWidget(second);
    m_recorder->start();
    second->start();
    QVERIFY(!m_recorder->isRecording());
    QVERIFY(second->isRecording());
    // The flag is shared, and the first recorder lowers it when it ends. It has to end before the
    // second one raises it, or the flag would be down while a recording runs.
    QVERIFY(m_model->recordingShortcut());
    QSignalSpy recorded(second, &ShortcutRecorder::recorded);
    QSignalSpy firstRecorded(m_recorder, &ShortcutRecorder::recorded);
    // Only the recorder that is active now may take the key, although both live in the same
    // window.
    press(Qt::Key_F5, xF5);
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(firstRecorded.size(), 0);
    QVERIFY(!m_model->recordingShortcut());

    // A click on the other recorder ends this one first, then starts that one.
    m_recorder->start();
    QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
    QVERIFY(!m_recorder->isRecording());
    QVERIFY(second->isRecording());
    // Ending the first and starting the second both happen within one click, and the flag still
    // has to be up after it.
    QVERIFY(m_model->recordingShortcut());
}

// The hot keys come back however the recorder leaves the screen.
void TestShortcutRecorder::hidingEndsRecording()
{
    QSignalSpy recorded(m_recorder, &ShortcutRecorder::recorded);
    m_recorder->start();
    // Hides the window and not the recorder. Its children are hidden with it, and that has to be
    // enough to end the recording.
    m_window->hide();
    QVERIFY(!m_recorder->isRecording());
    QVERIFY(!m_model->recordingShortcut());
    QCOMPARE(recorded.size(), 0);

    // Its filter went with it: keys reach their widget.
    m_window->show();
    m_field->setFocus();
    QTest::keyClick(m_field, Qt::Key_A);
    QCOMPARE(m_field->text(), QStringLiteral("a"));

    // The recorder itself hidden (its row left the pane) does the same.
    m_recorder->start();
    m_recorder->hide();
    QVERIFY(!m_model->recordingShortcut());
}

void TestShortcutRecorder::destroyingEndsRecording()
{
    m_recorder->start();
    QVERIFY(m_model->recordingShortcut());
    // Deleted in the middle of a recording, with no stop before it, so lowering the flag falls to
    // the destruction itself.
    delete m_recorder;
    // Deleting a child takes it off its parent's list, so the window will not delete it again in
    // cleanup. The pointer is cleared because it now leads nowhere.
    m_recorder = nullptr;
    QVERIFY(!m_model->recordingShortcut());
    // Whatever caught the keys must be gone along with the recorder. A leftover would eat this
    // letter or work on a deleted object.
    QTest::keyClick(m_field, Qt::Key_A);
    QCOMPARE(m_field->text(), QStringLiteral("a"));

    // Idle, it leaves the flag alone (another recorder may hold it).
    auto *idle = new ShortcutRecorder(*m_model, m_window.get());
    // Raised by hand, as a different recorder would do it. Deleting the idle one must not touch
    // it, since lowering the flag is up to the recorder that is recording.
    m_model->setRecordingShortcut(true);
    delete idle;
    QVERIFY(m_model->recordingShortcut());
    m_model->setRecordingShortcut(false);
}

QTEST_MAIN(TestShortcutRecorder)
#include "TestShortcutRecorder.moc"
