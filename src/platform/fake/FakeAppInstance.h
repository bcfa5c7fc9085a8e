#pragma once

#include "platform/AppInstance.h"

#include <memory>
#include <optional>

// Answers the claim it is told to and remembers what it would have forwarded.
class FakeAppInstance : public AppInstance
{
    Q_OBJECT

public:
    using AppInstance::AppInstance;

    Claim claim(const QStringList &links) override
    {
        m_claimedWith = links;
        return m_answer;
    }
    void setLinksLeftOut(qsizetype count) { m_linksLeftOut = count; }

    // A lockFailed answer comes with the line it is told.
    void setAnswer(Claim answer, const QString &problem = {})
    {
        m_answer = answer;
        m_claimProblem = problem;
    }
    QStringList claimedWith() const { return m_claimedWith; }
    void receive(const QStringList &links) { links.isEmpty() ? emit reopenRequested() : emit linksReceived(links); }
    // A script's action as the bus would deliver it; `answer` hears what would go back, "" when
    // it was done.
    void command(const ExternalCommand &command, const Answer &answer)
    {
        if (const QString problem = AppInstance::problem(command); !problem.isEmpty())
            answer(problem);
        else
            run(command, answer);
    }
    // The same for an answer given at once; nothing while it is still to come.
    std::optional<QString> command(const ExternalCommand &command)
    {
        auto answered = std::make_shared<std::optional<QString>>();
        this->command(command, [answered](const QString &answer) { *answered = answer; });
        return *answered;
    }
    void setFocusFilter(bool workHours, bool quiet) { emit focusFilterRequested(workHours, quiet); }

private:
    Claim m_answer = Claim::primary;
    QStringList m_claimedWith;
};
