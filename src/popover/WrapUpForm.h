#pragma once

#include <QWidget>

class AppModel;
class SettingsStore;
struct CompletedSession;

// The form after a session: its name, how it went, the next step. Compact inside the
// session-done card.
class WrapUpForm : public QWidget
{
    Q_OBJECT

public:
    WrapUpForm(AppModel &model, bool compact, QWidget *parent = nullptr);

    // Whether a finished session asks for the form: it has no name, or breadcrumbs are on, or
    // the daily plan is on and it came from a plan item.
    static bool needed(const CompletedSession &session, const SettingsStore &settings);

private:
    AppModel &m_model;
    bool m_compact;
};
