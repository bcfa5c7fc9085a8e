/*
 * Checks the gallery of surprise pictures by inspecting the widgets behind them, without rendering
 * any file. Snapshotter::surpriseShots gives an ordered list of names paired with builder
 * functions; names reads the first half and make runs the builder for one name. The first tests
 * fix the list: its order, its independence from model and date, and the place of each occasion's
 * card. The others build single entries and compare guests, costumes, captions and glyph sizes
 * with the enum cases, so a new case has to appear in the pictures too.
 */
#include "companion/Costume.h"
#include "companion/Guest.h"
#include "companion/Occasion.h"
#include "companion/views/CostumeOverlay.h"
#include "companion/views/GuestDrawing.h"
#include "companion/views/InkButton.h"
#include "panels/GuestCard.h"
#include "panels/NudgeFrame.h"
#include "snapshots/StagedModel.h"
#include "snapshots/StagedRun.h"
#include "storage/SettingsStore.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QSet>
#include <QTest>

using ShotList = QList<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>>;

class TestSurpriseGallery : public QObject
{
    Q_OBJECT

private slots:
    void theListInOrder();
    void theNamesIgnoreTheModelAndTheDay();
    void oneCardPerOccasionWithAVisit_data();
    void oneCardPerOccasionWithAVisit();
    void theMugCard();
    void everyGuestFourToARow();
    void everyCostumeOnTheEyes();
    void theTrayGlyphInEveryCostume();

private:
    static QStringList names(const ShotList &shots);
    static std::unique_ptr<QWidget> make(const ShotList &shots, const QString &name);
};

QStringList TestSurpriseGallery::names(const ShotList &shots)
{
    QStringList list;
    for (const auto &shot : shots)
        list << shot.first;
    return list;
}

std::unique_ptr<QWidget> TestSurpriseGallery::make(const ShotList &shots, const QString &name)
{
    // Only the matching entry is built; the others stay unbuilt functions. An unknown name gives
    // null, and since qobject_cast passes null through, a single check after the cast covers both
    // a missing entry and a wrong widget type.
    for (const auto &[shotName, build] : shots) {
        if (shotName == name)
            return build();
    }
    return nullptr;
}

void TestSurpriseGallery::theListInOrder()
{
    StagedModel staged;
    const QStringList list = names(Snapshotter::surpriseShots(staged.model()));
    const QStringList expected { QStringLiteral("100-guests"), QStringLiteral("101-costumes"),
        QStringLiteral("102-menubar-costumes"), QStringLiteral("103-guest-newYear"),
        QStringLiteral("103-guest-valentines"), QStringLiteral("103-guest-aprilFools"),
        QStringLiteral("103-guest-easter"), QStringLiteral("103-guest-programmersDay"),
        QStringLiteral("103-guest-friday13"), QStringLiteral("103-guest-halloween"),
        QStringLiteral("103-guest-christmas"), QStringLiteral("103-guest-newYearsEve"),
        QStringLiteral("103-guest-anniversary"), QStringLiteral("104-guest-mug") };
    QCOMPARE(list, expected);
    // A set drops repeats, so equal sizes mean that no name occurs twice.
    QCOMPARE(QSet<QString>(list.cbegin(), list.cend()).size(), list.size());
}

// Neither the day, a previewed occasion, the personality nor the surprises setting changes which
// pictures there are.
void TestSurpriseGallery::theNamesIgnoreTheModelAndTheDay()
{
    StagedModel plain;
    StagedModel halloween;
    halloween.clock().set(QDateTime(QDate(2026, 10, 31), QTime(12, 0)));
    // The model holds its own idea of now, so it is set from the clock after the clock has moved.
    halloween.model().setNow(halloween.clock().now());
    // The preview differs from the date's own occasion on purpose and runs until a day after the
    // staged now, so date and preview both have a chance to influence the list.
    halloween.model().setPreviewOccasion(Occasion::aprilFools);
    halloween.model().setPreviewUntil(halloween.clock().now().addDays(1));
    halloween.settings().setPersonality(Personality::grandpa);
    StagedModel quiet;
    quiet.settings().setSurprises(false);
    quiet.clock().set(QDateTime(QDate(2027, 9, 19), QTime(9, 0)));
    quiet.model().setNow(quiet.clock().now());

    // The untouched model supplies the reference list, so this test needs no change when pictures
    // are added.
    const QStringList expected = names(Snapshotter::surpriseShots(plain.model()));
    QCOMPARE(names(Snapshotter::surpriseShots(halloween.model())), expected);
    QCOMPARE(names(Snapshotter::surpriseShots(quiet.model())), expected);
}

void TestSurpriseGallery::oneCardPerOccasionWithAVisit_data()
{
    QTest::addColumn<Occasion>("occasion");
    // One row for each occasion, with or without a guest, so the test below has to handle both.
    for (Occasion occasion : allCases<Occasion>())
        QTest::newRow(qPrintable(toString(occasion))) << occasion;
}

// Each occasion with a guest gets its card, on the visit that occasion brings for two years;
// the one without a guest leaves no entry and no gap.
void TestSurpriseGallery::oneCardPerOccasionWithAVisit()
{
    QFETCH(Occasion, occasion);
    StagedModel staged;
    const ShotList shots = Snapshotter::surpriseShots(staged.model());
    const QStringList list = names(shots);
    const QString name = QStringLiteral("103-guest-") + toString(occasion);
    // The same visit the card is expected to show, asked for with two years; its guest and texts
    // are compared with the card further down.
    const std::optional<GuestVisit> visit = ::visit(occasion, 2);
    if (!visit) {
        QVERIFY(!list.contains(name));
        // Every other entry is a picture; the cards stand together, one for each guest.
        qsizetype withVisit = 0;
        for (Occasion other : allCases<Occasion>())
            withVisit += ::visit(other, 2).has_value();
        // Three group pictures come first and the mug card last. With the ten guest cards of
        // theListInOrder that makes 3 + 10 + 1 = 14 entries.
        QCOMPARE(list.size(), 3 + withVisit + 1);
        // With ten cards this covers indexes 3 to 12, leaving out the mug card at 13.
        for (qsizetype i = 3; i < 3 + withVisit; ++i)
            QVERIFY2(list[i].startsWith(QStringLiteral("103-guest-")), qPrintable(list[i]));
        return;
    }

    // The cards follow the occasions' order.
    qsizetype earlier = 0;
    // Counts only the earlier occasions that bring a guest, since the others take up no place in
    // the list. For valentines that is one, newYear, which puts its card at index 3 + 1 = 4.
    for (Occasion other : allCases<Occasion>()) {
        if (other == occasion)
            break;
        earlier += ::visit(other, 2).has_value();
    }
    QCOMPARE(list.indexOf(name), 3 + earlier);

    std::unique_ptr<QWidget> view = make(shots, name);
    auto *card = qobject_cast<GuestCard *>(view.get());
    QVERIFY(card);
    // Guest, headline and line are all compared with the visit, so a card filed under the wrong
    // occasion's name fails here.
    QVERIFY(card->art()->guest() == visit->guest);
    QCOMPARE(card->headline()->text(), visit->headline);
    QCOMPARE(card->line()->text(), visit->line);
}

void TestSurpriseGallery::theMugCard()
{
    StagedModel staged;
    std::unique_ptr<QWidget> view = make(Snapshotter::surpriseShots(staged.model()), QStringLiteral("104-guest-mug"));
    auto *card = qobject_cast<GuestCard *>(view.get());
    QVERIFY(card);
    QVERIFY(card->art()->guest() == Guest::mug);
    QCOMPARE(card->headline()->text(), QStringLiteral("MONDAY."));
    QCOMPARE(card->line()->text(), QStringLiteral("I know. Me too."));
    QCOMPARE(card->button()->text(), QStringLiteral("SAME"));
}

// All guests in case order, rows of 4, 4 and 3, with nothing in the twelfth place.
void TestSurpriseGallery::everyGuestFourToARow()
{
    StagedModel staged;
    std::unique_ptr<QWidget> view = make(Snapshotter::surpriseShots(staged.model()), QStringLiteral("100-guests"));
    QVERIFY(view);
    auto *grid = qobject_cast<QGridLayout *>(view->layout());
    QVERIFY(grid);
    // Checked before the loop, because the row number is used below as an index into a list of
    // three counters.
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->count(), int(allCases<Guest>().size()));

    QStringList shown;
    QList<int> perRow { 0, 0, 0 };
    for (int i = 0; i < grid->count(); ++i) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        ++perRow[row];
        QWidget *cell = grid->itemAt(i)->widget();
        QVERIFY(cell);
        const QList<GuestView *> art = cell->findChildren<GuestView *>();
        QCOMPARE(art.size(), 1);
        QCOMPARE(art.first()->size(), QSize(150, 180));
        // The guests must be drawn with blinking off, which keeps the picture the same from run to
        // run.
        QVERIFY(!art.first()->blink());
        // The cell's place must equal the number of guests seen so far: the sixth item has five
        // before it and belongs in row 1, column 1, as 4 * 1 + 1 = 5. A gap or a swapped cell
        // breaks this.
        QCOMPARE(4 * row + column, int(shown.size()));
        shown << toString(art.first()->guest());
        const QList<QLabel *> captions = cell->findChildren<QLabel *>();
        // The search goes through all descendants, so this also rules out a second label anywhere
        // in the cell.
        QCOMPARE(captions.size(), 1);
        QCOMPARE(captions.first()->text(), title(art.first()->guest()));
    }
    // Eleven guests fill two rows of four and leave three for the last.
    QCOMPARE(perRow, (QList<int> { 4, 4, 3 }));
    QStringList cases;
    for (Guest guest : allCases<Guest>())
        cases << toString(guest);
    QCOMPARE(shown, cases);
}

void TestSurpriseGallery::everyCostumeOnTheEyes()
{
    StagedModel staged;
    std::unique_ptr<QWidget> view = make(Snapshotter::surpriseShots(staged.model()), QStringLiteral("101-costumes"));
    QVERIFY(view);
    QStringList worn;
    QStringList labels;
    // One pass over all descendants sorts overlays and labels into two lists, each keeping the
    // order in which the children are found. The comparisons below therefore depend on the view
    // creating its cells in costume order.
    for (QObject *child : view->findChildren<QObject *>()) {
        if (auto *overlay = qobject_cast<CostumeOverlay *>(child))
            worn << toString(overlay->costume());
        else if (auto *label = qobject_cast<QLabel *>(child))
            labels << label->text();
    }
    QStringList cases;
    for (Costume costume : allCases<Costume>())
        cases << toString(costume);
    QCOMPARE(worn, cases);
    // The captions are written out in full, so a changed label or a changed order of the costumes
    // shows up here.
    QCOMPARE(labels,
        (QStringList { QStringLiteral("Party hat"), QStringLiteral("Heart"), QStringLiteral("Paperclip brows"),
            QStringLiteral("Eggshell"), QStringLiteral("Eyepatch"), QStringLiteral("Cat ears"),
            QStringLiteral("Pumpkin"), QStringLiteral("Santa hat") }));
}

// A row of the glyph as the tray shows it (every costume, then the pumpkin with two buddies),
// a row of the same four times as large.
void TestSurpriseGallery::theTrayGlyphInEveryCostume()
{
    StagedModel staged;
    std::unique_ptr<QWidget> view
        = make(Snapshotter::surpriseShots(staged.model()), QStringLiteral("102-menubar-costumes"));
    QVERIFY(view);
    auto *strip = qobject_cast<QBoxLayout *>(view->layout());
    QVERIFY(strip);
    QCOMPARE(strip->count(), 2);
    // Collects the logical size of each glyph in a row. Layout items without a widget, such as
    // spacers, give null and are skipped, and dividing by the pixel ratio makes the rows
    // comparable: 44 pixels at a ratio of 2 count as 22.
    const auto glyphs = [](QLayout *row) {
        QList<QSizeF> sizes;
        for (int i = 0; i < row->count(); ++i) {
            if (auto *label = qobject_cast<QLabel *>(row->itemAt(i)->widget())) {
                const QPixmap pixmap = label->pixmap();
                sizes << QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
            }
        }
        return sizes;
    };
    const QList<QSizeF> actual = glyphs(strip->itemAt(0)->layout());
    const QList<QSizeF> enlarged = glyphs(strip->itemAt(1)->layout());
    // The extra one is the glyph with buddies, which has no enlarged partner. With eight costumes
    // the rows hold nine and eight.
    QCOMPARE(actual.size(), int(allCases<Costume>().size()) + 1);
    QCOMPARE(enlarged.size(), int(allCases<Costume>().size()));
    // Runs over the shorter row, so the glyph with buddies is left out of the comparison by scale.
    for (qsizetype i = 0; i < enlarged.size(); ++i)
        QCOMPARE(enlarged[i], actual[i] * 4);
    // Two buddies make the last glyph of the first row the widest.
    QVERIFY(actual.last().width() > actual[allCases<Costume>().size() - 1].width());
}

QTEST_MAIN(TestSurpriseGallery)
#include "TestSurpriseGallery.moc"
