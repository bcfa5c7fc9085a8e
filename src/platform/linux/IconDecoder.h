#pragma once

#include "platform/RegularFile.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class HelperProcess;

// Icon files turned into pictures by the helper program (`zy-helper icon`, IconDecoding), so
// that no icon file's bytes reach Qt's SVG renderer or image readers inside Zy. The caller reads
// the file (RegularFile::read, with its stamp) and hands the bytes over; the answer is the
// pictures as plain pixels, checked by their sizes.
//
// The caller waits, within a budget: the decodings of one batch (the lookups between two turns
// of the event loop, such as a list of applications being built) share budgetMs. One helper
// serves the whole batch and is stopped at its end. A file whose helper is late with at least
// half the budget, crashes or answers garbage is logged once (its path, never its contents)
// and, like a file that is no picture, remembered by its path and stamp: it is not handed over
// again until it changes. A file reached when the batch's budget is spent, or late with less
// than half of it left, is put off: nothing is remembered, and a later batch tries it.
// Used from one thread.
class IconDecoder
{
public:
    // How long one batch may wait for the helper, in ms (four times that in a sanitized build,
    // where the helper runs slower).
    static constexpr int budgetMs = 2000;

    // `program` is the helper program; HelperProcess::defaultProgram() when empty.
    explicit IconDecoder(const QString &program = QString());
    ~IconDecoder();
    IconDecoder(const IconDecoder &) = delete;
    IconDecoder &operator=(const IconDecoder &) = delete;

    enum class Outcome {
        pictures,
        none, // no picture: not one, refused before, failed now, or no helper
        putOff // the batch's budget is spent: to be tried in a later batch
    };
    struct Result
    {
        Outcome outcome = Outcome::none;
        QList<QImage> pictures;
    };

    // A drawing is rendered at every side; another picture is read once, at most the largest.
    Result decode(const QString &path, const RegularFile::Stamp &stamp, const QByteArray &bytes, bool drawing,
        const QList<int> &sides);
    // Ends the batch: the helper is stopped and the next batch has the whole budget.
    void endBatch();

    // The budget of a batch, in ms (tests).
    void setBudget(int ms) { m_budgetMs = ms; }
    // How many files were handed to a helper (tests).
    int exchanges() const { return m_exchanges; }

private:
    QString m_program;
    std::unique_ptr<HelperProcess> m_helper;
    int m_budgetMs;
    qint64 m_spentMs = 0;
    // Files (path and stamp) that gave no picture or whose helper failed.
    QSet<QString> m_refused;
    bool m_missingSaid = false;
    int m_exchanges = 0;
};
