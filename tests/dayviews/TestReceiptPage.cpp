/*
 * Tests the page that shows, saves, copies and shares the day's receipt, by driving a real
 * ReceiptView over a model of fakes. Each slot that needs a page builds its own rig, which seeds
 * the history before it makes the view; the slot then changes a store, the clock or the chooser
 * and compares what the view shows or writes with what receipt() gives at that moment.
 * setPathAsker() replaces the question for a file name, so save() runs without a user, and an
 * empty answer means cancel. The shadow slot stands apart: it renders a bare ReceiptCanvas and
 * samples pixels around the paper.
 */
#include "dayviews/ReceiptView.h"

#include "companion/views/Environment.h"
#include "companion/views/SoftButton.h"
#include "engine/EngineFakes.h"
#include "platform/fake/FakeOpenWith.h"
#include "storage/HistoryStore.h"
#include "storage/ProgressStore.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// The page on a model of fakes, with a chooser the test controls.
struct ReceiptPageRig
{
    // The flag is the fake chooser's availability at the start, which decides whether the share
    // button shows; a test can still change it later through openWith.
    explicit ReceiptPageRig(bool chooser = false)
        : model(rig.build())
        , openWith(chooser)
    {
        // Gives the day 25 minutes of focus and one distraction, counted twice for 300 seconds in
        // all, which the receipt's description reads as "YOUTUBE x2: 5M 0S."
        model.history().updateToday([](DayStats &day) {
            day.focusSeconds = 1500;
            day.distractions.insert(QStringLiteral("YouTube"), DistractionStat { 2, 300, std::nullopt });
        });
        view = std::make_unique<ReceiptView>(model, nullptr, &openWith);
        zyEnvironment(view.get(), model);
        view->show();
    }

    // The order of these members matters. model is the reference that rig.build() returns, and the
    // view is given both model and the address of openWith, so rig comes first and the view last.
    // Destruction runs the other way round, so the view goes before the things it was given.
    ModelRig rig;
    AppModel &model;
    FakeOpenWith openWith;
    std::unique_ptr<ReceiptView> view;
};

// A failed read gives a null image, whose width is 0, so a caller that compares the width with 648
// fails instead of passing on an unreadable file.
QImage readPng(const QString &path)
{
    QImageReader reader(path, "PNG");
    return reader.read();
}

} // namespace

class TestReceiptPage : public QObject
{
    Q_OBJECT

private slots:
    void proposedName();
    void receiptFollowsTheStores();
    void saveWritesThePicture();
    void failedSaveSaysSo();
    void cancelWritesNothing();
    void copyPutsTheImageOnTheClipboard();
    void shareNeedsAChooser();
    void theShadowRunsRoundTheWholePaper();
    void theKeyboardReadsAndScrollsTheReceipt();
};

// Tab reaches the receipt itself: a picture whose description is what it prints, which the
// page keys then scroll; the share menu says what it is.
void TestReceiptPage::theKeyboardReadsAndScrollsTheReceipt()
{
    ReceiptPageRig page;
    // The focus check needs an active window: until the window is activated,
    // QApplication::focusWidget() does not report the canvas.
    page.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page.view.get()));
    ReceiptCanvas *canvas = page.view->canvas();
    canvas->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), canvas);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(canvas);
    QCOMPARE(face->role(), QAccessible::Graphic);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Today's crimes receipt"));
    const QString said = face->text(QAccessible::Description);
    // Three checks on the description: the wording of one item, no doubled full stop where lines
    // are joined, and the same result as spoken() gives for the receipt's own lines.
    QVERIFY2(said.contains(QStringLiteral("YOUTUBE x2: 5M 0S.")), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("..")), qPrintable(said));
    QCOMPARE(said, ReceiptCanvas::spoken(page.view->receipt().lines()));

    QScrollArea *scroll = page.view->findChild<QScrollArea *>();
    // The scroll area takes no focus itself, so the canvas receives the page key and has to move
    // the area's bar. A maximum above 0 is checked first, because a receipt that fitted the window
    // would leave nothing to scroll.
    QCOMPARE(scroll->focusPolicy(), Qt::NoFocus);
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
    QTest::keyClick(canvas, Qt::Key_PageDown);
    QVERIFY(scroll->verticalScrollBar()->value() > 0);

    QMenu *share = page.view->findChild<QMenu *>();
    QCOMPARE(QAccessible::queryAccessibleInterface(share)->text(QAccessible::Name), QStringLiteral("Share"));
}

void TestReceiptPage::proposedName()
{
    ReceiptPageRig page;
    // The name carries the model's date, with month and day padded to two digits: 5 March 2026
    // becomes 2026-03-05.
    page.model.setNow(QDateTime(QDate(2026, 3, 5), QTime(23, 30)));
    QCOMPARE(page.view->proposedFileName(), QStringLiteral("zy-receipt-2026-03-05.png"));
    QString asked;
    page.view->setPathAsker([&asked](const QString &proposed) {
        asked = proposed;
        return QString();
    });
    page.view->save();
    // Only the file name is compared, so the folder that save() proposes in front of it may differ
    // between machines.
    QCOMPARE(QFileInfo(asked).fileName(), QStringLiteral("zy-receipt-2026-03-05.png"));
}

void TestReceiptPage::receiptFollowsTheStores()
{
    ReceiptPageRig page;
    SettingsStore &settings = page.model.settings();
    settings.setPersonality(Personality::deadpan);
    // The progress is copied out, changed and set back, so its other fields stay as they were.
    ProgressFile progress = page.model.progress().file();
    progress.streak = 4;
    page.model.progress().setFile(progress);

    settings.setStoredAchievements(false);
    CrimesReceipt receipt = page.view->receipt();
    QCOMPARE(receipt.streak, qint64(0)); // trophies off: no streak, whatever the file holds
    QVERIFY(receipt.personality == Personality::deadpan);
    QCOMPARE(receipt.cashierLine, QStringLiteral("TRANSACTION COMPLETE. RETURN TOMORROW."));
    QCOMPARE(receipt.day.focusSeconds, qint64(1500));
    QCOMPARE(receipt.width, 300.0);
    QCOMPARE(receipt.cols, 32);

    settings.setStoredAchievements(true);
    // The stored streak of 4 was there all along; turning achievements on is enough for the next
    // receipt() to carry it, with no refresh() in between.
    QCOMPARE(page.view->receipt().streak, qint64(4));

    // The page shows what it would save.
    page.view->refresh();
    QCOMPARE(page.view->canvas()->image(), page.view->receipt().image());
}

void TestReceiptPage::saveWritesThePicture()
{
    ReceiptPageRig page;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("today.png"));
    // An older picture under that name is replaced whole.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("not a picture");
    old.close();

    page.view->setPathAsker([&path](const QString &) { return path; });
    page.view->save();
    const QImage written = readPng(path);
    // The receipt is 300 wide with a clear margin of 12 on both sides, which makes 324, and it is
    // drawn at two pixels per logical pixel: 648.
    QCOMPARE(written.width(), 648);
    QCOMPARE(written.height(), page.view->receipt().image().height());
    QVERIFY(page.view->problemLine()->isHidden());
    // The finished picture must be the one file in the folder, so nothing used on the way to
    // writing it may stay behind.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("today.png") });
}

void TestReceiptPage::failedSaveSaysSo()
{
    ReceiptPageRig page;
    QTemporaryDir folder;
    // A path below a plain file cannot be written, not even by root.
    const QString blocker = folder.filePath(QStringLiteral("file"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString path = blocker + QStringLiteral("/receipt.png");

    page.view->setPathAsker([&path](const QString &) { return path; });
    page.view->save();
    QVERIFY(!QFile::exists(path));
    QVERIFY(!page.view->problemLine()->isHidden());
    QVERIFY(page.view->problemLine()->text().startsWith(QStringLiteral("Could not save the receipt")));
    // Plain text keeps anything in the message that looks like markup from being rendered as rich
    // text.
    QCOMPARE(page.view->problemLine()->textFormat(), Qt::PlainText);

    // A later save that works takes the message away.
    const QString good = folder.filePath(QStringLiteral("ok.png"));
    // saveTo() takes its path directly, without the asker, and returns whether the picture was
    // written.
    QVERIFY(page.view->saveTo(good));
    QVERIFY(page.view->problemLine()->isHidden());
}

void TestReceiptPage::cancelWritesNothing()
{
    ReceiptPageRig page;
    QTemporaryDir folder;
    // Counting the questions shows that save() did reach the asker and gave up on its empty
    // answer. A cancel is not a failure, so the problem line stays hidden.
    int asked = 0;
    page.view->setPathAsker([&asked](const QString &) {
        ++asked;
        return QString();
    });
    page.view->save();
    QCOMPARE(asked, 1);
    QVERIFY(QDir(folder.path()).isEmpty());
    QVERIFY(page.view->problemLine()->isHidden());
}

void TestReceiptPage::copyPutsTheImageOnTheClipboard()
{
    ReceiptPageRig page;
    QCOMPARE(page.view->copyButton()->text(), QStringLiteral("Copy"));
    QTest::mouseClick(page.view->copyButton(), Qt::LeftButton);
    QCOMPARE(page.view->copyButton()->text(), QStringLiteral("Copied"));
    const QImage first = QGuiApplication::clipboard()->image();
    QCOMPARE(first.size(), page.view->receipt().image().size());

    // Ten more minutes of focus change the receipt, so the second copy has to replace the first
    // picture with one of the day as it now is.
    page.model.history().updateToday([](DayStats &day) { day.focusSeconds += 600; });
    page.view->copy();
    QCOMPARE(page.view->copyButton()->text(), QStringLiteral("Copied"));
    // The clipboard may hand the picture back in another pixel format, and QImage's comparison
    // takes the format into account, so the expected image is converted first.
    QCOMPARE(QGuiApplication::clipboard()->image(),
        page.view->receipt().image().convertToFormat(QGuiApplication::clipboard()->image().format()));

    // A new page starts over.
    ReceiptView again(page.model, nullptr, &page.openWith);
    QCOMPARE(again.copyButton()->text(), QStringLiteral("Copy"));
}

void TestReceiptPage::shareNeedsAChooser()
{
    ReceiptPageRig page(false);
    QVERIFY(page.view->shareButton()->isHidden());
    // With no chooser available openWith() returns false and hands nothing over, even when it is
    // called directly and not through the hidden button.
    QVERIFY(!page.view->openWith());
    QVERIFY(page.openWith.opened.isEmpty());

    // The page is already open when the chooser appears, so the button has to follow the change by
    // itself; the same holds below when the chooser goes away.
    page.openWith.setAvailable(true);
    QVERIFY(!page.view->shareButton()->isHidden());
    QCOMPARE(page.view->shareButton()->text(), QStringLiteral("Share…"));
    QStringList entries;
    for (QAction *action : page.view->shareMenu()->actions())
        entries << action->text();
    QCOMPARE(entries, (QStringList { QStringLiteral("Copy"), QStringLiteral("Open with…") }));

    // Sharing writes the picture to a file named like the save proposal and gives its path to the
    // chooser. The fake records the path, so the file itself can be read back.
    QVERIFY(page.view->openWith());
    QCOMPARE(page.openWith.opened.size(), 1);
    const QString handed = page.openWith.opened.constFirst();
    QCOMPARE(QFileInfo(handed).fileName(), page.view->proposedFileName());
    QCOMPARE(readPng(handed).width(), 648);

    page.openWith.setAvailable(false);
    QVERIFY(page.view->shareButton()->isHidden());
}

// The macro only generates main(), so a slot may be defined after it.
QTEST_MAIN(TestReceiptPage)
// A sharp (2x) paper casts its shadow along all four edges, not over a corner of it.
void TestReceiptPage::theShadowRunsRoundTheWholePaper()
{
    const qreal margin = CrimesReceipt::imageMargin;
    // A 200 × 300 paper inside the picture's clear margin, at two pixels per logical pixel.
    QImage paper(QSize(224, 324) * 2, QImage::Format_ARGB32_Premultiplied);
    paper.fill(Qt::transparent);
    {
        // The image has no pixel ratio yet, so the painter works in raw pixels and the margin and
        // the 200 × 300 paper are doubled by hand. The inner scope ends the painter before the
        // image is used further.
        QPainter painter(&paper);
        painter.fillRect(QRect(int(margin) * 2, int(margin) * 2, 400, 600), Qt::white);
    }
    paper.setDevicePixelRatio(2);

    ReceiptCanvas canvas;
    canvas.setImage(paper);
    // The picture is 224 wide, so a canvas of 284 leaves 60 over, 30 on either side.
    canvas.resize(284, canvas.sizeHint().height());
    QImage shown(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    canvas.render(&shown);

    // The paper's own rectangle on the canvas, and a point just outside each edge: each is darker
    // than the ground far from the paper.
    const QRect on(30 + int(margin), 10, 200, 300);
    const int ground = qGray(shown.pixel(2, 2));
    const QList<QPoint> outside { QPoint(on.left() - 2, on.bottom() - 10), QPoint(on.right() + 3, on.center().y()),
        QPoint(on.right() - 10, on.bottom() + 4), QPoint(on.right() - 10, on.top() - 1), QPoint(on.left() - 2, on.top() + 20) };
    for (const QPoint &point : outside)
        QVERIFY2(qGray(shown.pixel(point)) < ground,
            qPrintable(QString::number(point.x()) + u',' + QString::number(point.y())));
}

#include "TestReceiptPage.moc"
