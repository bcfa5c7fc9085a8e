/*
 * Checks and forwards commands that come from outside, and words the replies to them. problem
 * returns an empty string for a command it accepts and a sentence for one it refuses. run does not
 * call problem; it cleans the texts and passes the command to the handler, along with the means to
 * answer.
 */
#include "platform/AppInstance.h"

#include "platform/UntrustedText.h"
#include "storage/SettingRanges.h"

QString AppInstance::problem(const ExternalCommand &command)
{
    const QString longest = QString::number(longestText);
    switch (command.kind) {
    case ExternalCommand::Kind::start: {
        const auto task = UntrustedText::commandText(command.task);
        // No value means the text is too long, while an empty one means nothing was left to use,
        // so the two get different replies.
        if (!task)
            return QStringLiteral("The task is longer than ") + longest + QStringLiteral(" characters.");
        if (task->isEmpty())
            return QStringLiteral("The task is empty.");
        // A value is in range exactly when clamping leaves it unchanged. Minutes that were not
        // given skip the check.
        if (command.minutes && *command.minutes != SettingRanges::sessionMinutes.clamp(*command.minutes))
            return QStringLiteral("Minutes must be from 0 to ") + QString::number(SettingRanges::sessionMinutes.high)
                + QStringLiteral(".");
        return {};
    }
    case ExternalCommand::Kind::jar:
        // An empty thought is no fault: the jar keeps nothing and says it heard.
        if (!UntrustedText::commandText(command.text))
            return QStringLiteral("The thought is longer than ") + longest + QStringLiteral(" characters.");
        return {};
    case ExternalCommand::Kind::go:
    case ExternalCommand::Kind::takeBreak:
    case ExternalCommand::Kind::stop:
    case ExternalCommand::Kind::open:
        break;
    }
    return {};
}

QString AppInstance::linksRefused(qsizetype count)
{
    return QStringLiteral("ZU! opens at most ") + QString::number(ExternalCommand::mostLinksAtOnce)
        + QStringLiteral(" links at a time, each at most ") + QString::number(ExternalCommand::longestLink)
        + QStringLiteral(" characters long: ") + QString::number(count)
        + (count == 1 ? QStringLiteral(" link was not opened.") : QStringLiteral(" links were not opened."));
}

QString AppInstance::stillSavingLine()
{
    return QStringLiteral("Done. ZU! is still saving it to the disk.");
}

void AppInstance::run(const ExternalCommand &command, const Answer &answer) const
{
    if (!m_commandHandler) {
        answer(QStringLiteral("ZU! is still starting. Try again in a moment."));
        return;
    }
    ExternalCommand cleaned = command;
    // A text that is too long becomes empty here, so a caller wanting the reason has to ask
    // problem first.
    cleaned.task = UntrustedText::commandText(command.task).value_or(QString());
    cleaned.text = UntrustedText::commandText(command.text).value_or(QString());
    m_commandHandler(cleaned, answer);
}
