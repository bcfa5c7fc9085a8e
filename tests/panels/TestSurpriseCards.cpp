/*
 * Drives the guest, paperclip and egg panels and checks what they show and what a click on them
 * does. A test that needs the model builds a Surprised, then hands the content to the card or sets
 * it on the model; a NudgeRoot is added where closing matters. State flows from the model to the
 * panel and a click goes back to the model, so the tests ask the model whether a nudge is still
 * up. Table-driven tests take their rows from the slot of the same name ending in _data, which Qt
 * Test runs first.
 */
#include "panels/EggBubble.h"
#include "panels/GuestCard.h"
#include "panels/NudgeFrame.h"
#include "panels/NudgeRoot.h"
#include "panels/PaperclipCard.h"

#include "companion/Occasion.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/GuestDrawing.h"
#include "companion/views/InkButton.h"
#include "companion/views/LinkButton.h"
#include "companion/views/SoftButton.h"
#include "engine/EngineFakes.h"
#include "storage/SettingsStore.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

// QFETCH and the data columns carry their values by meta-type, so both types are declared here, at
// global scope and ahead of the first addColumn() that names them.
Q_DECLARE_METATYPE(Guest)
Q_DECLARE_METATYPE(PaperclipTip)

namespace {

// A model on fakes with the panels linked and the clock read.
struct Surprised
{
    Surprised()
        : model(rig.build())
    {
        rig.link();
        model.setNow(rig.clock.now());
    }

    // Has to stay above `model`: members are initialised in the order they are declared, and the
    // reference is bound to what rig.build() returns.
    ModelRig rig;
    AppModel &model;
};

// The card the nudge root shows for `kind`, laid out at its own size.
template <typename Card> Card *shownCard(NudgeRoot &root)
{
    root.adjustSize();
    auto *card = root.findChild<Card *>();
    // Null when the root holds no card of this type; the resize is then skipped and the caller
    // gets the null.
    if (card)
        card->resize(card->sizeHint());
    return card;
}

bool shown(const QWidget *widget)
{
    // isVisibleTo() asks whether the widget would show if its window did, so this also works
    // before the window is on screen. A widget inside a hidden parent counts as not shown, and so
    // does null.
    return widget && widget->isVisibleTo(widget->window());
}

} // namespace

class TestSurpriseCards : public QObject
{
    Q_OBJECT

private slots:
    void guestButtonTitle_data()
    {
        QTest::addColumn<Guest>("guest");
        QTest::addColumn<QString>("title");
        // One row for each guest allCases() gives, named after it so a failure says which one;
        // only the mug expects "SAME".
        for (Guest guest : allCases<Guest>())
            QTest::newRow(qPrintable(toString(guest))) << guest << QString(guest == Guest::mug ? "SAME" : "HA.");
    }

    void guestButtonTitle()
    {
        QFETCH(Guest, guest);
        QFETCH(QString, title);
        Surprised at;
        GuestCard card(at.model, { guest, QStringLiteral("HELLO."), QStringLiteral("A line.") });
        QCOMPARE(card.button()->text(), title);
        QVERIFY(card.art()->guest() == guest);
        QVERIFY(!card.art()->blink());
    }

    void guestCardKeepsItsWidth()
    {
        Surprised at;
        GuestCard shortOne(at.model, { Guest::cake, QStringLiteral("CAKE."), QStringLiteral("Short.") });
        const QString longLine = QStringLiteral("A much longer line that has to wrap onto several lines, because the "
                                                "card never grows wider than it is, only taller.");
        // Guest and headline are the same as in the short card, so a difference in height can only
        // come from the wrapped line.
        GuestCard longOne(at.model, { Guest::cake, QStringLiteral("CAKE."), longLine });
        for (GuestCard *card : { &shortOne, &longOne }) {
            card->resize(card->sizeHint());
            QCOMPARE(card->width(), GuestFrame::cardWidth);
        }
        QVERIFY(longOne.sizeHint().height() > shortOne.sizeHint().height());
        // The button runs the full inner width.
        longOne.show();
        // Read after show(), which has the layout place the button. The margin is taken off twice,
        // once for each side.
        QCOMPARE(longOne.button()->width(), GuestFrame::cardWidth - 2 * GuestFrame::margin);
        QVERIFY(longOne.button()->height() >= 34);
    }

    void longHeadlineShrinksBeforeItIsCut()
    {
        Surprised at;
        GuestCard card(at.model,
            { Guest::blackCat,
                QStringLiteral("FRIDAY THE THIRTEENTH, AND A BLACK CAT WALKED ACROSS YOUR KEYBOARD TWICE."),
                QStringLiteral("Unlucky.") });
        card.resize(card.sizeHint());
        card.show();
        const qreal drawn = card.headline()->drawnPointSize();
        const qreal full = Fonts::headline(34).pointSizeF();
        QVERIFY2(drawn < full, qPrintable(QString::number(drawn)));
        // The headline may shrink to 55 percent of its full size and no further: from 34 points,
        // for example, down to 18.7. The 0.01 leaves room for floating-point rounding.
        QVERIFY(drawn >= full * 0.55 - 0.01);
    }

    void guestCardGoesByButtonOrClick_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("button") << "button";
        QTest::newRow("drawing") << "drawing";
        QTest::newRow("text") << "text";
    }

    void guestCardGoesByButtonOrClick()
    {
        QFETCH(QString, where);
        Surprised at;
        // The result of visit() is dereferenced at once, so the occasion used here has to be one
        // that brings a guest.
        at.model.showNudge(NudgeKind::guest(*visit(Occasion::halloween)));
        NudgeRoot root(at.model);
        root.show();
        auto *card = shownCard<GuestCard>(root);
        QVERIFY(card);
        // The casts give all three branches one type, which the conditional needs. Any row other
        // than "button" and "drawing" clicks the text.
        QWidget *target = where == "button" ? static_cast<QWidget *>(card->button())
            : where == "drawing"            ? static_cast<QWidget *>(card->art())
                                            : static_cast<QWidget *>(card->line());
        QTest::mouseClick(target, Qt::LeftButton);
        // The model is asked, not the card: wherever the click lands, it has to end in the nudge
        // being cleared there.
        QVERIFY(!at.model.nudge());
        // A second click once it is gone changes nothing.
        if (where != "button")
            QTest::mouseClick(target, Qt::LeftButton);
        QVERIFY(!at.model.nudge());
    }

    void paperclipControls_data()
    {
        QTest::addColumn<PaperclipTip>("tip");
        QTest::addColumn<bool>("justFound");
        QTest::addColumn<bool>("replied");
        QTest::addColumn<bool>("isPaperclip");
        // What shows: the line, then yes/no/never, thanks, try, not now, unlocked (as letters).
        QTest::addColumn<QString>("line");
        // N has two meanings: within "YNV" it is the No button, elsewhere it is Not now. R is the
        // reply and O the offer to try the paperclip on. The letters stand in the order
        // paperclipControls() appends them, so a row has to say "ONU", not "NOU".
        QTest::addColumn<QString>("visible");
        QTest::newRow("letter") << PaperclipTip::letter << false << false << false << "Would you like help?"
                                << "YNV";
        // A reply takes the place of the three answers; the question stays above it.
        QTest::newRow("letter answered") << PaperclipTip::letter << false << true << false << "Would you like help?"
                                         << "RT";
        QTest::newRow("found first") << PaperclipTip::found << true << false << false
                                     << "Hi. I'm Paperclip. I help. Whether you like it or not."
                                     << "ONU";
        QTest::newRow("found again") << PaperclipTip::found << false << false << false
                                     << "Still here. Would you like help?"
                                     << "ON";
        // With the paperclip already worn there is nothing to offer, so Not now is left alone.
        QTest::newRow("found, already worn")
            << PaperclipTip::found << false << false << true << "Still here. Would you like help?"
            << "N";
        // The unlocked label goes by justFound, not by the tip, so the letter shows it too while
        // its line stays the same.
        QTest::newRow("letter just found") << PaperclipTip::letter << true << false << false << "Would you like help?"
                                           << "YNVU";
    }

    void paperclipControls()
    {
        QFETCH(PaperclipTip, tip);
        QFETCH(bool, justFound);
        QFETCH(bool, replied);
        QFETCH(bool, isPaperclip);
        QFETCH(QString, line);
        QFETCH(QString, visible);
        Surprised at;
        // Everything is set on the model before the card is made, so these rows test what a card
        // starts with. How an open card changes on an answer is tested in
        // letterYesShowsAReplyThenThanksCloses().
        if (isPaperclip)
            at.rig.settings->setPersonality(Personality::paperclip);
        at.model.setPaperclipJustFound(justFound);
        at.model.setPaperclipReply(
            replied ? std::optional<QString>(QStringLiteral("Have you tried typing it?")) : std::nullopt);
        PaperclipCard card(at.model, tip);
        card.show();
        QCOMPARE(card.headline()->text(), PaperclipCard::headlineFor(tip));
        QCOMPARE(card.line()->text(), line);
        QString seen;
        // The three answers count as one group: if one is missing, none of the letters is added
        // and a row that expects "YNV" fails.
        if (shown(card.yesButton()) && shown(card.noButton()) && shown(card.neverAgainButton()))
            seen += u"YNV";
        if (shown(card.replyLabel()))
            seen += u'R';
        if (shown(card.thanksButton()))
            seen += u'T';
        if (shown(card.tryButton()))
            seen += u'O';
        if (shown(card.notNowButton()))
            seen += u'N';
        if (shown(card.unlockedLabel()))
            seen += u'U';
        QCOMPARE(seen, visible);
        QCOMPARE(card.width(), GuestFrame::cardWidth);
        if (tip == PaperclipTip::found && !replied) {
            // "Not now" comes 10 below what stands above it: the offer, or the text when the
            // paperclip is already worn. The offer itself comes 12 below the text.
            QWidget *holder = card.notNowButton()->parentWidget();
            // The offer and the holder of Not now are both measured in this widget's coordinates,
            // so their positions can be subtracted.
            QWidget *buttons = holder->parentWidget();
            // Stays 0 when the offer is hidden, which puts Not now 10 below the top of `buttons`.
            // With an offer 30 tall, say, the button starts at 12 and ends at 42, so the holder
            // has to start at 52.
            int above = 0;
            if (shown(card.tryButton())) {
                QCOMPARE(card.tryButton()->mapTo(buttons, QPoint()).y(), 12);
                above = card.tryButton()->mapTo(buttons, QPoint(0, card.tryButton()->height())).y();
            }
            QCOMPARE(holder->mapTo(buttons, QPoint()).y() - above, 10);
        }
    }

    void letterYesShowsAReplyThenThanksCloses()
    {
        Surprised at;
        at.model.previewPaperclip();
        NudgeRoot root(at.model);
        root.show();
        auto *card = shownCard<PaperclipCard>(root);
        QVERIFY(card);
        card->yesButton()->click();
        const QStringList replies { QStringLiteral("Great. Start with “Dear”."),
            QStringLiteral("Have you tried typing it?"), QStringLiteral("Tip: letters go in envelopes."),
            QStringLiteral("I'd love to help. I can't, but I'd love to.") };
        // Any of the four will do, as the test does not control which one is picked.
        QVERIFY(replies.contains(card->replyLabel()->text()));
        QVERIFY(shown(card->replyLabel()));
        QVERIFY(!shown(card->yesButton()));
        QVERIFY(shown(card->thanksButton()));
        // The panel follows the card's new height.
        QTRY_COMPARE(root.size(), card->sizeHint());
        // Answering leaves the nudge up; it is this second click that clears it.
        card->thanksButton()->click();
        QVERIFY(!at.model.nudge());
    }

    void neverAgainAnswersAndSticks()
    {
        Surprised at;
        at.model.previewPaperclip();
        NudgeRoot root(at.model);
        root.show();
        auto *card = shownCard<PaperclipCard>(root);
        card->neverAgainButton()->click();
        QCOMPARE(card->replyLabel()->text(), QStringLiteral("Okay. (I wasn't going to.)"));
        // The nudge has to outlive the click so the answer can be read, then go with no further
        // click. The wait below ends as soon as it is gone and allows one second beyond
        // neverAgainCloseMs.
        QVERIFY(at.model.nudge());
        QTRY_VERIFY_WITH_TIMEOUT(!at.model.nudge(), AppModel::neverAgainCloseMs + 1000);
    }

    void tryHimOnSwitchesThePersonality()
    {
        Surprised at;
        at.model.setPaperclipJustFound(true);
        at.model.showNudge(NudgeKind::paperclip(PaperclipTip::found));
        NudgeRoot root(at.model);
        root.show();
        auto *card = shownCard<PaperclipCard>(root);
        card->tryButton()->click();
        // One click has two effects: the choice is written to the settings and the nudge is
        // cleared.
        QVERIFY(at.rig.settings->personality() == Personality::paperclip);
        QVERIFY(!at.model.nudge());
    }

    void notNowAndNoClose_data()
    {
        QTest::addColumn<PaperclipTip>("tip");
        QTest::newRow("letter: No") << PaperclipTip::letter;
        QTest::newRow("found: Not now") << PaperclipTip::found;
    }

    void notNowAndNoClose()
    {
        QFETCH(PaperclipTip, tip);
        Surprised at;
        // Kept for the comparison at the end: turning the offer down closes the card but, unlike
        // trying the paperclip on, leaves the personality as it was.
        const Personality before = at.rig.settings->personality();
        at.model.showNudge(NudgeKind::paperclip(tip));
        NudgeRoot root(at.model);
        root.show();
        auto *card = shownCard<PaperclipCard>(root);
        // Each tip has its own button for declining, and the other tip's button is not on show.
        if (tip == PaperclipTip::letter)
            card->noButton()->click();
        else
            card->notNowButton()->click();
        QVERIFY(!at.model.nudge());
        QVERIFY(at.rig.settings->personality() == before);
    }

    void eggSpeaker()
    {
        Surprised at;
        at.model.setEggLine(QStringLiteral("Nice try."));
        EggBubble bubble(at.model);
        bubble.show();
        QVERIFY(shown(bubble.eyes()));
        // The eyes and the guest drawing stand in for each other: without a guest the eyes speak,
        // and once one is set the drawing replaces them.
        QVERIFY(!shown(bubble.guestArt()));
        QVERIFY(bubble.eyes()->mood() == Mood::suspicious);
        QCOMPARE(bubble.eyes()->size(), QSize(34, 23));
        QCOMPARE(bubble.text(), QStringLiteral("Nice try."));
        QVERIFY(bubble.height() >= EggBubble::minimumTall);

        // A new egg while it is up redraws it, with its guest.
        at.model.setEggLine(QStringLiteral("Who's that? Never heard of him."));
        at.model.setEggGuest(Guest::paperclip);
        // No events are processed between the setters and these checks, so the bubble has to
        // redraw within the model's own calls.
        QVERIFY(!shown(bubble.eyes()));
        QVERIFY(shown(bubble.guestArt()));
        QVERIFY(bubble.guestArt()->guest() == Guest::paperclip);
        QCOMPARE(bubble.guestArt()->size(), QSize(30, 36));
        QCOMPARE(bubble.text(), QStringLiteral("Who's that? Never heard of him."));
    }

    // A screen reader meets the bubble as one element that reads the whole line; the eyes, the
    // guest and the label inside it are not offered on their own.
    void eggIsOneElement()
    {
        Surprised at;
        const QString line = QStringLiteral("Who's that? Never heard of him. Not in a million years, no.");
        at.model.setEggLine(line);
        at.model.setEggGuest(Guest::paperclip);
        EggBubble bubble(at.model);
        bubble.show();
        // Qt keeps this interface in its own cache and owns it, so the test does not delete it.
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&bubble);
        QVERIFY(element);
        // Compared with the line as it was set, so a break or an ellipsis put in to fit the bubble
        // must not reach the screen reader.
        QCOMPARE(element->text(QAccessible::Name), line);
        QCOMPARE(element->childCount(), 0);
        QVERIFY(!element->child(0));
        // A new line is what it reads next.
        at.model.setEggLine(QStringLiteral("Nice try."));
        // The interface fetched earlier is asked again, so the name has to follow the bubble and
        // not stay as first read.
        QCOMPARE(element->text(QAccessible::Name), QStringLiteral("Nice try."));
    }

    void eggLineIsCutAfterTwoLines()
    {
        Surprised at;
        const QString longLine
            = QStringLiteral("Everyone's been focused for 25 minutes. Look at you lot. Honestly, I'm "
                             "proud, and a bit suspicious, and I'd like to know who put you up to it.");
        at.model.setEggLine(longLine);
        EggBubble bubble(at.model);
        bubble.show();
        // The text holds a newline where the line wraps, so splitting there gives the lines as
        // drawn.
        const QStringList lines = bubble.text().split(u'\n');
        QCOMPARE(lines.size(), 2);
        // The cut is marked by the single ellipsis character, not by three dots. It counts towards
        // the width measured below, so the cut has to leave room for it.
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        const QFontMetricsF metrics(Fonts::hand(15));
        for (const QString &line : lines)
            QVERIFY(metrics.horizontalAdvance(line) <= EggBubble::lineWidth);
        // The picture, the gap, the widest line and the margins, never more.
        QVERIFY(bubble.width() <= 14 + 34 + 8 + EggBubble::lineWidth + 14 + 1);

        // A short line stays whole on one line.
        QCOMPARE(EggBubble::fitted(QStringLiteral("Arr. Back to work."), Fonts::hand(15), EggBubble::lineWidth, 2),
            QStringLiteral("Arr. Back to work."));
    }

    void nudgeFrameShowsItsGuest()
    {
        NudgeFrame frame(Mood::tired, QStringLiteral("STUCK?"), QString(), QColor(Qt::white), Guest::rubberDuck);
        // The cast gives null both when the frame has no drawing and when the drawing is not a
        // GuestView, so the one check after it covers both.
        auto *art = qobject_cast<GuestView *>(frame.guestArt());
        QVERIFY(art);
        QVERIFY(art->guest() == Guest::rubberDuck);
    }
};

// The include after this is needed because a class with Q_OBJECT defined in a .cpp file has to
// have its moc output compiled into that same file.
QTEST_MAIN(TestSurpriseCards)
#include "TestSurpriseCards.moc"
