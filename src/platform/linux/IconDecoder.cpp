#include "platform/linux/IconDecoder.h"

#include "platform/linux/HelperProcess.h"
#include "platform/linux/IconDecoding.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

Q_LOGGING_CATEGORY(lcIcons, "zy.icons")

namespace {

constexpr int slower = HelperProcess::sanitized ? 4 : 1;

} // namespace

// The thread that runs the lookups, reads the files and hands them to the helper, one at a
// time. The helper ends with the thread that started it. The thread shares this with the decoder
// and may outlive it: a file system can hold it inside a read for long.
struct IconDecoder::Worker
{
    std::mutex mutex;
    std::condition_variable changed;
    // Set by the decoder, under the mutex.
    std::optional<IconDecoder::Lookup> request;
    IconDecoder::Rule rule;
    qint64 maxFileBytes = 0;
    int budgetMs = 0;
    bool stopHelper = false;
    bool quit = false;
    // Set by the thread, under the mutex: the answer to the last request.
    bool done = false;
    bool finished = false;
    IconDecoder::Result result;
    QStringList failed; // files whose helper failed
    bool missing = false; // no helper could be started
    std::atomic_bool cancel = false;
    std::atomic_int exchanges = 0;
    std::thread thread;

    // The thread's own: files (path and stamp) that gave no picture or whose helper failed, and
    // the last answers, oldest first (applications that share one picture).
    static constexpr int keptAnswers = 64;
    QSet<QString> refused;
    QHash<QString, IconDecoder::Result> answered;
    QStringList answeredOrder;

    void remember(const QString &key, const IconDecoder::Result &result)
    {
        if (!answered.contains(key))
            answeredOrder << key;
        answered.insert(key, result);
        while (answeredOrder.size() > keptAnswers)
            answered.remove(answeredOrder.takeFirst());
    }

    // The first file the lookup names that gives pictures.
    IconDecoder::Result find(const IconDecoder::Lookup &lookup, const IconDecoder::Rule &fileRule, qint64 limit,
        int budget, const QString &program, std::unique_ptr<HelperProcess> &helper, QStringList *failedFiles,
        bool *helperMissing)
    {
        const QStringList files = lookup();
        for (const QString &path : files) {
            if (cancel)
                break;
            // A file refused or answered lately is known by its stamp, without reading it again.
            if (const std::optional<RegularFile::Stamp> stamp = RegularFile::stampOf(path)) {
                const QString key = stamp->keyFor(path);
                if (refused.contains(key))
                    continue;
                if (const auto found = answered.constFind(key); found != answered.cend()) {
                    if (found->outcome == IconDecoder::Outcome::pictures || *helperMissing)
                        return *found;
                    continue;
                }
            }
            // Read here rather than handed over by path: a path checked first could still be
            // swapped for a pipe before it is opened.
            QByteArray bytes;
            RegularFile::Stamp stamp;
            if (RegularFile::read(path, &bytes, limit, &stamp) != RegularFile::Read::read || bytes.isEmpty())
                continue;
            const QString key = stamp.keyFor(path);
            const IconDecoder::Handling handling = fileRule(path, bytes);
            if (handling.skip || (handling.refuse && handling.refuse(bytes))) {
                refused.insert(key);
                continue;
            }
            IconDecoding::Request request;
            request.drawing = handling.drawing;
            request.sides = handling.sides;
            request.data = std::move(bytes);
            if (!helper)
                helper = std::make_unique<HelperProcess>("icon", program);
            ++exchanges;
            const std::optional<QByteArray> answer = helper->exchange(IconDecoding::encode(request), budget, &cancel);
            const HelperProcess::Failure failure = helper->failure();
            if (answer) {
                std::optional<QList<QImage>> pictures = IconDecoding::decodeAnswer(*answer);
                if (pictures && !pictures->isEmpty()) {
                    const IconDecoder::Result result { IconDecoder::Outcome::pictures, std::move(*pictures) };
                    remember(key, result);
                    return result;
                }
                if (pictures) {
                    refused.insert(key);
                    continue;
                }
                // A garbled answer: this helper is not asked again.
                helper.reset();
            } else if (failure == HelperProcess::Failure::cannotStart) {
                *helperMissing = true;
                remember(key, {});
                return {};
            } else if (failure == HelperProcess::Failure::canceled) {
                return {};
            }
            refused.insert(key);
            *failedFiles << path;
        }
        return {};
    }

    void run(const QString &program, QObject *receiver, IconDecoder *decoder)
    {
        std::unique_ptr<HelperProcess> helper;
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return quit || stopHelper || request; });
            if (quit)
                break;
            if (stopHelper) {
                stopHelper = false;
                lock.unlock();
                helper.reset();
                lock.lock();
                continue;
            }
            const IconDecoder::Lookup lookup = std::move(*request);
            request.reset();
            const IconDecoder::Rule fileRule = rule;
            const qint64 limit = maxFileBytes;
            const int budget = budgetMs;
            lock.unlock();
            QStringList failedFiles;
            bool helperMissing = false;
            IconDecoder::Result found
                = find(lookup, fileRule, limit, budget, program, helper, &failedFiles, &helperMissing);
            lock.lock();
            result = std::move(found);
            failed = std::move(failedFiles);
            missing = helperMissing;
            done = true;
            changed.notify_all();
            if (quit)
                break;
            // The receiver lives until quit is set.
            QMetaObject::invokeMethod(
                receiver, [decoder] { decoder->arrived(); }, Qt::QueuedConnection);
        }
        lock.unlock();
        helper.reset();
        lock.lock();
        finished = true;
        changed.notify_all();
    }
};

IconDecoder::IconDecoder(const QString &program)
    : m_program(program.isEmpty() ? HelperProcess::defaultProgram() : program)
    , m_receiver(std::make_unique<QObject>())
    , m_worker(std::make_shared<Worker>())
    , m_budgetMs(budgetMs * slower)
    , m_turnWaitMs(turnWaitMs * slower)
{ }

IconDecoder::~IconDecoder()
{
    if (!m_worker->thread.joinable())
        return;
    std::unique_lock lock(m_worker->mutex);
    m_worker->quit = true;
    // A helper at work is killed within one of its waiting steps.
    m_worker->cancel = true;
    m_worker->changed.notify_all();
    const bool finished
        = m_worker->changed.wait_for(lock, std::chrono::milliseconds(endWaitMs), [this] { return m_worker->finished; });
    lock.unlock();
    // A thread held inside a read goes on alone; it holds its share of the worker.
    if (finished)
        m_worker->thread.join();
    else
        m_worker->thread.detach();
}

void IconDecoder::setRule(Rule rule, qint64 maxFileBytes)
{
    const std::lock_guard lock(m_worker->mutex);
    m_worker->rule = std::move(rule);
    m_worker->maxFileBytes = maxFileBytes;
}

int IconDecoder::exchanges() const
{
    return m_worker->exchanges;
}

void IconDecoder::setBudget(int ms, int turnMs)
{
    m_budgetMs = ms > 0 ? ms : budgetMs * slower;
    m_turnWaitMs = turnMs > 0 ? turnMs : turnWaitMs * slower;
}

int IconDecoder::waitLeft() const
{
    if (std::chrono::steady_clock::now() < m_restUntil)
        return 0;
    return int(std::max<qint64>(0, m_turnWaitMs - m_waitedMs));
}

bool IconDecoder::settle(int ms)
{
    if (m_busyKey.isEmpty())
        return true;
    const auto start = std::chrono::steady_clock::now();
    bool done = false;
    {
        std::unique_lock lock(m_worker->mutex);
        done = m_worker->changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_worker->done; });
    }
    m_waitedMs
        += std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    m_longestWaitMs = std::max(m_longestWaitMs, m_waitedMs);
    if (done)
        take();
    return done;
}

void IconDecoder::stopHelper()
{
    {
        const std::lock_guard lock(m_worker->mutex);
        m_worker->stopHelper = true;
    }
    m_worker->changed.notify_all();
}

void IconDecoder::take()
{
    Result result;
    QStringList failed;
    bool missing = false;
    {
        const std::lock_guard lock(m_worker->mutex);
        result = std::move(m_worker->result);
        failed = std::move(m_worker->failed);
        missing = m_worker->missing;
        m_worker->result = {};
        m_worker->done = false;
    }
    const QString key = std::exchange(m_busyKey, QString());
    for (const QString &path : std::as_const(failed))
        qCWarning(lcIcons) << "an icon file is skipped until it changes (reading it took too long or failed):" << path;
    if (missing && !m_missingSaid) {
        qCWarning(lcIcons) << "the icon reader (zy-helper) cannot be started; icon files are not shown";
        m_missingSaid = true;
    }
    // An answer asked for before the answers were forgotten is of the files as they were then.
    if (!std::exchange(m_busyAnswerForgotten, false))
        m_answers.insert(key, std::move(result));
}

void IconDecoder::forgetAnswers()
{
    m_answers.clear();
    m_busyAnswerForgotten = !m_busyKey.isEmpty();
}

int IconDecoder::restLeftMs() const
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(m_restUntil - std::chrono::steady_clock::now());
    return int(std::max<qint64>(0, left.count()));
}

void IconDecoder::endBatch()
{
    m_inBatch = false;
    if (m_waitedMs > 0)
        m_restUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_waitedMs);
    m_waitedMs = 0;
    if (settle(0))
        stopWhenIdle();
}

void IconDecoder::arrived()
{
    if (settle(0) && !m_inBatch)
        stopWhenIdle();
}

void IconDecoder::stopWhenIdle()
{
    // The lists ask again for what they put off a little later: the helper they would start
    // again is kept until it had no file for a while.
    QTimer::singleShot(idleMs, m_receiver.get(), [this] {
        if (!m_inBatch && m_busyKey.isEmpty()
            && std::chrono::steady_clock::now() - m_lastUse >= std::chrono::milliseconds(idleMs))
            stopHelper();
    });
}

IconDecoder::Result IconDecoder::lookUp(const QString &key, const Lookup &lookup)
{
    m_inBatch = true;
    // The thread's answer to an icon put off before, when it came.
    settle(0);
    if (const auto answered = m_answers.constFind(key); answered != m_answers.cend())
        return *answered;
    // The thread is busy with another icon (or this one): this one waits its turn.
    if (!m_busyKey.isEmpty())
        return { Outcome::putOff, {} };

    if (!m_worker->thread.joinable()) {
        m_worker->thread = std::thread([worker = m_worker, program = m_program, receiver = m_receiver.get(), this] {
            worker->run(program, receiver, this);
        });
    }
    {
        const std::lock_guard lock(m_worker->mutex);
        m_worker->request = lookup;
        m_worker->budgetMs = m_budgetMs;
    }
    m_worker->changed.notify_all();
    m_busyKey = key;
    m_lastUse = std::chrono::steady_clock::now();

    if (settle(waitLeft()))
        return m_answers.value(key);
    return { Outcome::putOff, {} };
}
