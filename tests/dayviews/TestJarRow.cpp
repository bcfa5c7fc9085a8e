/*
 * Checks one row of the jar and the jar's drawing, mostly without the page around them. Row tests
 * build a JarRow on a store in scoped storage, bring its buttons up by pointer event, by focus or
 * by setHovering(), and follow each click to where it ends: the URL handler, the clipboard, or the
 * store and its file. Drawing tests render the illustration to an image and count pixels, or ask
 * for the fitted note text directly. Most rows hold items the store has never seen, so a test that
 * expects a change in the jar must add the item to the store first.
 */
#include "dayviews/JarIllustration.h"
#include "dayviews/JarRow.h"

#include "TestSupport.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/SessionParts.h"
#include "storage/JarStore.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QTest>

namespace {

// Stands in for the desktop's URL handler: records what the row asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Qt calls the URL handler by method name through the meta-object, so this has to stay a slot
    // taking one QUrl.
    void open(const QUrl &url) { opened << url; }
};

// Makes an item without telling a store, with a fresh id and a fixed capture time.
JarItem jarItem(const QString &text, bool done = false)
{
    return JarItem { QUuid::createUuid(), text, QDateTime(QDate(2026, 3, 9), QTime(9, 41), Qt::LocalTime), done };
}

QJsonArray onDisk(const ScopedStorage &storage)
{
    // Content that does not parse also gives an empty array, so a size of 0 alone does not prove
    // that an empty jar was written.
    return QJsonDocument::fromJson(storage.read(QStringLiteral("jar.json"))).array();
}

// The share of the illustration's pixels in lime: how much of it is covered by notes.
int limePixels(const QImage &image)
{
    int count = 0;
    // The masks below drop the alpha byte and compare red, green and blue exactly. Edge pixels
    // blended with another colour are therefore not counted.
    const QRgb lime = Palette::lime().rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xffffff) == (lime & 0xffffff);
    return count;
}

QImage render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Filling it first makes the parts the widget leaves
    // unpainted the same in each picture, which the image comparisons rely on.
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

} // namespace

class TestJarRow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so text is measured with the loaded fonts throughout.
    void initTestCase() { Fonts::load(); }

    void linkDetection_data();
    void linkDetection();
    void buttonsFollowThePointer();
    void openHandsTheLinkToTheDesktop();
    void copyPutsThePlainTextOnTheClipboard();
    void toggleAndDeleteGoThroughTheStore();
    void doneLook();
    void longTextStaysOnOneLine();
    void theKeyboardReachesEveryButton();

    void illustrationCountsEveryNote_data();
    void illustrationCountsEveryNote();
    void illustrationDrawsAtMostSixNotes();
    void noteTextShrinksThenCuts_data();
    void noteTextShrinksThenCuts();
};

// An empty second column means that the text is no link.
void TestJarRow::linkDetection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("link");
    QTest::newRow("https") << "https://example.com/a?b=c"
                           << "https://example.com/a?b=c";
    QTest::newRow("http") << "http://example.org"
                          << "http://example.org";
    // Testing only that the text begins with "http" would let this one through.
    QTest::newRow("a scheme that only starts with http") << "httpfoo://example.com"
                                                         << "";
    QTest::newRow("httpx without slashes") << "httpx:example"
                                           << "";
    // QUrl lowers the scheme while parsing, so a check on the parsed scheme alone would accept
    // this text.
    QTest::newRow("capital scheme") << "HTTPS://example.com"
                                    << "";
    QTest::newRow("mail") << "mailto:sam@example.com"
                          << "";
    QTest::newRow("file transfer") << "ftp://example.com/file"
                                   << "";
    // A link has to be the whole thought: an address inside a sentence, or after a blank, does not
    // count.
    QTest::newRow("words before the address") << "read https://example.com"
                                              << "";
    QTest::newRow("a blank before the address") << " https://example.com"
                                                << "";
    QTest::newRow("one slash") << "http:/example.com"
                               << "";
    QTest::newRow("no host") << "https://"
                             << "";
    QTest::newRow("a blank inside") << "https://exa mple.com"
                                    << "";
    QTest::newRow("plain thought") << "call the bank"
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestJarRow::linkDetection()
{
    QFETCH(QString, text);
    QFETCH(QString, link);
    const std::optional<QUrl> url = JarRow::link(text);
    // No link becomes a null string, which compares equal to the empty text in the table.
    QCOMPARE(url ? url->toString() : QString(), link);
}

void TestJarRow::buttonsFollowThePointer()
{
    ScopedStorage storage;
    JarStore jar;
    JarRow plain(jar, jarItem(QStringLiteral("call the bank")));
    JarRow web(jar, jarItem(QStringLiteral("https://example.com")));
    for (JarRow *row : { &plain, &web }) {
        row->setFixedWidth(300);
        row->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(&web));
    // The keyboard is elsewhere, as on the jar page: a row lights for it too.
    QLineEdit elsewhere;
    // Taking the keyboard to another window leaves the pointer as the only thing that can light a
    // row here.
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    // Wherever the pointer was when the windows came up, it leaves.
    QEvent away(QEvent::Leave);
    // sendEvent() delivers at once, so the checks can follow without running the event loop.
    QCoreApplication::sendEvent(&web, &away);
    QCoreApplication::sendEvent(&plain, &away);

    // At rest: the time of capture, no buttons.
    QVERIFY(web.timeLabel()->isVisible());
    QVERIFY(!web.copyButton()->isVisible());
    QVERIFY(!web.deleteButton()->isVisible());

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // The rows get a made-up enter event, which keeps the test independent of the real pointer.
    // Time and buttons share the right end of the row, so one must go when the other comes.
    QCoreApplication::sendEvent(&web, &enter);
    QCoreApplication::sendEvent(&plain, &enter);
    QVERIFY(web.hovering());
    QVERIFY(!web.timeLabel()->isVisible());
    QVERIFY(web.openButton()->isVisible());
    QVERIFY(web.copyButton()->isVisible());
    QVERIFY(web.deleteButton()->isVisible());
    // Only the row whose text is a link offers to open it; copying is offered on both.
    QVERIFY(!plain.openButton()->isVisible());
    QVERIFY(plain.copyButton()->isVisible());
    // Each button names the thought it acts on; the tooltip is the bare word.
    QCOMPARE(web.openButton()->accessibleName(), QStringLiteral("Open: https://example.com"));
    QCOMPARE(plain.copyButton()->accessibleName(), QStringLiteral("Copy: call the bank"));
    QCOMPARE(plain.deleteButton()->accessibleName(), QStringLiteral("Delete: call the bank"));
    QCOMPARE(web.openButton()->toolTip(), QStringLiteral("Open"));
    QCOMPARE(web.copyButton()->toolTip(), QStringLiteral("Copy"));
    QCOMPARE(web.deleteButton()->toolTip(), QStringLiteral("Delete"));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&web, &leave);
    QVERIFY(!web.hovering());
    QVERIFY(web.timeLabel()->isVisible());
    QVERIFY(!web.openButton()->isVisible());
}

void TestJarRow::openHandsTheLinkToTheDesktop()
{
    ScopedStorage storage;
    JarStore jar;
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    // The look-alike scheme gets a handler as well, so if the row did pass it on, the catcher
    // would record it and the count below would show it.
    QDesktopServices::setUrlHandler(QStringLiteral("httpfoo"), &catcher, "open");
    JarRow web(jar, jarItem(QStringLiteral("https://example.com/read?later=1")));
    // Brings the buttons up without an event. This row is never shown on screen.
    web.setHovering(true);
    web.openButton()->click();
    QCOMPARE(catcher.opened, QList<QUrl> { QUrl(QStringLiteral("https://example.com/read?later=1")) });

    // A look-alike scheme is never handed on, even when something claims it.
    JarRow fake(jar, jarItem(QStringLiteral("httpfoo://example.com")));
    fake.setHovering(true);
    // isVisible() would be false for any child of a row that is not shown. isVisibleTo() asks
    // whether the button would appear if the row did.
    QVERIFY(!fake.openButton()->isVisibleTo(&fake));
    // click() also works on a hidden button, so this tests that the action itself refuses, beyond
    // the button being out of sight.
    fake.openButton()->click();
    QCOMPARE(catcher.opened.size(), 1);
    // The handlers point at a local object, so they are taken down before it is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("httpfoo"));
}

void TestJarRow::copyPutsThePlainTextOnTheClipboard()
{
    ScopedStorage storage;
    JarStore jar;
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto *old = new QMimeData;
    old->setHtml(QStringLiteral("<b>old</b>"));
    old->setText(QStringLiteral("old"));
    // The clipboard takes ownership of the data, so it is not deleted here. It carries both HTML
    // and text so that a copy replacing only the text would be noticed.
    clipboard->setMimeData(old);

    // Text that looks like markup must arrive character for character, tags and ampersand
    // included.
    const QString text = QStringLiteral("<b>not markup</b> & a thought");
    JarRow row(jar, jarItem(text));
    row.setHovering(true);
    row.copyButton()->click();
    QCOMPARE(clipboard->text(), text);
    // The whole old content went: no HTML is left behind.
    QVERIFY(!clipboard->mimeData()->hasHtml());
    // Copying changes nothing in the jar.
    QVERIFY(!storage.exists(QStringLiteral("jar.json")));
}

void TestJarRow::toggleAndDeleteGoThroughTheStore()
{
    ScopedStorage storage;
    JarStore jar;
    jar.add(QStringLiteral("water the plant"));
    // The item comes from the store, so the row carries an id that the store can find again.
    const JarItem item = jar.items().first();
    JarRow row(jar, item);

    row.toggle()->click();
    QVERIFY(jar.items().first().done);
    QCOMPARE(onDisk(storage).first().toObject().value(QStringLiteral("done")).toBool(), true);

    row.setHovering(true);
    row.deleteButton()->click();
    QVERIFY(jar.items().isEmpty());
    QCOMPARE(onDisk(storage).size(), 0);
    // Together with the size of 0 this shows that the file stays and holds no items, as opposed to
    // having been removed.
    QVERIFY(storage.exists(QStringLiteral("jar.json")));
}

void TestJarRow::doneLook()
{
    ScopedStorage storage;
    JarStore jar;
    JarRow row(jar, jarItem(QStringLiteral("email Sam")));
    QCOMPARE(row.toggle()->accessibleName(), QStringLiteral("Mark done: email Sam"));
    QVERIFY(!row.textLabel()->font().strikeOut());
    QCOMPARE(row.textLabel()->palette().color(QPalette::WindowText), Palette::ink());

    // The row works on its own item here: a changed copy goes in through setItem(), and the same
    // row must restyle itself.
    JarItem done = row.item();
    done.done = true;
    row.setItem(done);
    QVERIFY(row.toggle()->done());
    QCOMPARE(row.toggle()->accessibleName(), QStringLiteral("Mark not done: email Sam"));
    QVERIFY(row.textLabel()->font().strikeOut());
    QCOMPARE(row.textLabel()->palette().color(QPalette::WindowText), Palette::inkFaint());

    // The done disc is lime with the check over it.
    row.toggle()->resize(DoneToggle::side, DoneToggle::side);
    const QImage disc = render(*row.toggle());
    // The sampled point must lie on the plain disc, off the check mark and the blended edge. A
    // change to the drawing may mean choosing another point.
    QCOMPARE(QColor(disc.pixel(4, 8)).rgb() & 0xffffff, Palette::lime().rgb() & 0xffffff);

    // Going back must undo the styling too, so a strike-out left over from the done state would
    // fail here.
    done.done = false;
    row.setItem(done);
    QVERIFY(!row.textLabel()->font().strikeOut());
    QCOMPARE(row.toggle()->accessibleName(), QStringLiteral("Mark done: email Sam"));
}

void TestJarRow::longTextStaysOnOneLine()
{
    ScopedStorage storage;
    JarStore jar;
    const QString text
        = QStringLiteral("look up whether the library renews books online or only at the desk, and when");
    JarRow row(jar, jarItem(text));
    row.setFixedWidth(300);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    // 0x2026 is the ellipsis. Only the displayed text is cut; fullText() still returns the whole
    // thought.
    QVERIFY(row.textLabel()->text().endsWith(QChar(0x2026)));
    QVERIFY(!row.textLabel()->text().contains(QLatin1Char('\n')));
    QCOMPARE(row.textLabel()->fullText(), text);
    // The time keeps its place at the right, clear of the text.
    QVERIFY(row.timeLabel()->geometry().left() >= row.textLabel()->geometry().right() + 6);
    QVERIFY(row.timeLabel()->geometry().right() <= row.width());
}

// Tab goes from the done toggle to the row's own buttons, which the keyboard brings up as the
// pointer does, and the row shows where the keyboard is.
void TestJarRow::theKeyboardReachesEveryButton()
{
    ScopedStorage storage;
    JarStore jar;
    QWidget window;
    auto *elsewhere = new QLineEdit(&window);
    // The window owns both children, and they share it so that Tab can travel between them. No
    // layout is used, so the row is moved below the field by hand.
    auto *row = new JarRow(jar, jarItem(QStringLiteral("https://example.com/read")), &window);
    row->move(0, 40);
    row->setFixedWidth(360);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(!row->hovering());
    // Taken while the keyboard is in neither the toggle nor the buttons, to compare with the
    // picture once focus arrives.
    const QImage quiet = render(*row);

    // Focus on the toggle alone must bring the buttons up, since Tab passes over hidden widgets
    // and could not reach them otherwise.
    row->toggle()->setFocus(Qt::TabFocusReason);
    QVERIFY(row->hovering());
    QVERIFY(row->openButton()->isVisible());
    QVERIFY(render(*row) != quiet);
    QStringList reached;
    for (int i = 0; i < 3; ++i) {
        // The receiver is looked up again on each pass because the previous Tab has moved the
        // focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->accessibleName();
    }
    QCOMPARE(reached,
        (QStringList { "Open: https://example.com/read", "Copy: https://example.com/read",
            "Delete: https://example.com/read" }));

    // The keyboard gone, so are the buttons.
    elsewhere->setFocus();
    QVERIFY(!row->hovering());
    QVERIFY(!row->openButton()->isVisible());
}

void TestJarRow::illustrationCountsEveryNote_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("name");
    QTest::newRow("none") << 0 << "Distraction jar with 0 items";
    // One item takes the singular; 0 and the larger counts take the plural.
    QTest::newRow("one") << 1 << "Distraction jar with 1 item";
    QTest::newRow("six") << 6 << "Distraction jar with 6 items";
    QTest::newRow("seven") << 7 << "Distraction jar with 7 items";
}

void TestJarRow::illustrationCountsEveryNote()
{
    QFETCH(int, count);
    QStringList notes;
    for (int i = 0; i < count; ++i)
        notes << QStringLiteral("note %1").arg(i);
    JarIllustration jar(notes);
    // The size is right without a layout or a window, so the widget sets it itself.
    QCOMPARE(jar.size(), QSize(200, 178));
    QTEST(jar.accessibleName(), "name");
}

void TestJarRow::illustrationDrawsAtMostSixNotes()
{
    // Each note adds its lime paper; a seventh adds nothing, and the same notes always draw
    // the same picture.
    QList<int> lime;
    QStringList notes;
    // The picture is taken before the next note is added, so entry i of the list belongs to a jar
    // with i notes: entry 0 is the empty jar, entry 7 has seven.
    for (int i = 0; i <= 7; ++i) {
        JarIllustration jar(notes);
        lime << limePixels(render(jar));
        notes << QStringLiteral("x");
    }
    QCOMPARE(lime.first(), 0);
    // Notes may overlap, so no exact area is expected. Each one must add more than 500 lime
    // pixels, well beyond a stray few.
    for (int i = 1; i <= 6; ++i)
        QVERIFY2(lime.at(i) > lime.at(i - 1) + 500, qPrintable(QString::number(i)));
    QCOMPARE(lime.at(7), lime.at(6));
    // Two separate widgets with equal notes must match pixel for pixel, which rules out placing
    // the notes at random.
    JarIllustration again(notes.mid(0, 3));
    JarIllustration same(notes.mid(0, 3));
    QCOMPARE(render(again), render(same));
}

void TestJarRow::noteTextShrinksThenCuts_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("fullSize");
    QTest::addColumn<bool>("cut");
    QTest::newRow("one word") << "milk" << true << false;
    QTest::newRow("empty") << "" << true << false;
    QTest::newRow("a hundred characters")
        << QString(QStringLiteral("renew the passport ")).repeated(5).left(100) << false << true;
    // Line breaks in the note count towards the two lines allowed, so short lines are cut as well.
    QTest::newRow("three lines of its own") << "one\ntwo\nthree" << false << true;
    // There is no blank to wrap at, so the cut has to fall inside the word.
    QTest::newRow("one long word") << QString(60, QLatin1Char('w')) << false << true;
}

void TestJarRow::noteTextShrinksThenCuts()
{
    QFETCH(QString, note);
    QFETCH(bool, fullSize);
    QFETCH(bool, cut);
    const JarIllustration::NoteText text = JarIllustration::noteText(note);
    const qreal full = Fonts::hand(11).pointSizeF();
    // Only the rows marked full size pin the font. For the others the floor below is the sole
    // demand on it.
    if (fullSize)
        QCOMPARE(text.font.pointSizeF(), full);
    // Text may shrink to 80 percent and no further; 0.01 absorbs rounding. A full size of 10
    // points would allow 7.99.
    QVERIFY(text.font.pointSizeF() >= 0.8 * full - 0.01);
    // Compared in both directions: a cut note must end in an ellipsis, and one that fits must not
    // gain one.
    QCOMPARE(text.text.endsWith(QChar(0x2026)), cut);
    // One line break at most means two lines at most.
    QVERIFY(text.text.count(QLatin1Char('\n')) <= 1);
}

QTEST_MAIN(TestJarRow)
#include "TestJarRow.moc"
