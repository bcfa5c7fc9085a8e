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

class HelperProcess;
class QObject;

// Icon files turned into pictures by the helper program (`zy-helper icon`, IconDecoding), so
// that no icon file's bytes reach Qt's SVG renderer or image readers inside Zy. The caller reads
// the file (RegularFile::read, with its stamp) and hands the bytes over; the answer is the
// pictures as plain pixels, checked by their sizes.
//
// One file at a time goes to the helper, which a thread of the decoder's own starts and talks to
// (the helper ends with the thread that started it), with budgetMs for its answer.
// The caller (the main thread) waits for it only a little: the decodings of one batch (the
// lookups between two turns of the event loop, such as a list of applications being built)
// share turnWaitMs of waiting, and after a batch that waited the next one waits nothing for
// as long again, so that the event loop runs at least half the time. A file not answered
// within that is put off: the helper goes on with it, and a later batch takes its pictures
// (or asks for the next file, the helper being busy meanwhile). A file whose helper is late
// with the whole budget, crashes or answers garbage is logged once (its path, never its
// contents) and, like a file that is no picture, remembered by its path and stamp: it is not
// handed over again until it changes. The helper is stopped once it had no file for a second.
// Used from one thread, which runs a Qt event loop.
class IconDecoder
{
public:
    // How long the helper may take for one file, in ms, and how long one batch waits for it
    // (four times each in a sanitized build, where the helper runs slower).
    static constexpr int budgetMs = 2000;
    static constexpr int turnWaitMs = 200;

    // `program` is the helper program; HelperProcess::defaultProgram() when empty.
    explicit IconDecoder(const QString &program = QString());
    ~IconDecoder();
    IconDecoder(const IconDecoder &) = delete;
    IconDecoder &operator=(const IconDecoder &) = delete;

    enum class Outcome {
        pictures,
        none, // no picture: not one, refused before, failed now, or no helper
        putOff // not answered yet: to be asked for again in a later batch
    };
    struct Result
    {
        Outcome outcome = Outcome::none;
        QList<QImage> pictures;
    };

    // What is known of the file without its bytes: refused (none), answered lately (its
    // pictures), or still with the helper (put off). Nothing when it is to be read and handed
    // over.
    std::optional<Result> known(const QString &path, const RegularFile::Stamp &stamp);
    // Whether the helper has a file: any other file would be put off.
    bool busy();
    // A drawing is rendered at every side; another picture is read once, at most the largest.
    // `refuse`, when given, runs first on the decoder's thread: a file it refuses is never
    // handed over and, like a file that is no picture, is remembered by its stamp.
    using Check = std::function<bool(const QByteArray &)>;
    Result decode(const QString &path, const RegularFile::Stamp &stamp, const QByteArray &bytes, bool drawing,
        const QList<int> &sides, const Check &refuse = {});
    // How long until a batch may wait for the helper again, in ms; 0 when it may now.
    int restLeftMs() const;
    // Ends the batch: the next batch waits again (once it has rested), and the helper is stopped
    // once it had no file for idleMs.
    void endBatch();

    // The helper's budget for one file and the batch's waiting, in ms (tests); 0 for the default.
    void setBudget(int ms, int turnWaitMs = 0);
    // How many files were handed to a helper (tests).
    int exchanges() const { return m_exchanges; }
    // The longest the caller waited in one batch since the decoder was made, in ms (tests).
    qint64 longestWaitMs() const { return m_longestWaitMs; }

private:
    struct Worker;

    // How long this batch may still wait.
    int waitLeft() const;
    // Waits at most `ms` for the helper's file; takes its answer when it came. True when the
    // helper has no file (any more).
    bool settle(int ms);
    void take();
    // Asks the thread to stop its helper once it has no file.
    void stopHelper();
    // Stops the helper once it had no file for idleMs.
    void stopWhenIdle();
    static constexpr int idleMs = 1000;
    // What is known of the file by its key (path and stamp).
    std::optional<Result> answerFor(const QString &key);
    void remember(const QString &key, Result result);
    // On the event loop, when the helper answered.
    void arrived();

    QString m_program;
    // Where the thread says that an answer came (on the event loop).
    std::unique_ptr<QObject> m_receiver;
    std::unique_ptr<Worker> m_worker;
    // The file (path and stamp) with the helper, and its path; empty when it has none.
    QString m_busyKey;
    QString m_busyPath;
    int m_budgetMs;
    int m_turnWaitMs;
    qint64 m_waitedMs = 0;
    qint64 m_longestWaitMs = 0;
    bool m_inBatch = false;
    std::chrono::steady_clock::time_point m_restUntil;
    // When the helper was last given a file.
    std::chrono::steady_clock::time_point m_lastUse;
    // Files (path and stamp) that gave no picture or whose helper failed.
    QSet<QString> m_refused;
    // The last answers, oldest first: a file asked for again (a list of applications that
    // share one icon, a view drawn again) is not handed over again.
    static constexpr int keptAnswers = 64;
    QHash<QString, Result> m_answered;
    QStringList m_answeredOrder;
    bool m_missingSaid = false;
    int m_exchanges = 0;
};
