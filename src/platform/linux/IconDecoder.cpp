#include "platform/linux/IconDecoder.h"

#include "platform/linux/HelperProcess.h"
#include "platform/linux/IconDecoding.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcIcons, "zy.icons")

IconDecoder::IconDecoder(const QString &program)
    : m_program(program.isEmpty() ? HelperProcess::defaultProgram() : program)
    , m_budgetMs(budgetMs * (HelperProcess::sanitized ? 4 : 1))
{ }

IconDecoder::~IconDecoder() = default;

void IconDecoder::endBatch()
{
    m_helper.reset();
    m_spentMs = 0;
}

IconDecoder::Result IconDecoder::decode(const QString &path, const RegularFile::Stamp &stamp, const QByteArray &bytes,
    bool drawing, const QList<int> &sides)
{
    const QString key = stamp.keyFor(path);
    if (m_refused.contains(key))
        return {};
    const qint64 left = m_budgetMs - m_spentMs;
    if (left <= 0)
        return { Outcome::putOff, {} };
    if (!m_helper)
        m_helper = std::make_unique<HelperProcess>("icon", m_program);

    IconDecoding::Request request;
    request.drawing = drawing;
    request.sides = sides;
    request.data = bytes;
    QElapsedTimer timer;
    timer.start();
    ++m_exchanges;
    const std::optional<QByteArray> answer = m_helper->exchange(IconDecoding::encode(request), int(left));
    m_spentMs += timer.elapsed();

    if (answer) {
        std::optional<QList<QImage>> pictures = IconDecoding::decodeAnswer(*answer);
        if (pictures && !pictures->isEmpty())
            return { Outcome::pictures, std::move(*pictures) };
        if (pictures) {
            m_refused.insert(key);
            return {};
        }
        // A garbled answer: this helper is not asked again.
        m_helper.reset();
    } else if (m_helper->failure() == HelperProcess::Failure::cannotStart) {
        if (!m_missingSaid)
            qCWarning(lcIcons) << "the icon reader (zy-helper) cannot be started; icon files are not shown";
        m_missingSaid = true;
        return {};
    } else if (m_helper->failure() == HelperProcess::Failure::late && left < m_budgetMs / 2) {
        // Late with less than half the budget, which others of the batch took: not yet known
        // to be the file's fault.
        return { Outcome::putOff, {} };
    }
    m_refused.insert(key);
    qCWarning(lcIcons) << "an icon file is skipped until it changes (reading it took too long or failed):" << path;
    return {};
}
