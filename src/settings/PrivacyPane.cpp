/*
 * Builds the privacy pane, which tells what is watched and what is kept, and runs the actions on
 * the stored data. Its switches write straight to the settings store, while the worded rows are
 * worked out again by refreshScope and refreshCounts whenever a signal says their sources changed.
 * Export runs from exportData to exportTo, and clearing from askToClear to clearActivity, so the
 * question to the user stays apart from the work. Each question, and the opening of the folder,
 * first looks for a replacement in the shared hooks and uses the real desktop dialog only when
 * none is set.
 */
#include "settings/PrivacyPane.h"

#include "companion/views/FileDialogs.h"
#include "companion/views/SpokenText.h"
#include "engine/AppModel.h"
#include "engine/Fmt.h"
#include "platform/XdgFolders.h"
#include "sensing/LearnedRules.h"
#include "settings/DataExport.h"
#include "settings/FormGroup.h"
#include "settings/FormStyle.h"
#include "settings/PaneHeader.h"
#include "settings/SettingSwitch.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"
#include "storage/Storage.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>

namespace PrivacyTexts {

// Lists the times of looking, starting with the focus session, which is always there. With work
// hours and break coach both on, the middle reads "while a focus session is running, during the
// work hours you set and during breaks (break coach)"; with both off, only the first part is left.
QString lookingScope(bool workHours, bool breakCoach)
{
    QStringList when { QStringLiteral("while a focus session is running") };
    if (workHours)
        when << QStringLiteral("during the work hours you set");
    if (breakCoach)
        when << QStringLiteral("during breaks (break coach)");
    // The last entry is set aside and the ones before it are joined by commas, so "and" comes just
    // once. With two entries the joined part is a single one and no comma appears.
    QString scope = when.last();
    if (when.size() > 1)
        scope = when.mid(0, when.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + scope;
    return QStringLiteral("ZU! only looks ") + scope + QStringLiteral(", and everything stays on this computer.");
}

QString foregroundApp(bool workHours)
{
    return workHours ? QStringLiteral("During sessions and work hours") : QStringLiteral("During sessions");
}

// The four numbers share one type, so a swapped pair would compile and show wrong counts: keep the
// order days, jar, rules, plan.
QString storedCounts(qsizetype days, qsizetype jarItems, qsizetype learnedRules, qsizetype planItems)
{
    return Fmt::count(days, u"day", u"days") + QStringLiteral(" of stats · ")
        + Fmt::count(jarItems, u"jar item", u"jar items") + QStringLiteral(" · ")
        + Fmt::count(learnedRules, u"learned rule", u"learned rules") + QStringLiteral(" · ")
        + Fmt::count(planItems, u"plan item", u"plan items");
}

} // namespace PrivacyTexts

namespace {

// Replacements for the save dialog, the file manager and the clear question. An empty one means
// the real thing is used.
struct Hooks
{
    PrivacyPane::SaveChooser save;
    PrivacyPane::FolderOpener open;
    PrivacyPane::Confirm confirm;
};

// Made at the first call and shared by every privacy pane in the process, so a hook stays in force
// until another is set.
Hooks &hooks()
{
    static Hooks instance;
    return instance;
}

// Only prepares the dialog and returns it unshown; FileDialogs::open, which calls this through a
// lambda, takes it from there.
QFileDialog *saveDialog(QWidget *parent, const QString &start, const QString &proposedName)
{
    auto *dialog = new QFileDialog(parent, QStringLiteral("Export local data"), start);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
    // Added when the typed name has no extension: "backup" becomes "backup.json".
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->selectFile(proposedName);
    dialog->setWindowModality(Qt::ApplicationModal);
    return dialog;
}

void openFolder(const QString &folder)
{
    if (hooks().open) {
        hooks().open(folder);
        return;
    }
    // The desktop's file manager, through its URL handler; nothing to do when it has none.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// Blocks until the user has answered, in an event loop of its own, so timers and signals still run
// while the question is open.
bool confirmClear(QWidget *parent)
{
    if (hooks().confirm)
        return hooks().confirm(parent);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Clear all activity history?"),
        QStringLiteral("Clear all activity history?"), QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(
        QStringLiteral("Deletes daily stats, recent tasks, learned rules, plans and breadcrumbs. The jar stays."));
    QPushButton *clear = box.addButton(QStringLiteral("Clear history"), QMessageBox::DestructiveRole);
    // Return on the freshly opened box cancels, so deleting takes a deliberate choice.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // Only the destructive button counts as yes. Escape or closing the window counts as Cancel and
    // gives false.
    return box.clickedButton() == clear;
}

// A row of a title and, at the far edge, its value in the secondary style. A long value takes
// the rest of the row and wraps there.
QLabel *valueRow(QVBoxLayout *rows, const QString &title, const QString &value, bool wraps = false)
{
    // The new widgets belong to the section's box, so the layout passed in must already be
    // installed on a widget.
    QWidget *box = rows->parentWidget();
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 2, 0, 2);
    QLabel *name = FormStyle::plainLabel(title, box);
    line->addWidget(name);
    if (!wraps)
        line->addStretch(1);
    QLabel *shown = FormStyle::plainLabel(value, box);
    shown->setWordWrap(wraps);
    shown->setAccessibleName(title);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FormStyle::makeSecondary(shown);
    name->setBuddy(shown);
    // A short value is pushed to the edge by the stretch before it. A wrapping one has no such
    // stretch and takes the spare width itself, or it would wrap too early.
    line->addWidget(shown, wraps ? 1 : 0);
    rows->addLayout(line);
    return shown;
}

// Red in a light and a dark theme alike.
const QColor warning(0xd7, 0x26, 0x1e);

} // namespace

// The setters are static and change the shared hooks, not one pane. Passing an empty function
// brings the real dialog back.
void PrivacyPane::setSaveChooser(SaveChooser chooser)
{
    hooks().save = std::move(chooser);
}

void PrivacyPane::setFolderOpener(FolderOpener opener)
{
    hooks().open = std::move(opener);
}

void PrivacyPane::setConfirm(Confirm confirm)
{
    hooks().confirm = std::move(confirm);
}

PrivacyPane::PrivacyPane(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("privacyPane"));
    SettingsStore &store = model.settings();
    QWidget *form = nullptr;
    QVBoxLayout *column = FormGroup::fill(this, &form);

    // The paragraph starts empty; refreshScope fills it at the end of the constructor, as it does
    // the foreground row's value.
    m_header = new PaneHeader(QStringLiteral("Nosy. Not creepy."), QString(), form);
    // Before the form's closing stretch.
    column->insertWidget(column->count() - 1, m_header);

    QVBoxLayout *rows = FormGroup::section(column, QStringLiteral("What I look at"));
    QWidget *box = rows->parentWidget();
    m_foreground = valueRow(rows, QStringLiteral("Foreground app"), QString());
    m_windowTitles = SettingSwitch::bind(store, &SettingsStore::trackWindowTitles, &SettingsStore::setTrackWindowTitles,
        &SettingsStore::trackWindowTitlesChanged, QStringLiteral("Window title"),
        QStringLiteral("Spots things like “YouTube” in a tab title and lets me take you back to the right window. "
                       "Needs an X11 session."),
        box);
    rows->addWidget(m_windowTitles);
    m_browserDomains
        = SettingSwitch::bind(store, &SettingsStore::trackBrowserDomains, &SettingsStore::setTrackBrowserDomains,
            &SettingsStore::trackBrowserDomainsChanged, QStringLiteral("Browser domain"),
            QStringLiteral("Only the domain (reddit.com), never the full address or page content. Each browser asks "
                           "first."),
            box);
    rows->addWidget(m_browserDomains);
    valueRow(rows, QStringLiteral("Keystrokes"), QStringLiteral("Never"));
    valueRow(rows, QStringLiteral("Screenshots"), QStringLiteral("Never"));

    rows = FormGroup::section(column, QStringLiteral("What I keep"));
    // Each section has its own box, so this must be read again before more controls are made, or
    // they would get the first section's box as parent.
    box = rows->parentWidget();
    m_keepHistory = SettingSwitch::bind(store, &SettingsStore::keepHistory, &SettingsStore::setKeepHistory,
        &SettingsStore::keepHistoryChanged, QStringLiteral("Keep daily history"),
        QStringLiteral("Totals and app/site names only. No titles, no URLs. Off = today's stats live in memory only."),
        box);
    rows->addWidget(m_keepHistory);
    // Zy has no AI mode: nothing of the user's goes to one.
    valueRow(rows, QStringLiteral("AI mode"), QStringLiteral("Off"));
    // The counts line can be longer than the row is wide.
    m_stored = valueRow(rows, QStringLiteral("Stored right now"), QString(), true);

    auto *buttons = new QHBoxLayout;
    m_folder = new QPushButton(QStringLiteral("Show data folder"), box);
    m_export = new QPushButton(QStringLiteral("Export local data…"), box);
    m_clear = new QPushButton(QStringLiteral("Clear activity history"), box);
    // Starts from the button's own palette and changes just the text colour, so the theme's other
    // colours stay.
    QPalette destructive = m_clear->palette();
    destructive.setColor(QPalette::ButtonText, warning);
    m_clear->setPalette(destructive);
    buttons->addWidget(m_folder);
    buttons->addWidget(m_export);
    buttons->addStretch(1);
    buttons->addWidget(m_clear);
    rows->addLayout(buttons);
    m_exportMessage = FormStyle::caption(QString(), box);
    m_exportMessage->setObjectName(QStringLiteral("exportMessage"));
    // QColor::name gives the hex form, here "#d7261e", which a style sheet accepts.
    m_exportMessage->setStyleSheet(QStringLiteral("color: %1;").arg(warning.name()));
    m_exportMessage->hide();
    rows->addWidget(m_exportMessage);

    connect(m_folder, &QPushButton::clicked, this, [] { openFolder(Storage::directory()); });
    connect(m_export, &QPushButton::clicked, this, &PrivacyPane::exportData);
    connect(m_clear, &QPushButton::clicked, this, &PrivacyPane::askToClear);

    // The signal carries the key of the setting that changed. Only these two enter the texts, so
    // the strings must match the keys the store announces.
    connect(&store, &SettingsStore::settingChanged, this, [this](const QString &key) {
        if (key == QLatin1String("workHours") || key == QLatin1String("breakCoach"))
            refreshScope();
    });
    connect(&model.history(), &HistoryStore::fileChanged, this, &PrivacyPane::refreshCounts);
    connect(&model.jar(), &JarStore::itemsChanged, this, &PrivacyPane::refreshCounts);
    connect(&model.learned(), &LearnedRules::rulesChanged, this, &PrivacyPane::refreshCounts);
    connect(&model.plan(), &PlanStore::fileChanged, this, &PrivacyPane::refreshCounts);
    // The connections report later changes only, so both texts are filled once by hand.
    refreshScope();
    refreshCounts();
}

QString PrivacyPane::lookingScope() const
{
    const SettingsStore &store = m_model.settings();
    return PrivacyTexts::lookingScope(store.workHours(), store.breakCoach());
}

void PrivacyPane::refreshScope()
{
    m_header->text()->setText(lookingScope());
    m_foreground->setText(PrivacyTexts::foregroundApp(m_model.settings().workHours()));
}

// Counts all four stores again whichever one changed, so the line never mixes old and new numbers.
void PrivacyPane::refreshCounts()
{
    m_stored->setText(PrivacyTexts::storedCounts(m_model.history().file().days.size(), m_model.jar().items().size(),
        m_model.learned().rules().size(), m_model.plan().file().items.size()));
    speakAs(m_stored, m_stored->text());
}

// A hook answers at once, while the dialog answers later through its callback. Both end in
// exportTo, and a cancelled dialog does too: value(0) of an empty list is an empty path.
void PrivacyPane::exportData()
{
    if (hooks().save) {
        exportTo(hooks().save(this, DataExport::proposedName));
        return;
    }
    // The dialog opens once the home folder answered (else at the root), and this returns at once.
    // The home's path is known without the disk: only its answer is waited for.
    FileDialogs::open(
        this, [home = XdgFolders::home()] { return QStringList { home }; },
        [this](const QString &start) { return saveDialog(this, start, DataExport::proposedName); },
        [this](const QStringList &chosen) { exportTo(chosen.value(0)); }, exportAnswerMs);
}

void PrivacyPane::exportTo(const QString &path)
{
    // No path means the user cancelled: nothing is written, and a message from an earlier failure
    // stays as it was.
    if (path.isEmpty())
        return;
    // Read only now that the user has chosen, so the copy is what the stores hold at this moment.
    const QJsonObject document = DataExport::document(
        m_model.clock().now(), m_model.history(), m_model.jar(), m_model.learned(), m_model.plan());
    const std::optional<QString> failure = DataExport::write(path, DataExport::encode(document));
    // An empty optional is success. It takes away an earlier failure message, and nothing is shown
    // in its place.
    if (!failure) {
        m_exportMessage->clear();
        m_exportMessage->hide();
        return;
    }
    // Names the file without its folders, to keep the message short.
    m_exportMessage->setText(QStringLiteral("Couldn't save “") + QFileInfo(path).fileName() + QStringLiteral("”: ")
        + *failure + QStringLiteral(". Nothing was exported."));
    m_exportMessage->show();
}

void PrivacyPane::askToClear()
{
    if (confirmClear(this))
        clearActivity();
}

// Asks nothing, so a caller must have the user's consent already. The jar is left alone, as the
// question promises.
void PrivacyPane::clearActivity()
{
    m_model.history().clear();
    m_model.learned().setRules({});
    // The rules are emptied in memory first, so a file written during setRules is deleted here as
    // well.
    Storage::deleteFile(QStringLiteral("learned.json"));
    m_model.plan().clear();
}
