/*
 * Builds a settings column whose controls share the model's settings store as their single source
 * of truth. A user's change goes to a store setter, and the store's change signal then brings the
 * control back in line, so changes made elsewhere arrive by the same path. The combo boxes are
 * wired by hand here, while the delay sliders and the four list editors are handed the store's
 * getter, setter and signal as member pointers. The session length is one stored number shown by
 * two controls, a box and a stepper, which showDuration keeps in agreement. The constructor does
 * all the building and wiring; the methods after it only refresh or hand out inner widgets.
 */
#include "settings/FocusPane.h"

#include "engine/AppModel.h"
#include "engine/Panels.h"
#include "settings/AppListEditor.h"
#include "settings/ComboChoice.h"
#include "settings/DelaySlider.h"
#include "settings/DomainListEditor.h"
#include "settings/FormGroup.h"
#include "settings/FormStyle.h"
#include "settings/LabelledStepper.h"
#include "settings/ListEdits.h"
#include "settings/StoreBinding.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// A row with a label on the leading side and a control on the trailing one.
QWidget *labelled(const QString &title, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(title, row);
    label->setTextFormat(Qt::PlainText);
    // The buddy ties the label to the control, for keyboard mnemonics and for assistive tools.
    label->setBuddy(control);
    // A list box is otherwise known only by the value it shows.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(title);
    layout->addWidget(label);
    layout->addStretch(1);
    // The pickers are created without a parent, so this is where the row takes ownership of them.
    control->setParent(row);
    layout->addWidget(control);
    return row;
}

} // namespace

// Sections appear in the order they are built here. Each control gets its entries before a stored
// value is shown in it, because findData can only find entries that already exist.
FocusPane::FocusPane(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // This is a reference, so the lambdas below that capture it with &store refer to the settings
    // object itself and stay valid after the constructor returns. The model and its settings must
    // outlive the pane.
    SettingsStore &store = model.settings();
    QVBoxLayout *column = FormGroup::fill(this);

    // Sessions.
    QVBoxLayout *rows = FormGroup::section(column, QStringLiteral("Sessions"));
    m_duration = new QComboBox;
    m_duration->setObjectName(QStringLiteral("defaultDuration"));
    m_duration->addItem(QStringLiteral("25 min"), 25);
    m_duration->addItem(QStringLiteral("45 min"), 45);
    m_duration->addItem(QStringLiteral("60 min"), 60);
    m_duration->addItem(QStringLiteral("No timer"), 0);
    // The preset entries carry their length in minutes, with 0 for no timer. This one carries a
    // marker instead, which has to be turned into a real length before it is stored.
    m_duration->addItem(QStringLiteral("Custom"), ListEdits::customChoice);
    rows->addWidget(labelled(QStringLiteral("Default duration"), m_duration, this));
    m_custom = new LabelledStepper(QStringLiteral("Custom length %1 min"), 5, 600, 5, this);
    m_custom->setObjectName(QStringLiteral("customLength"));
    rows->addWidget(m_custom);
    ComboChoice::followList(m_duration);
    // activated comes only from a user's pick, so showDuration moving the box doesn't end up here.
    // A pick of 45 min stores 45, while Custom stores what customPick makes of the remembered
    // custom length. If the result equals the stored length, nothing is written and no change
    // signal can be expected, so showDuration is called directly to put the box back on the entry
    // that matches the store.
    connect(m_duration, &QComboBox::activated, this, [this, &store](int index) {
        const int choice = m_duration->itemData(index).toInt();
        const int minutes = choice == ListEdits::customChoice ? ListEdits::customPick(store.customMinutes()) : choice;
        if (store.defaultMinutes() != minutes)
            store.setDefaultMinutes(minutes);
        else
            showDuration();
    });
    // A step changes the default length itself, not just the remembered custom one.
    connect(m_custom, &LabelledStepper::stepped, this, [&store](int minutes) {
        const int held = ListEdits::clampCustom(minutes);
        if (store.defaultMinutes() != held)
            store.setDefaultMinutes(held);
        // The custom length is copied from what the store now holds, not from the stepped value.
        // If the default is 55 after a step, 55 is remembered too, and a later pick of 25 min
        // leaves it there for the next time Custom is chosen.
        if (store.customMinutes() != store.defaultMinutes())
            store.setCustomMinutes(store.defaultMinutes());
    });
    connect(&store, &SettingsStore::defaultMinutesChanged, this, &FocusPane::showDuration);

    // The slider receives the store's getter, setter and change signal, so there is no separate
    // connect for it here. The three must belong to the same setting, as must those of the next
    // slider.
    m_suspicious = new DelaySlider(store, &SettingsStore::suspiciousDelay, &SettingsStore::setSuspiciousDelay,
        &SettingsStore::suspiciousDelayChanged, QStringLiteral("Suspicious after"), DelaySlider::suspicious, this);
    m_suspicious->setObjectName(QStringLiteral("suspiciousAfter"));
    rows->addWidget(m_suspicious);
    m_intervention = new DelaySlider(store, &SettingsStore::interventionDelay, &SettingsStore::setInterventionDelay,
        &SettingsStore::interventionDelayChanged, QStringLiteral("Intervene after"), DelaySlider::intervention, this);
    m_intervention->setObjectName(QStringLiteral("interveneAfter"));
    rows->addWidget(m_intervention);

    m_breakAfter = new LabelledStepper(QStringLiteral("Break reminder after %1 min"), 15, 120, 5, this);
    m_breakAfter->setObjectName(QStringLiteral("breakAfter"));
    rows->addWidget(m_breakAfter);
    m_breakLength = new LabelledStepper(QStringLiteral("Break length %1 min"), 3, 30, 1, this);
    m_breakLength->setObjectName(QStringLiteral("breakLength"));
    rows->addWidget(m_breakLength);
    // The stored values are loaded before the steppers are connected, so this first fill can't be
    // written back to the store.
    m_breakAfter->setValue(store.breakThresholdMinutes());
    m_breakLength->setValue(store.breakLengthMinutes());
    connect(m_breakAfter, &LabelledStepper::stepped, &store, &SettingsStore::setBreakThresholdMinutes);
    connect(m_breakLength, &LabelledStepper::stepped, &store, &SettingsStore::setBreakLengthMinutes);
    connect(&store, &SettingsStore::breakThresholdMinutesChanged, m_breakAfter, &LabelledStepper::setValue);
    connect(&store, &SettingsStore::breakLengthMinutesChanged, m_breakLength, &LabelledStepper::setValue);
    rows->addWidget(FormStyle::caption(
        QStringLiteral("Delays are scaled by nag intensity. Seconds on a distracting app count fully; neutral apps "
                       "barely count; frantic app switching counts extra."),
        this));

    // Where I pop up.
    rows = FormGroup::section(column, QStringLiteral("Where I pop up"));
    m_hint = new QComboBox;
    m_hint->setObjectName(QStringLiteral("hintPlacement"));
    m_hint->addItem(QStringLiteral("Top right of the screen"), int(HintPlacement::topRight));
    m_hint->addItem(QStringLiteral("Over the active window"), int(HintPlacement::activeWindow));
    m_hint->addItem(QStringLiteral("Next to the cursor"), int(HintPlacement::cursor));
    rows->addWidget(labelled(QStringLiteral("“hmm.” bubble"), m_hint, this));
    auto *previewRow = new QWidget(this);
    auto *previewLayout = new QHBoxLayout(previewRow);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the caption the spare width and leaves the button at its natural
    // size.
    previewLayout->addWidget(FormStyle::caption(
                                 QStringLiteral("The first nudge when you start drifting. It never takes clicks or "
                                                "keyboard focus."),
                                 previewRow),
        1);
    m_preview = new QPushButton(QStringLiteral("Preview"), previewRow);
    m_preview->setObjectName(QStringLiteral("preview"));
    previewLayout->addWidget(m_preview);
    rows->addWidget(previewRow);
    // Used for the first fill and again as the slot for store changes. Entries are found by their
    // enum value, so they can be reordered freely, but a placement without an entry gives index -1
    // and leaves the box with no selection. The blocker keeps this move from being announced as a
    // change of the box.
    auto showHint = [this](HintPlacement placement) {
        const QSignalBlocker quiet(m_hint);
        m_hint->setCurrentIndex(m_hint->findData(int(placement)));
    };
    showHint(store.hintPlacement());
    ComboChoice::followList(m_hint);
    // Picking the entry that is already selected also emits activated, hence the comparison before
    // writing.
    connect(m_hint, &QComboBox::activated, this, [this, &store](int index) {
        const auto placement = HintPlacement(m_hint->itemData(index).toInt());
        if (store.hintPlacement() != placement)
            store.setHintPlacement(placement);
    });
    connect(&store, &SettingsStore::hintPlacementChanged, this, showHint);
    // The panels are looked up at each click because the model may have none; the button then does
    // nothing.
    connect(m_preview, &QPushButton::clicked, this, [this] {
        if (Panels *panels = m_model.panels())
            panels->flashHint();
    });

    // Back to work.
    rows = FormGroup::section(column, QStringLiteral("Back to work"));
    m_cleanup = new QComboBox;
    m_cleanup->setObjectName(QStringLiteral("backToWorkCleanup"));
    m_cleanup->addItem(QStringLiteral("Just switch back"), int(DistractionCleanup::none));
    m_cleanup->addItem(QStringLiteral("Hide the app, close the tab"), int(DistractionCleanup::hide));
    m_cleanup->addItem(QStringLiteral("Quit the app, close the tab"), int(DistractionCleanup::quit));
    rows->addWidget(labelled(QStringLiteral("When I click Back to work"), m_cleanup, this));
    rows->addWidget(FormStyle::caption(
        QStringLiteral("Only touches what ZU! flagged as distracting. Tabs are closed only if they're still on that "
                       "site, and only in browsers you've allowed (Advanced → Browser integration). Apps with unsaved "
                       "work will still ask before quitting."),
        this));
    // Works like showHint: it looks the entry up by enum value and moves the box silently.
    auto showCleanup = [this](DistractionCleanup cleanup) {
        const QSignalBlocker quiet(m_cleanup);
        m_cleanup->setCurrentIndex(m_cleanup->findData(int(cleanup)));
    };
    showCleanup(store.backToWorkCleanup());
    ComboChoice::followList(m_cleanup);
    connect(m_cleanup, &QComboBox::activated, this, [this, &store](int index) {
        const auto cleanup = DistractionCleanup(m_cleanup->itemData(index).toInt());
        if (store.backToWorkCleanup() != cleanup)
            store.setBackToWorkCleanup(cleanup);
    });
    connect(&store, &SettingsStore::backToWorkCleanupChanged, this, showCleanup);

    // The four lists.
    m_relevantApps = new AppListEditor(this);
    m_relevantApps->setObjectName(QStringLiteral("relevantApps"));
    m_relevantApps->setListName(QStringLiteral("Relevant apps"));
    FormGroup::section(column, QStringLiteral("Relevant apps"))->addWidget(m_relevantApps);
    // Pairs the editor's setter and edit signal with the store's getter, setter and change signal.
    // Keep the store members of one list together: a mixed set would show one list and save the
    // edits to another.
    StoreBinding::list(m_relevantApps, &AppListEditor::setRules, &AppListEditor::rulesEdited, store,
        &SettingsStore::relevantApps, &SettingsStore::setRelevantApps, &SettingsStore::relevantAppsChanged);
    m_distractingApps = new AppListEditor(this);
    m_distractingApps->setObjectName(QStringLiteral("distractingApps"));
    m_distractingApps->setListName(QStringLiteral("Distracting apps"));
    FormGroup::section(column, QStringLiteral("Distracting apps"))->addWidget(m_distractingApps);
    StoreBinding::list(m_distractingApps, &AppListEditor::setRules, &AppListEditor::rulesEdited, store,
        &SettingsStore::distractingApps, &SettingsStore::setDistractingApps, &SettingsStore::distractingAppsChanged);
    m_relevantDomains = new DomainListEditor(this);
    m_relevantDomains->setObjectName(QStringLiteral("relevantDomains"));
    m_relevantDomains->setListName(QStringLiteral("Relevant domains"));
    FormGroup::section(column, QStringLiteral("Relevant domains"))->addWidget(m_relevantDomains);
    StoreBinding::list(m_relevantDomains, &DomainListEditor::setDomains, &DomainListEditor::domainsEdited, store,
        &SettingsStore::relevantDomains, &SettingsStore::setRelevantDomains, &SettingsStore::relevantDomainsChanged);
    m_distractingDomains = new DomainListEditor(this);
    m_distractingDomains->setObjectName(QStringLiteral("distractingDomains"));
    m_distractingDomains->setListName(QStringLiteral("Distracting domains"));
    FormGroup::section(column, QStringLiteral("Distracting domains"))->addWidget(m_distractingDomains);
    StoreBinding::list(m_distractingDomains, &DomainListEditor::setDomains, &DomainListEditor::domainsEdited, store,
        &SettingsStore::distractingDomains, &SettingsStore::setDistractingDomains,
        &SettingsStore::distractingDomainsChanged);

    rows = FormGroup::section(column, QString());
    rows->addWidget(FormStyle::caption(QStringLiteral("Lists are a starting point. Your task text wins: “watch the "
                                                      "ESP32 talk on YouTube” makes YouTube fine for that session."),
        this));
    m_restore = new QPushButton(QStringLiteral("Restore default lists"), this);
    m_restore->setObjectName(QStringLiteral("restoreLists"));
    // Left alignment keeps the button at its own width instead of stretching it across the column.
    rows->addWidget(m_restore, 0, Qt::AlignLeft);
    // Only the store is told. The editors get the restored lists through the bindings made above.
    connect(m_restore, &QPushButton::clicked, &store, &SettingsStore::resetLists);

    // The connection to defaultMinutesChanged reports later changes only, so the stored length has
    // to be shown once by hand.
    showDuration();
}

// Derives both length controls from the stored minutes. It runs at construction, on each store
// change and after a pick that changed nothing.
void FocusPane::showDuration()
{
    const SettingsStore &store = m_model.settings();
    const int minutes = store.defaultMinutes();
    {
        const QSignalBlocker quiet(m_duration);
        // durationChoice turns the minutes into the data of an entry. When it gives 45, findData
        // returns index 1; when it gives the custom marker, the last entry is selected.
        m_duration->setCurrentIndex(m_duration->findData(ListEdits::durationChoice(minutes)));
    }
    // The stepper's signals aren't blocked, so this relies on setValue not emitting stepped;
    // otherwise the handler would write a clamped length back to the store, even for a preset.
    m_custom->setValue(minutes);
    m_custom->setVisible(ListEdits::durationChoice(minutes) == ListEdits::customChoice);
}

// This and the three accessors below reach into DelaySlider, which the header only
// forward-declares, so they can't be inline there like the others.
QSlider *FocusPane::suspiciousSlider() const
{
    return m_suspicious->slider();
}

QLabel *FocusPane::suspiciousValue() const
{
    return m_suspicious->valueLabel();
}

QSlider *FocusPane::interventionSlider() const
{
    return m_intervention->slider();
}

QLabel *FocusPane::interventionValue() const
{
    return m_intervention->valueLabel();
}
