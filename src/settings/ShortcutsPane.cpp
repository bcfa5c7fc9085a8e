/*
 * Builds the pane once in its constructor and afterwards changes texts and enabled states in
 * follow(). The recorder rows look after themselves through the store, so follow() deals with what
 * lies outside them: the automation status, the card key's note and the restore button. Rows that
 * take no input are made by the helpers below as reading stops, whose spoken words are a separate
 * copy of what their labels show. Whoever changes such a label must therefore set the words again,
 * after the label.
 */
#include "settings/ShortcutsPane.h"

#include "companion/views/Fonts.h"
#include "companion/views/ReadingStop.h"
#include "engine/AppModel.h"
#include "settings/FormGroup.h"
#include "settings/FormStyle.h"
#include "settings/ShortcutRow.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A stop of Tab that holds a row of text: the ring runs in its margin.
ReadingStop *readingRow(QWidget *parent, QLayout *layout)
{
    // The row takes over the layout, and its margins are replaced here, so margins set by a caller
    // beforehand are lost.
    auto *row = new ReadingStop(parent);
    row->setLayout(layout);
    const int margin = ReadingStop::ringMargin;
    layout->setContentsMargins(margin, margin, margin, margin);
    return row;
}

// A caption under a section's box, before the form's closing stretch; a stop of Tab read as it
// reads.
void footer(QVBoxLayout *column, const QString &text)
{
    // The column must already belong to a widget, since the stop takes that widget as its parent.
    auto *inside = new QVBoxLayout;
    ReadingStop *stop = readingRow(column->parentWidget(), inside);
    stop->setObjectName(QStringLiteral("footer"));
    stop->setWords(text);
    QLabel *line = FormStyle::caption(text, stop);
    // The stop's margin already insets the text, so it is taken off again and the caption starts 4
    // pixels in whatever the ring needs: a ring margin of 3 would leave 1 to add.
    line->setContentsMargins(4 - ReadingStop::ringMargin, 2, 4 - ReadingStop::ringMargin, 0);
    inside->addWidget(line);
    // The last item is the stretch, so the caption goes in just before it, below the sections
    // added so far.
    column->insertWidget(column->count() - 1, stop);
}

// A label on the left and a quiet value on the right, one stop of Tab read as "label: value".
ReadingStop *labelledRow(const QString &label, QLabel *value, QWidget *parent)
{
    auto *layout = new QHBoxLayout;
    ReadingStop *row = readingRow(parent, layout);
    // Reads the value's text as it is now. If the value changes later, the words do not, and the
    // caller has to set them again as follow() does for the automation row.
    row->setWords(label + QStringLiteral(": ") + value->text());
    auto *name = new QLabel(label, row);
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name, 1);
    // Callers pass the value label without a parent; from here on the row owns it.
    value->setParent(row);
    value->setTextFormat(Qt::PlainText);
    FormStyle::makeSecondary(value);
    layout->addWidget(value);
    return row;
}

} // namespace

const QList<ShortcutsPane::FixedShortcut> &ShortcutsPane::fixedShortcuts()
{
    // Text for display: the pane binds no keys from this table, so an edit here changes what users
    // read and not what the keys do.
    static const QList<FixedShortcut> table {
        { QStringLiteral("Settings"), QStringLiteral("Ctrl+,") },
        { QStringLiteral("Back, or close the tray window"), QStringLiteral("Esc") },
        { QStringLiteral("Start / save / confirm"), QStringLiteral("Enter") },
        { QStringLiteral("Cancel quick capture"), QStringLiteral("Esc") },
        { QStringLiteral("Close window"), QStringLiteral("Ctrl+W") },
        { QStringLiteral("Quit ZU!"), QStringLiteral("Ctrl+Q") },
    };
    return table;
}

ShortcutsPane::ShortcutsPane(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    SettingsStore &store = model.settings();
    QVBoxLayout *column = FormGroup::fill(this);

    QVBoxLayout *global = FormGroup::section(column, QStringLiteral("From any app"));
    // Every action gets a row, in the order allCases() gives, and m_rows keeps that order.
    for (const ShortcutAction action : allCases<ShortcutAction>()) {
        auto *row = new ShortcutRow(action, model, global->parentWidget());
        global->addWidget(row);
        m_rows.append(row);
    }
    // The card key, which is no action of the map and cannot be changed: shown as it is, like
    // the keys inside ZU!, under the rows that can.
    {
        auto *layout = new QHBoxLayout;
        ReadingStop *row = readingRow(global->parentWidget(), layout);
        row->setObjectName(QStringLiteral("cardKey"));
        m_cardKeyRow = row;
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new QLabel(QStringLiteral("Answer a card"), row);
        name->setTextFormat(Qt::PlainText);
        texts->addWidget(name);
        // Left empty, like the row's words: both depend on the current shortcuts, and follow()
        // writes them.
        m_cardKeyNote = FormStyle::caption(QString(), row);
        texts->addWidget(m_cardKeyNote);
        layout->addLayout(texts, 1);
        // Set once, since follow() changes the note beneath and not these keys. follow() compares
        // the bindings with the same cardKey().
        m_cardKey = new QLabel(cardKey().display(), row);
        m_cardKey->setTextFormat(Qt::PlainText);
        m_cardKey->setFont(Fonts::ui(13, QFont::Medium));
        FormStyle::makeSecondary(m_cardKey);
        layout->addWidget(m_cardKey, 0, Qt::AlignVCenter);
        global->addWidget(row);
    }
    // Has to come after the first section and before the next one, because footer() adds at the
    // end of what the column holds.
    footer(column,
        QStringLiteral("Click a shortcut and press the new keys. Backspace clears it, Esc cancels. Keep Ctrl, Alt or "
                       "Super in there so ordinary typing still works. The tray's eyes take no keyboard: to open "
                       "ZU! from it, bind \u201cOpen ZU!\u201d here, or run zy again from a launcher or a terminal."));

    QVBoxLayout *inside = FormGroup::section(column, QStringLiteral("Inside ZU!"));
    QFont keysFont = Fonts::ui(13, QFont::Medium);
    for (const FixedShortcut &fixed : fixedShortcuts()) {
        // Without a parent here; labelledRow() gives it one.
        auto *keys = new QLabel(fixed.keys);
        keys->setFont(keysFont);
        inside->addWidget(labelledRow(fixed.title, keys, inside->parentWidget()));
    }

    QVBoxLayout *others = FormGroup::section(column, QStringLiteral("From other apps"));
    m_automation = new QLabel;
    m_automation->setObjectName(QStringLiteral("automationStatus"));
    // The status is still empty at this point, so the words made here are incomplete until
    // follow() replaces them.
    m_automationRow = labelledRow(QStringLiteral("Shortcuts and zy:// links"), m_automation, others->parentWidget());
    others->addWidget(m_automationRow);
    // Not a stop of Tab itself: its text is read as part of the automation row's words.
    m_automationHelp = FormStyle::caption(QString(), others->parentWidget());
    m_automationHelp->setObjectName(QStringLiteral("automationHelp"));
    others->addWidget(m_automationHelp);

    QVBoxLayout *last = FormGroup::section(column, QString());
    m_restore = new QPushButton(QStringLiteral("Restore default shortcuts"), last->parentWidget());
    m_restore->setObjectName(QStringLiteral("restoreDefaults"));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_restore);
    buttonRow->addStretch(1);
    last->addLayout(buttonRow);
    // One whole map, so the shell registers once.
    connect(m_restore, &QPushButton::clicked, this, [this] { m_model.settings().setShortcuts(defaultShortcuts()); });

    // Both signals lead to the same full refresh. A changed shortcut can affect the card key's
    // note and the restore button, a changed automation setting the status and its help.
    connect(&store, &SettingsStore::shortcutsChanged, this, &ShortcutsPane::follow);
    connect(&store, &SettingsStore::storedAllowAutomationChanged, this, &ShortcutsPane::follow);
    // Must stay last: follow() uses the labels, rows and button through pointers that are null
    // until the lines above have set them.
    follow();
}

QList<ReadingStop *> ShortcutsPane::readingStops() const
{
    // Searches all levels below the pane, so a stop inside a section is found and a new one needs
    // no entry in a list.
    return findChildren<ReadingStop *>();
}

ShortcutRow *ShortcutsPane::row(ShortcutAction action) const
{
    for (ShortcutRow *row : m_rows) {
        if (row->action() == action)
            return row;
    }
    // Null when no row has the action, so a caller has to be ready for that.
    return nullptr;
}

void ShortcutsPane::follow()
{
    // Works everything out afresh from the store, so it can run at any time after construction and
    // as often as wanted.
    const SettingsStore &store = m_model.settings();
    m_automation->setText(store.allowAutomation() ? QStringLiteral("On") : QStringLiteral("Off"));
    // Where the switch is, in the words of what it would do now.
    m_automationHelp->setText(
        QStringLiteral("Scripts, launchers or a Stream Deck can start sessions, breaks and jar notes. ")
        + (store.allowAutomation() ? QStringLiteral("Switch it off under Starting.")
                                   : QStringLiteral("Switch it on under Starting.")));
    m_automationRow->setWords(QStringLiteral("Shortcuts and zy:// links: ") + m_automation->text()
        + QStringLiteral(". ") + m_automationHelp->text());
    // While one of the rows above has the card key's keys, that action keeps them.
    const ShortcutMap shortcuts = store.shortcuts();
    // Compares the map's values, the combos, while taker.key() gives the action. The search runs
    // on the local copy so that both iterators belong to one map. If "Just go" has the card key's
    // combo, the note reads "“Just go” has these keys now: cards have none."
    const auto taker = std::find(shortcuts.cbegin(), shortcuts.cend(), cardKey());
    m_cardKeyNote->setText(taker == shortcuts.cend()
            ? QStringLiteral("While a card is up: reach its buttons without the pointer.")
            : QStringLiteral("“") + ShortcutRow::title(taker.key())
                + QStringLiteral("” has these keys now: cards have none."));
    // After the note, whose new text it includes.
    m_cardKeyRow->setWords(
        QStringLiteral("Answer a card: ") + m_cardKey->text() + QStringLiteral(". ") + m_cardKeyNote->text());
    // Enabled while the map differs from the defaults. Restoring them changes the store, whose
    // signal brings control back here and disables the button.
    m_restore->setEnabled(store.shortcuts() != defaultShortcuts());
}
