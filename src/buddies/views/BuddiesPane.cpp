/*
 * Builds the buddies settings form and keeps it in step with two sources. The switches and the
 * name field write to the settings store and follow its change signals, so a change made elsewhere
 * shows here too. The remembered list is rebuilt from the trust store whenever that reports a
 * change, and a row's "Forget" goes only to the store, whose signal then brings the rebuild.
 */
#include "buddies/views/BuddiesPane.h"

#include "buddies/BuddyTrustStore.h"
#include "engine/AppModel.h"
#include "settings/FormGroup.h"
#include "settings/FormStyle.h"
#include "settings/StoreBinding.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// A label on the leading side and its value on the trailing side.
void valueRow(QVBoxLayout *rows, const QString &label, const QString &value, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->addWidget(FormStyle::plainLabel(label, parent), 0, Qt::AlignTop);
    // Spare width is shared 1 to 3 between this gap and the value, so a long value wraps on the
    // trailing side instead of crowding the label.
    row->addStretch(1);
    QLabel *shown = FormStyle::plainLabel(value, parent);
    shown->setWordWrap(true);
    shown->setAlignment(Qt::AlignRight | Qt::AlignTop);
    FormStyle::makeSecondary(shown);
    row->addWidget(shown, 3);
    rows->addLayout(row);
}

} // namespace

QString BuddiesPane::addedDay(const QDate &date, const QLocale &locale)
{
    // The locale's long date without its weekday, the month abbreviated: "15 Dec 2026",
    // "Dec 15, 2026".
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Three or four d's are the weekday; one or two are the day number and must stay. "dddd, MMMM
    // d, yyyy" becomes "MMMM d, yyyy" here and "MMM d, yyyy" after the month is shortened.
    static const QRegularExpression weekday(QStringLiteral("d{3,4}[,.]?\\s*"));
    format.remove(weekday);
    format.replace(QRegularExpression(QStringLiteral("M{4}")), QStringLiteral("MMM"));
    // Removing a weekday from the end of a format can leave a space behind, which the trim takes
    // off.
    return locale.toString(date, format.trimmed());
}

BuddiesPane::BuddiesPane(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    SettingsStore &store = model.settings();
    // Set by fill; the parent of the widgets made below.
    QWidget *form = nullptr;
    QVBoxLayout *column = FormGroup::fill(this, &form);

    QVBoxLayout *rows = FormGroup::section(column, QString());
    m_enabled = FormGroup::switchRow(rows, QStringLiteral("buddiesEnabled"), QStringLiteral("Buddies on this network"),
        QStringLiteral("See friends' eyes while you work side by side, and poke each other when someone wanders. "
                       "Local network only: nothing goes to the internet."));
    StoreBinding::toggle(m_enabled, store, &SettingsStore::buddiesEnabled, &SettingsStore::setBuddiesEnabled,
        &SettingsStore::buddiesEnabledChanged);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(FormStyle::plainLabel(QStringLiteral("Your name"), form));
    m_name = new QLineEdit(form);
    m_name->setObjectName(QStringLiteral("buddyName"));
    m_name->setAccessibleName(QStringLiteral("Your name"));
    // Shows only while the field is empty, so the user sees the default name without it being
    // typed in for them.
    m_name->setPlaceholderText(store.defaultBuddyName());
    m_name->setText(store.buddyName());
    nameRow->addWidget(m_name, 1);
    rows->addLayout(nameRow);
    // Every keystroke is stored.
    connect(m_name, &QLineEdit::textChanged, &store, [&store](const QString &text) { store.setBuddyName(text); });
    // A keystroke comes back here through the store. The text is then already equal and is left
    // alone, since setText would move the cursor to the end. For a name set elsewhere, the blocker
    // keeps setText from sending it to the store a second time.
    connect(&store, &SettingsStore::buddyNameChanged, m_name, [this](const QString &name) {
        if (m_name->text() != name) {
            const QSignalBlocker quiet(m_name);
            m_name->setText(name);
        }
    });

    m_share = FormGroup::switchRow(rows, QStringLiteral("buddyShareTask"), QStringLiteral("Share what I'm working on"),
        QStringLiteral("Buddies also see your task, like \u201CFix the budget bug\u201D."));
    StoreBinding::toggle(m_share, store, &SettingsStore::buddyShareTask, &SettingsStore::setBuddyShareTask,
        &SettingsStore::buddyShareTaskChanged);

    m_open = new QPushButton(QStringLiteral("Open Buddies"), form);
    m_open->setObjectName(QStringLiteral("openBuddies"));
    // The signal connected below reports only later changes, so the state at opening is set by
    // hand.
    m_open->setEnabled(store.buddiesEnabled());
    rows->addWidget(m_open, 0, Qt::AlignLeft);
    connect(m_open, &QPushButton::clicked, this, &BuddiesPane::openBuddies);
    connect(&store, &SettingsStore::buddiesEnabledChanged, m_open, &QWidget::setEnabled);
    rows->addWidget(FormStyle::caption(
        QStringLiteral("One of you opens a room. The others pick it from the list and type the 4-digit code on the "
                       "host's screen. After that you're remembered, so next time it's one click."),
        form));

    QVBoxLayout *seen = FormGroup::section(column, QStringLiteral("What buddies see"));
    valueRow(seen, QStringLiteral("Shared"), QStringLiteral("Name, eye mood, focus or break, time left, times caught"),
        form);
    valueRow(seen, QStringLiteral("Never"), QStringLiteral("Apps, window titles, websites, your history or jar"), form);
    valueRow(seen, QStringLiteral("When"), QStringLiteral("Only while you're in a room. Leave, and it stops."), form);

    QVBoxLayout *remembered = FormGroup::section(column, QStringLiteral("Remembered buddies"));
    // The rows get a container of their own, so refreshRemembered can empty and refill it without
    // touching the rest of the form.
    m_remembered = new QWidget(form);
    auto *list = new QVBoxLayout(m_remembered);
    list->setContentsMargins(0, 0, 0, 0);
    remembered->addWidget(m_remembered);
    m_footer
        = FormStyle::caption(QStringLiteral("Forgetting someone means they need your code again next time."), form);
    column->addWidget(m_footer);
    column->addStretch(1);

    connect(&model.buddies().trust(), &BuddyTrustStore::buddiesChanged, this, &BuddiesPane::refreshRemembered);
    // The store loaded its list in its constructor, before this connection, so the first filling
    // is asked for directly.
    refreshRemembered();
}

void BuddiesPane::openBuddies()
{
    // Can be null, in which case the click does nothing.
    StatusItemView *item = m_model.statusItem();
    // An open popover switches its page; a closed (or closing) one opens on it.
    if (item && item->popoverShowing()) {
        m_model.setRoute(Route::buddies);
        return;
    }
    if (item)
        item->open(Route::buddies);
}

void BuddiesPane::refreshRemembered()
{
    // Holds widgets only: the loop below uses each item's widget unchecked, so a spacer or a
    // nested layout must not be added to it directly.
    QLayout *list = m_remembered->layout();
    // The pressed "Forget" is in the old rows: they go once its click is done.
    while (QLayoutItem *item = list->takeAt(0)) {
        // Hidden now because the widget stays a child until its deferred deletion, and
        // rememberedTexts and forgetButtons tell old rows from new ones by visibility.
        item->widget()->hide();
        item->widget()->deleteLater();
        // takeAt hands over the layout item but not its widget, so the two are freed separately.
        delete item;
    }
    BuddyTrustStore &trust = m_model.buddies().trust();
    const QList<TrustedBuddy> &buddies = trust.buddies();
    m_footer->setVisible(!buddies.isEmpty());
    if (buddies.isEmpty()) {
        QLabel *nobody = FormStyle::plainLabel(QStringLiteral("Nobody yet."), m_remembered);
        FormStyle::makeSecondary(nobody);
        list->addWidget(nobody);
        nobody->show();
        return;
    }
    for (const TrustedBuddy &buddy : buddies) {
        auto *row = new QWidget(m_remembered);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(FormStyle::plainLabel(buddy.name, row), 0, Qt::AlignVCenter);
        line->addStretch(1);
        // The day is the user's own: a pairing at 23:30 UTC on 15 December shows as 16 December
        // one hour further east.
        QLabel *day = FormStyle::plainLabel(addedDay(buddy.added.toLocalTime().date()), row);
        FormStyle::makeSecondary(day);
        line->addWidget(day, 0, Qt::AlignVCenter);
        auto *forget = new QPushButton(QStringLiteral("Forget"), row);
        // Every row's button reads "Forget", so the name tells a screen reader whom it forgets.
        forget->setAccessibleName(QStringLiteral("Forget ") + buddy.name);
        // A copy, because the click comes long after this loop and forget removes the very entry
        // that buddy refers to.
        const QString id = buddy.id;
        // The store signals from within forget, so refreshRemembered replaces this row while the
        // click is still being handled.
        connect(forget, &QPushButton::clicked, &trust, [&trust, id] { trust.forget(id); });
        line->addWidget(forget, 0, Qt::AlignVCenter);
        list->addWidget(row);
        // At once, not a turn later: the list is the store's, shown as it is now.
        row->show();
    }
}

QStringList BuddiesPane::rememberedTexts() const
{
    QStringList texts;
    for (const QLabel *label : m_remembered->findChildren<QLabel *>()) {
        // Asks whether the label would show if the list did, so the answer is right even while the
        // window is closed, and rows waiting for deletion are left out.
        if (label->isVisibleTo(m_remembered))
            texts << label->text();
    }
    return texts;
}

// The buttons belong to their rows, so the pointers hold only until the next rebuild; fetch them
// again after forgetting a buddy.
QList<QPushButton *> BuddiesPane::forgetButtons() const
{
    QList<QPushButton *> buttons;
    for (QPushButton *button : m_remembered->findChildren<QPushButton *>()) {
        if (button->isVisibleTo(m_remembered))
            buttons << button;
    }
    return buttons;
}
