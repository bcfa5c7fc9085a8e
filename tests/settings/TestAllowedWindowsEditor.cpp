/*
 * Checks the editor for time slots in which a distraction is allowed, first through its static
 * helpers and then through live widgets. The helper tests are table driven: they cover the list of
 * choices built from sites and applications, the slot a new row starts with, and the conversion
 * between minutes and clock time. The widget tests fill a SettingsStore, build an editor on it,
 * act on its controls, and then compare the stored JSON, the model and the rows. Settings are
 * mostly filled before the editor is built, so what it shows at first comes from the store.
 */
#include "settings/AllowedWindowsEditor.h"

#include "settings/StoredSettings.h"

#include <QComboBox>
#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using Target = AllowedWindowsEditor::Target;
// QTest::addColumn and QFETCH look types up through QMetaType, so the list of targets is declared
// to it for use as a data column.
Q_DECLARE_METATYPE(QList<Target>)

namespace {

// Start and end are minutes since midnight, so 750 to 780 is 12:30 to 13:00. Each call draws a new
// random id, so two calls with equal arguments give slots that differ in identity alone.
AllowedWindow slot(const QString &target, const QString &label, int start, int end)
{
    return AllowedWindow { QUuid::createUuid(), target, label, start, end };
}

} // namespace

class TestAllowedWindowsEditor : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // QtTest runs init() before each data row as well as each plain test, so stored settings
        // start anew every time. m_model does not own what it points to and cleanup() does not
        // clear it, so use it only between the two.
        m_rig = std::make_unique<ModelRig>();
        m_model = &m_rig->build();
    }
    void cleanup() { m_rig.reset(); }

    void targets_data();
    void targets();
    void newSlot_data();
    void newSlot();
    void timeOfDay_data();
    void timeOfDay();

    void addATimeStoresALunchSlot_data();
    void addATimeStoresALunchSlot();
    void choosingATargetStoresTargetAndLabel();
    void removingTakesOnlyThatSlot();
    void timesAreStoredAsTheyAre();
    void openingWritesNothing();
    void choicesFollowTheDistractingLists();

private:
    SettingsStore &settings() { return m_model->settings(); }
    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
};

void TestAllowedWindowsEditor::targets_data()
{
    QTest::addColumn<QStringList>("domains");
    QTest::addColumn<AppRuleList>("apps");
    QTest::addColumn<QList<Target>>("expected");
    // The catch-all target "*" heads each expected list, even when both distracting lists are
    // empty, so index 0 is a valid choice in all three rows.
    const Target anything { "*", "Anything distracting" };
    QTest::newRow("empty lists") << QStringList() << AppRuleList() << QList<Target> { anything };
    // The target keeps the domain as stored while the label is the friendly name: "m.reddit.com"
    // stays whole in the target yet reads "Reddit". A domain without a friendly name, such as
    // example.org, is its own label.
    QTest::newRow("sites by friendly name, in stored order")
        << QStringList { "youtube.com", "m.reddit.com", "example.org" } << AppRuleList()
        << QList<Target> { anything, { "domain:youtube.com", "YouTube" }, { "domain:m.reddit.com", "Reddit" },
               { "domain:example.org", "example.org" } };
    QTest::newRow("sites before applications")
        << QStringList { "reddit.com" } << AppRuleList { { "org.telegram.desktop", "Telegram" }, { "steam", "Steam" } }
        << QList<Target> { anything, { "domain:reddit.com", "Reddit" }, { "app:org.telegram.desktop", "Telegram" },
               { "app:steam", "Steam" } };
}

void TestAllowedWindowsEditor::targets()
{
    QFETCH(QStringList, domains);
    QFETCH(AppRuleList, apps);
    QFETCH(QList<Target>, expected);
    QCOMPARE(AllowedWindowsEditor::targets(domains, apps), expected);
}

void TestAllowedWindowsEditor::newSlot_data()
{
    QTest::addColumn<QStringList>("domains");
    QTest::addColumn<AppRuleList>("apps");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("label");
    QTest::newRow("nothing distracting") << QStringList() << AppRuleList() << "*"
                                         << "Anything distracting";
    // A new slot takes the first choice after the catch-all. Sites are listed before applications,
    // so youtube.com wins over Steam here, and "*" is used only when nothing else is listed.
    QTest::newRow("the first site, by its brand")
        << QStringList { "youtube.com", "reddit.com" } << AppRuleList { { "steam", "Steam" } } << "domain:youtube.com"
        << "YouTube";
    QTest::newRow("no sites: the first application")
        << QStringList() << AppRuleList { { "org.telegram.desktop", "Telegram" }, { "steam", "Steam" } }
        << "app:org.telegram.desktop"
        << "Telegram";
}

void TestAllowedWindowsEditor::newSlot()
{
    QFETCH(QStringList, domains);
    QFETCH(AppRuleList, apps);
    QFETCH(QString, target);
    QFETCH(QString, label);
    const QUuid id = QUuid::createUuid();
    // The caller supplies the id, which lets the whole slot be compared below instead of field by
    // field.
    const AllowedWindow made = AllowedWindowsEditor::newSlot(AllowedWindowsEditor::targets(domains, apps), id);
    // The default is a half hour at lunch: 12 * 60 + 30 = 750 and 13 * 60 = 780.
    QCOMPARE(made, (AllowedWindow { id, target, label, 750, 780 }));
    QCOMPARE(AllowedWindowsEditor::labelFor(AllowedWindowsEditor::targets(domains, apps), target), label);
    // A target that is in no list has no label to find, so labelFor() hands back the target text
    // itself.
    QCOMPARE(AllowedWindowsEditor::labelFor(AllowedWindowsEditor::targets(domains, apps), "domain:gone.example"),
        QStringLiteral("domain:gone.example"));
}

void TestAllowedWindowsEditor::timeOfDay_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QTime>("time");
    // Kept apart from "minutes" because the round trip is not exact past midnight: 1500 - 1440 =
    // 60, which shows as 01:00 and reads back as 60.
    QTest::addColumn<int>("back");
    QTest::newRow("midnight") << 0 << QTime(0, 0) << 0;
    QTest::newRow("half past five") << 1050 << QTime(17, 30) << 1050;
    QTest::newRow("last minute") << 1439 << QTime(23, 59) << 1439;
    // Past the day's end shows the next day's time; nothing reads it back unless the user edits.
    QTest::newRow("a day and an hour") << 1500 << QTime(1, 0) << 60;
}

void TestAllowedWindowsEditor::timeOfDay()
{
    QFETCH(int, minutes);
    QFETCH(QTime, time);
    QFETCH(int, back);
    QCOMPARE(AllowedWindowsEditor::timeOf(minutes), time);
    QCOMPARE(AllowedWindowsEditor::minutesOf(time), back);
}

void TestAllowedWindowsEditor::addATimeStoresALunchSlot_data()
{
    QTest::addColumn<QStringList>("domains");
    QTest::addColumn<AppRuleList>("apps");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("label");
    QTest::newRow("empty lists") << QStringList() << AppRuleList() << "*"
                                 << "Anything distracting";
    QTest::newRow("sites") << QStringList { "reddit.com" } << AppRuleList() << "domain:reddit.com"
                           << "Reddit";
    QTest::newRow("applications only") << QStringList() << AppRuleList { { "steam", "Steam" } } << "app:steam"
                                       << "Steam";
}

void TestAllowedWindowsEditor::addATimeStoresALunchSlot()
{
    QFETCH(QStringList, domains);
    QFETCH(AppRuleList, apps);
    QFETCH(QString, target);
    QFETCH(QString, label);
    settings().setDistractingDomains(domains);
    settings().setDistractingApps(apps);
    // One slot from 18:00 to 19:00 is already there, so the test can tell appending from
    // replacing: the new slot must land at index 1.
    settings().setAllowedWindows({ slot("*", "Anything distracting", 1080, 1140) });
    // Built after the lists are stored, since the target of the added slot is picked from them.
    AllowedWindowsEditor editor(settings());

    editor.addButton()->click();

    const QJsonArray stored = storedSettings(*m_rig).value("allowedWindows").toArray();
    QCOMPARE(stored.size(), 2);
    const QJsonObject added = stored.at(1).toObject();
    QCOMPARE(added.value("target").toString(), target);
    QCOMPARE(added.value("label").toString(), label);
    QCOMPARE(added.value("start").toInt(), 750);
    QCOMPARE(added.value("end").toInt(), 780);
    // fromString() gives a null id for missing or malformed text, so this covers both the presence
    // and the form of the stored id.
    QVERIFY(!QUuid::fromString(added.value("id").toString()).isNull());
    QCOMPARE(m_model->settings().allowedWindows().size(), 2);
    QCOMPARE(editor.rows().size(), 2);
    QCOMPARE(editor.rows().at(1).from->time(), QTime(12, 30));
    QCOMPARE(editor.rows().at(1).to->time(), QTime(13, 0));
    QCOMPARE(editor.rows().at(1).target->currentText(), label);
}

void TestAllowedWindowsEditor::choosingATargetStoresTargetAndLabel()
{
    settings().setDistractingDomains({ "youtube.com", "reddit.com" });
    settings().setDistractingApps({ { "steam", "Steam" } });
    settings().setAllowedWindows({ slot("domain:youtube.com", "YouTube", 750, 780) });
    AllowedWindowsEditor editor(settings());
    QComboBox *combo = editor.rows().at(0).target;
    // One catch-all, two sites and one application, in that order: 0 is anything, 1 YouTube, 2
    // Reddit and 3 Steam. The indexes in the loop below rely on it.
    QCOMPARE(combo->count(), 4);
    QCOMPARE(combo->currentText(), QStringLiteral("YouTube"));

    for (const auto &[index, target, label] : { std::tuple { 3, QString("app:steam"), QString("Steam") },
             std::tuple { 0, QString("*"), QString("Anything distracting") },
             std::tuple { 2, QString("domain:reddit.com"), QString("Reddit") } }) {
        combo->setCurrentIndex(index);
        // QComboBox emits activated() for a choice made by the user, not for setCurrentIndex(), so
        // the test sends it by hand to stand in for a real pick.
        emit combo->activated(index);
        const QJsonObject stored = storedSettings(*m_rig).value("allowedWindows").toArray().at(0).toObject();
        QCOMPARE(stored.value("target").toString(), target);
        QCOMPARE(stored.value("label").toString(), label);
        QCOMPARE(m_model->settings().allowedWindows().at(0).label, label);
        // The accessible name of the remove button has to follow the new label, or a screen reader
        // would announce the old target.
        QCOMPARE(editor.rows().at(0).remove->accessibleName(), QStringLiteral("Remove ") + label);
    }
    // The same row, edited in place.
    QCOMPARE(editor.rows().at(0).target, combo);
}

void TestAllowedWindowsEditor::removingTakesOnlyThatSlot()
{
    // Twins: same target and times, different identity.
    const AllowedWindow first = slot("domain:reddit.com", "Reddit", 750, 780);
    const AllowedWindow twin = slot("domain:reddit.com", "Reddit", 750, 780);
    const AllowedWindow other = slot("*", "Anything distracting", 0, 60);
    settings().setAllowedWindows({ first, twin, other });
    AllowedWindowsEditor editor(settings());
    QCOMPARE(editor.rows().size(), 3);

    // Removes the middle row. Matching by target and times could not tell it from the first, so
    // the checks below compare ids to show that the right twin went.
    editor.rows().at(1).remove->click();

    QCOMPARE(m_model->settings().allowedWindows(), (AllowedWindowList { first, other }));
    const QJsonArray stored = storedSettings(*m_rig).value("allowedWindows").toArray();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(QUuid::fromString(stored.at(0).toObject().value("id").toString()), first.id);
    QCOMPARE(editor.rows().size(), 2);
    QCOMPARE(editor.rows().at(1).id, other.id);
}

// No order and no start-before-end rule: overlapping and reversed slots are stored as entered.
void TestAllowedWindowsEditor::timesAreStoredAsTheyAre()
{
    // These overlap on purpose, 12:30 to 13:00 and 12:40 to 13:20, and neither is merged or moved.
    settings().setAllowedWindows(
        { slot("*", "Anything distracting", 750, 780), slot("*", "Anything distracting", 760, 800) });
    AllowedWindowsEditor editor(settings());
    QTimeEdit *to = editor.rows().at(0).to;

    // 11:15 is 675, before this slot's start of 750, so the slot becomes reversed. The next edit
    // moves the other start to 12:00, which is 720, and leaves its end at 800.
    to->setTime(QTime(11, 15));
    editor.rows().at(1).from->setTime(QTime(12, 0));

    const QJsonArray stored = storedSettings(*m_rig).value("allowedWindows").toArray();
    QCOMPARE(stored.at(0).toObject().value("start").toInt(), 750);
    QCOMPARE(stored.at(0).toObject().value("end").toInt(), 675);
    QCOMPARE(stored.at(1).toObject().value("start").toInt(), 720);
    QCOMPARE(stored.at(1).toObject().value("end").toInt(), 800);
    // The row being edited stays the same control, so typing keeps its focus.
    QCOMPARE(editor.rows().at(0).to, to);
}

// A slot whose target left the lists, and one past midnight, are shown and left alone.
void TestAllowedWindowsEditor::openingWritesNothing()
{
    settings().setDistractingDomains({ "reddit.com" });
    settings().setAllowedWindows(
        { slot("domain:gone.example", "Gone", 750, 780), slot("domain:reddit.com", "Reddit", 1500, 1600) });
    const QJsonValue before = storedSettings(*m_rig).value("allowedWindows");
    // Created after the setup writes, so its count covers just what happens while the editor
    // exists.
    QSignalSpy written(&settings(), &SettingsStore::allowedWindowsChanged);
    {
        // The inner block destroys the editor before the final checks, so a write made on closing
        // would be caught too.
        AllowedWindowsEditor editor(settings());
        editor.show();
        // An index of -1 means that no choice is selected. Falling back to index 0 would show
        // "Anything distracting" for a slot that allows only one site.
        QCOMPARE(editor.rows().at(0).target->currentIndex(), -1);
        QCOMPARE(editor.rows().at(1).from->time(), QTime(1, 0));
        // The button uses the label stored in the slot. Looking the target up would give
        // "domain:gone.example", since it is no longer in the lists.
        QCOMPARE(editor.rows().at(0).remove->accessibleName(), QStringLiteral("Remove Gone"));
        // A list change elsewhere redraws the rows without writing them.
        settings().setDistractingApps({ { "steam", "Steam" } });
    }
    // The start of 1500 must survive although the row shows 01:00. Reading the control back would
    // have stored 60 instead.
    const QJsonArray stored = storedSettings(*m_rig).value("allowedWindows").toArray();
    QCOMPARE(stored.at(0).toObject().value("target").toString(), QStringLiteral("domain:gone.example"));
    QCOMPARE(stored.at(1).toObject().value("start").toInt(), 1500);
    QCOMPARE(stored.at(1).toObject().value("end").toInt(), 1600);
    QCOMPARE(storedSettings(*m_rig).value("allowedWindows"), before);
    QCOMPARE(written.count(), 0);
}

void TestAllowedWindowsEditor::choicesFollowTheDistractingLists()
{
    settings().setDistractingDomains({ "reddit.com" });
    // Both lists are set explicitly, so the counts below do not depend on what fresh settings
    // contain.
    settings().setDistractingApps({});
    settings().setAllowedWindows({ slot("domain:reddit.com", "Reddit", 750, 780) });
    AllowedWindowsEditor editor(settings());
    QComboBox *combo = editor.rows().at(0).target;
    QCOMPARE(combo->count(), 2);

    // The editor is already open and its combo box pointer is held, so the new choice must appear
    // in that same control, with the current pick unchanged.
    settings().setDistractingApps({ { "steam", "Steam" } });
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(2), QStringLiteral("Steam"));
    QCOMPARE(combo->currentText(), QStringLiteral("Reddit"));

    // The chosen site left the lists: the slot keeps it, the picker shows no choice.
    settings().setDistractingDomains({});
    // The catch-all and Steam remain. Only the picker loses its selection; the slot must not be
    // rewritten to a target the user did not choose.
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(m_model->settings().allowedWindows().at(0).target, QStringLiteral("domain:reddit.com"));
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestAllowedWindowsEditor)
#include "TestAllowedWindowsEditor.moc"
