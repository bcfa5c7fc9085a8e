#include "panels/CaptureModel.h"

#include <QTimer>

void CaptureModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit changed();
}

void CaptureModel::setStartsSession(bool starts)
{
    if (starts == m_startsSession)
        return;
    m_startsSession = starts;
    emit changed();
}

void CaptureModel::setStartedSession(bool started)
{
    if (started == m_startedSession)
        return;
    m_startedSession = started;
    emit changed();
}

void CaptureModel::reset()
{
    m_text.clear();
    m_confirmed = false;
    m_startedSession = false;
    ++m_focusToken;
    emit changed();
    emit focusRequested();
}

void CaptureModel::submit()
{
    const QString trimmed = m_text.trimmed();
    if (trimmed.isEmpty()) {
        finish();
        return;
    }
    if (onSubmit)
        onSubmit(trimmed);
    m_confirmed = true;
    emit changed();
    // The close belongs to this capture: one opened since (a new token) stays open, even when
    // it is confirmed in its turn before this time is up.
    const int token = m_focusToken;
    QTimer::singleShot(confirmDelayMs, this, [this, token] {
        if (m_confirmed && m_focusToken == token)
            finish();
    });
}

void CaptureModel::finish()
{
    if (onFinish)
        onFinish();
}
