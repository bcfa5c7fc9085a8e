#include "settings/AppListEditor.h"

#include "companion/views/AppIcon.h"
#include "companion/views/FileDialogs.h"
#include "companion/views/Symbol.h"
#include "platform/DesktopEntries.h"
#include "platform/ForeignFile.h"
#include "platform/OpenApplications.h"
#include "sensing/ActivityWatcher.h"
#include "settings/FormGroup.h"
#include "settings/FormStyle.h"
#include "settings/ListEdits.h"
#include "settings/RuleOrder.h"
#include "settings/SettingsFacilities.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHash>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int listIconSide = 18;

// The chooser's file list with each desktop entry shown by its application's name.
class EntryNames : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == 0) {
            const QString path = QIdentityProxyModel::data(index, QFileSystemModel::FilePathRole).toString();
            if (path.endsWith(QStringLiteral(".desktop"))) {
                auto kept = m_names.constFind(path);
                if (kept == m_names.constEnd())
                    kept = m_names.insert(path, AppListEditor::chooserName(path));
                if (!kept->isEmpty())
                    return *kept;
            }
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    mutable QHash<QString, QString> m_names;
};

// Paints the application's icon into its label, or the placeholder; true when the icon was
// put off (the helper's budget of this turn was spent) and is to be asked for again.
bool paintIcon(QLabel *label, const QString &appId)
{
    QWidget *parent = label->parentWidget();
    const qreal ratio = parent->devicePixelRatioF();
    bool putOff = false;
    const QIcon icon = AppIcon::forApp(appId, &putOff);
    if (!icon.isNull()) {
        label->setPixmap(icon.pixmap(QSize(listIconSide, listIconSide), ratio));
        label->setProperty("placeholder", false);
    } else {
        // Not installed (or no icon): a dashed placeholder, in the quiet colour.
        const QPalette palette = parent->palette();
        const QColor text = palette.color(QPalette::WindowText);
        const QColor ground = palette.color(QPalette::Window);
        const QColor quiet(
            (text.red() + ground.red()) / 2, (text.green() + ground.green()) / 2, (text.blue() + ground.blue()) / 2);
        label->setPixmap(Symbol::pixmap(QStringLiteral("app.dashed"), 13, quiet, ratio));
        label->setProperty("placeholder", true);
    }
    label->setProperty("putOff", putOff);
    return putOff;
}

QLabel *iconLabel(const QString &appId, QWidget *parent, bool *putOff)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("appIcon"));
    label->setFixedSize(listIconSide, listIconSide);
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("appId", appId);
    if (paintIcon(label, appId))
        *putOff = true;
    return label;
}

} // namespace

AppListEditor::AppListEditor(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *rows = new QWidget(this);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    layout->addWidget(rows);

    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("addApp"));
    m_add->setText(QStringLiteral("Add app…"));
    m_add->setPopupMode(QToolButton::InstantPopup);
    m_add->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_menu = new QMenu(m_add);
    m_menu->setAccessibleName(QStringLiteral("Add app"));
    m_add->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &AppListEditor::rebuildMenu);
    layout->addWidget(m_add, 0, Qt::AlignLeft);
    m_notAdded = FormStyle::caption(QString(), this);
    m_notAdded->setObjectName(QStringLiteral("notAdded"));
    m_notAdded->setWordWrap(true);
    m_notAdded->hide();
    layout->addWidget(m_notAdded);
}

void AppListEditor::setListName(const QString &name)
{
    m_add->setAccessibleName(QStringLiteral("Add app to ") + name.toLower());
}

void AppListEditor::setRules(const AppRuleList &rules)
{
    if (rules == m_rules && m_rows->count() == rules.size())
        return;
    m_rules = rules;
    redraw();
}

void AppListEditor::rebuildMenu()
{
    m_menu->clear();
    const AppRuleList offered = ListEdits::candidates(
        SettingsFacilities::openApplications().list(), m_rules, QString::fromLatin1(ActivityWatcher::ownAppId));
    for (const AppRule &rule : offered) {
        QAction *action = m_menu->addAction(rule.name);
        const QIcon icon = AppIcon::forApp(rule.bundleID);
        if (!icon.isNull())
            action->setIcon(icon);
        // Names come from other programs: an ampersand is shown, not taken as a shortcut mark.
        action->setText(QString(rule.name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        connect(action, &QAction::triggered, this, [this, rule] { append(rule); });
    }
    if (!offered.isEmpty())
        m_menu->addSeparator();
    QAction *choose = m_menu->addAction(QStringLiteral("Choose from Applications…"));
    connect(choose, &QAction::triggered, this, &AppListEditor::choose);
}

void AppListEditor::addDesktopFiles(const QStringList &paths)
{
    // The applications folders are read already, off the main thread. Files from elsewhere are
    // read now, all of them on one thread with one time limit, and the list changes when they
    // are in: the main thread never waits for them.
    const QStringList folders = DesktopEntries::searchFolders();
    DesktopEntries entries;
    QStringList elsewhere;
    for (const QString &path : paths) {
        if (path.endsWith(QStringLiteral(".desktop")) && ListEdits::desktopIdFor(path, folders).isEmpty()
            && !entries.entryAt(path))
            elsewhere << path;
    }
    if (elsewhere.isEmpty()) {
        addChosen(paths, {});
        return;
    }
    ForeignFile::readAll(elsewhere, DesktopEntries::maxFileBytes, chosenFilesWaitMs, this,
        [this, paths, elsewhere](const QList<std::optional<QByteArray>> &files) {
            QHash<QString, QByteArray> read;
            for (qsizetype i = 0; i < files.size(); ++i) {
                if (files.at(i))
                    read.insert(elsewhere.at(i), *files.at(i));
            }
            addChosen(paths, read);
        });
}

QString AppListEditor::notAddedText(const QString &fileName)
{
    return QStringLiteral("Couldn't add “") + fileName
        + QStringLiteral("”: its desktop file could not be read as an application.");
}

void AppListEditor::addChosen(const QStringList &paths, const QHash<QString, QByteArray> &elsewhere)
{
    const QStringList folders = DesktopEntries::searchFolders();
    const QString locale = DesktopEntries::messagesLocale();
    DesktopEntries entries;
    // Each file chosen that gave no application is named, so none goes without a word.
    QStringList notAdded;
    const auto done = qScopeGuard([this, &notAdded] {
        m_notAdded->setText(notAdded.join(QLatin1Char('\n')));
        m_notAdded->setVisible(!notAdded.isEmpty());
    });
    for (const QString &path : paths) {
        QString id = ListEdits::desktopIdFor(path, folders);
        if (id.isEmpty() && path.endsWith(QStringLiteral(".desktop")))
            id = QFileInfo(path).completeBaseName();
        if (id.isEmpty())
            continue;
        // A file in the folders that the reading left out is a hidden or masked one, or no
        // application: its id's entry stands.
        std::optional<DesktopEntry> entry = entries.entryAt(path);
        if (!entry && !ListEdits::desktopIdFor(path, folders).isEmpty())
            entry = entries.entry(id);
        else if (!entry && elsewhere.contains(path))
            entry = DesktopEntries::parse(elsewhere.value(path), id, locale);
        // Not an application, a hidden (deleted) one, or a file that was refused or did not answer
        // in time.
        if (!entry || entry->id.isEmpty()) {
            notAdded << notAddedText(QFileInfo(path).fileName());
            continue;
        }
        id = entry->id;
        if (std::any_of(m_rules.cbegin(), m_rules.cend(), [&](const AppRule &rule) { return rule.bundleID == id; }))
            continue;
        append({ id, entry->name.isEmpty() ? id : entry->name });
    }
}

void AppListEditor::append(const AppRule &rule)
{
    setRules(m_rules + AppRuleList { rule });
    emit rulesEdited(m_rules);
}

void AppListEditor::remove(const QString &appId)
{
    setRules(ListEdits::removeApp(m_rules, appId));
    emit rulesEdited(m_rules);
}

QString AppListEditor::chooserName(const QString &path)
{
    // From the reading of the applications folders: the dialog's rows open no file.
    const std::optional<DesktopEntry> entry = DesktopEntries().entryAt(path);
    return entry ? entry->name : QString();
}

QStringList AppListEditor::chooserFolders()
{
    // The system's folders hold the installed applications; the user's own folder mostly holds
    // a few overrides, so it is only the last resort.
    QStringList folders = DesktopEntries::searchFolders();
    if (!folders.isEmpty())
        folders.move(0, folders.size() - 1);
    return folders;
}

void AppListEditor::choose()
{
    // Qt's own dialog: it takes a proxy model, so the entries show by name.
    FileDialogs::open(
        this, [folders = chooserFolders()] { return folders; },
        [this](const QString &start) {
            auto *dialog = new QFileDialog(this, QString(), start, QStringLiteral("Applications (*.desktop)"));
            dialog->setFileMode(QFileDialog::ExistingFiles);
            dialog->setProxyModel(new EntryNames(dialog));
            return dialog;
        },
        [this](const QStringList &chosen) {
            if (!chosen.isEmpty())
                addDesktopFiles(chosen);
        });
}

void AppListEditor::redraw()
{
    // The old rows go later: the remove button that asked for this redraw is still in its click.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    // Shown by name; the list handed back keeps its own order.
    const AppRuleList shown = RuleOrder::sorted(m_rules);
    bool putOff = false;
    QList<QWidget *> removes;
    for (const AppRule &rule : shown) {
        auto *row = new QWidget(m_rows->parentWidget());
        row->setObjectName(QStringLiteral("appRow"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(iconLabel(rule.bundleID, row, &putOff));
        auto *name = new QLabel(rule.name, row);
        name->setObjectName(QStringLiteral("name"));
        name->setTextFormat(Qt::PlainText);
        layout->addWidget(name);
        layout->addStretch(1);
        QToolButton *remove = FormGroup::removeButton(rule.name, row);
        const QString id = rule.bundleID;
        connect(remove, &QToolButton::clicked, this, [this, id] { this->remove(id); });
        layout->addWidget(remove);
        m_rows->addWidget(row);
        removes << remove;
    }
    // Tab goes down the list, then to "Add app…" under it.
    FormGroup::chainBefore(removes, m_add);
    if (putOff)
        QTimer::singleShot(AppIcon::retryAfterMs(), this, &AppListEditor::paintPutOffIcons);
}

void AppListEditor::paintPutOffIcons()
{
    // A later turn, after the event loop ran a while: the helper has gone on with the file it
    // had, so each turn draws more, and the icons still put off ask for one more.
    bool putOff = false;
    for (QLabel *label : findChildren<QLabel *>(QStringLiteral("appIcon"))) {
        if (label->property("putOff").toBool() && paintIcon(label, label->property("appId").toString()))
            putOff = true;
    }
    if (putOff)
        QTimer::singleShot(AppIcon::retryAfterMs(), this, &AppListEditor::paintPutOffIcons);
}
