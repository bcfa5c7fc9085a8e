/*
 * Builds the settings pane for access, browser consent, learned rules and the debug events, and
 * keeps it in step with the model. The constructor lays out the fixed parts once and leaves an
 * empty column for each list; the draw methods fill in the changing parts, at the end of
 * construction and again on each change signal. Clicks mostly go to the permissions, the learned
 * rules or the launcher, and the pane redraws when their signals come back. The launcher and the
 * onboarding action can be replaced through hooks shared by the whole process.
 */
#include "settings/AdvancedPane.h"

#include "app/WindowManager.h"
#include "companion/views/AppIcon.h"
#include "companion/views/Fonts.h"
#include "companion/views/Symbol.h"
#include "engine/AppModel.h"
#include "engine/Fmt.h"
#include "platform/DesktopLauncher.h"
#include "sensing/Automation.h"
#include "settings/FormGroup.h"
#include "settings/FormStyle.h"
#include "storage/Storage.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace AdvancedTexts {

// Picks the one button a browser's row offers. A status not named here gets none, so its row shows
// only the description.
BrowserAction browserAction(const Permissions::BrowserInfo &browser)
{
    switch (browser.status) {
    case Automation::notAsked:
        return BrowserAction::allow;
    // The answer is Zy's own, so the row is the only place to change it, both ways.
    case Automation::denied:
        return BrowserAction::allow;
    case Automation::allowed:
        return BrowserAction::refuse;
    case Automation::notRunning:
        return BrowserAction::open;
    default:
        return BrowserAction::none;
    }
}

QString actionTitle(BrowserAction action)
{
    switch (action) {
    case BrowserAction::none:
        return QString();
    case BrowserAction::allow:
        return QStringLiteral("Allow");
    case BrowserAction::refuse:
        return QStringLiteral("Don't allow");
    case BrowserAction::open:
        return QStringLiteral("Open");
    }
    // Only a value outside the enum gets here. Leaving out a default lets a compiler warn when a
    // new action has no title.
    return QString();
}

QString restartLine(const Permissions::BrowserInfo &browser)
{
    // Restarting is worth asking for only once the browser is allowed; before that the row's
    // button is the next step.
    if (browser.status != Automation::allowed || !browser.needsRestart)
        return QString();
    return QStringLiteral("Restart ") + browser.name + QStringLiteral(" so ZU! can see its tabs.");
}

QString ruleLine(const LearnedRule &rule)
{
    // A key "example.org" with the words "thesis" and "sources" reads "example.org  ←  thesis,
    // sources".
    return rule.key + QStringLiteral("  ←  ") + rule.words.join(QStringLiteral(", "));
}

bool isAlarming(const QString &verdict)
{
    // A prefix test, so text after the word does not matter, but case does: "Distracting" would
    // not match.
    return verdict.startsWith(QLatin1String("distracting"));
}

} // namespace AdvancedTexts

namespace {

struct Hooks
{
    // Borrowed, never deleted here: whoever sets it must keep it alive until it is replaced or set
    // back to null.
    DesktopLauncher *launcher = nullptr;
    // Made on the first use without a replacement, then kept for the rest of the process.
    std::unique_ptr<DesktopLauncher> real;
    std::function<void()> showOnboarding;
};

Hooks &hooks()
{
    // Built on the first call, so the setters work before any pane exists.
    static Hooks instance;
    return instance;
}

// Looks the replacement up on each call, so the click handlers follow a later change. Whether the
// accessibility button exists is asked only once, in the constructor, so a replacement meant to
// affect that must be set before the pane is built.
DesktopLauncher &launcher()
{
    Hooks &h = hooks();
    if (h.launcher)
        return *h.launcher;
    if (!h.real)
        h.real = DesktopLauncher::create();
    return *h.real;
}

// Red in a light and a dark theme alike, like the other panes' warnings.
const char *const alarmStyle = "color: #d7261e;";

QFont captionFont(QFont::Weight weight = QFont::Normal)
{
    return Fonts::ui(10.5, weight);
}

QFont monospaced(const QFont &like)
{
    // Takes only the size from the given font, which must be set in points: one set in pixels
    // reports -1.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(like.pointSizeF());
    return font;
}

QLabel *namedLabel(const QString &text, QWidget *parent, const QString &name = QString())
{
    QLabel *label = FormStyle::plainLabel(text, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// One line, cut with an ellipsis where the column ends: window titles can be very long.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // A zero minimum width lets the layout make the label narrower than its text; otherwise one
    // long title would set the least width of the whole pane.
    QSize minimumSizeHint() const override { return { 0, QLabel::minimumSizeHint().height() }; }

protected:
    // Replaces QLabel's own painting, so word wrap, rich text and pixmaps have no effect here.
    // text() keeps the full string, and the cut is worked out anew for the current width at each
    // repaint.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        // The single-line flag turns line breaks in a title into spaces, so the text cannot spill
        // out of its row.
        painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shown);
    }
};

// Empties a column before it is filled again. Only widgets may be put in it directly: a nested
// layout would be deleted here while the widgets it arranges stayed on the pane.
void clear(QVBoxLayout *rows)
{
    // Later, not now: a row's own button may be the one whose click led here.
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            // Hiding and unparenting take effect at once, so the old row is neither seen nor found
            // by name among the pane's children while it waits for deletion.
            old->setParent(nullptr);
            old->deleteLater();
        }
        // takeAt() hands the item over to the caller, and the item is separate from the widget it
        // holds.
        delete item;
    }
}

QHBoxLayout *buttonRow(QVBoxLayout *rows)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Joined to the column before it is returned, so callers only add their buttons, then a
    // stretch that keeps them to the left.
    rows->addLayout(layout);
    return layout;
}

} // namespace

void AdvancedPane::setLauncher(DesktopLauncher *launcher)
{
    // Null brings the real launcher back.
    hooks().launcher = launcher;
}

void AdvancedPane::setShowOnboarding(std::function<void()> show)
{
    // An empty function brings the window manager's own onboarding back.
    hooks().showOnboarding = std::move(show);
}

// The pane works on the model's own permissions and learned rules, not on copies, so the model
// must outlive it.
AdvancedPane::AdvancedPane(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_permissions(model.permissions())
    , m_learned(model.learned())
{
    QVBoxLayout *column = FormGroup::fill(this);

    // Whether other programs' windows can be read.
    QVBoxLayout *rows = FormGroup::section(column, QStringLiteral("Accessibility"));
    {
        auto *status = new QHBoxLayout;
        status->setContentsMargins(0, 0, 0, 0);
        status->addWidget(namedLabel(QStringLiteral("Status"), this));
        status->addStretch(1);
        m_accessIcon = namedLabel(QString(), this, QStringLiteral("accessIcon"));
        status->addWidget(m_accessIcon);
        m_accessText = namedLabel(QString(), this, QStringLiteral("accessText"));
        status->addWidget(m_accessText);
        rows->addLayout(status);
    }
    m_accessReason = FormStyle::caption(QString(), this);
    m_accessReason->setObjectName(QStringLiteral("accessReason"));
    rows->addWidget(m_accessReason);
    // No desktop has a settings page that lets one program read others' windows: the reason
    // above says what would.
    auto *request = new QPushButton(QStringLiteral("Request access"), this);
    request->setObjectName(QStringLiteral("requestAccess"));
    {
        QHBoxLayout *buttons = buttonRow(rows);
        buttons->addWidget(request);
        buttons->addStretch(1);
    }
    // The click only passes the request on; the status on the pane changes when
    // accessibilityChanged arrives.
    connect(request, &QPushButton::clicked, &m_permissions, &Permissions::requestAccessibility);
    connect(&m_permissions, &Permissions::accessibilityChanged, this, &AdvancedPane::drawAccess);

    // Each installed browser's consent.
    rows = FormGroup::section(column, QStringLiteral("Browser integration"));
    m_noBrowsers = FormStyle::caption(
        QStringLiteral("No supported browsers found. Chrome, Chromium, Brave, Edge, Vivaldi, Opera and Firefox can "
                       "share their tab's domain."),
        this);
    m_noBrowsers->setObjectName(QStringLiteral("noBrowsers"));
    rows->addWidget(m_noBrowsers);
    // The rows get a column of their own so that clear() can empty it without touching the caption
    // above or the buttons below.
    m_browserRows = new QVBoxLayout;
    m_browserRows->setContentsMargins(0, 0, 0, 0);
    m_browserRows->setSpacing(6);
    rows->addLayout(m_browserRows);
    {
        QHBoxLayout *buttons = buttonRow(rows);
        auto *refresh = new QPushButton(QStringLiteral("Refresh"), this);
        refresh->setObjectName(QStringLiteral("refreshBrowsers"));
        buttons->addWidget(refresh);
        connect(refresh, &QPushButton::clicked, &m_permissions, &Permissions::refreshBrowsers);
        // Tabs are read over the accessibility bus, which the desktop's accessibility page
        // switches on; a desktop without such a page gets no button.
        if (launcher().canOpen(DesktopLauncher::Page::accessibility)) {
            auto *settings = new QPushButton(QStringLiteral("Open Accessibility settings"), this);
            settings->setObjectName(QStringLiteral("openAccessibilitySettings"));
            buttons->addWidget(settings);
            connect(
                settings, &QPushButton::clicked, this, [] { launcher().open(DesktopLauncher::Page::accessibility); });
        }
        buttons->addStretch(1);
    }
    connect(&m_permissions, &Permissions::browsersChanged, this, &AdvancedPane::drawBrowsers);

    // What the user taught.
    rows = FormGroup::section(column, QStringLiteral("Learned relevance"));
    {
        auto *count = new QHBoxLayout;
        count->setContentsMargins(0, 0, 0, 0);
        count->addWidget(namedLabel(QStringLiteral("Rules"), this));
        count->addStretch(1);
        m_ruleCount = namedLabel(QString(), this, QStringLiteral("ruleCount"));
        count->addWidget(m_ruleCount);
        rows->addLayout(count);
    }
    m_ruleRows = new QVBoxLayout;
    m_ruleRows->setContentsMargins(0, 0, 0, 0);
    m_ruleRows->setSpacing(2);
    rows->addLayout(m_ruleRows);
    m_reset = new QPushButton(QStringLiteral("Reset learned relevance rules"), this);
    m_reset->setObjectName(QStringLiteral("resetRules"));
    {
        QHBoxLayout *buttons = buttonRow(rows);
        buttons->addWidget(m_reset);
        buttons->addStretch(1);
    }
    connect(m_reset, &QPushButton::clicked, this, [this] {
        // No question and no undo; nothing but the rules goes.
        m_learned.setRules({});
        Storage::deleteFile(QStringLiteral("learned.json"));
    });
    connect(&m_learned, &LearnedRules::rulesChanged, this, &AdvancedPane::drawRules);

    // What the companion saw and how it judged it.
    rows = FormGroup::section(column, QStringLiteral("Debug event stream"));
    m_noEvents = FormStyle::caption(
        QStringLiteral("Start a session to see exactly what ZU! sees. Kept in memory only."), this);
    m_noEvents->setObjectName(QStringLiteral("noEvents"));
    rows->addWidget(m_noEvents);
    m_eventRows = new QVBoxLayout;
    m_eventRows->setContentsMargins(0, 0, 0, 0);
    m_eventRows->setSpacing(4);
    rows->addLayout(m_eventRows);
    connect(&m_model, &AppModel::debugEventsChanged, this, &AdvancedPane::drawEvents);

    rows = FormGroup::section(column, QString());
    auto *onboarding = new QPushButton(QStringLiteral("Show onboarding again"), this);
    onboarding->setObjectName(QStringLiteral("showOnboarding"));
    {
        QHBoxLayout *buttons = buttonRow(rows);
        buttons->addWidget(onboarding);
        buttons->addStretch(1);
    }
    // The hook is read at the click, so one set after the pane was built still counts.
    connect(onboarding, &QPushButton::clicked, this, [] {
        if (hooks().showOnboarding)
            hooks().showOnboarding();
        else
            WindowManager::shared().showOnboarding();
    });

    // The signals report only later changes, so the present state is drawn by hand. This must come
    // last, as the draw methods use labels and columns from all the sections above.
    drawAccess();
    drawBrowsers();
    drawRules();
    drawEvents();
}

// Shows a given list in place of the live one from now on. An empty list counts as staged too and
// brings up the "no supported browsers" caption. Later browsersChanged signals redraw the staged
// list, but the buttons in its rows still act on the real permissions and launcher.
void AdvancedPane::stageBrowsers(const QList<Permissions::BrowserInfo> &browsers)
{
    m_staged = browsers;
    drawBrowsers();
}

void AdvancedPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A browser installed or started meanwhile shows up on the next visit.
    if (!m_staged)
        m_permissions.refreshBrowsers();
}

void AdvancedPane::drawAccess()
{
    const bool granted = m_permissions.accessibility();
    m_accessText->setText(granted ? QStringLiteral("Granted") : QStringLiteral("Not granted"));
    const QString symbol = granted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.circle");
    // A pixmap cannot tell which symbol it shows, so the name is kept beside it where it can be
    // read back.
    m_accessIcon->setProperty("symbol", symbol);
    // Drawn in the text's colour and at the screen's pixel ratio as they stand now; the icon is
    // made again only when this method next runs.
    m_accessIcon->setPixmap(
        Symbol::pixmap(symbol, 13, m_accessText->palette().color(QPalette::WindowText), devicePixelRatioF()));
    // Why not, in the desktop's own terms (a Wayland session, no window manager).
    const QString reason = granted ? QString() : m_permissions.accessibilityReason();
    m_accessReason->setText(reason);
    // Hidden rather than left blank, since a hidden label takes no room in the layout.
    m_accessReason->setVisible(!reason.isEmpty());
}

// Makes one row for the browser as it is now: icon, name, status, perhaps a button, and perhaps a
// restart note below. Rows are never updated in place; drawBrowsers() throws them away and makes
// new ones, so a button's action matches the status shown beside it.
QWidget *AdvancedPane::browserRow(const Permissions::BrowserInfo &browser)
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("browserRow"));
    row->setProperty("browserId", browser.id);
    auto *lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    lines->addLayout(line);

    auto *icon = namedLabel(QString(), row, QStringLiteral("icon"));
    // Fixed even when there is no icon, so that the names line up.
    icon->setFixedSize(18, 18);
    const QIcon appIcon = AppIcon::forApp(browser.id);
    if (!appIcon.isNull())
        icon->setPixmap(appIcon.pixmap(QSize(18, 18), devicePixelRatioF()));
    line->addWidget(icon, 0, Qt::AlignVCenter);
    line->addWidget(namedLabel(browser.name, row, QStringLiteral("name")), 0, Qt::AlignVCenter);
    line->addStretch(1);
    QLabel *status = namedLabel(Automation::describe(browser.status), row, QStringLiteral("status"));
    FormStyle::makeSecondary(status);
    line->addWidget(status, 0, Qt::AlignVCenter);

    const AdvancedTexts::BrowserAction action = AdvancedTexts::browserAction(browser);
    if (action != AdvancedTexts::BrowserAction::none) {
        auto *button = new QPushButton(AdvancedTexts::actionTitle(action), row);
        button->setObjectName(QStringLiteral("action"));
        // "Open" alone does not say what opens, in a list of browsers.
        button->setAccessibleName(AdvancedTexts::actionTitle(action) + QLatin1Char(' ') + browser.name);
        line->addWidget(button, 0, Qt::AlignVCenter);
        // Copied, because the browser is a reference into a list that may have been replaced by
        // the time the button is clicked.
        const QString id = browser.id;
        const QString path = browser.path;
        connect(button, &QPushButton::clicked, this, [this, action, id, path] {
            // No case redraws the row itself. After an answer is given, the new status shows once
            // browsersChanged leads to drawBrowsers().
            switch (action) {
            case AdvancedTexts::BrowserAction::allow:
                m_permissions.requestBrowser(id);
                break;
            case AdvancedTexts::BrowserAction::refuse:
                m_permissions.refuseBrowser(id);
                break;
            case AdvancedTexts::BrowserAction::open:
                // The row keeps "Not running" until the next refresh.
                launcher().startApplication(path, this);
                break;
            case AdvancedTexts::BrowserAction::none:
                break;
            }
        });
    }
    const QString restart = AdvancedTexts::restartLine(browser);
    if (!restart.isEmpty()) {
        QLabel *note = FormStyle::caption(restart, row);
        note->setObjectName(QStringLiteral("restart"));
        // The icon's 18 plus the line's spacing of 8 makes 26, so the note starts under the
        // browser's name.
        note->setContentsMargins(26, 0, 0, 0);
        lines->addWidget(note);
    }
    return row;
}

void AdvancedPane::drawBrowsers()
{
    // Emptied first, or each redraw would add the whole list below the old one.
    clear(m_browserRows);
    const QList<Permissions::BrowserInfo> &browsers = m_staged ? *m_staged : m_permissions.browsers();
    m_noBrowsers->setVisible(browsers.isEmpty());
    for (const Permissions::BrowserInfo &browser : browsers)
        m_browserRows->addWidget(browserRow(browser));
}

void AdvancedPane::drawRules()
{
    clear(m_ruleRows);
    const QList<LearnedRule> &rules = m_learned.rules();
    m_ruleCount->setText(QString::number(rules.size()));
    const QFont font = monospaced(captionFont());
    for (const LearnedRule &rule : rules) {
        QLabel *line = namedLabel(AdvancedTexts::ruleLine(rule), this, QStringLiteral("rule"));
        line->setFont(font);
        // A rule may carry many words and has to be readable in full, so it wraps where an event's
        // detail is cut.
        line->setWordWrap(true);
        FormStyle::makeSecondary(line);
        m_ruleRows->addWidget(line);
    }
    // Goes grey with the last rule, including right after a reset, when rulesChanged leads back
    // here.
    m_reset->setEnabled(!rules.isEmpty());
}

void AdvancedPane::drawEvents()
{
    clear(m_eventRows);
    const QList<DebugEvent> events = m_model.debugEvents();
    m_noEvents->setVisible(events.isEmpty());
    const QFont caption = captionFont();
    QFont digits = monospaced(caption);
    // One column for every time, as wide as a late two-digit hour in the user's locale.
    const int timeWidth
        = QFontMetrics(digits).horizontalAdvance(Fmt::time(QDateTime(QDate(2026, 1, 1), QTime(22, 58))));
    // first() must not be asked for more than the list holds, hence the smaller of the two
    // numbers. The rows are taken from the front of the list, in the model's order.
    for (const DebugEvent &event : events.first(std::min<qsizetype>(events.size(), AdvancedTexts::shownEvents))) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("event"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);

        QLabel *time = namedLabel(Fmt::time(event.time), row, QStringLiteral("time"));
        time->setFont(digits);
        // A minimum, not a fixed width: a time wider than the sample widens its own row instead of
        // being cut.
        time->setMinimumWidth(timeWidth);
        // Right-aligned so that a one-digit hour still lines its minutes up with those of a
        // two-digit hour.
        time->setAlignment(Qt::AlignRight | Qt::AlignTop);
        FormStyle::makeSecondary(time);
        line->addWidget(time, 0, Qt::AlignTop);

        auto *what = new QVBoxLayout;
        what->setContentsMargins(0, 0, 0, 0);
        what->setSpacing(0);
        QLabel *app = namedLabel(event.app, row, QStringLiteral("app"));
        app->setFont(captionFont(QFont::Medium));
        what->addWidget(app);
        // An event without a detail gets no second label, so its row stays one line high.
        if (!event.detail.isEmpty()) {
            auto *detail = new ElidedLabel(event.detail, row);
            detail->setObjectName(QStringLiteral("detail"));
            detail->setTextFormat(Qt::PlainText);
            detail->setFont(caption);
            // The layout disregards the full text width and gives the label whatever is left, and
            // paintEvent() cuts the text to that.
            detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            FormStyle::makeSecondary(detail);
            what->addWidget(detail);
        }
        // The stretch gives all spare width to this middle column, which pushes the verdict to the
        // right edge.
        line->addLayout(what, 1);

        QLabel *verdict = namedLabel(event.verdict, row, QStringLiteral("verdict"));
        verdict->setFont(caption);
        // Either the alarm style or the secondary look, never both, so the two cannot compete over
        // the text colour.
        if (AdvancedTexts::isAlarming(event.verdict))
            verdict->setStyleSheet(QString::fromLatin1(alarmStyle));
        else
            FormStyle::makeSecondary(verdict);
        line->addWidget(verdict, 0, Qt::AlignTop);
        m_eventRows->addWidget(row);
    }
}
