#pragma once

#include <QWidget>

class AppModel;
class BrowserConsentRow;
class ClampedLabel;
class CompanionEyes;
class HandNote;
class InfoRow;
class MicroLabel;
class QHBoxLayout;
class QLabel;
class SoftButton;
class SymbolIcon;
class Ticker;
class TickingText;
class TodayLine;

// The popover's main screen while a session runs and nothing looks wrong.
class FocusView : public QWidget
{
    Q_OBJECT

public:
    explicit FocusView(AppModel &model, QWidget *parent = nullptr);

    // Reads everything again from the model. Unchanged values touch nothing, so the per-second
    // redraw only repaints the timer and the ticker.
    void refresh();

    TickingText *timer() const { return m_timer; }
    Ticker *ticker() const { return m_ticker; }
    ClampedLabel *taskLine() const { return m_task; }
    MicroLabel *taskLabel() const { return m_taskLabel; }
    QLabel *status() const { return m_status; }
    ClampedLabel *contextLine() const { return m_context; }
    InfoRow *note() const { return m_note; }
    QWidget *stepRow() const { return m_stepRow; }
    ClampedLabel *step() const { return m_step; }
    BrowserConsentRow *consentRow() const { return m_consent; }
    HandNote *watchNote() const { return m_watch; }
    CompanionEyes *eyes() const { return m_eyes; }

private:
    void refreshConsent();
    // Room around the eyes for today's costume, so that it covers neither the note nor the ruler.
    void fitCostume();

    AppModel &m_model;
    TickingText *m_timer = nullptr;
    // "Take a break" and "End session", which carry the time left and the task.
    QList<SoftButton *> m_ways;
    CompanionEyes *m_eyes = nullptr;
    HandNote *m_watch = nullptr;
    QHBoxLayout *m_companionRow = nullptr;
    Ticker *m_ticker = nullptr;
    MicroLabel *m_taskLabel = nullptr;
    ClampedLabel *m_task = nullptr;
    QWidget *m_stepRow = nullptr;
    ClampedLabel *m_step = nullptr;
    QLabel *m_status = nullptr;
    ClampedLabel *m_context = nullptr;
    QWidget *m_noteHolder = nullptr;
    InfoRow *m_note = nullptr;
    QWidget *m_consentHolder = nullptr;
    BrowserConsentRow *m_consent = nullptr;
    TodayLine *m_today = nullptr;
};
