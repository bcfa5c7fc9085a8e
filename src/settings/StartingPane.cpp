/*
 * Builds the settings column for ways to start a session: a preset picker, rows of switches tied
 * to the settings store, and a block of ready-made links with copy buttons. The constructor does
 * all the wiring; afterwards the store's signals keep the capture description and the link block's
 * visibility current. One index ties the link rows together: position i in links() gives the text
 * shown, the button at i in m_copyButtons, and what copy(i) puts on the clipboard. The switches
 * are kept by key so that switchFor() can find them again.
 */
#include "settings/StartingPane.h"

#include "companion/views/Fonts.h"
#include "settings/FormStyle.h"
#include "settings/PaneHeader.h"
#include "settings/PresetPicker.h"
#include "settings/SettingSwitch.h"
#include "storage/SettingsStore.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

// The store is held by reference and not owned. Widgets made here get the pane or one of its
// children as parent, so they need no destructor of their own.
StartingPane::StartingPane(SettingsStore &settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(18);

    column->addWidget(new PaneHeader(QStringLiteral("Ways to start"),
        QStringLiteral("Out of the box ZU! is simple: type a task, pick a time, go. Everything here is optional, so "
                       "switch on only what helps."),
        this));
    QVBoxLayout *form = FormStyle::groupedSection(column, QString(), this);
    m_preset = new PresetPicker(settings, this);
    form->addWidget(m_preset);

    // Captures `form` by reference, so a row lands in whichever section was assigned last.
    // Reassign `form` before adding the rows of a new section. The key serves twice, as the row's
    // object name and as the name switchFor() looks up.
    auto add = [&](const QString &key, SettingSwitch::Getter get, SettingSwitch::Setter set,
                   SettingSwitch::Signal changed, const QString &title, const QString &description) {
        SettingSwitch *row = SettingSwitch::bind(settings, get, set, changed, title, description, this);
        row->setObjectName(key);
        m_switches.append({ key, row });
        form->addWidget(row);
        return row;
    };

    form = FormStyle::groupedSection(column, tr("Starting a session"), this);
    add(QStringLiteral("justGo"), &SettingsStore::justGo, &SettingsStore::setStoredJustGo,
        &SettingsStore::storedJustGoChanged, tr("Just go"),
        tr("A button that starts an open timer straight away. You name the session when you stop, and I'll "
           "suggest a name from where the time went."));
    add(QStringLiteral("guessTask"), &SettingsStore::guessTask, &SettingsStore::setStoredGuessTask,
        &SettingsStore::storedGuessTaskChanged, tr("Guess the task from my screen"),
        tr("Reads the project from code editor titles, the document name, or the GitHub repo, and matches "
           "your recent tasks. One click to start."));
    add(QStringLiteral("askFirstStep"), &SettingsStore::askFirstStep, &SettingsStore::setStoredAskFirstStep,
        &SettingsStore::storedAskFirstStepChanged, tr("Ask for the first tiny step"),
        tr("An optional second field: “what's the first two-minute step?”. Vague tasks are where drifting "
           "starts."));
    add(QStringLiteral("dailyPlan"), &SettingsStore::dailyPlan, &SettingsStore::setStoredDailyPlan,
        &SettingsStore::storedDailyPlanChanged, tr("Plan the day"),
        tr("List today's few things with rough estimates. Sessions pick up the next one, and you see planned "
           "vs. actual time."));
    // This row is kept in a variable because its description names the capture shortcut and has to
    // be rewritten when that changes.
    SettingSwitch *capture = add(QStringLiteral("captureStarts"), &SettingsStore::captureStarts,
        &SettingsStore::setStoredCaptureStarts, &SettingsStore::storedCaptureStartsChanged,
        tr("Quick capture can start a session"), captureDescription(settings.captureShortcut()));
    // The row is the connection's receiver, so the lambda cannot run once the row is gone. It
    // reads the shortcut afresh from the store each time.
    connect(&settings, &SettingsStore::shortcutsChanged, capture,
        [this, capture] { capture->setDescription(captureDescription(m_settings.captureShortcut())); });

    form = FormStyle::groupedSection(column, tr("Other apps"), this);
    SettingSwitch *automation = add(QStringLiteral("allowAutomation"), &SettingsStore::allowAutomation,
        &SettingsStore::setStoredAllowAutomation, &SettingsStore::storedAllowAutomationChanged,
        tr("Shortcuts and zy:// links"),
        tr("Lets scripts, launchers or a Stream Deck start sessions, breaks and jar notes. Off means links and "
           "actions are ignored."));
    Q_UNUSED(automation);

    m_linkBlock = new QWidget(this);
    auto *block = new QVBoxLayout(m_linkBlock);
    block->setContentsMargins(0, 4, 0, 0);
    block->setSpacing(8);
    // The family comes from the system's fixed-width font and just the size from the UI font, so
    // the links line up with the text around them.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(Fonts::ui(10.5).pointSizeF());
    for (int i = 0; i < links().size(); ++i) {
        const Link &link = links().at(i);
        auto *row = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *url = new QLabel(link.url, m_linkBlock);
        // Without this QLabel would decide for itself whether the string is rich text; the link
        // must show exactly as it will be copied.
        url->setTextFormat(Qt::PlainText);
        url->setFont(mono);
        url->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        texts->addWidget(url);
        texts->addWidget(FormStyle::caption(link.label, m_linkBlock));
        row->addLayout(texts);
        row->addStretch(1);
        auto *button = new QPushButton(tr("Copy"), m_linkBlock);
        button->setObjectName(QStringLiteral("copy-") + link.url);
        // Heard with the link it copies and what the link does: five buttons read alike otherwise.
        button->setAccessibleName(tr("Copy") + QLatin1Char(' ') + link.url);
        button->setAccessibleDescription(link.label);
        // Captures the row number and not the link: copy() looks the link up again, and needs the
        // number to relabel the buttons.
        connect(button, &QPushButton::clicked, this, [this, i] { copy(i); });
        // Appended in table order, which is what lets copyButton(row) and copy() use a row of
        // links() as an index here.
        m_copyButtons.append(button);
        row->addWidget(button);
        block->addLayout(row);
    }
    block->addWidget(FormStyle::caption(
        tr("In a terminal, run zy --help to find “zy start”, “zy go”, “zy break”, “zy stop” and “zy jar”."),
        m_linkBlock));
    form->addWidget(m_linkBlock);
    // Set by hand once, because the signal connected next reports later changes and not the
    // present value.
    m_linkBlock->setVisible(settings.allowAutomation());
    connect(&settings, &SettingsStore::storedAllowAutomationChanged, m_linkBlock, &QWidget::setVisible);

    column->addStretch(1);
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Spaces inside a link are percent-encoded: “Budget%20bug” stands for the task “Budget
// bug”.
const QList<StartingPane::Link> &StartingPane::links()
{
    static const QList<Link> table {
        { QStringLiteral("zy://start?task=Budget%20bug&minutes=45"),
            QStringLiteral("Start a task (minutes optional)") },
        { QStringLiteral("zy://go"), QStringLiteral("Just go") },
        { QStringLiteral("zy://break"), QStringLiteral("Take a break") },
        { QStringLiteral("zy://stop"), QStringLiteral("End the session or break") },
        { QStringLiteral("zy://jar?text=Check%20the%20Pi%20board"), QStringLiteral("Throw a thought in the jar") },
    };
    return table;
}

// Joined from separately translated pieces, so the first ends with a space and the last begins
// with one. Without a shortcut it reads “When nothing is running, quick capture starts a
// session…”.
QString StartingPane::captureDescription(const std::optional<KeyCombo> &shortcut)
{
    const QString keys = shortcut ? shortcut->display() : tr("quick capture");
    return tr("When nothing is running, ") + keys
        + tr(" starts a session instead of filling the jar. End with a number for minutes: “budget bug 45”. "
             "During a session it still goes in the jar.");
}

// Compares keys exactly, case included, and returns null for a key that no row was added under.
SettingSwitch *StartingPane::switchFor(const QString &key) const
{
    for (const auto &[name, row] : m_switches) {
        if (name == key)
            return row;
    }
    return nullptr;
}

// `row` must be a valid index into links(), since at() does not check it in a release build.
// Copying row 1 and then row 3 turns button 3 to “Copied” and button 1 back to “Copy”; the others
// are skipped.
void StartingPane::copy(int row)
{
    const QString url = links().at(row).url;
    // Replaces whatever the clipboard held with the link alone, as plain text.
    auto *data = new QMimeData;
    data->setText(url);
    // The clipboard takes ownership of the data here, so it must not be deleted or reused
    // afterwards.
    QGuiApplication::clipboard()->setMimeData(data);
    m_copied = url;
    for (int i = 0; i < m_copyButtons.size(); ++i) {
        QPushButton *button = m_copyButtons.at(i);
        const QString title = links().at(i).url == m_copied ? tr("Copied") : tr("Copy");
        if (button->text() == title)
            continue;
        button->setText(title);
        // The accessible name repeats the button's text along with the link, so it has to change
        // together with the text.
        button->setAccessibleName(title + QLatin1Char(' ') + links().at(i).url);
    }
}
