#pragma once

#include "sensing/LearnedRules.h"
#include "sensing/Permissions.h"

#include <QWidget>

#include <functional>

class AppModel;
class DesktopLauncher;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The texts and choices of the advanced pane, worked out from plain values.
namespace AdvancedTexts {

// What a browser row offers beside its status.
enum class BrowserAction {
    none,
    allow, // "Allow": keep the user's yes and switch tab reading on
    refuse, // "Don't allow": keep the user's no
    open, // "Open": start the browser
};

BrowserAction browserAction(const Permissions::BrowserInfo &browser);
QString actionTitle(BrowserAction action);
// The line under an allowed browser that was started before tab reading was on; empty otherwise.
QString restartLine(const Permissions::BrowserInfo &browser);
// "domain:youtube.com  ←  music, video".
QString ruleLine(const LearnedRule &rule);
// Whether a verdict is shown in red: every distraction, whatever its label.
bool isAlarming(const QString &verdict);

// How many events the stream shows, newest first.
constexpr int shownEvents = 40;

} // namespace AdvancedTexts

// The machinery behind the companion's judgement: whether windows can be read, each installed
// browser's consent to have its tabs read, the learned relevance rules, the stream of what was
// seen during sessions, and the onboarding again. It keeps no state and no setting of its own:
// it shows what Permissions, LearnedRules and the model publish and redraws when they change.
// Each time it comes on screen the browser list is read again.
class AdvancedPane : public QWidget
{
    Q_OBJECT

public:
    explicit AdvancedPane(AppModel &model, QWidget *parent = nullptr);

    // Tests and pictures hand in their own launcher (null for the real one), and their own
    // way to show the onboarding (empty for the window manager's).
    static void setLauncher(DesktopLauncher *launcher);
    static void setShowOnboarding(std::function<void()> show);

    // Pictures only: these rows instead of the installed browsers, no longer following the list.
    void stageBrowsers(const QList<Permissions::BrowserInfo> &browsers);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void drawAccess();
    void drawBrowsers();
    void drawRules();
    void drawEvents();
    QWidget *browserRow(const Permissions::BrowserInfo &browser);

    AppModel &m_model;
    Permissions &m_permissions;
    LearnedRules &m_learned;
    std::optional<QList<Permissions::BrowserInfo>> m_staged;

    QLabel *m_accessIcon = nullptr;
    QLabel *m_accessText = nullptr;
    QLabel *m_accessReason = nullptr;
    QLabel *m_noBrowsers = nullptr;
    QVBoxLayout *m_browserRows = nullptr;
    QLabel *m_ruleCount = nullptr;
    QVBoxLayout *m_ruleRows = nullptr;
    QPushButton *m_reset = nullptr;
    QLabel *m_noEvents = nullptr;
    QVBoxLayout *m_eventRows = nullptr;
};
