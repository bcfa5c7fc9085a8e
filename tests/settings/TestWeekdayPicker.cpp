#include "settings/WeekdayPicker.h"

#include "Looks.h"
#include "MetaTypes.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using Days = QList<int>;

class TestWeekdayPicker : public QObject
{
    Q_OBJECT

private slots:
    void toggling_data();
    void toggling();
    void qtNumbering_data();
    void qtNumbering();
    void namesFollowTheLocale();
    void chipsRunMondayToSunday();
    void aClickWritesFromTheShownList();
    void chipsAreTintedWithTheAccent();
};

void TestWeekdayPicker::toggling_data()
{
    QTest::addColumn<Days>("days");
    QTest::addColumn<int>("day");
    QTest::addColumn<Days>("expected");

    const Days workWeek { 2, 3, 4, 5, 6 };
    QTest::newRow("sunday joins first") << workWeek << 1 << Days { 1, 2, 3, 4, 5, 6 };
    QTest::newRow("wednesday leaves") << workWeek << 4 << Days { 2, 3, 5, 6 };
    QTest::newRow("the only day leaves") << Days { 3 } << 3 << Days {};
    QTest::newRow("empty gains a day") << Days {} << 7 << Days { 7 };
    QTest::newRow("both copies leave at once") << Days { 2, 4, 2, 5 } << 2 << Days { 4, 5 };
    QTest::newRow("unsorted stays unsorted on removal") << Days { 6, 2, 4 } << 4 << Days { 6, 2 };
    QTest::newRow("unsorted is sorted on adding") << Days { 6, 2, 4 } << 3 << Days { 2, 3, 4, 6 };
    QTest::newRow("numbers without a chip are sorted in") << Days { 9, 0, 3 } << 2 << Days { 0, 2, 3, 9 };
    QTest::newRow("numbers without a chip stay on removal") << Days { 9, 3, 0 } << 3 << Days { 9, 0 };
}

// Clicking a selected day removes every copy and keeps the order; an unselected one is added
// and the whole list sorted.
void TestWeekdayPicker::toggling()
{
    QFETCH(Days, days);
    QFETCH(int, day);
    QFETCH(Days, expected);
    QCOMPARE(WeekdayPicker::toggled(days, day), expected);
}

void TestWeekdayPicker::qtNumbering_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("qtDay");

    const char *names[] = { "sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday" };
    const int qtDays[] = { Qt::Sunday, Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday, Qt::Saturday };
    for (int day = 1; day <= 7; ++day)
        QTest::newRow(names[day - 1]) << day << qtDays[day - 1];
}

// 1 = Sunday here, 1 = Monday in Qt: both ways, every day.
void TestWeekdayPicker::qtNumbering()
{
    QFETCH(int, day);
    QFETCH(int, qtDay);
    QCOMPARE(WeekdayPicker::toQtDay(day), qtDay);
    QCOMPARE(WeekdayPicker::fromQtDay(qtDay), day);
    QCOMPARE(QDate(2025, 3, 2 + (qtDay % 7)).dayOfWeek(), qtDay); // 2 March 2025 was a Sunday
}

void TestWeekdayPicker::namesFollowTheLocale()
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    QCOMPARE(WeekdayPicker::fullName(1, english), QStringLiteral("Sunday"));
    QCOMPARE(WeekdayPicker::fullName(2, english), QStringLiteral("Monday"));
    QCOMPARE(WeekdayPicker::shortName(2, english), QStringLiteral("M"));
    QCOMPARE(WeekdayPicker::fullName(4, german), QStringLiteral("Mittwoch"));
    QCOMPARE(WeekdayPicker::shortName(4, german), QStringLiteral("M"));
    QCOMPARE(WeekdayPicker::shortName(5, german), QStringLiteral("D"));
    // Initials, never the digits the C locale gives as narrow names.
    QCOMPARE(WeekdayPicker::shortName(1, QLocale::c()), QStringLiteral("S"));
    QCOMPARE(WeekdayPicker::shortName(4, QLocale::c()), QStringLiteral("W"));
}

// The work week's order shows Monday first; entries outside 1 … 7 get no chip; the default
// work days light Monday to Friday.
void TestWeekdayPicker::chipsRunMondayToSunday()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    WeekdayPicker picker(Days { 2, 3, 4, 5, 6, 7, 1, 0, 8 });
    picker.setDays({ 2, 3, 4, 5, 6 });
    const QList<QToolButton *> chips = picker.findChildren<QToolButton *>();
    QCOMPARE(chips.size(), 7);
    QStringList names;
    for (QToolButton *chip : chips)
        names << chip->accessibleName();
    QCOMPARE(names, QStringList({ "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday" }));
    for (int day = 2; day <= 6; ++day)
        QVERIFY(picker.chip(day)->isChecked());
    QVERIFY(!picker.chip(7)->isChecked());
    QVERIFY(!picker.chip(1)->isChecked());
    QCOMPARE(picker.chip(0), nullptr);
    QLocale::setDefault(QLocale::c());
}

// A click announces the list the picker showed with that day toggled, and setDays announces
// nothing.
void TestWeekdayPicker::aClickWritesFromTheShownList()
{
    WeekdayPicker picker;
    QSignalSpy edits(&picker, &WeekdayPicker::daysEdited);
    picker.setDays({ 2, 3, 4, 5, 6 });
    QCOMPARE(edits.count(), 0);
    QTest::mouseClick(picker.chip(1), Qt::LeftButton);
    QCOMPARE(edits.count(), 1);
    QCOMPARE(edits.at(0).at(0).value<Days>(), Days({ 1, 2, 3, 4, 5, 6 }));
    QVERIFY(picker.chip(1)->isChecked());
    QTest::mouseClick(picker.chip(4), Qt::LeftButton);
    QCOMPARE(edits.at(1).at(0).value<Days>(), Days({ 1, 2, 3, 5, 6 }));
    QVERIFY(!picker.chip(4)->isChecked());
}

// A 26 × 24 chip: the selected one tinted a quarter toward the accent, the other showing the
// ground, both with a faint border; the whole chip takes the click.
void TestWeekdayPicker::chipsAreTintedWithTheAccent()
{
    QWidget host;
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x66, 0xcc));
    host.setPalette(palette);
    host.setAutoFillBackground(true);
    auto *picker = new WeekdayPicker(WeekdayPicker::mondayFirst(), &host);
    picker->setDays({ 2 });
    host.resize(300, 40);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    QToolButton *on = picker->chip(2);
    QToolButton *off = picker->chip(3);
    QCOMPARE(on->size(), QSize(26, 24));
    QCOMPARE(off->size(), QSize(26, 24));
    QVERIFY(on->font().bold());
    QVERIFY(!off->font().bold());

    const QImage image = Looks::drawn(&host);
    // Beside the letter, inside the border.
    const QColor tint = Looks::pixelOf(image, &host, on, QPoint(4, 12));
    const QColor ground = Looks::pixelOf(image, &host, off, QPoint(4, 12));
    QCOMPARE(ground, QColor(Qt::white));
    // White with a quarter of 0066cc over it: about bfd9f2.
    QVERIFY2(
        std::abs(tint.red() - 0xbf) <= 3 && std::abs(tint.green() - 0xd9) <= 3 && std::abs(tint.blue() - 0xf2) <= 3,
        qPrintable(tint.name()));
    // The border: darker than the ground on the edge, in both states.
    for (QToolButton *chip : { on, off }) {
        const QColor edge = Looks::pixelOf(image, &host, chip, QPoint(13, 0));
        const QColor inside = Looks::pixelOf(image, &host, chip, QPoint(13, 2));
        QVERIFY2(edge.lightness() < inside.lightness() - 10, qPrintable(edge.name() + " " + inside.name()));
    }

    // A click in the corner, clear of the letter, still toggles the day.
    QSignalSpy edits(picker, &WeekdayPicker::daysEdited);
    QTest::mouseClick(off, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(edits.count(), 1);
}

QTEST_MAIN(TestWeekdayPicker)
#include "TestWeekdayPicker.moc"
