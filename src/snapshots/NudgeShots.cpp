/*
 * Pictures the small nudge panel once for each scene listed. The helper nudge() pairs a file name
 * with a function that makes the kind, and returns a shot that puts the nudge on the staged model
 * before building the panel over it. Nothing is made until the shot runs, so a kind can depend on
 * the staged clock.
 */
#include "snapshots/Shots.h"

#include "panels/NudgeRoot.h"
#include "snapshots/StagedModel.h"

namespace {

// A nudge root showing `kind`, shown the way the model shows it: the clock read, the nudge up.
Shot nudge(const QString &name, std::function<NudgeKind(StagedModel &)> kind)
{
    // The function is captured by value because the shot is run long after this call has returned.
    return { name, [kind](StagedModel &staged) -> std::unique_ptr<QWidget> {
                AppModel &model = staged.model();
                model.setNow(staged.clock().now());
                const NudgeKind shown = kind(staged);
                model.setNudge(shown);
                model.setShownNudge(shown);
                // The time of showing equals the model's present time set above, so the nudge is
                // pictured at the moment it appears.
                model.setNudgeShownAt(staged.clock().now());
                return std::make_unique<NudgeRoot>(model);
            } };
}

} // namespace

QList<Shot> NudgeShots::shots()
{
    // Built once here and copied into the offer's lambda; a reference would dangle by the time the
    // shot runs.
    TaskGuess xcode;
    xcode.task = QStringLiteral("ZY in Xcode");
    return {
        nudge(QStringLiteral("40-nudge-morning"), [](StagedModel &) { return NudgeKind::morning(); }),
        nudge(QStringLiteral("41-nudge-offer"), [xcode](StagedModel &) { return NudgeKind::offer(xcode); }),
        nudge(QStringLiteral("42-nudge-drift"),
            [](StagedModel &) { return NudgeKind::driftCheck(QStringLiteral("Reddit")); }),
        nudge(QStringLiteral("43-nudge-end-of-day"), [](StagedModel &) { return NudgeKind::endOfDay(); }),
        nudge(QStringLiteral("44-nudge-check-in"),
            [](StagedModel &) { return NudgeKind::checkIn(QStringLiteral("ZY in Xcode"), 30); }),
        nudge(QStringLiteral("45-nudge-stuck"), [](StagedModel &) { return NudgeKind::stuck(6); }),
        nudge(QStringLiteral("46-nudge-jar"), [](StagedModel &) { return NudgeKind::jarAtBreak(4); }),
        nudge(QStringLiteral("47-nudge-calendar"),
            [](StagedModel &staged) {
                // The only kind here that needs the staged model: the event ends 5400 seconds, or
                // 90 minutes, after the staged time.
                return NudgeKind::calendarStarted(
                    QStringLiteral("Deep work: pricing page"), staged.clock().now().addSecs(5400));
            }),
        nudge(QStringLiteral("88-achievement-toast"),
            [](StagedModel &) {
                return NudgeKind::achievement(
                    QStringLiteral("research"), QStringLiteral("Went into an ESP32 YouTube video and came back."));
            }),
    };
}
