#include "platform/linux/IconDecoder.h"

#include "platform/linux/HelperProcess.h"
#include "platform/linux/IconDecoding.h"

#include <QLoggingCategory>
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

// The thread that starts the helper and hands it one file at a time. The helper ends with the
// thread that started it, so the thread lives as long as the decoder.
struct IconDecoder::Worker
{
    std::mutex mutex;
    std::condition_variable changed;
    // Set by the decoder, under the mutex.
    std::optional<IconDecoding::Request> request;
    IconDecoder::Check refuse;
    int budgetMs = 0;
    bool stopHelper = false;
    bool quit = false;
    // Set by the thread, under the mutex: the answer to the last request.
    bool done = false;
    bool refused = false;
    std::optional<QByteArray> answer;
    HelperProcess::Failure failure = HelperProcess::Failure::none;
    std::atomic_bool cancel = false;
    std::thread thread;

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
            const IconDecoding::Request asked = std::move(*request);
            request.reset();
            const IconDecoder::Check check = std::exchange(refuse, {});
            const int budget = budgetMs;
            lock.unlock();
            const bool refusing = check && check(asked.data);
            std::optional<QByteArray> got;
            HelperProcess::Failure why = HelperProcess::Failure::none;
            if (!refusing) {
                if (!helper)
                    helper = std::make_unique<HelperProcess>("icon", program);
                got = helper->exchange(IconDecoding::encode(asked), budget, &cancel);
                why = helper->failure();
            }
            lock.lock();
            refused = refusing;
            answer = std::move(got);
            failure = why;
            done = true;
            changed.notify_all();
            // The receiver lives until this thread is joined.
            QMetaObject::invokeMethod(
                receiver, [decoder] { decoder->arrived(); }, Qt::QueuedConnection);
        }
        lock.unlock();
        helper.reset();
    }
};

IconDecoder::IconDecoder(const QString &program)
    : m_program(program.isEmpty() ? HelperProcess::defaultProgram() : program)
    , m_receiver(std::make_unique<QObject>())
    , m_budgetMs(budgetMs * slower)
    , m_turnWaitMs(turnWaitMs * slower)
{ }

IconDecoder::~IconDecoder()
{
    if (m_worker) {
        {
            const std::lock_guard lock(m_worker->mutex);
            m_worker->quit = true;
        }
        // A helper at work is killed within one of its waiting steps.
        m_worker->cancel = true;
        m_worker->changed.notify_all();
        m_worker->thread.join();
    }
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
    if (!m_worker)
        return;
    {
        const std::lock_guard lock(m_worker->mutex);
        m_worker->stopHelper = true;
    }
    m_worker->changed.notify_all();
}

void IconDecoder::take()
{
    std::optional<QByteArray> answer;
    HelperProcess::Failure failure = HelperProcess::Failure::none;
    bool refused = false;
    {
        const std::lock_guard lock(m_worker->mutex);
        refused = m_worker->refused;
        answer = std::move(m_worker->answer);
        failure = m_worker->failure;
        m_worker->answer.reset();
        m_worker->done = false;
    }
    const QString key = std::exchange(m_busyKey, QString());
    const QString path = std::exchange(m_busyPath, QString());

    if (refused) {
        // Never handed over after all.
        --m_exchanges;
        m_refused.insert(key);
        return;
    }
    if (answer) {
        std::optional<QList<QImage>> pictures = IconDecoding::decodeAnswer(*answer);
        if (pictures && !pictures->isEmpty()) {
            remember(key, { Outcome::pictures, std::move(*pictures) });
            return;
        }
        if (pictures) {
            m_refused.insert(key);
            return;
        }
        // A garbled answer: this helper is not asked again.
        stopHelper();
    } else if (failure == HelperProcess::Failure::cannotStart) {
        if (!m_missingSaid)
            qCWarning(lcIcons) << "the icon reader (zy-helper) cannot be started; icon files are not shown";
        m_missingSaid = true;
        remember(key, {});
        return;
    } else if (failure == HelperProcess::Failure::canceled) {
        return;
    }
    m_refused.insert(key);
    qCWarning(lcIcons) << "an icon file is skipped until it changes (reading it took too long or failed):" << path;
}

void IconDecoder::remember(const QString &key, Result result)
{
    if (!m_answered.contains(key))
        m_answeredOrder << key;
    m_answered.insert(key, std::move(result));
    while (m_answeredOrder.size() > keptAnswers)
        m_answered.remove(m_answeredOrder.takeFirst());
}

std::optional<IconDecoder::Result> IconDecoder::answerFor(const QString &key)
{
    if (m_refused.contains(key))
        return Result {};
    const auto answered = m_answered.constFind(key);
    if (answered != m_answered.cend())
        return *answered;
    if (m_busyKey == key)
        return Result { Outcome::putOff, {} };
    return std::nullopt;
}

std::optional<IconDecoder::Result> IconDecoder::known(const QString &path, const RegularFile::Stamp &stamp)
{
    settle(0);
    return answerFor(stamp.keyFor(path));
}

int IconDecoder::restLeftMs() const
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(m_restUntil - std::chrono::steady_clock::now());
    return int(std::max<qint64>(0, left.count()));
}

bool IconDecoder::busy()
{
    return !settle(0);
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

IconDecoder::Result IconDecoder::decode(const QString &path, const RegularFile::Stamp &stamp, const QByteArray &bytes,
    bool drawing, const QList<int> &sides, const Check &refuse)
{
    m_inBatch = true;
    const QString key = stamp.keyFor(path);
    // The helper is busy with a file put off before: this one waits its turn.
    if (!settle(0))
        return answerFor(key).value_or(Result { Outcome::putOff, {} });
    if (std::optional<Result> result = answerFor(key))
        return *result;

    IconDecoding::Request request;
    request.drawing = drawing;
    request.sides = sides;
    request.data = bytes;
    if (!m_worker) {
        m_worker = std::make_unique<Worker>();
        m_worker->thread = std::thread([worker = m_worker.get(), program = m_program, receiver = m_receiver.get(),
                                           this] { worker->run(program, receiver, this); });
    }
    {
        const std::lock_guard lock(m_worker->mutex);
        m_worker->request = std::move(request);
        m_worker->refuse = refuse;
        m_worker->budgetMs = m_budgetMs;
    }
    m_worker->changed.notify_all();
    m_busyKey = key;
    m_busyPath = path;
    m_lastUse = std::chrono::steady_clock::now();
    ++m_exchanges;

    if (settle(waitLeft()))
        return answerFor(key).value_or(Result {});
    return { Outcome::putOff, {} };
}
