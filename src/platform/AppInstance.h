#pragma once

#include "platform/UntrustedText.h"
#include "sensing/ExternalCommand.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// One running Zy per user session. The first launch owns the program's name on the session bus
// (and, for launches that have no bus, a lock file); a later launch hands its zy:// links (or a
// plain "open") to it and leaves.
//
// The running one also takes the five actions and the Focus filter from scripts (the zy
// command line, launchers, a user's own tools); whether an action is obeyed is the app's call,
// asked through the command handler.
class AppInstance : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~AppInstance() override = default;

    enum class Claim {
        primary, // this process runs Zy
        forwarded, // another instance runs; the links went to it (but linksLeftOut())
        alreadyRunning, // another instance runs but cannot be reached (no session bus here or there)
        notAnswering, // another instance owns the name but did not take the links in time
        lockFailed // the lock cannot be taken for another reason: claimProblem() says why
    };

    // Tries to become the one instance; when another one runs, forwards the links (a reopen
    // when there are none) and answers forwarded.
    virtual Claim claim(const QStringList &links) = 0;
    // At the quit, once everything is saved: this process stops being the one Zy, waiting at
    // most `waitMs` for it (letting go of a lock file on a slow disk may take seconds; the rest
    // goes on without holding up the quit). True when it is done.
    virtual bool letGo(int waitMs)
    {
        (void)waitMs;
        return true;
    }
    // Why the last claim answered lockFailed, as one line for the terminal; empty otherwise.
    const QString &claimProblem() const { return m_claimProblem; }
    // How many of the links the last forwarded claim left out (too many, or too long).
    qsizetype linksLeftOut() const { return m_linksLeftOut; }
    // The line that says so, as the running one's Open answers too.
    static QString linksRefused(qsizetype count);

    static std::unique_ptr<AppInstance> create();

    // Carries out one action a script asked for, there and then, and answers "" when it was done
    // (or had nothing to do), otherwise the refusal to send back in its place. The answer may
    // come later than the action (once what it changed is saved), always on this thread. A
    // change answered as made while the disk is still saving it says so, still as a success.
    struct Reply
    {
        Reply() = default;
        // A refusal, or "" for done.
        Reply(const QString &refusal)
            : refusal(refusal)
        { }
        static Reply doneStillSaving()
        {
            Reply reply;
            reply.stillSaving = true;
            return reply;
        }
        operator const QString &() const { return refusal; }

        QString refusal;
        bool stillSaving = false;
    };
    using Answer = std::function<void(const Reply &)>;
    // What a script hears beside its success when the disk is still saving the change.
    static QString stillSavingLine();
    using CommandHandler = std::function<void(const ExternalCommand &, const Answer &)>;
    void setCommandHandler(CommandHandler handler) { m_commandHandler = std::move(handler); }

    // A script's task or thought is at most this many characters (UntrustedText::commandText).
    static constexpr qsizetype longestText = UntrustedText::longestCommandText;
    // The length a script's start asks for when it names none, as the action's own default.
    static constexpr int defaultMinutes = 25;
    // Why a script's action cannot even be asked for ("" when it can): an empty or too long
    // task or thought, minutes outside 0...600.
    static QString problem(const ExternalCommand &command);

    // From a separate process (the zy command line): hands the action to the Zy running in this
    // session. Never starts one.
    struct Sent
    {
        enum class Result {
            done,
            refused, // the running Zy said no; `message` says why
            notRunning,
            failed // no session bus, no answer in time, or another fault; `message` says which
        };
        Result result = Result::failed;
        // Why it failed or was refused; when done, stillSavingLine() or nothing.
        QString message;
    };
    static Sent sendToRunning(const ExternalCommand &command);

signals:
    // In the primary instance: links a later launch handed over, in their order.
    void linksReceived(const QStringList &links);
    // In the primary instance: a later launch without links (the user opened Zy again).
    void reopenRequested();
    // In the primary instance: a script set the Focus filter's two switches. Delivered at once,
    // before the script's call is answered.
    void focusFilterRequested(bool workHours, bool quiet);

protected:
    QString m_claimProblem;
    qsizetype m_linksLeftOut = 0;

    // Hands the command to the handler (a refusal when none is set yet), for problem-free
    // commands only; `answer` hears what it answers.
    void run(const ExternalCommand &command, const Answer &answer) const;

private:
    CommandHandler m_commandHandler;
};
