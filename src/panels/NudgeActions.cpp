#include "panels/NudgeActions.h"

#include "engine/AppModel.h"
#include "panels/PaperField.h"
#include "storage/SettingsStore.h"

#include <QVBoxLayout>

namespace {

// How long "Not now" keeps the workday questions away.
constexpr int quietSeconds = 1800;

} // namespace

namespace NudgeActions {

bool blank(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

void notNow(AppModel &model)
{
    WorkdayEngine &workday = model.workday();
    workday.quietUntil = now(model).addSecs(quietSeconds);
    workday.relevantFor = 0;
    workday.distractedFor = 0;
    model.dismissNudge();
}

void openPopover(AppModel &model, Route route)
{
    if (StatusItemView *item = model.statusItem())
        item->open(route);
}

QDateTime now(const AppModel &model)
{
    // Before the first heartbeat the model has no time of its own yet.
    return model.now().isValid() ? model.now() : model.clock().now();
}

Voice voice(const AppModel &model)
{
    return Voice { model.activePersonality(), model.settings().profanity() };
}

void bindNudgeText(PaperField *field, AppModel &model)
{
    field->setText(model.nudgeText());
    QObject::connect(field, &QLineEdit::textChanged, field, [&model](const QString &text) { model.setNudgeText(text); });
    QObject::connect(&model, &AppModel::nudgeTextChanged, field, [field, &model] {
        // The model only hands back what was typed; anything else is a new nudge's text.
        if (field->text() != model.nudgeText())
            field->setText(model.nudgeText());
    });
}

void addRow(QVBoxLayout *content, QWidget *row, int above)
{
    if (above > 0)
        content->addSpacing(above);
    content->addWidget(row);
}

} // namespace NudgeActions
