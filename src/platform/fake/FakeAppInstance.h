#pragma once

#include "platform/AppInstance.h"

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
    // A script's action as the bus would deliver it: what would go back, "" when it was done.
    QString command(const ExternalCommand &command)
    {
        const QString problem = AppInstance::problem(command);
        return problem.isEmpty() ? run(command) : problem;
    }
    void setFocusFilter(bool workHours, bool quiet) { emit focusFilterRequested(workHours, quiet); }

private:
    Claim m_answer = Claim::primary;
    QStringList m_claimedWith;
};
