/*
 * Checks which trophy unlocks which accessory, and which accessory is worn for a given setting
 * value. The cases with a store grant trophies at chosen hours through earn() and compare the
 * store's answer as text. Those hours matter because "auto" goes by the time a trophy was earned,
 * while the list of unlocked accessories follows the order of the enumeration.
 */
#include "TestSupport.h"

#include "storage/EyeAccessory.h"
#include "storage/ProgressStore.h"

#include <QTest>

namespace {

// The day and the zone are fixed, so two grants differ in time only by their hour.
QDateTime at(int hour)
{
    return QDateTime(QDate(2024, 5, 1), QTime(hour, 0), Qt::UTC);
}

// Names, because Qt Test cannot print the enumeration itself.
QStringList names(const QList<EyeAccessory> &accessories)
{
    QStringList result;
    for (EyeAccessory accessory : accessories)
        result.append(toString(accessory));
    return result;
}

// An empty optional gets a text that is no accessory's name, so "nothing worn" can be compared and
// printed like any other answer.
QString name(const std::optional<EyeAccessory> &accessory)
{
    return accessory ? toString(*accessory) : QStringLiteral("(nothing)");
}

// Trophy ids with the hour they were earned at.
using Grants = QList<std::pair<const char *, int>>;

// The store with these trophies earned, in this order.
void earn(ProgressStore &store, const Grants &grants)
{
    // When a grant is refused, QVERIFY records the failure and returns from earn() only; the
    // calling case runs on.
    for (const auto &[id, hour] : grants)
        QVERIFY(store.grant(QString::fromLatin1(id), std::nullopt, at(hour)));
}

} // namespace

class TestEyeAccessory : public QObject
{
    Q_OBJECT

private slots:
    void namesAndTrophies();
    void unlockedInCaseOrder();
    void choice_data();
    void choice();
    void namedAccessoryFollowsItsTrophy();
};

void TestEyeAccessory::namesAndTrophies()
{
    QStringList all;
    QStringList trophies;
    for (EyeAccessory accessory : allCases<EyeAccessory>()) {
        all.append(toString(accessory));
        trophies.append(unlockingTrophy(accessory));
        QCOMPARE(name(fromString<EyeAccessory>(toString(accessory))), toString(accessory));
    }
    // The order is part of the check: unlockedAccessories() answers in it, and it breaks a tie in
    // "auto".
    QCOMPARE(all, QStringList({"partyHat", "headband", "crown", "halo"}));
    QCOMPARE(trophies, QStringList({"first", "cleanTen", "days7", "spotless"}));
    QVERIFY(!fromString<EyeAccessory>(u"Halo"));
    QVERIFY(!fromString<EyeAccessory>(u"party hat"));
}

void TestEyeAccessory::unlockedInCaseOrder()
{
    ScopedStorage storage;
    ProgressStore store;
    QVERIFY(store.unlockedAccessories().isEmpty());
    // Trophies that unlock nothing add nothing.
    earn(store, {{"clean", 8}, {"days3", 8}});
    QVERIFY(store.unlockedAccessories().isEmpty());

    // The trophy for halo is earned first and an hour earlier, yet partyHat is expected first, so
    // the list cannot be following the grants.
    earn(store, {{"spotless", 9}, {"first", 10}});
    QCOMPARE(names(store.unlockedAccessories()), QStringList({"partyHat", "halo"}));
}

void TestEyeAccessory::choice_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<Grants>("grants");
    QTest::addColumn<QString>("worn");

    // The hours rise along the case order, which makes halo the newest of the four.
    const Grants everything{{"first", 9}, {"cleanTen", 10}, {"days7", 11}, {"spotless", 12}};
    const QString nothing = QStringLiteral("(nothing)");

    QTest::newRow("auto, no trophies") << QStringLiteral("auto") << Grants{} << nothing;
    QTest::newRow("auto, trophies without accessories") << QStringLiteral("auto") << Grants{{"clean", 9}} << nothing;
    QTest::newRow("auto, one") << QStringLiteral("auto") << Grants{{"cleanTen", 9}} << QStringLiteral("headband");
    QTest::newRow("auto, newest wins") << QStringLiteral("auto") << Grants{{"first", 9}, {"days7", 10}}
                                       << QStringLiteral("crown");
    QTest::newRow("auto, newest wins though earlier in case order")
        << QStringLiteral("auto") << Grants{{"spotless", 9}, {"first", 10}} << QStringLiteral("partyHat");
    // Both are earned at 9, so time cannot decide, and halo is granted first, so the order of
    // granting does not decide either.
    QTest::newRow("auto, same time: earlier case")
        << QStringLiteral("auto") << Grants{{"spotless", 9}, {"first", 9}} << QStringLiteral("partyHat");
    QTest::newRow("auto, everything") << QStringLiteral("auto") << everything << QStringLiteral("halo");
    QTest::newRow("none, everything") << QStringLiteral("none") << everything << nothing;
    QTest::newRow("named and earned") << QStringLiteral("headband") << everything << QStringLiteral("headband");
    QTest::newRow("named, not earned") << QStringLiteral("halo") << Grants{{"first", 9}} << nothing;
    // From here on the values match no accessory name exactly. They give nothing even with every
    // accessory unlocked, and do not fall back to "auto".
    QTest::newRow("wrong letter case") << QStringLiteral("Halo") << everything << nothing;
    QTest::newRow("Auto is not auto") << QStringLiteral("Auto") << everything << nothing;
    QTest::newRow("empty") << QString() << everything << nothing;
    QTest::newRow("unknown") << QStringLiteral("monocle") << everything << nothing;
    QTest::newRow("a trophy id") << QStringLiteral("first") << everything << nothing;
}

void TestEyeAccessory::choice()
{
    QFETCH(QString, value);
    QFETCH(Grants, grants);
    QFETCH(QString, worn);
    ScopedStorage storage;
    ProgressStore store;
    earn(store, grants);
    QCOMPARE(name(store.accessoryFor(value)), worn);
}

void TestEyeAccessory::namedAccessoryFollowsItsTrophy()
{
    ScopedStorage storage;
    ProgressStore store;
    QCOMPARE(name(store.accessoryFor(QStringLiteral("halo"))), QStringLiteral("(nothing)"));
    // The store asked before is asked again after the grant, so its answer has to follow new
    // trophies and cannot be settled at construction.
    earn(store, {{"spotless", 9}});
    QCOMPARE(name(store.accessoryFor(QStringLiteral("halo"))), QStringLiteral("halo"));

    // An unlock read from a file counts the same as one granted now.
    QCOMPARE(name(ProgressStore().accessoryFor(QStringLiteral("auto"))), QStringLiteral("halo"));
}

QTEST_GUILESS_MAIN(TestEyeAccessory)
#include "TestEyeAccessory.moc"
