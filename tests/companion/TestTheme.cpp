/*
 * Widgets are checked here in two ways: their getters are asked for state and geometry, and
 * picture() renders them into an image whose pixels are sampled at positions worked out from the
 * layout. close() and closeRgb() compare such samples with Palette colours, darkest() and
 * fullRows() sum up drawn text, and hover() feeds in pointer events. Many slots never show their
 * widget; those on focus and on layout open a window and wait for it first. Two slots change
 * process-wide settings, the default locale and the application palette, just while they build or
 * question their widgets.
 */
#include "companion/views/HandNote.h"
#include "companion/views/InkButton.h"
#include "companion/views/KeyCap.h"
#include "companion/views/LinkButton.h"
#include "companion/views/MicroLabel.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "companion/views/SoftButton.h"
#include "companion/views/StatusPill.h"
#include "companion/views/Ticker.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Renders a widget alone on a transparent ground, one pixel per point.
QImage picture(QWidget *widget)
{
    // The image has the widget's size and a pixel ratio of 1, so widget coordinates can be used
    // directly as pixel coordinates. A new QImage holds undefined data, hence the fill. Passing
    // DrawChildren without DrawWindowBackground keeps the window's ground out, so a pixel's alpha
    // tells what was really painted there.
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The tolerance applies to each channel by itself and is inclusive: with 3, a red of 100 matches
// 103 but not 104. It absorbs the rounding of premultiplied storage and blending. Alpha is
// compared too, so a half-transparent pixel never matches an opaque colour.
bool close(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// The colour alone, for pixels only partly covered.
bool closeRgb(const QColor &a, const QColor &b, int tolerance = 4)
{
    // A QColor made from three numbers has alpha 255, which makes the alpha test inside close()
    // pass. The default tolerance is one higher because recovering a colour from a premultiplied
    // pixel loses precision as alpha falls.
    return close(QColor(a.red(), a.green(), a.blue()), QColor(b.red(), b.green(), b.blue()), tolerance);
}

// The name includes alpha, which the plain name() leaves out, so that a failure message shows a
// wrong opacity as well as a wrong colour.
QString describeTheme(const QColor &colour)
{
    return colour.name(QColor::HexArgb);
}

// The darkest opaque pixel of an image (the text's ink), by its lightness.
QColor darkest(const QImage &image)
{
    // White is the starting value and also the answer when no opaque pixel is darker. Pixels with
    // less than full alpha are passed over, since the soft edges of glyphs would blur which ink
    // was used.
    QColor found(Qt::white);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() == 255 && colour.lightness() < found.lightness())
                found = colour;
        }
    }
    return found;
}

// Rows in which at least `share` of the pixels carry ink: an underline shows as one.
int fullRows(const QImage &image, double share)
{
    // A pixel counts as inked above half alpha. At a share of 0.9, a row 70 pixels wide needs 63
    // of them: an underline reaches that, while a row through letters falls short because of the
    // gaps between them.
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        int inked = 0;
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
        rows += inked >= share * image.width() ? 1 : 0;
    }
    return rows;
}

// sendEvent() delivers at once, so the widget's state can be checked as soon as this returns. The
// real pointer stays where it is, which keeps the tests independent of its position.
void hover(QWidget *widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    // The last two rows expect the same look from different causes: the button's own flag, and a
    // disabled parent around a button that is itself enabled. Only pressing shrinks the face;
    // disabling changes just the opacity.
    void inkButtonStates_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("containerEnabled");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("scale");
        QTest::newRow("at rest") << true << true << false << 1.0 << 1.0;
        QTest::newRow("pressed") << true << true << true << 0.82 << 0.985;
        QTest::newRow("disabled") << false << true << false << 0.35 << 1.0;
        QTest::newRow("in a disabled container") << true << false << false << 0.35 << 1.0;
    }
    void inkButtonStates()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, containerEnabled);
        QFETCH(bool, pressed);
        QFETCH(double, opacity);
        QFETCH(double, scale);

        QWidget container;
        // The container owns the button and deletes it when the slot ends.
        auto *button = new InkButton(QStringLiteral("Start"), &container);
        button->resize(200, 38);
        button->setEnabled(enabled);
        container.setEnabled(containerEnabled);
        // setDown() gives the pressed state without a mouse event, so nothing releases it again
        // before the picture is taken.
        button->setDown(pressed);
        QCOMPARE(button->opacity(), opacity);
        QCOMPARE(button->scale(), scale);

        // The fill beside the label shows the opacity; a pressed button no longer reaches its
        // left edge (200 × 0.985 leaves 1.5 points each side).
        const QImage image = picture(button);
        // The point lies left of the centred label at half the height of 38, so it samples plain
        // fill. Its alpha should be about 255 at rest, 209 when pressed (0.82 × 255) and 89 when
        // disabled (0.35 × 255).
        const QColor fill = image.pixelColor(12, 19);
        QVERIFY2(std::abs(fill.alpha() - opacity * 255) <= 2, qPrintable(describeTheme(fill)));
        QCOMPARE(image.pixelColor(0, 19).alpha() > 0, !pressed);
    }

    void inkButtonTakesTheOfferedWidthAndItsHeight()
    {
        // The last argument is the height the hint must report. The width is left to the layout,
        // which is why the policy has to be Expanding; a button that is short on text would
        // otherwise stay narrow.
        InkButton button(QStringLiteral("Go"), Palette::alarm(), Qt::white, 46);
        QCOMPARE(button.sizeHint().height(), 46);
        QCOMPARE(button.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *wide = new InkButton(QStringLiteral("Go"));
        layout->addWidget(wide);
        host.resize(300, 100);
        host.show();
        // The layout sets its final geometry when the window is shown, so the width is read only
        // after this wait. It must then be the host's 300 less the two side margins.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(wide->width(), 300 - layout->contentsMargins().left() - layout->contentsMargins().right());
        // The whole rectangle takes clicks, not only the label.
        QSignalSpy clicks(wide, &QAbstractButton::clicked);
        QTest::mouseClick(wide, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(clicks.count(), 1);
    }

    void buttonsRingTheKeyboardNotTheClick_data()
    {
        // The kind does three jobs: it picks the button class, a leading "pressed" asks for the
        // face to be held down, and it names the picture file at the end.
        QTest::addColumn<QString>("kind");
        QTest::newRow("ink") << QStringLiteral("ink");
        QTest::newRow("dimmed ink") << QStringLiteral("pressed ink");
        QTest::newRow("soft") << QStringLiteral("soft");
        QTest::newRow("link") << QStringLiteral("link");
    }
    // A button the keyboard reaches (Tab, a window placing it) draws the focus ring over its
    // face; a click leaves it drawn as at rest, until the next key.
    void buttonsRingTheKeyboardNotTheClick()
    {
        QFETCH(QString, kind);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // The line edit is the place where focus rests between steps. It is created before the
        // button, so Tab leads from it to the button.
        auto *before = new QLineEdit(&window);
        layout->addWidget(before);
        ThemeButton *button = nullptr;
        if (kind == u"ink" || kind == u"pressed ink")
            button = new InkButton(QStringLiteral("Back to work"), &window);
        else if (kind == u"soft")
            button = new SoftButton(QStringLiteral("Later"), &window);
        else
            button = new LinkButton(QStringLiteral("Skip for now"), 12, &window);
        layout->addWidget(button);
        window.show();
        window.activateWindow();
        // Focus counts only in the active window; without this wait focusWidget() could still be
        // null when the key is sent.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus(Qt::OtherFocusReason);
        // A dimmed face is drawn apart and laid down at its opacity; the ring goes over it. The
        // face is held down (or not) for each look, as a click or a focus change releases it.
        const bool down = kind.startsWith(u"pressed");
        const auto look = [&] {
            button->setDown(down);
            return picture(button);
        };
        // Taken while the line edit has the focus, this picture has no ring. It is the reference
        // for the steps below, which compare it exactly, pixel by pixel, so the button must not
        // change its size or text in between.
        const QImage rest = look();
        // Both the getter and the drawing are checked, as either could change without the other. A
        // failed QVERIFY2 leaves just the lambda, so the later steps still run; the step name
        // tells which one failed.
        const auto ringed = [&](const char *step) {
            QVERIFY2(button->showsFocusRing(), step);
            QVERIFY2(look() != rest, step);
        };
        const auto plain = [&](const char *step) {
            QVERIFY2(!button->showsFocusRing(), step);
            QVERIFY2(look() == rest, step);
        };

        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        ringed("after Tab");
        // The button had the focus before this press and keeps it, so the ring cannot simply
        // follow the focus: the press itself has to hide it.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(QApplication::focusWidget(), button);
        plain("while clicked");
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(2, 2));
        plain("after a click");
        // Shift neither clicks the button nor moves the focus, so the ring can return here only
        // because a key was pressed.
        QTest::keyClick(button, Qt::Key_Shift);
        ringed("after a key");
        before->setFocus(Qt::OtherFocusReason);
        plain("without the keyboard");
        button->setFocus(Qt::OtherFocusReason);
        ringed("placed by the window");
        // The window going to the back and coming forward keeps what brought the keyboard.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(2, 2));
        // The events are sent by hand, so the window never really loses its place. Both have the
        // window reason, which is not a mouse reason: a button that ringed on every focus without
        // the mouse would fail here, since the last real input was a click.
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(button, &out);
        QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(button, &in);
        plain("back in front after a click");
        // A look at the ring itself, for a person to check.
        if (const QByteArray folder = qgetenv("ZY_RING_PICTURES"); !folder.isEmpty()) {
            // The step before ended without a ring, so focus goes back and Tab is sent again to
            // bring it out. The enlarged image gets a paper ground because picture() leaves the
            // unpainted parts transparent.
            before->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(before, Qt::Key_Tab);
            QImage shown(button->size() * 4, QImage::Format_ARGB32_Premultiplied);
            shown.fill(Palette::paper());
            QPainter painter(&shown);
            painter.drawImage(shown.rect(), look());
            painter.end();
            shown.save(QString::fromLocal8Bit(folder) + u'/' + kind + QStringLiteral(".png"));
        }
    }

    // Unlike the ink button, this one keeps full opacity when disabled. Pressed, its fill and its
    // edge should both have an alpha of about 178 (0.7 × 255).
    void softButtonDimsOnlyWhilePressed_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<double>("opacity");
        QTest::newRow("at rest") << true << false << 1.0;
        QTest::newRow("pressed") << true << true << 0.7;
        QTest::newRow("disabled is not dimmed") << false << false << 1.0;
    }
    void softButtonDimsOnlyWhilePressed()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, pressed);
        QFETCH(double, opacity);

        SoftButton button(QStringLiteral("Later"));
        button.resize(160, 34);
        button.setEnabled(enabled);
        button.setDown(pressed);
        QCOMPARE(button.opacity(), opacity);
        const QImage image = picture(&button);
        // Card fill inside, a hairline at the edge, no shrinking.
        const QColor fill = image.pixelColor(10, 17);
        QVERIFY2(std::abs(fill.alpha() - opacity * 255) <= 2, qPrintable(describeTheme(fill)));
        QVERIFY2(closeRgb(fill, Palette::card()), qPrintable(describeTheme(fill)));
        // Column 0 must be painted in the pressed row as well, which shows that this face does not
        // shrink. Its colour is compared without alpha, since the edge fades together with the
        // fill.
        const QColor edge = image.pixelColor(0, 17);
        QVERIFY2(std::abs(edge.alpha() - opacity * 255) <= 2, qPrintable(describeTheme(edge)));
        QVERIFY2(closeRgb(edge, Palette::line()), qPrintable(describeTheme(edge)));
    }

    void linkButtonFollowsThePointer()
    {
        LinkButton link(QStringLiteral("Skip for now"), 12);
        // No layout is involved, so the size has to be set by hand. At exactly the hinted size the
        // label fills nearly the whole width, which the 0.9 share for the underline further down
        // relies on.
        link.resize(link.sizeHint());
        QVERIFY(!link.hovering());
        QVERIFY(link.foreground() == Palette::inkSoft());
        const QImage rest = picture(&link);

        hover(&link, true);
        QVERIFY(link.hovering());
        QVERIFY(link.underlined());
        QVERIFY(link.foreground() == Palette::ink());
        const QImage hovered = picture(&link);

        hover(&link, false);
        QVERIFY(!link.hovering());
        QVERIFY(link.foreground() == Palette::inkSoft());
        // Exact equality with the first picture shows that leaving undoes both the darker ink and
        // the underline.
        QCOMPARE(picture(&link), rest);

        // At rest the darkest ink is the soft one; under the pointer it is full ink, with an
        // underline running under the whole label.
        QVERIFY2(close(darkest(rest), Palette::inkSoft(), 6), qPrintable(describeTheme(darkest(rest))));
        QVERIFY2(close(darkest(hovered), Palette::ink(), 6), qPrintable(describeTheme(darkest(hovered))));
        QCOMPARE(fullRows(rest, 0.9), 0);
        QVERIFY(fullRows(hovered, 0.9) >= 1);

        link.setDown(true);
        QCOMPARE(link.opacity(), 0.6);
    }

    // The fixed policy keeps the link from stretching, so its click area stays close to the words.
    // Setting a symbol must widen the hint by more than 10 points, and an empty symbol name must
    // take that width back.
    void linkButtonTakesItsLabelsSize()
    {
        LinkButton link(QStringLiteral("Open settings"), 12);
        QCOMPARE(link.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QVERIFY(link.sizeHint().width() < 120);
        link.setSymbol(QStringLiteral("chevron.down"), true);
        const int withSymbol = link.sizeHint().width();
        link.setSymbol(QString());
        QVERIFY(withSymbol > link.sizeHint().width() + 10);
    }

    void microLabelShowsUpperCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("word") << "Plan"
                              << "PLAN";
        // The full case mapping, whatever the locale.
        QTest::newRow("sharp s") << "Straße"
                                 << "STRASSE";
        // Turkish case rules would turn the "i" into a dotted capital, "LİST". The row passes only
        // if the mapping ignores the default locale that the test sets.
        QTest::newRow("dotted i stays plain under a Turkish locale") << "list"
                                                                     << "LIST";
        QTest::newRow("empty") << ""
                               << "";
    }
    void microLabelShowsUpperCase()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // The Turkish default has to be in place before the label is built, as the text is already
        // converted when text() is read. The C locale is set straight afterwards so that later
        // slots do not run under Turkish rules.
        QLocale::setDefault(QLocale(QLocale::Turkish));
        MicroLabel label(text, Palette::inkSoft());
        QLocale::setDefault(QLocale::c());
        QCOMPARE(label.text(), shown);
        // Plain text keeps QLabel from guessing that a label with angle brackets is rich text.
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QVERIFY(label.palette().color(QPalette::WindowText) == Palette::inkSoft());
        // Kept in 1/64ths of a pixel.
        QVERIFY(std::abs(label.font().letterSpacing() - 1.4) < 0.02);
        QCOMPARE(label.font().weight(), QFont::DemiBold);
    }

    void handNoteReadsAsOneLine()
    {
        // The line break is for the eye only; a screen reader should get one phrase, so the break
        // becomes a space. The name is read both from the widget and through its accessibility
        // interface, which is the way assistive tools reach it.
        HandNote note(QStringLiteral("nice one.\nback to it"), 16, -3);
        QCOMPARE(note.accessibleName(), QStringLiteral("nice one. back to it"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&note)->text(QAccessible::Name),
            QStringLiteral("nice one. back to it"));
        // Two lines, 2 points closer than the face's own line spacing.
        const QFontMetricsF metrics(note.font());
        // The first line takes the full font height and the second adds its line spacing less 2.
        // With a height of 20 and a spacing of 22, the block would be 40 high.
        QCOMPARE(note.textSize().height(), metrics.height() + metrics.lineSpacing() - 2);
        // Never wrapped: as wide as the longer line, and turned it needs a little more.
        QVERIFY(note.textSize().width() >= metrics.horizontalAdvance(QStringLiteral("back to it")));
        // Turning a box widens what it covers: one of 100 × 40, turned by 3 degrees, spans about
        // 102. The hint must allow for that or the ends of the text would be cut off.
        QVERIFY(note.sizeHint().width() >= note.textSize().width());
        QCOMPARE(note.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        // A new text must refresh the accessible name too, with both breaks replaced.
        note.setText(QStringLiteral("a\nb\nc"));
        QCOMPARE(note.accessibleName(), QStringLiteral("a b c"));
    }

    void statusPill_data()
    {
        QTest::addColumn<bool>("hollow");
        QTest::newRow("filled") << false;
        QTest::newRow("hollow") << true;
    }
    void statusPill()
    {
        QFETCH(bool, hollow);
        StatusPill pill(QStringLiteral("Waiting"), Palette::alarm(), hollow);
        QCOMPARE(pill.sizeHint().height(), 24);
        pill.resize(pill.sizeHint());
        QCOMPARE(pill.height(), 24);
        QCOMPARE(pill.accessibleName(), QStringLiteral("Waiting"));
        // The dot is centred in the height of 24: (24 − 9) / 2 gives the top of 7.5. Its centre is
        // then at x = 13.5, y = 12, and its left edge at x = 9, which are the places sampled
        // below.
        QCOMPARE(pill.dotRect(), QRectF(9, 7.5, 9, 9));

        const QImage image = picture(&pill);
        // The dot's centre: the colour when filled, the card showing through when hollow.
        const QColor centre = image.pixelColor(13, 12);
        QVERIFY2(close(centre, hollow ? Palette::card() : Palette::alarm(), 4), qPrintable(describeTheme(centre)));
        // Its left edge: the ink ring when hollow, the colour (no visible ring) when filled.
        const QColor rim = image.pixelColor(9, 12);
        // The rim is judged by lightness and not by an exact colour, as the curve covers this
        // pixel only partly. A dark value means the ring is there; the filled case needs a bright
        // red.
        if (hollow)
            QVERIFY2(rim.lightness() < 80, qPrintable(describeTheme(rim)));
        else
            QVERIFY2(rim.red() > 200 && rim.lightness() > 100, qPrintable(describeTheme(rim)));
        // The capsule's own hairline.
        QVERIFY2(close(image.pixelColor(pill.width() / 2, 0), Palette::line(), 6),
            qPrintable(describeTheme(image.pixelColor(pill.width() / 2, 0))));
    }

    void keyCapFollowsItsSize()
    {
        KeyCap cap(QStringLiteral("J"), 10);
        QVERIFY(cap.sizeHint().width() >= 22);
        // The hint has to hold the cap of at least 22 points and, below it, the drop of the ink
        // edge. capRect() is the cap without that drop, so it must still be 22 high once the
        // widget has its hinted size.
        QVERIFY(cap.sizeHint().height() >= 22 + KeyCap::edgeDrop);
        QCOMPARE(cap.cornerRadius(), 4.5);
        cap.resize(cap.sizeHint());
        QVERIFY(cap.capRect().height() >= 22);

        // The ink edge shows under the cap, the cap's face is light.
        const QImage image = picture(&cap);
        const int middle = cap.width() / 2;
        const QColor edge = image.pixelColor(middle, cap.height() - 1);
        QVERIFY2(close(edge, Palette::ink(), 6), qPrintable(describeTheme(edge)));
        // Four points from the left is inside the cap but beside the centred letter, so the sample
        // is the face and not the glyph.
        const QColor face = image.pixelColor(4, cap.height() / 2);
        QVERIFY2(close(face, Palette::card(), 6), qPrintable(describeTheme(face)));

        KeyCap wide(QStringLiteral("Space"), 10);
        QVERIFY(wide.sizeHint().width() > 22);
        // A longer text changes only the width, so caps in a row line up.
        QCOMPARE(wide.sizeHint().height(), cap.sizeHint().height());
    }

    void tickerGeometry_data()
    {
        // Progress is held to 0 … 1 and multiplied by the width of 200 for the fill. The knob
        // follows the end of the fill but stays 6 points inside either end: 0.01 gives a fill of 2
        // with the knob at 6, and 1.0 gives 200 with the knob at 194. NaN counts as 0, infinity as
        // full.
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("fill");
        QTest::addColumn<double>("knob");
        QTest::newRow("below zero") << -0.2 << 0.0 << 6.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0 << 6.0;
        QTest::newRow("start") << 0.0 << 0.0 << 6.0;
        QTest::newRow("near the start") << 0.01 << 2.0 << 6.0;
        QTest::newRow("middle") << 0.5 << 100.0 << 100.0;
        QTest::newRow("full") << 1.0 << 200.0 << 194.0;
        QTest::newRow("over") << 1.7 << 200.0 << 194.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 200.0 << 194.0;
    }
    void tickerGeometry()
    {
        QFETCH(double, progress);
        QFETCH(double, fill);
        QFETCH(double, knob);
        QCOMPARE(Ticker::fillWidth(progress, 200), fill);
        QCOMPARE(Ticker::knobCentre(progress, 200), knob);
    }

    void tickerMarks_data()
    {
        // n ticks give n + 1 marks, because both ends have one: twelve over 120 points stand 10
        // apart. The first and last move inwards by half a point so that their 1-point width stays
        // inside. Marks 0, 3, 6, 9 and 12 are 8 high and the others 4, so with a single tick the
        // end mark is a short one.
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QList<double>>("centres");
        QTest::addColumn<QList<double>>("heights");
        QTest::newRow("twelve") << 12 << QList<double> { 0.5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 119.5 }
                                << QList<double> { 8, 4, 4, 8, 4, 4, 8, 4, 4, 8, 4, 4, 8 };
        QTest::newRow("none") << 0 << QList<double> { 0.5 } << QList<double> { 8 };
        QTest::newRow("negative counts as none") << -4 << QList<double> { 0.5 } << QList<double> { 8 };
        QTest::newRow("one") << 1 << QList<double> { 0.5, 119.5 } << QList<double> { 8, 4 };
    }
    void tickerMarks()
    {
        QFETCH(int, ticks);
        QFETCH(QList<double>, centres);
        QFETCH(QList<double>, heights);
        const QList<QRectF> marks = Ticker::tickMarks(ticks, 120, 14);
        // A mismatch ends the slot here, so the loop never reads past the end of the expected
        // lists. The expected centre of 7 in the loop is half of the height of 14 passed above.
        QCOMPARE(marks.size(), centres.size());
        for (qsizetype i = 0; i < marks.size(); ++i) {
            QCOMPARE(marks[i].center().x(), centres[i]);
            QCOMPARE(marks[i].height(), heights[i]);
            QCOMPARE(marks[i].width(), 1.0);
            QCOMPARE(marks[i].center().y(), 7.0);
        }
    }

    void tickerAccessibleValue_data()
    {
        // The value is multiplied by 100 and cut off towards zero, not rounded: 0.426 gives 42. It
        // is not held to 0 … 100, unlike the drawing. Values that are not finite or do not fit 64
        // bits read as 0, since converting such a double to an integer is undefined in C++; 1e20
        // would need 1e22.
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("value");
        QTest::newRow("middle") << 0.426 << "42 percent";
        QTest::newRow("below zero, unclamped") << -0.2 << "-20 percent";
        QTest::newRow("over, unclamped") << 1.7 << "170 percent";
        QTest::newRow("tiny negative truncates to zero") << -0.005 << "0 percent";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0 percent";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "0 percent";
        QTest::newRow("too large for 64 bits") << 1e20 << "0 percent";
        QTest::newRow("too small for 64 bits") << -1e20 << "0 percent";
    }
    void tickerAccessibleValue()
    {
        QFETCH(double, progress);
        QFETCH(QString, value);
        QCOMPARE(Ticker::accessibleValue(progress), value);
    }

    void tickerIsOneAccessibleElement()
    {
        Ticker ticker(-0.2, 12, Palette::lime());
        // Qt keeps and owns this interface, so it is not deleted here. The same pointer is asked
        // again after setProgress(), which shows that it reads the live widget and not a copy of
        // its first value.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&ticker);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Session progress"));
        QCOMPARE(face->text(QAccessible::Value), QStringLiteral("-20 percent"));
        QCOMPARE(face->childCount(), 0);
        // The bus reads a number too, held to 0 … 100, which a screen reader cannot change.
        QAccessibleValueInterface *value = face->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toDouble(), 0.0);
        QCOMPARE(value->minimumValue().toDouble(), 0.0);
        QCOMPARE(value->maximumValue().toDouble(), 100.0);
        ticker.setProgress(0.75);
        QCOMPARE(face->text(QAccessible::Value), QStringLiteral("75 percent"));
        QCOMPARE(value->currentValue().toDouble(), 75.0);
        // The write must have no effect, so the ticker still holds 0.75 afterwards.
        value->setCurrentValue(20.0);
        QCOMPARE(ticker.progress(), 0.75);
        ticker.setProgress(1.7);
        QCOMPARE(value->currentValue().toDouble(), 100.0);
        // A negative tick count is stored as 0, which matches how tickMarks() treats it.
        Ticker broken(0, -3, Palette::lime());
        QCOMPARE(broken.ticks(), 0);
    }

    void tickerDraws()
    {
        Ticker ticker(-0.2, 12, Palette::lime());
        QCOMPARE(ticker.sizeHint().height(), 14);
        // At 240 wide, twelve ticks stand 20 apart, so x = 45 falls between the marks at 40 and 60
        // and samples the bare line.
        ticker.resize(240, 14);
        QImage image = picture(&ticker);
        // No fill: the base line shows between the marks; the knob sits at x = 6.
        QVERIFY2(closeRgb(image.pixelColor(45, 7), Palette::line()), qPrintable(describeTheme(image.pixelColor(45, 7))));
        QVERIFY2(close(image.pixelColor(6, 7), Palette::lime(), 6), qPrintable(describeTheme(image.pixelColor(6, 7))));

        ticker.setProgress(1.7);
        image = picture(&ticker);
        // A full-width ink fill and the knob at the right end.
        QVERIFY2(close(image.pixelColor(45, 7), Palette::ink(), 6), qPrintable(describeTheme(image.pixelColor(45, 7))));
        // The knob's centre is 6 points from the right end: 240 − 6 = 234.
        QVERIFY2(close(image.pixelColor(234, 7), Palette::lime(), 6), qPrintable(describeTheme(image.pixelColor(234, 7))));
        // Above the line, only the tall marks reach row 3 (8 points tall about the middle).
        QVERIFY(image.pixelColor(60, 4).alpha() > 0);
        // About the middle of 7, a tall mark spans 3 to 11 and a short one 5 to 9, so row 4 is
        // reached by the tall ones alone. Mark 3 at x = 60 is tall; mark 2 at x = 40 is short.
        QCOMPARE(image.pixelColor(40, 4).alpha(), 0);
    }

    void panelChromeIsALightCard()
    {
        // A dark desktop scheme must not reach inside.
        const QPalette original = QApplication::palette();
        // The dark palette has to be set before the panel and its label are built, and the colours
        // read before the original returns. The label sets no palette of its own, so light values
        // there must have come down from the panel.
        QPalette dark = original;
        dark.setColor(QPalette::Window, Qt::black);
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, Qt::black);
        dark.setColor(QPalette::Text, Qt::white);
        QApplication::setPalette(dark);

        PanelChrome chrome(Palette::coolPaper(), 16);
        auto *label = new QLabel(QStringLiteral("Break"), &chrome);
        QVERIFY(label->palette().color(QPalette::WindowText) == Palette::ink());
        QVERIFY(label->palette().color(QPalette::Text) == Palette::ink());
        QVERIFY(label->palette().color(QPalette::Window) == Palette::coolPaper());
        QApplication::setPalette(original);

        chrome.resize(120, 80);
        const QImage image = picture(&chrome);
        QVERIFY(close(image.pixelColor(60, 40), Palette::coolPaper()));
        // The hairline: ink at 0.14 over the fill, along the edge.
        QColor hairline = Palette::ink();
        const QColor fill = Palette::coolPaper();
        // This repeats the blend by hand for one channel, so the check does not depend on the
        // painter. An ink of 20 over a ground of 240 gives 2.8 + 206.4, rounded to 209.
        const auto mix = [](int ink, int ground) { return int(std::lround(0.14 * ink + 0.86 * ground)); };
        hairline = QColor(
            mix(hairline.red(), fill.red()), mix(hairline.green(), fill.green()), mix(hairline.blue(), fill.blue()));
        QVERIFY2(close(image.pixelColor(60, 0), hairline, 4), qPrintable(describeTheme(image.pixelColor(60, 0))));
        // Rounded: the corner itself is not painted.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }

    void panelChromeClipsItsContent()
    {
        // Content that runs to the edge stays inside the outline, and in a translucent window
        // the corners are see-through.
        PanelChrome chrome(Palette::paper(), 16);
        chrome.setAttribute(Qt::WA_TranslucentBackground);
        chrome.resize(100, 60);
        auto *content = new QWidget(&chrome);
        // The child fills its whole rectangle with red, corners included, so transparent corners
        // in the picture can come only from the panel's clipping.
        content->setAutoFillBackground(true);
        QPalette red = content->palette();
        red.setColor(QPalette::Window, Qt::red);
        content->setPalette(red);
        content->setGeometry(0, 0, 100, 60);

        const QImage image = picture(&chrome);
        // With a radius of 16, the corner arc is centred at (16, 16), and the middle of this pixel
        // is about 20.5 away from it, outside the outline. The pixel at (98, 58) mirrors it in the
        // opposite corner.
        QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
        QCOMPARE(image.pixelColor(98, 58).alpha(), 0);
        QVERIFY(close(image.pixelColor(50, 30), Qt::red));
        // The hairline lies over the content.
        const QColor edge = image.pixelColor(50, 0);
        // Ink at 0.14 over pure red leaves 0.86 × 255, about 219, plus a small share of the ink's
        // own red. Uncovered content would read 255 and fail the upper bound.
        QVERIFY2(edge.red() < 235 && edge.red() > 180, qPrintable(describeTheme(edge)));
    }
};

// Widgets, fonts and palettes need a full QApplication, which this main creates before the slots
// run.
QTEST_MAIN(TestTheme)
#include "TestTheme.moc"
