/*
 * Builds three pictures of the advanced settings pane: the settings window opened on it, the whole
 * form with learned rules and a stream of events, and the form on an untrusted Wayland session.
 * Each shot stages its model first, then puts a StagedLauncher into the frame, and only then
 * creates the pane, since the launcher and the onboarding hook are set statically on AdvancedPane
 * rather than on one instance. The launcher is a child of the frame, so both hooks last as long as
 * the picture. Browser rows are staged on the finished pane.
 */
#include "snapshots/Shots.h"

#include "app/WindowManager.h"
#include "companion/views/Environment.h"
#include "platform/fake/FakeDesktopLauncher.h"
#include "platform/linux/LinuxSession.h"
#include "sensing/Automation.h"
#include "sensing/LearnedRules.h"
#include "settings/AdvancedPane.h"
#include "settings/SettingsView.h"
#include "snapshots/StagedModel.h"

#include <QUuid>
#include <QVBoxLayout>

namespace {

// The pictures never look at what this machine has installed: the browsers are staged and the
// desktop is one with an accessibility page, or one without. Handed back when the picture goes.
class StagedLauncher : public QObject
{
public:
    StagedLauncher(bool pageAvailable, QObject *parent)
        : QObject(parent)
    {
        m_launcher.pageAvailable = pageAvailable;
        // AdvancedPane is handed the address of a member, so this object has to live for as long
        // as a pane may use the launcher. The empty function keeps a picture from opening the
        // onboarding.
        AdvancedPane::setLauncher(&m_launcher);
        AdvancedPane::setShowOnboarding([] {});
    }
    ~StagedLauncher() override
    {
        // Without this the static hook would point into a deleted object. It is cleared whoever
        // set it, so two staged frames must not overlap: the first to go would take the other's
        // launcher too.
        AdvancedPane::setLauncher(nullptr);
        AdvancedPane::setShowOnboarding({});
    }

private:
    FakeDesktopLauncher m_launcher;
};

Permissions::BrowserInfo browser(const char *id, const char *name, qint32 status, bool needsRestart = false)
{
    // The desktop file path is derived from the id: "firefox" gives
    // /usr/share/applications/firefox.desktop. Nothing here checks that it exists.
    return { QString::fromLatin1(id), QString::fromLatin1(name),
        QStringLiteral("/usr/share/applications/") + QString::fromLatin1(id) + QStringLiteral(".desktop"), status,
        needsRestart };
}

// Every state a row can be in here, by id as the list comes.
QList<Permissions::BrowserInfo> everyState()
{
    return {
        browser("brave-browser", "Brave", Automation::notRunning),
        browser("chromium", "Chromium", Automation::allowed, true),
        browser("firefox", "Firefox", Automation::allowed),
        browser("google-chrome", "Google Chrome", Automation::notAsked),
        browser("microsoft-edge", "Microsoft Edge", Automation::denied),
    };
}

void teach(StagedModel &staged)
{
    LearnedRules &learned = staged.model().learned();
    learned.learn(QStringLiteral("domain:figma.com"), QStringLiteral("Design the onboarding screens"));
    learned.learn(QStringLiteral("app:org.gnome.Terminal"), QStringLiteral("Fix the deploy script"));
}

void stream(StagedModel &staged)
{
    const QDateTime now = staged.clock().now();
    // Times count back from the staged clock, so a picture doesn't depend on the day it is drawn:
    // 4 minutes ago becomes now minus 240 seconds.
    auto event = [&](int minutesAgo, const char *app, const QString &detail, const QString &verdict) {
        return DebugEvent { QUuid::createUuid(), now.addSecs(-60 * minutesAgo), QString::fromUtf8(app), detail,
            verdict };
    };
    // Newest first, from 0 to 9 minutes ago. The overlong title and the empty detail are the edge
    // cases for a row's layout.
    staged.model().setDebugEvents({
        event(0, "ZU!", QStringLiteral("Closed the youtube.com tab"), QStringLiteral("cleanup")),
        event(1, "Firefox",
            QStringLiteral("youtube.com · Ten hours of rain sounds, the complete and unabridged edition"),
            QStringLiteral("distracting · YouTube")),
        event(4, "Firefox", QStringLiteral("figma.com · Onboarding – Figma"), QStringLiteral("relevant")),
        event(6, "Terminal", QStringLiteral("~/deploy"), QStringLiteral("relevant")),
        event(9, "Files", QString(), QStringLiteral("neutral")),
    });
}

// The settings window on the pane, at the size it opens at.
std::unique_ptr<QWidget> window(StagedModel &staged)
{
    AppModel &model = staged.model();
    // Chosen before the view is built, so that its form is the AdvancedPane the cast below looks
    // for. With another form the cast gives null and no browsers are staged.
    model.setSettingsPane(SettingsPane::advanced);
    auto frame = std::make_unique<QWidget>();
    new StagedLauncher(true, frame.get());
    frame->setAutoFillBackground(true);
    frame->setFixedSize(WindowManager::settingsSize);
    auto *layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new SettingsView(model, frame.get());
    layout->addWidget(view);
    if (auto *pane = qobject_cast<AdvancedPane *>(view->form()))
        pane->stageBrowsers(everyState());
    zyEnvironment(view, model);
    return frame;
}

// The whole form at the width the window gives it, every section visible at once.
std::unique_ptr<QWidget> wholeForm(
    StagedModel &staged, bool pageAvailable, const QList<Permissions::BrowserInfo> &browsers)
{
    auto frame = std::make_unique<QWidget>();
    new StagedLauncher(pageAvailable, frame.get());
    frame->setAutoFillBackground(true);
    frame->setFixedWidth(WindowManager::settingsSize.width() - 200);
    auto *layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(28, 22, 28, 22);
    auto *pane = new AdvancedPane(staged.model(), frame.get());
    pane->stageBrowsers(browsers);
    layout->addWidget(pane);
    zyEnvironment(frame.get(), staged.model());
    // Wrapped lines need the height for this width, which the plain size hint falls short of.
    frame->ensurePolished();
    // Runs the layout now rather than at the next event loop pass, so the height is asked of a
    // form that is already laid out. heightForWidth gives -1 when nothing in the frame depends on
    // its width, and the frame then keeps its own height.
    layout->activate();
    const int height = frame->heightForWidth(frame->width());
    if (height > 0)
        frame->setFixedHeight(height);
    return frame;
}

} // namespace

// Pictures of the advanced pane.
QList<Shot> AdvancedPaneShots::shots()
{
    return {
        { QStringLiteral("settings-advanced"), [](StagedModel &staged) { return window(staged); } },
        { QStringLiteral("settings-advanced-all"),
            [](StagedModel &staged) {
                teach(staged);
                stream(staged);
                return wholeForm(staged, true, everyState());
            } },
        { QStringLiteral("settings-advanced-wayland"),
            [](StagedModel &staged) {
                // The trust is changed first and the permissions refreshed after it, so that they
                // read the staged answer before the pane is built.
                staged.trust().trusted = false;
                staged.trust().untrustedReason = QString::fromUtf8(LinuxSession::waylandReason);
                staged.model().permissions().refreshAccessibility();
                return wholeForm(staged, false, {});
            } },
    };
}
