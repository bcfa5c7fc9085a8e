/*
 * Checks the animated eyes widget, its driving by the app model, and the hats drawn around it. The
 * animation tests mostly switch the frame timer off and step time by hand with advance(), then
 * compare the pose with poseFor(), so their results do not depend on real time. The model tests
 * build a ModelRig on fakes, change its settings, clock, trophies or phase, and look at what
 * CompanionEyes shows and which overlay hangs on the host widget. The last tests paint an
 * accessory straight into an image and read pixels back. No state is shared between tests.
 */
#include "companion/views/AccessibleHidden.h"
#include "companion/views/AccessoryView.h"
#include "companion/views/CompanionEyes.h"
#include "companion/views/CostumeOverlay.h"
#include "companion/views/Eyes.h"
#include "engine/EngineFakes.h"
#include "storage/ProgressStore.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

// Every moving pose field, for checks that look at all of them.
double field(const EyePose &pose, int index)
{
    // The order only has to be stable, because callers compare the same index in two poses.
    // nearEyes() counts to six by hand, so a field added here needs its bound raised too, and an
    // index above 5 reads past the array.
    const double values[] = { pose.lookX, pose.lookY, pose.pupil, pose.lidOuter, pose.lidInner, pose.shades };
    return values[index];
}

// The tolerance is absolute and applies to each field on its own; small differences do not add up
// across fields.
bool nearEyes(const EyePose &a, const EyePose &b, double tolerance)
{
    for (int i = 0; i < 6; ++i) {
        if (std::abs(field(a, i) - field(b, i)) > tolerance)
            return false;
    }
    return true;
}

// Asks the accessibility interface, as a screen reader would, rather than the widget's property.
// The placeholder for a missing interface is not empty, so a test that expects an empty name still
// fails when there is no interface at all.
QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// Local time in the middle of the day, well away from midnight, so the calendar date is not in
// doubt.
QDateTime noonOn(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name. Widgets on the stack are declared after their parents, so they are destroyed
// first and leave the parent before it would delete its children.
class TestEyes : public QObject
{
    Q_OBJECT

private slots:
    // Labels are written out because they do not follow from the mood's name: "glare" reads as
    // glaring and "cool" as being on a break.
    void showsTheMoodsPoseAndLabel_data()
    {
        QTest::addColumn<QString>("mood");
        QTest::addColumn<QString>("label");
        QTest::newRow("idle") << "idle"
                              << "ZU! is idle";
        QTest::newRow("suspicious") << "suspicious"
                                    << "ZU! is suspicious";
        QTest::newRow("glare") << "glare"
                               << "ZU! is glaring";
        QTest::newRow("cool") << "cool"
                              << "ZU! is on a break";
        QTest::newRow("smug") << "smug"
                              << "ZU! looks smug";
    }
    void showsTheMoodsPoseAndLabel()
    {
        QFETCH(QString, mood);
        QFETCH(QString, label);
        // Dereferenced without a check, so the mood column may only hold spellings that
        // fromString() knows.
        const Mood parsed = *fromString<Mood>(mood);

        Eyes eyes;
        // With reduced motion setMood() lands on its target at once, so the pose can be compared
        // exactly without stepping time.
        eyes.setReduceMotion(true);
        eyes.setMood(parsed);
        // The view's own pupil column, not the tray's.
        QVERIFY(eyes.currentPose() == poseFor(parsed, PupilColumn::view));
        QCOMPARE(eyes.accessibleName(), label);
        QCOMPARE(accessibleName(&eyes), label);
        // One element: the parts of the drawing are not read.
        QCOMPARE(QAccessible::queryAccessibleInterface(&eyes)->childCount(), 0);
    }

    void startsAtRestOnIdle()
    {
        Eyes eyes;
        QVERIFY(eyes.mood() == Mood::idle);
        QVERIFY(eyes.currentPose() == poseFor(Mood::idle));
        QCOMPARE(eyes.currentBlink(), 0.0);
        QVERIFY(!eyes.isAnimating());
    }

    void moodChangeSpringsPastTheTargetAndSettles()
    {
        Eyes eyes;
        // From here time passes only through advance(), in milliseconds. With the timer running, a
        // slow machine could move the pose between two checks.
        eyes.setFrameTimerEnabled(false);
        eyes.setMood(Mood::glare);
        QVERIFY(eyes.isAnimating());
        // No time has passed: still the old face.
        QVERIFY(eyes.currentPose() == poseFor(Mood::idle));

        const EyePose from = poseFor(Mood::idle);
        const EyePose to = poseFor(Mood::glare);
        eyes.advance(60);
        const EyePose early = eyes.currentPose();
        QVERIFY(early.lookY > from.lookY && early.lookY < to.lookY);

        // lookY rises from -0.05 to 0.5; damping below 1 carries it past 0.5 before it settles.
        double highest = early.lookY;
        // Starts at 60 to count the step already taken. The limit of 3000 ends the loop if the
        // spring never comes to rest, and the check on elapsed then fails instead of the test
        // hanging.
        int elapsed = 60;
        while (eyes.isAnimating() && elapsed < 3000) {
            eyes.advance(10);
            elapsed += 10;
            highest = std::max(highest, eyes.currentPose().lookY);
        }
        // Overshoot as a share of the whole way, here 0.55. The accepted 2 to 6 percent puts the
        // peak of lookY between about 0.511 and 0.533; a movement without any overshoot gives 0
        // and fails.
        const double overshoot = (highest - to.lookY) / (to.lookY - from.lookY);
        QVERIFY2(overshoot > 0.02 && overshoot < 0.06, qPrintable(QString::number(overshoot)));
        // A 0.38 s spring is at rest well within a second and then shows the target exactly.
        QVERIFY2(elapsed <= 1000, qPrintable(QString::number(elapsed)));
        QVERIFY(!eyes.isAnimating());
        QVERIFY(eyes.currentPose() == to);
    }

    // One step of 150 ms must end where fifteen steps of 10 ms do, so the pose may depend on the
    // total time but not on how it is cut up. The tolerance of 1e-9 leaves room for rounding only.
    void springDoesNotDependOnTheFrameRate()
    {
        Eyes coarse;
        Eyes fine;
        for (Eyes *eyes : { &coarse, &fine }) {
            eyes->setFrameTimerEnabled(false);
            eyes->setMood(Mood::suspicious);
        }
        coarse.advance(150);
        for (int i = 0; i < 15; ++i)
            fine.advance(10);
        QVERIFY(nearEyes(coarse.currentPose(), fine.currentPose(), 1e-9));
    }

    void changeInFlightKeepsMoving()
    {
        Eyes eyes;
        eyes.setFrameTimerEnabled(false);
        eyes.setMood(Mood::happy);
        eyes.advance(80);
        const EyePose midway = eyes.currentPose();
        eyes.setMood(Mood::tired);
        // The new target takes over from where the pose is, without a jump.
        QVERIFY(eyes.currentPose() == midway);
        // Far longer than the spring needs, so the pose must have snapped to the target and can be
        // compared exactly.
        eyes.advance(2000);
        QVERIFY(eyes.currentPose() == poseFor(Mood::tired));
    }

    void coolToIdleCrossFadesTheShades()
    {
        Eyes eyes;
        // Reduced motion serves only to reach the cool pose without waiting. It has to be off
        // again before the change to idle, or that change would be instant too and there would be
        // no fade to sample.
        eyes.setReduceMotion(true);
        eyes.setMood(Mood::cool);
        eyes.setReduceMotion(false);
        eyes.setFrameTimerEnabled(false);
        eyes.setMood(Mood::idle);
        eyes.advance(100);
        const double shades = eyes.currentPose().shades;
        // A value strictly between the ends shows that the shades are blended like the other
        // fields and not switched on or off.
        QVERIFY2(shades > 0.01 && shades < 0.99, qPrintable(QString::number(shades)));
    }

    void reduceMotionIsInstant()
    {
        Eyes eyes;
        eyes.setFrameTimerEnabled(false);
        eyes.setReduceMotion(true);
        eyes.setMood(Mood::cool);
        QVERIFY(!eyes.isAnimating());
        QVERIFY(eyes.currentPose() == poseFor(Mood::cool));
        eyes.setBlink(true);
        QVERIFY(!eyes.isAnimating());
        QCOMPARE(eyes.currentBlink(), 1.0);
        eyes.setBlink(false);
        QCOMPARE(eyes.currentBlink(), 0.0);
    }

    void turningReduceMotionOnStopsARunningAnimation()
    {
        Eyes eyes;
        eyes.setFrameTimerEnabled(false);
        eyes.setMood(Mood::annoyed);
        // The blink takes 80 ms, so after the 20 ms below both the blink and the spring are still
        // under way when reduced motion comes on.
        eyes.setBlink(true);
        eyes.advance(20);
        QVERIFY(eyes.isAnimating());
        eyes.setReduceMotion(true);
        QVERIFY(!eyes.isAnimating());
        QVERIFY(eyes.currentPose() == poseFor(Mood::annoyed));
        // The blink jumps forward to closed, the state last asked for, not back to open.
        QCOMPARE(eyes.currentBlink(), 1.0);
    }

    void blinkClosesThenOpensOverEightHundredthsOfASecond()
    {
        Eyes eyes;
        eyes.setFrameTimerEnabled(false);
        eyes.setBlink(true);
        QVERIFY(eyes.isAnimating());
        eyes.advance(20);
        const double quarter = eyes.currentBlink();
        eyes.advance(20);
        const double half = eyes.currentBlink();
        // Ease in and out: slow at the start, halfway at half time.
        QVERIFY2(quarter > 0 && quarter < 0.25, qPrintable(QString::number(quarter)));
        QVERIFY(std::abs(half - 0.5) < 0.02);
        eyes.advance(40);
        QCOMPARE(eyes.currentBlink(), 1.0);
        QVERIFY(!eyes.isAnimating());

        // Opening takes its own 80 ms, counted from this call: half open after 40 and fully open
        // after 80.
        eyes.setBlink(false);
        eyes.advance(40);
        QVERIFY(std::abs(eyes.currentBlink() - 0.5) < 0.02);
        eyes.advance(40);
        QCOMPARE(eyes.currentBlink(), 0.0);
        QVERIFY(!eyes.isAnimating());
    }

    void blinkAndMoodRunOnTheirOwnClocks()
    {
        Eyes eyes;
        eyes.setFrameTimerEnabled(false);
        eyes.setBlink(true);
        eyes.advance(40);
        // The mood changes 40 ms into the blink. After the next 40 ms the blink has had its full
        // 80 ms, but the spring only 40, so one must be finished and the other not.
        eyes.setMood(Mood::glare);
        eyes.advance(40);
        // The blink ends on its own curve while the spring goes on.
        QCOMPARE(eyes.currentBlink(), 1.0);
        QVERIFY(eyes.isAnimating());
        QVERIFY(!(eyes.currentPose() == poseFor(Mood::glare)));
    }

    void frameTimerStopsOnceSettled()
    {
        Eyes eyes;
        eyes.setMood(Mood::focused);
        QVERIFY(eyes.isAnimating());
        // This test leaves the real timer on. The macro keeps the event loop turning while it
        // waits, which is what lets the timer fire; a plain check would see no progress.
        QTRY_VERIFY_WITH_TIMEOUT(!eyes.isAnimating(), 3000);
        QVERIFY(eyes.currentPose() == poseFor(Mood::focused));
    }

    void drawsOnATransparentGround()
    {
        Eyes eyes;
        eyes.resize(90, 60);
        QImage image(eyes.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out DrawWindowBackground, which the default flags include.
        // With it Qt would fill the image with the window colour and the corners would not stay
        // transparent.
        eyes.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(89, 59)), 0);
        // The right eye's white is drawn.
        QCOMPARE(image.pixelColor(72, 10).alpha(), 255);
    }

    // CompanionEyes, on a model built on fakes.

    void plainEyesOnAnOrdinaryDay()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        QWidget host;
        CompanionEyes eyes(model, &host);
        // Confirms the starting point: with an occasion on the rig's default day, the missing
        // costume below would mean something else.
        QVERIFY(!model.occasion());
        QVERIFY(!eyes.costumeOverlay());
        QVERIFY(!eyes.accessoryView());
        // Overlays are children of the host, not of the eyes, so the search starts there.
        QVERIFY(!host.findChild<EyesOverlay *>());
    }

    // An empty accessory means that none is chosen or unlocked; an empty costume or worn means
    // that no such overlay is expected.
    void dressing_data()
    {
        QTest::addColumn<QDateTime>("day");
        QTest::addColumn<bool>("surprises");
        QTest::addColumn<QString>("accessory");
        QTest::addColumn<QString>("costume");
        QTest::addColumn<QString>("worn");
        QTest::newRow("costume wins over the accessory") << noonOn(2026, 10, 31) << true << "halo"
                                                         << "pumpkin"
                                                         << "";
        QTest::newRow("costume without an accessory") << noonOn(2026, 12, 25) << true << ""
                                                      << "santaHat"
                                                      << "";
        QTest::newRow("a day without a costume lets the accessory show") << noonOn(2026, 9, 13) << true << "crown"
                                                                         << ""
                                                                         << "crown";
        QTest::newRow("an ordinary day with an accessory") << noonOn(2026, 3, 10) << true << "partyHat"
                                                           << ""
                                                           << "partyHat";
        QTest::newRow("surprises off: no costume") << noonOn(2026, 10, 31) << false << "headband"
                                                   << ""
                                                   << "headband";
    }
    void dressing()
    {
        QFETCH(QDateTime, day);
        QFETCH(bool, surprises);
        QFETCH(QString, accessory);
        QFETCH(QString, costume);
        QFETCH(QString, worn);

        ModelRig rig;
        SettingsStore &settings = rig.makeSettings();
        settings.setSurprises(surprises);
        // Choosing an accessory is not enough to wear it. The eyes must be lively and its trophy
        // granted, and the trophy has to wait until build() has made the model that keeps the
        // progress.
        if (!accessory.isEmpty()) {
            settings.setStoredLivelyEyes(true);
            settings.setStoredAchievements(true);
            settings.setEyeAccessory(accessory);
        }
        AppModel &model = rig.build();
        if (!accessory.isEmpty())
            model.progress().grant(unlockingTrophy(*fromString<EyeAccessory>(accessory)), std::nullopt, day);
        // The day is set and the rig run before the eyes exist, so this test covers what they put
        // on when constructed. Changes that arrive later are covered by
        // followsTheDayAndTheSettings().
        rig.clock.set(day);
        rig.run(1);

        QWidget host;
        host.resize(300, 200);
        CompanionEyes eyes(model, &host);
        eyes.setGeometry(100, 80, 60, 40);

        QCOMPARE(eyes.costumeOverlay() ? toString(eyes.costumeOverlay()->costume()) : QString(), costume);
        QCOMPARE(eyes.accessoryView() ? toString(eyes.accessoryView()->accessory()) : QString(), worn);
        // Never both.
        QCOMPARE(host.findChildren<EyesOverlay *>().size(), (costume.isEmpty() && worn.isEmpty()) ? 0 : 1);
    }

    void followsTheDayAndTheSettings()
    {
        ModelRig rig;
        SettingsStore &settings = rig.makeSettings();
        settings.setStoredLivelyEyes(true);
        settings.setStoredAchievements(true);
        settings.setEyeAccessory(QStringLiteral("crown"));
        settings.setSurprises(true);
        AppModel &model = rig.build();
        QWidget host;
        CompanionEyes eyes(model, &host);
        host.show();
        // The crown is chosen in the settings, but its trophy has not been granted yet.
        QVERIFY(!eyes.accessoryView());

        // A new trophy puts the crown on.
        model.progress().grant(unlockingTrophy(EyeAccessory::crown), std::nullopt, rig.clock.now());
        // Checked straight after the grant with no turn of the event loop, so the eyes must react
        // within the call. The same holds for the settings changes below.
        QVERIFY(eyes.accessoryView());
        QVERIFY(eyes.accessoryView()->accessory() == EyeAccessory::crown);

        // Halloween comes with the clock: the costume replaces it.
        rig.clock.set(noonOn(2026, 10, 31));
        rig.run(1);
        QVERIFY(eyes.costumeOverlay());
        QVERIFY(eyes.costumeOverlay()->costume() == Costume::pumpkin);
        QVERIFY(!eyes.accessoryView());

        // Surprises off: the crown is back.
        settings.setSurprises(false);
        QVERIFY(!eyes.costumeOverlay());
        QVERIFY(eyes.accessoryView());

        // Lively eyes off: nothing is worn.
        settings.setStoredLivelyEyes(false);
        QVERIFY(!eyes.accessoryView());
        QVERIFY(!host.findChild<EyesOverlay *>());
    }

    void followsTheModelsMoodAndBlink()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        model.setPhase(Phase::focus);
        model.setDriftLevel(DriftLevel::caught);
        CompanionEyes eyes(model);
        // Eyes that are not shown do not follow the model, so without this the later changes would
        // not reach them.
        eyes.show();
        // The first look is the current mood, not a spring from idle.
        QVERIFY(eyes.mood() == Mood::annoyed);
        QVERIFY(eyes.currentPose() == poseFor(Mood::annoyed));
        QCOMPARE(eyes.accessibleName(), QStringLiteral("ZU! is annoyed"));

        // Keeps the spring towards glare in flight, so that the last change has a running
        // animation to cut short.
        eyes.setFrameTimerEnabled(false);
        model.setDriftLevel(DriftLevel::intervention);
        QVERIFY(eyes.mood() == Mood::glare);
        QVERIFY(eyes.isAnimating());
        QCOMPARE(eyes.accessibleName(), QStringLiteral("ZU! is glaring"));

        model.setBlinking(true);
        QVERIFY(eyes.blink());
        model.setBlinking(false);
        QVERIFY(!eyes.blink());

        // The model's reduce-motion flag is read with the next change.
        model.setReduceMotion(true);
        // This change makes the eyes read the flag: the pose lands on happy at once, although the
        // spring towards glare had not finished.
        model.setPhase(Phase::complete);
        QVERIFY(eyes.mood() == Mood::happy);
        QVERIFY(!eyes.isAnimating());
        QVERIFY(eyes.currentPose() == poseFor(Mood::happy));
    }

    void hiddenEyesStandStillAndCatchUpWhenShown()
    {
        ModelRig rig;
        AppModel &model = rig.build();
        QWidget host;
        host.resize(200, 120);
        CompanionEyes eyes(model, &host);
        eyes.setGeometry(50, 40, 90, 62);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        host.hide();

        // Nobody sees them: no blink and no spring, so no frame timer either.
        model.setBlinking(true);
        QVERIFY(!eyes.blink());
        model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
        rig.run(2);
        // Makes sure the model did move on; otherwise eyes that stay idle would prove nothing.
        QVERIFY(model.mood() != Mood::idle);
        QVERIFY(eyes.mood() == Mood::idle);
        QVERIFY(!eyes.isAnimating());

        // Shown, they are as the model is now at once, without playing the changes back.
        host.show();
        QVERIFY(eyes.mood() == model.mood());
        QVERIFY(eyes.mood() != Mood::idle);
        QVERIFY(eyes.currentPose() == poseFor(model.mood()));
        // Compared with the model's present value rather than a fixed one, so the test does not
        // rely on what the running model has done with the blink meanwhile. The toggle below is a
        // real change either way for the same reason.
        QCOMPARE(eyes.blink(), model.blinking());
        QVERIFY(!eyes.isAnimating());

        // And follow the model again.
        model.setBlinking(!model.blinking());
        QCOMPARE(eyes.blink(), model.blinking());
    }

    void overlaysAreSiblingsThatFollowTheEyes()
    {
        ModelRig rig;
        rig.clock.set(noonOn(2026, 12, 31));
        rig.makeSettings().setSurprises(true);
        AppModel &model = rig.build();
        rig.run(1);
        // Declared before the eyes because it becomes their parent at the end. The eyes are then
        // destroyed first; the other way round it would try to delete a widget that lives on the
        // stack.
        QWidget elsewhere;
        QWidget host;
        host.resize(400, 300);
        CompanionEyes eyes(model, &host);
        eyes.setGeometry(100, 120, 60, 40);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        CostumeOverlay *overlay = eyes.costumeOverlay();
        QVERIFY(overlay);
        QVERIFY(overlay->costume() == Costume::partyHat);
        // Beside the eyes, not inside them, so nothing clips the hat.
        QCOMPARE(overlay->parentWidget(), &host);
        QVERIFY(overlay->isVisible());
        // The margins fit 0.45 of the width on either side, the full height above and 0.45 of the
        // height below: 27, 40 and 18 for eyes of 60 × 40.
        QCOMPARE(overlay->geometry(), QRect(100 - 27, 120 - 40, 60 + 54, 40 + 40 + 18));
        // In the overlay's own coordinates, so the offset equals the left and top margins.
        QCOMPARE(overlay->eyesRect(), QRectF(27, 40, 60, 40));
        QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(isHiddenFromAccessibility(overlay));
        QVERIFY(accessibleName(overlay).isEmpty());
        QVERIFY(QAccessible::queryAccessibleInterface(overlay)->state().invisible);
        QCOMPARE(accessibleName(&eyes), QStringLiteral("ZU! is idle"));

        eyes.setGeometry(10, 200, 90, 60);
        // For 90 × 60 the side margin of 40.5 is rounded up to 41, which puts the left edge at
        // -31. The overlay is not pushed back inside the host.
        QCOMPARE(overlay->geometry(), QRect(10 - 41, 200 - 60, 90 + 82, 60 + 60 + 27));
        eyes.hide();
        QVERIFY(!overlay->isVisible());
        eyes.show();
        QVERIFY(overlay->isVisible());
        // Drawn right above the eyes, under what the host keeps above them.
        auto *later = new QWidget(&host);
        later->show();
        eyes.raise();
        // Qt keeps sibling widgets in stacking order in children(), with the topmost last, so
        // neighbouring indexes mean that nothing lies between the eyes and the overlay.
        const QObjectList order = host.children();
        QCOMPARE(order.indexOf(overlay), order.indexOf(&eyes) + 1);
        // Puts the eyes directly below the other widget. The overlay has to slip in between, not
        // go to the top of the host.
        eyes.stackUnder(later);
        QCOMPARE(host.children().indexOf(overlay), host.children().indexOf(&eyes) + 1);
        QCOMPARE(host.children().last(), later);

        eyes.setParent(&elsewhere);
        QCOMPARE(overlay->parentWidget(), &elsewhere);
    }

    void overlayGoesWithItsEyes()
    {
        QWidget host;
        auto *eyes = new Eyes(&host);
        // The eyes are passed in, but the overlay's parent is the host. Deleting the eyes
        // therefore does not delete it through Qt's ownership; it has to notice that they are
        // gone.
        QPointer<AccessoryView> hat = new AccessoryView(EyeAccessory::partyHat, eyes);
        QCOMPARE(hat->parentWidget(), &host);
        delete eyes;
        // Waits with the event loop running, so a deferred deletion is accepted as well.
        QTRY_VERIFY(hat.isNull());
    }

    void accessoryReachesAboveTheEyes()
    {
        // 60 × 40 eyes: the party hat is centred 7.2 above their top and mostly rises above it.
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Positions scale with this rectangle: the hat's centre at (118, 92.8) lies 48 right of
        // the left edge, 0.8 of the width, and 7.2 above the top, 0.18 of the height.
        const QRectF eyes(70, 100, 60, 40);
        AccessoryView::draw(painter, eyes, EyeAccessory::partyHat);
        painter.end();
        // Between two stripes, just below the hat's centre at (118, 92.8).
        const QColor hat = image.pixelColor(117, 95);
        QCOMPARE(hat.alpha(), 255);
        QVERIFY(qAbs(hat.red() - 221) < 8 && qAbs(hat.green() - 243) < 8); // lime
        // The pompom sits on the tip, about 22 points above the eyes.
        int topmost = 200;
        for (int y = 0; y < 200 && topmost == 200; ++y) {
            for (int x = 0; x < 200; ++x) {
                if (image.pixelColor(x, y).alpha() > 0) {
                    topmost = y;
                    break;
                }
            }
        }
        // Rows 69 to 79 pass, around the expected 78.
        QVERIFY2(topmost < 100 - 20 && topmost > 100 - 32, qPrintable(QString::number(topmost)));
    }

    void haloKeepsItsFloorOnSmallEyes()
    {
        // 18 × 12 eyes: the amber ring is 2 points wide, not 0.84.
        QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        const QRectF eyes(20, 20, 18, 12);
        AccessoryView::draw(painter, eyes, EyeAccessory::halo);
        painter.end();
        // The ring is 11.88 × 2.16 about (29.9, 18.08); in its middle its lower edge lies at
        // y = 19.16, and only a 2-point band around it (not one of 0.84) covers the pixel row 18.
        for (int x = 27; x <= 32; ++x)
            QVERIFY2(image.pixelColor(x, 18).alpha() > 160, qPrintable(QString::number(x)));
    }
};

// Creates the QApplication that widgets need and runs the slots. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestEyes)
#include "TestEyes.moc"
