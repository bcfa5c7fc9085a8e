#pragma once

#include "platform/RegularFile.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;

// Icons looked up, read and turned into pictures away from the calling thread: icon files are
// other programs' files (a theme's folders, the Icon= of a desktop entry), which may stand on a
// slow file system, and their bytes go to the helper program (`zy-helper icon`, IconDecoding), so
// that none reaches Qt's SVG renderer or image readers inside Zy. The answer is the pictures as
// plain pixels, checked by their sizes.
//
// One icon at a time goes to a thread of the decoder's own, which runs the lookup (listing
// folders, reading a theme's index or a desktop file), then takes each file it names in turn: it
// reads it (RegularFile::read, with its stamp), lets the caller's rule say how it goes to the
// helper, and hands it to the helper (which it starts and talks to, budgetMs per file) until one
// gives pictures. The caller (the main thread) waits for it only a little: the lookups of one
// batch (those between two turns of the event loop, such as a list of applications being built)
// share turnWaitMs of waiting, and after a batch that waited the next one waits nothing for as
// long again, so that the event loop runs at least half the time. An icon not answered within
// that is put off: the thread goes on with it, and a later batch takes its pictures (or asks for
// the next icon, the thread being busy meanwhile). The answers are kept by the icon's key until
// forgetAnswers(). A file whose helper is late with the whole budget, crashes or answers garbage
// is logged once (its path, never its contents) and, like a file that is no picture, remembered
// by its path and stamp: it is not handed over again until it changes. The helper is stopped once
// it had no file for a second. Used from one thread, which runs a Qt event loop.
class IconDecoder
{
public:
    // How long the helper may take for one file, in ms, and how long one batch waits for it
    // (four times each in a sanitized build, where the helper runs slower).
    static constexpr int budgetMs = 2000;
    static constexpr int turnWaitMs = 200;
    // How long the decoder's end waits for its thread, in ms; a thread held longer by a file
    // system is left to finish on its own.
    static constexpr int endWaitMs = 500;

    // `program` is the helper program; HelperProcess::defaultProgram() when empty.
    explicit IconDecoder(const QString &program = QString());
    ~IconDecoder();
    IconDecoder(const IconDecoder &) = delete;
    IconDecoder &operator=(const IconDecoder &) = delete;

    enum class Outcome {
        pictures,
        none, // no picture: none found, none decoded, or no helper
        putOff // not answered yet: to be asked for again in a later batch
    };
    struct Result
    {
        Outcome outcome = Outcome::none;
        QList<QImage> pictures;
    };

    // How a file's bytes go to the helper. `refuse`, when given, runs first: a file it refuses
    // is never handed over and, like a file that is no picture, is remembered by its stamp.
    using Check = std::function<bool(const QByteArray &)>;
    struct Handling
    {
        bool skip = false; // not handed over (and remembered by its stamp)
        bool drawing = false; // rendered at every side; another picture is read once
        QList<int> sides;
        Check refuse;
    };
    // Both run on the decoder's thread: the lookup names the files that may be the icon, best
    // first (it may list folders and read files); the rule says how each file read goes over.
    using Lookup = std::function<QStringList()>;
    using Rule = std::function<Handling(const QString &path, const QByteArray &bytes)>;

    // The rule for the files, and the most bytes a file may have (set once, before any lookup).
    void setRule(Rule rule, qint64 maxFileBytes);

    // The icon known as `key`: its answer when there is one, else the lookup goes to the thread
    // (when it has nothing else) and is waited for within the batch's share.
    Result lookUp(const QString &key, const Lookup &lookup);
    // Forgets the answers by key, and the one the thread is at; what is known of files by their
    // stamps stays.
    void forgetAnswers();
    // How long until a batch may wait for the thread again, in ms; 0 when it may now.
    int restLeftMs() const;
    // Ends the batch: the next batch waits again (once it has rested), and the helper is stopped
    // once it had no file for idleMs.
    void endBatch();

    // The helper's budget for one file and the batch's waiting, in ms (tests); 0 for the default.
    // A file already with the helper keeps the budget it was given.
    void setBudget(int ms, int turnWaitMs = 0);
    // How many files were handed to a helper (tests).
    int exchanges() const;
    // The longest the caller waited in one batch since the decoder was made, in ms (tests).
    qint64 longestWaitMs() const { return m_longestWaitMs; }

private:
    struct Worker;

    // How long this batch may still wait.
    int waitLeft() const;
    // Waits at most `ms` for the thread's icon; takes its answer when it came. True when the
    // thread has no icon (any more).
    bool settle(int ms);
    void take();
    // Asks the thread to stop its helper once it has no file.
    void stopHelper();
    // Stops the helper once it had no file for idleMs.
    void stopWhenIdle();
    static constexpr int idleMs = 1000;
    // On the event loop, when the thread answered.
    void arrived();

    QString m_program;
    // Where the thread says that an answer came (on the event loop).
    std::unique_ptr<QObject> m_receiver;
    // Shared with the thread, which may outlive the decoder while a file system holds it.
    std::shared_ptr<Worker> m_worker;
    // The icon with the thread; empty when it has none. Its answer is not kept when the answers
    // were forgotten since it was asked for.
    QString m_busyKey;
    bool m_busyAnswerForgotten = false;
    int m_budgetMs;
    int m_turnWaitMs;
    qint64 m_waitedMs = 0;
    qint64 m_longestWaitMs = 0;
    bool m_inBatch = false;
    std::chrono::steady_clock::time_point m_restUntil;
    // When the thread was last given an icon.
    std::chrono::steady_clock::time_point m_lastUse;
    QHash<QString, Result> m_answers;
    bool m_missingSaid = false;
};
