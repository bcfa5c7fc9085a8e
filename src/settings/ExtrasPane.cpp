/*
 * Builds the Extras settings pane section by section and keeps it in step with the settings store,
 * the progress store and the model. The constructor makes the lasting widgets and connects the
 * controls that write; refresh() and its helpers then fill in whatever depends on state, reading
 * it from the model and its stores, not from the widgets. A user's change goes to a store, and the
 * store's signal brings the new value back. When a stored value is put back into a box, the slider
 * or the text field, that widget's signals are blocked, so showing a value is not mistaken for
 * setting one.
 */
#include "settings/ExtrasPane.h"

#include "companion/Guest.h"
#include "companion/Voice.h"
#include "companion/views/AccessoryView.h"
#include "companion/views/CostumeRenderer.h"
#include "companion/views/EyeRenderer.h"
#include "companion/views/MenuBarGlyph.h"
#include "companion/views/SpokenText.h"
#include "engine/AppModel.h"
#include "platform/DatePatterns.h"
#include "sensing/WorkdayEngine.h"
#include "settings/ComboChoice.h"
#include "settings/FormStyle.h"
#include "settings/PaneHeader.h"
#include "settings/SettingSwitch.h"
#include "storage/Achievement.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"
#include "storage/Storage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace ExtrasTexts {

// Takes the plural from the number: 1 gives "Every 1 catch in a day…" and 3 gives "Every 3 catches
// in a day…".
QString stakeLabel(int limit)
{
    return QStringLiteral("Every ") + QString::number(limit) + QStringLiteral(" catch")
        + (limit == 1 ? QString() : QStringLiteral("es")) + QStringLiteral(" in a day…");
}

QString debtLine(const Debt &debt)
{
    return debt.day + QStringLiteral(" · ") + QString::number(debt.catches) + QStringLiteral(" catches");
}

QString streak(qint64 streak, qint64 best)
{
    return QString::number(streak) + QStringLiteral(", best ") + QString::number(best);
}

QString trophies(qsizetype earned, qsizetype total)
{
    return QString::number(earned) + QStringLiteral(" of ") + QString::number(total);
}

QString nextOccasion(Occasion occasion, const QDate &date, const QLocale &locale)
{
    // Asks for a month and day pattern in the locale's own order. If none comes back, the fixed
    // pattern below is used, which for 31 October in an English locale gives "October 31".
    QString format = DatePatterns::localizedFormat(QStringLiteral("MMMMd"), locale);
    if (format.isEmpty())
        format = QStringLiteral("MMMM d");
    return title(occasion) + QStringLiteral(", ") + locale.toString(date, format);
}

QString soundLabel(AmbientSound sound)
{
    // There is no default case, so a compiler that checks enum switches can point here when a
    // sound is added. A value outside the four cases falls through to the empty string.
    switch (sound) {
    case AmbientSound::off:
        return QStringLiteral("Off");
    case AmbientSound::brown:
        return QStringLiteral("Brown noise");
    case AmbientSound::pink:
        return QStringLiteral("Pink noise");
    case AmbientSound::cafe:
        return QStringLiteral("Café");
    }
    return QString();
}

QString soundDescription(AmbientSound sound)
{
    switch (sound) {
    case AmbientSound::off:
        return QStringLiteral("Silence.");
    case AmbientSound::brown:
        return QStringLiteral("Deep, soft rumble. Like a distant waterfall.");
    case AmbientSound::pink:
        return QStringLiteral("Brighter, like steady rain.");
    case AmbientSound::cafe:
        return QStringLiteral("Low chatter and cups. Somebody else's busy café.");
    }
    return QString();
}

QString accessoryName(EyeAccessory accessory)
{
    // These names serve the tiles and, with " (locked)" added where needed, the "Wearing" list.
    // The stored value comes from toString() instead, so a name can be reworded without touching
    // saved settings.
    switch (accessory) {
    case EyeAccessory::partyHat:
        return QStringLiteral("Party hat");
    case EyeAccessory::headband:
        return QStringLiteral("Sweatband");
    case EyeAccessory::crown:
        return QStringLiteral("Crown");
    case EyeAccessory::halo:
        return QStringLiteral("Halo");
    }
    return QString();
}

} // namespace ExtrasTexts

namespace {

// The slider works in hundredths of the stored volume.
constexpr int volumeSteps = 100;

// A function-local static is constructed at the first call, so it is ready however early
// setConfirm() runs. It is one hook for the whole process, shared by all panes.
ExtrasPane::Confirm &confirmHook()
{
    static ExtrasPane::Confirm confirm;
    return confirm;
}

bool askToReset(QWidget *parent)
{
    // A hook that is set answers in place of the message box, which is then never built; its
    // return value is taken as the user's answer.
    if (confirmHook())
        return confirmHook()(parent);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Reset streaks, trophies and stakes?"),
        QStringLiteral("Reset streaks, trophies and stakes?"), QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(
        QStringLiteral("Clears streaks, unlocked trophies (and the accessories they unlocked) and the stakes ledger."));
    QPushButton *reset = box.addButton(QStringLiteral("Reset progress"), QMessageBox::DestructiveRole);
    // With Cancel as the default button, pressing Enter straight away keeps the progress.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // Compared with the one button that resets, so Cancel, Escape and closing the box all count as
    // no.
    return box.clickedButton() == reset;
}

// A pair of smug, open eyes with what they wear, drawn at an opacity. The eyes sit `room` inside
// the widget, so a hat or a pumpkin can reach past them.
class WornPreview : public QWidget
{
public:
    using Wear = std::function<void(QPainter &, const QRectF &)>;

    WornPreview(const QSize &eyes, const QMargins &room, Wear wear, QWidget *parent)
        : QWidget(parent)
        , m_eyes(QPoint(room.left(), room.top()), eyes)
        , m_wear(std::move(wear))
    {
        // The widget is as big as the eyes plus the room around them. Eyes of 36 by 25 with
        // margins 10, 20, 10 and 12 make it 56 by 57, with the eyes' corner at (10, 20). The fixed
        // size keeps a layout from stretching it, as the eyes' rectangle does not follow a resize.
        setFixedSize(eyes.grownBy(room));
    }

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity)
    {
        // refresh() sets the opacity of all the tiles on each run, mostly to the value they have;
        // this check saves those repaints.
        if (m_opacity == opacity)
            return;
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Set on the painter before both draws, so the eyes and what they wear fade together. The
        // eyes come first, since the costume or accessory has to lie on top of them.
        painter.setOpacity(m_opacity);
        EyeRenderer::draw(painter, QRectF(m_eyes), poseFor(Mood::smug), 0.0, false);
        m_wear(painter, QRectF(m_eyes));
    }

private:
    QRect m_eyes;
    Wear m_wear;
    double m_opacity = 1.0;
};

QFormLayout *newForm()
{
    auto *form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    return form;
}

} // namespace

// Replaces the hook for panes that already exist as well, because it is looked up at the moment of
// the question. Passing an empty function brings the message box back.
void ExtrasPane::setConfirm(Confirm confirm)
{
    confirmHook() = std::move(confirm);
}

ExtrasPane::ExtrasPane(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("extrasPane"));
    SettingsStore &store = model.settings();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(18);

    // Makes one switch row bound to a setting by its getter, setter and change signal, and adds it
    // to the section's rows. Within the constructor this lambda hides the member function of the
    // same name, which looks a row up instead of making one.
    const auto feature = [&store](QVBoxLayout *rows, QWidget *box, const QString &title, const QString &text,
                             bool (SettingsStore::*get)() const, void (SettingsStore::*set)(const bool &),
                             void (SettingsStore::*changed)(bool)) {
        auto *row = SettingSwitch::bind(store, get, set, changed, title, text, box);
        rows->addWidget(row);
        return row;
    };
    QVBoxLayout *rows = nullptr;

    column->addWidget(new PaneHeader(QStringLiteral("Extras"),
        QStringLiteral("A bit more personality and a bit of play. None of it changes how ZU! watches you."), this));

    // Surprises.
    QWidget *box = nullptr;
    // `rows` and `box` are reused by the sections below: each groupedSection() call points them at
    // the new section. A control therefore has to be created after its own section's call and
    // before the next one, or it ends up in the wrong group.
    rows = FormStyle::groupedSection(column, QStringLiteral("Surprises"), this, &box);
    feature(rows, box, QStringLiteral("Surprises"),
        QStringLiteral("A costume on special days, a guest who drops by once, and a few secrets. Nothing ever pops up "
                       "while you're focused. To spot some of them it glances at the front window's title, and never "
                       "keeps it."),
        &SettingsStore::surprises, &SettingsStore::setSurprises, &SettingsStore::surprisesChanged);
    // One container for everything that depends on the switch above it, so refresh() can show or
    // hide the lot with a single call.
    m_surpriseDetails = new QWidget(box);
    auto *details = new QVBoxLayout(m_surpriseDetails);
    details->setContentsMargins(0, 0, 0, 0);
    auto *costumes = new QHBoxLayout;
    costumes->setSpacing(0);
    costumes->addStretch(1);
    for (Costume costume : allCases<Costume>()) {
        // Room either side and below for the costume, 20 above the eyes for a hat.
        auto *cell = new WornPreview(
            QSize(36, 25), QMargins(10, 20, 10, 12),
            [costume](QPainter &painter, const QRectF &eyes) { CostumeRenderer::draw(painter, eyes, costume, false); },
            m_surpriseDetails);
        cell->setToolTip(MenuBarGlyph::costumeName(costume));
        cell->setAccessibleName(MenuBarGlyph::costumeName(costume));
        costumes->addWidget(cell);
    }
    costumes->addStretch(1);
    details->addLayout(costumes);
    // The form is kept as a member because refreshOccasion() hides a whole row, label and value
    // together, which goes through the form layout.
    m_surpriseForm = newForm();
    m_occasionLabel = FormStyle::plainLabel(QString(), m_surpriseDetails);
    m_occasionValue = FormStyle::plainLabel(QString(), m_surpriseDetails);
    m_surpriseForm->addRow(m_occasionLabel, m_occasionValue);
    m_paperclipValue = FormStyle::plainLabel(QString(), m_surpriseDetails);
    m_surpriseForm->addRow(QStringLiteral("Paperclip"), m_paperclipValue);
    details->addLayout(m_surpriseForm);
    m_hint = FormStyle::caption(QStringLiteral("Hint: it looks like you're writing a letter."), m_surpriseDetails);
    QFont italic = m_hint->font();
    italic.setItalic(true);
    m_hint->setFont(italic);
    details->addWidget(m_hint);
    auto *spoilers = new QHBoxLayout;
    spoilers->addWidget(FormStyle::caption(QStringLiteral("Spoilers, if you can't wait."), m_surpriseDetails), 1);
    m_preview = new QToolButton(m_surpriseDetails);
    m_preview->setText(QStringLiteral("Preview"));
    m_preview->setPopupMode(QToolButton::InstantPopup);
    m_preview->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *menu = new QMenu(m_preview);
    menu->setAccessibleName(QStringLiteral("Preview"));
    for (Occasion occasion : allCases<Occasion>())
        menu->addAction(title(occasion), this, [this, occasion] {
            m_model.previewSurprise(occasion);
            // The row reads "Today" with the previewed occasion at once, not at the next tick.
            refreshOccasion();
        });
    menu->addSeparator();
    // This visit is put together here with fixed words and shown as a nudge straight away, so the
    // entry works on any day of the week.
    menu->addAction(QStringLiteral("Monday morning"), this, [this] {
        GuestVisit visit;
        visit.guest = Guest::mug;
        visit.headline = QStringLiteral("MONDAY.");
        visit.line = QStringLiteral("I know. Me too.");
        m_model.showNudge(NudgeKind::guest(visit));
    });
    QAction *paperclip = menu->addAction(QStringLiteral("Paperclip"), this, [this] { m_model.previewPaperclip(); });
    // refresh() finds the action by this name and uses the result unchecked, so the two strings
    // must stay equal and the action must stay a child of the menu.
    paperclip->setObjectName(QStringLiteral("previewPaperclip"));
    m_preview->setMenu(menu);
    spoilers->addWidget(m_preview);
    details->addLayout(spoilers);
    rows->addWidget(m_surpriseDetails);

    // Personality.
    rows = FormStyle::groupedSection(column, QStringLiteral("Personality"), this, &box);
    feature(rows, box, QStringLiteral("Remember things"),
        QStringLiteral("The Caught card remembers your history: “Third Reddit today. It's a Tuesday thing, isn't it.” "
                       "Uses the daily totals ZU! already keeps."),
        &SettingsStore::rememberThings, &SettingsStore::setStoredRememberThings,
        &SettingsStore::storedRememberThingsChanged);
    feature(rows, box, QStringLiteral("Praise clean sessions"),
        QStringLiteral("A line of praise when a session ends without a single catch. Spoken out loud too when Voice is "
                       "on and the personality has praise recordings."),
        &SettingsStore::praise, &SettingsStore::setStoredPraise, &SettingsStore::storedPraiseChanged);
    m_example = FormStyle::caption(QString(), box);
    m_example->setFont(italic);
    // The caption's own colour is taken before refreshExample() first recolours the label. Later
    // recolouring starts from this copy, not from whatever the label shows at the time.
    m_exampleColour = m_example->palette().color(QPalette::WindowText);
    rows->addWidget(m_example);

    // Eyes.
    rows = FormStyle::groupedSection(column, QStringLiteral("Eyes"), this, &box);
    feature(rows, box, QStringLiteral("Lively eyes"),
        QStringLiteral("Tired late at night or after a long day, smug on a clean streak, and wearing whatever you've "
                       "unlocked."),
        &SettingsStore::livelyEyes, &SettingsStore::setStoredLivelyEyes, &SettingsStore::storedLivelyEyesChanged);
    auto *eyesForm = newForm();
    // Created empty: refresh() fills it, because which accessories are locked changes as trophies
    // are earned or reset.
    m_wearing = new QComboBox(box);
    m_wearing->setAccessibleName(QStringLiteral("Wearing"));
    eyesForm->addRow(QStringLiteral("Wearing"), m_wearing);
    rows->addLayout(eyesForm);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(0);
    tiles->addStretch(1);
    for (EyeAccessory accessory : allCases<EyeAccessory>()) {
        auto *tile = new QWidget(box);
        auto *stack = new QVBoxLayout(tile);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(6);
        auto *holder = new WornPreview(
            QSize(48, 33), QMargins(11, 16, 11, 8),
            [accessory](QPainter &painter, const QRectF &eyes) { AccessoryView::draw(painter, eyes, accessory); },
            tile);
        holder->setAccessibleName(ExtrasTexts::accessoryName(accessory));
        stack->addWidget(holder, 0, Qt::AlignHCenter);
        QLabel *name = FormStyle::plainLabel(ExtrasTexts::accessoryName(accessory), tile);
        name->setFont(FormStyle::caption(QString(), tile)->font());
        stack->addWidget(name, 0, Qt::AlignHCenter);
        QLabel *note = FormStyle::caption(QString(), tile);
        note->setWordWrap(false);
        QFont small = note->font();
        small.setPointSizeF(small.pointSizeF() - 1);
        note->setFont(small);
        stack->addWidget(note, 0, Qt::AlignHCenter);
        // The preview and its note are appended in the order of allCases<EyeAccessory>().
        // refresh() pairs them with the accessories by index alone, so both lists must get exactly
        // one entry per accessory, in that order.
        m_tiles << holder;
        m_tileNotes << note;
        tiles->addWidget(tile);
        tiles->addSpacing(22);
    }
    tiles->addStretch(1);
    rows->addLayout(tiles);
    m_accessoryNote = FormStyle::caption(
        QStringLiteral("Accessories are unlocked by trophies, so they need Streaks and trophies on."), box);
    rows->addWidget(m_accessoryNote);
    ComboChoice::followList(m_wearing);
    // followList() turns a screen reader's selection into `activated` as well, so this one handler
    // covers pointer, keyboard and reader. `activated` is not sent when refresh() moves the box,
    // so a redraw writes nothing here. The connection ends with the box, its sender, before the
    // captured pane is gone.
    connect(m_wearing, &QComboBox::activated, &store, [this, &store](int row) {
        // The row's data is the stored form ("auto", "none" or the accessory's toString()), never
        // the visible text, which may carry " (locked)".
        const QString value = m_wearing->itemData(row).toString();
        // Picking the row that is already current also sends `activated`; the comparison keeps
        // that from being a write.
        if (store.eyeAccessory() != value)
            store.setEyeAccessory(value);
    });

    // Streaks and trophies.
    rows = FormStyle::groupedSection(column, QStringLiteral("Streaks and trophies"), this, &box);
    feature(rows, box, QStringLiteral("Streaks and trophies"),
        QStringLiteral("Counts clean sessions (no catches) in a row and days in a row, and hands out odd trophies like "
                       "“Went into an ESP32 YouTube video and came back.”"),
        &SettingsStore::achievements, &SettingsStore::setStoredAchievements, &SettingsStore::storedAchievementsChanged);
    // Holds the counters and both buttons, so that switching the feature off hides them together.
    // The progress itself is left alone by that.
    m_progressDetails = new QWidget(box);
    auto *progressRows = new QVBoxLayout(m_progressDetails);
    progressRows->setContentsMargins(0, 0, 0, 0);
    auto *counters = newForm();
    m_streak = FormStyle::plainLabel(QString(), m_progressDetails);
    m_trophies = FormStyle::plainLabel(QString(), m_progressDetails);
    counters->addRow(QStringLiteral("Clean streak"), m_streak);
    counters->addRow(QStringLiteral("Trophies"), m_trophies);
    progressRows->addLayout(counters);
    auto *progressButtons = new QHBoxLayout;
    m_cabinet = new QPushButton(QStringLiteral("Open the trophy cabinet"), m_progressDetails);
    m_reset = new QPushButton(QStringLiteral("Reset progress…"), m_progressDetails);
    FormStyle::makeDestructive(m_reset);
    progressButtons->addWidget(m_cabinet);
    progressButtons->addStretch(1);
    progressButtons->addWidget(m_reset);
    progressRows->addLayout(progressButtons);
    rows->addWidget(m_progressDetails);
    connect(m_cabinet, &QPushButton::clicked, this, [this] {
        // The model may have no status item; the click then does nothing.
        if (StatusItemView *item = m_model.statusItem())
            item->open(Route::trophies);
    });
    connect(m_reset, &QPushButton::clicked, this, [this] {
        // The question is asked over the whole settings window, and resetProgress() runs only
        // after a yes; it asks nothing itself.
        if (askToReset(window()))
            resetProgress();
    });

    // Crimes receipt.
    rows = FormStyle::groupedSection(column, QStringLiteral("Crimes receipt"), this, &box);
    feature(rows, box, QStringLiteral("End-of-day receipt"),
        QStringLiteral("Today's crimes printed as a shop receipt you can copy, save or share. From Today's crimes, the "
                       "menu, or the end-of-day card."),
        &SettingsStore::receipt, &SettingsStore::setReceipt, &SettingsStore::receiptChanged);
    m_printReceipt = new QPushButton(QStringLiteral("Print today's receipt"), box);
    rows->addWidget(m_printReceipt, 0, Qt::AlignLeft);
    connect(m_printReceipt, &QPushButton::clicked, this, [this] {
        if (StatusItemView *item = m_model.statusItem())
            item->open(Route::receipt);
    });

    // Stakes.
    rows = FormStyle::groupedSection(column, QStringLiteral("Stakes"), this, &box);
    feature(rows, box, QStringLiteral("Stakes you set yourself"),
        QStringLiteral("On your honour. ZU! only keeps count, warns you one catch before, and reminds you until you "
                       "mark it paid."),
        &SettingsStore::stakes, &SettingsStore::setStoredStakes, &SettingsStore::storedStakesChanged);
    auto *stakeForm = newForm();
    m_stakeLimit = new QSpinBox(box);
    m_stakeLimit->setRange(1, 20);
    // Qt's accessibility bridge steps a spin box through the bus by this step, when it has one,
    // and otherwise by a tenth of its range (two here); the arrow keys step by one.
    m_stakeLimit->setProperty("stepSize", m_stakeLimit->singleStep());
    m_stakeLimitLabel = FormStyle::plainLabel(QString(), box);
    m_stakeLimitLabel->setBuddy(m_stakeLimit);
    stakeForm->addRow(m_stakeLimitLabel, m_stakeLimit);
    m_forfeit = new QLineEdit(box);
    m_forfeit->setPlaceholderText(QStringLiteral("20 push-ups"));
    m_forfeit->setAccessibleName(QStringLiteral("…I owe myself"));
    stakeForm->addRow(QStringLiteral("…I owe myself"), m_forfeit);
    rows->addLayout(stakeForm);
    m_debts = new QWidget(box);
    m_debts->setObjectName(QStringLiteral("debts"));
    // A layout constructed with a widget installs itself there and is owned by it. refreshDebts()
    // gets it back through layout() and relies on it being a QVBoxLayout.
    new QVBoxLayout(m_debts);
    m_debts->layout()->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(m_debts);
    const auto showLimit = [this, &store] {
        // A stored limit outside 1 … 20 stays stored; the box shows its nearer end.
        const QSignalBlocker blocker(m_stakeLimit);
        m_stakeLimit->setValue(store.stakeLimit());
        // The label takes the stored number, not the box's. With 25 stored, the box stops at 20
        // while the label still says 25.
        m_stakeLimitLabel->setText(ExtrasTexts::stakeLabel(store.stakeLimit()));
    };
    showLimit();
    // The spin box is the connection's context, so the connection goes away with the box. The
    // store does not belong to the pane, and the lambda uses the pane's members.
    connect(&store, &SettingsStore::stakeLimitChanged, m_stakeLimit, showLimit);
    // Switched off, a control refuses what a screen reader sets through it too (Qt's faces on
    // the accessibility bus set values and text whatever the control's state): it shows the
    // stored value again.
    connect(m_stakeLimit, &QSpinBox::valueChanged, &store, [this, &store, showLimit](int limit) {
        // showLimit() blocks the box's signals while it puts the old value back, so the correction
        // does not come round to this handler again.
        if (!m_stakeLimit->isEnabled())
            showLimit();
        else if (store.stakeLimit() != limit)
            store.setStakeLimit(limit);
    });
    // Filled before textChanged is connected further down, so the first fill reaches no handler.
    m_forfeit->setText(store.stakeForfeit());
    connect(&store, &SettingsStore::stakeForfeitChanged, m_forfeit, [this](const QString &text) {
        // Typing stores the text, and the store's signal then arrives here with the same text.
        // Setting it again would throw the cursor to the end of the field in the middle of a word,
        // hence the comparison.
        if (m_forfeit->text() != text) {
            const QSignalBlocker blocker(m_forfeit);
            m_forfeit->setText(text);
        }
    });
    // textChanged also reports text set by program, which textEdited does not, so text that a
    // screen reader sets reaches this handler too. The field is stored at each change, without
    // waiting for Enter.
    connect(m_forfeit, &QLineEdit::textChanged, &store, [this, &store](const QString &text) {
        if (!m_forfeit->isEnabled()) {
            const QSignalBlocker blocker(m_forfeit);
            m_forfeit->setText(store.stakeForfeit());
        } else if (store.stakeForfeit() != text) {
            store.setStakeForfeit(text);
        }
    });

    // Ambient sound.
    rows = FormStyle::groupedSection(column, QStringLiteral("Ambient sound"), this, &box);
    auto *soundForm = newForm();
    m_sound = new QComboBox(box);
    m_sound->setAccessibleName(QStringLiteral("During focus"));
    for (AmbientSound sound : allCases<AmbientSound>()) {
        // A sound that is not available stays in the list with " (not installed)" after its name,
        // and its row is disabled below so that it cannot be picked.
        const bool here = isAvailable(sound);
        m_sound->addItem(
            ExtrasTexts::soundLabel(sound) + (here ? QString() : QStringLiteral(" (not installed)")), toString(sound));
        if (!here) {
            // Rows can be disabled only through the standard item model, which a combo box has
            // unless it is given another. If the cast failed, the row would merely stay
            // selectable. The row just added is the last one, at count() - 1.
            if (auto *items = qobject_cast<QStandardItemModel *>(m_sound->model()))
                items->item(m_sound->count() - 1)->setEnabled(false);
        }
    }
    soundForm->addRow(QStringLiteral("During focus"), m_sound);
    rows->addLayout(soundForm);
    m_soundDescription = FormStyle::caption(QString(), box);
    rows->addWidget(m_soundDescription);
    auto *volumeForm = newForm();
    m_volume = new QSlider(Qt::Horizontal, box);
    // In hundredths, so the slider sets volumes from 0.05 to 1.0. It cannot reach silence; the
    // list's "Off" entry does that.
    m_volume->setRange(5, volumeSteps);
    m_volume->setAccessibleName(QStringLiteral("Volume"));
    m_volume->setAccessibleDescription(QStringLiteral("In percent, from 5 to 100."));
    volumeForm->addRow(QStringLiteral("Volume"), m_volume);
    rows->addLayout(volumeForm);
    m_ducks = feature(rows, box, QStringLiteral("Go quiet when I drift"),
        QStringLiteral("The sound dims when you start wandering and cuts out when you're caught, so the voice (or the "
                       "silence) does the talking."),
        &SettingsStore::ambientDucks, &SettingsStore::setAmbientDucks, &SettingsStore::ambientDucksChanged);
    auto *previewRow = new QHBoxLayout;
    previewRow->addWidget(
        FormStyle::caption(QStringLiteral("Plays only while a session runs, and fades in and out."), box), 1);
    m_previewSound = new QPushButton(QStringLiteral("Preview"), box);
    previewRow->addWidget(m_previewSound);
    rows->addLayout(previewRow);
    connect(m_previewSound, &QPushButton::clicked, this, [this] { m_model.previewAmbient(); });
    ComboChoice::followList(m_sound);
    connect(m_sound, &QComboBox::activated, &store, [this, &store](int row) {
        // The row's data is turned back into a sound. Data that names no sound gives an empty
        // optional, and nothing is written.
        const std::optional<AmbientSound> sound = fromString<AmbientSound>(m_sound->itemData(row).toString());
        if (sound && store.ambient() != *sound)
            store.setStoredAmbient(*sound);
    });
    const auto showVolume = [this, &store] {
        const QSignalBlocker blocker(m_volume);
        // Rounded, not cut off: 0.29 times 100 comes out just under 29 in floating point and would
        // otherwise show as 28. A stored volume below 0.05 shows as 5 and, with the signals
        // blocked, stays stored as it is.
        m_volume->setValue(int(std::lround(store.ambientVolume() * volumeSteps)));
    };
    showVolume();
    connect(&store, &SettingsStore::ambientVolumeChanged, m_volume, showVolume);
    // With 0.333 stored the slider stands at 33; moving it to 34 writes 0.34, while a report of 33
    // again writes nothing.
    connect(m_volume, &QSlider::valueChanged, &store, [this, &store, showVolume](int step) {
        // Switched off, it shows the stored volume again, as the stakes do.
        if (!m_volume->isEnabled())
            showVolume();
        // Only a move to another step writes, so a stored value between steps stays as it is.
        else if (int(std::lround(store.ambientVolume() * volumeSteps)) != step)
            store.setAmbientVolume(double(step) / volumeSteps);
    });
    column->addStretch(1);

    // Only the settings the pane shows redraw it, so an open "Wearing" list is not rebuilt under
    // the pointer by some unrelated write.
    connect(&store, &SettingsStore::settingChanged, this, [this](const QString &key) {
        // A setting that refresh() or its helpers read has to be in this set, or the pane goes on
        // showing the old value until something else redraws it. The volume and the forfeit text
        // are absent because they have connections of their own above.
        static const QSet<QString> shown { "surprises", "paperclipFound", "installedOn", "personality", "profanity",
            "praise", "livelyEyes", "eyeAccessory", "achievements", "receipt", "stakes", "stakeLimit", "ambient" };
        if (shown.contains(key))
            refresh();
    });
    connect(&model.progress(), &ProgressStore::fileChanged, this, &ExtrasPane::refresh);
    connect(&model, &AppModel::phaseChanged, this, &ExtrasPane::refresh);
    // The example line may change every five seconds, the occasion row with a preview or at
    // midnight; the model's clock ticks once a second.
    connect(&model, &AppModel::nowChanged, this, [this] {
        // These two helpers change labels, a colour and a row's visibility, so they can run at
        // each tick; refresh() also rebuilds the "Wearing" list and the debts, and is kept off the
        // clock.
        refreshExample();
        refreshOccasion();
    });
    // Comes last, since refresh() uses the widgets made in all the sections without checking the
    // pointers.
    refresh();
}

// Finds a switch row by the exact text of its check box and returns nullptr when there is none.
// Section headings with the same words do not match, as only SettingSwitch children are searched.
// Rewording a title in the constructor changes what callers must pass.
SettingSwitch *ExtrasPane::feature(const QString &title) const
{
    for (SettingSwitch *row : findChildren<SettingSwitch *>()) {
        if (row->box()->text() == title)
            return row;
    }
    return nullptr;
}

void ExtrasPane::resetProgress()
{
    // Both copies have to go: deleting the file alone would leave the old streaks and trophies in
    // the running store, where the pane reads them.
    m_model.progress().setFile(ProgressFile());
    Storage::deleteFile(QStringLiteral("progress.json"));
}

void ExtrasPane::refreshOccasion()
{
    // An occasion that holds now, a previewed one included, wins over the search for the next one.
    if (const std::optional<Occasion> today = m_model.occasion()) {
        m_occasionLabel->setText(QStringLiteral("Today"));
        m_occasionValue->setText(title(*today));
        // Made visible again in both branches that have something to show, because an earlier run
        // may have hidden the row.
        m_surpriseForm->setRowVisible(m_occasionValue, true);
    } else if (const auto next = m_model.nextOccasion(400)) {
        m_occasionLabel->setText(QStringLiteral("Next"));
        m_occasionValue->setText(ExtrasTexts::nextOccasion(next->first, next->second.date()));
        m_surpriseForm->setRowVisible(m_occasionValue, true);
    } else {
        // With no occasion now and none found ahead, the row disappears, label included, so a
        // stale date cannot stay on screen.
        m_surpriseForm->setRowVisible(m_occasionValue, false);
    }
}

void ExtrasPane::refreshExample()
{
    const SettingsStore &store = m_model.settings();
    // Whole division makes the seed change once in five seconds: seconds 100 to 104 all give 20,
    // and 105 gives 21. The clock's ticks in between therefore ask for the same seed, and the line
    // does not flicker.
    const qint64 seed = m_model.clock().now().toSecsSinceEpoch() / 5;
    const Voice voice { m_model.activePersonality(), store.profanity() };
    m_example->setText(QStringLiteral("For example: “") + voice.praise(seed) + QStringLiteral("”"));
    m_exampleSeed = seed;
    // Half strength while praise is off: still there as an example of what it would say.
    QColor colour = m_exampleColour;
    colour.setAlphaF(store.praise() ? 1.0 : 0.5);
    FormStyle::setTextColour(m_example, colour);
}

void ExtrasPane::refreshDebts()
{
    QLayout *list = m_debts->layout();
    // takeAt() hands over the item but not its widget's lifetime, so both are deleted. They go at
    // once, not through deleteLater(), which is why this must not run inside a click on one of the
    // list's own buttons.
    while (QLayoutItem *item = list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<Debt> unpaid = m_model.progress().unpaid();
    // Switching stakes off hides the unpaid debts without settling them; they are listed again
    // when it is switched on. The old rows are already gone by this point, so a hidden list is
    // also an empty one.
    const bool show = m_model.settings().stakes() && !unpaid.isEmpty();
    m_debts->setVisible(show);
    if (!show)
        return;
    for (const Debt &debt : unpaid) {
        auto *row = new QWidget(m_debts);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(FormStyle::plainLabel(debt.forfeit, row));
        QLabel *when = FormStyle::caption(ExtrasTexts::debtLine(debt), row);
        speakAs(when, when->text());
        when->setWordWrap(false);
        texts->addWidget(when);
        line->addLayout(texts, 1);
        auto *paid = new QPushButton(QStringLiteral("Paid"), row);
        // Several rows can each have a button that reads "Paid"; the forfeit in the accessible
        // name tells them apart for a screen reader.
        paid->setAccessibleName(QStringLiteral("Paid: ") + debt.forfeit);
        line->addWidget(paid, 0, Qt::AlignVCenter);
        // Paying redraws the list, which deletes this button: leave the click first.
        connect(paid, &QPushButton::clicked, this, [this, debt] {
            // The queued call carries its own copy of the debt, as the local list it came from is
            // gone by then. With the pane as its context, it is dropped if the pane is destroyed
            // first.
            QMetaObject::invokeMethod(
                this, [this, debt] { m_model.payDebt(debt); }, Qt::QueuedConnection);
        });
        list->addWidget(row);
    }
    auto *forgive = new QPushButton(QStringLiteral("Forgive everything"), m_debts);
    forgive->setObjectName(QStringLiteral("forgiveEverything"));
    connect(forgive, &QPushButton::clicked, this, [this] {
        // Queued like the payment above: forgiving redraws the list too, and this button is
        // deleted with it.
        QMetaObject::invokeMethod(
            this, [this] { m_model.progress().forgiveAll(); }, Qt::QueuedConnection);
    });
    list->addWidget(forgive);
    static_cast<QVBoxLayout *>(list)->setAlignment(forgive, Qt::AlignLeft);
}

// Brings the pane in line with the stores and the session phase. It can run at any time after
// construction and any number of times, since it sets states outright and toggles nothing.
// Sections differ in how they go inactive: surprises, progress and the receipt button are hidden,
// while the stakes, "Wearing" and sound controls stay visible but disabled.
void ExtrasPane::refresh()
{
    const SettingsStore &store = m_model.settings();
    const ProgressStore &progress = m_model.progress();

    m_surpriseDetails->setVisible(store.surprises());
    refreshOccasion();
    m_paperclipValue->setText(store.paperclipFound() ? QStringLiteral("Found") : QStringLiteral("Not found yet"));
    m_hint->setVisible(!store.paperclipFound());
    // The hint and this menu entry swap places: until the paperclip is found there is a hint and
    // no preview, afterwards a preview and no hint.
    m_preview->menu()->findChild<QAction *>(QStringLiteral("previewPaperclip"))->setVisible(store.paperclipFound());

    refreshExample();

    {
        // Clearing and refilling moves the current row several times; with the signals blocked,
        // nobody listening to the box takes these steps for a choice.
        const QSignalBlocker blocker(m_wearing);
        m_wearing->clear();
        m_wearing->addItem(QStringLiteral("Newest unlocked"), QStringLiteral("auto"));
        m_wearing->addItem(QStringLiteral("Nothing"), QStringLiteral("none"));
        auto *items = qobject_cast<QStandardItemModel *>(m_wearing->model());
        for (EyeAccessory accessory : allCases<EyeAccessory>()) {
            const bool unlocked = progress.isUnlocked(unlockingTrophy(accessory));
            m_wearing->addItem(
                ExtrasTexts::accessoryName(accessory) + (unlocked ? QString() : QStringLiteral(" (locked)")),
                toString(accessory));
            // Disabling keeps the user from picking a locked accessory. A stored choice that is
            // locked is still shown below, because setCurrentIndex() does not look at whether a
            // row is enabled.
            if (!unlocked && items)
                items->item(m_wearing->count() - 1)->setEnabled(false);
        }
        // A value the list does not hold is kept in the store; the picker then shows none.
        m_wearing->setCurrentIndex(m_wearing->findData(store.eyeAccessory()));
    }
    // Needs both features: the eyes wear something only when lively, and accessories are unlocked
    // only by trophies.
    m_wearing->setEnabled(store.livelyEyes() && store.achievements());
    const auto accessories = allCases<EyeAccessory>();
    for (qsizetype i = 0; i < qsizetype(accessories.size()); ++i) {
        const QString trophy = unlockingTrophy(accessories[i]);
        const bool unlocked = progress.isUnlocked(trophy);
        // The cast holds because the constructor puts nothing but WornPreview widgets in m_tiles.
        // A locked accessory is drawn faintly instead of being left out, so the user can see what
        // there is to earn.
        static_cast<WornPreview *>(m_tiles.at(i))->setOpacity(unlocked ? 1.0 : 0.35);
        const std::optional<Achievement> achievement = Achievement::find(trophy);
        // A locked tile names the trophy that unlocks it. If no achievement is found for that
        // trophy, the note is empty.
        m_tileNotes.at(i)->setText(
            unlocked ? QStringLiteral("Unlocked") : (achievement ? achievement->title : QString()));
    }
    m_accessoryNote->setVisible(!store.achievements());

    m_progressDetails->setVisible(store.achievements());
    m_streak->setText(ExtrasTexts::streak(progress.file().streak, progress.file().bestStreak));
    m_trophies->setText(ExtrasTexts::trophies(progress.file().unlocked.size(), Achievement::all().size()));

    m_printReceipt->setVisible(store.receipt());

    // The enabled state is more than looks here: the handlers in the constructor check it and put
    // the stored value back when a change arrives while stakes are off.
    m_stakeLimit->setEnabled(store.stakes());
    m_forfeit->setEnabled(store.stakes());
    refreshDebts();

    {
        const QSignalBlocker blocker(m_sound);
        m_sound->setCurrentIndex(m_sound->findData(toString(store.ambient())));
    }
    m_soundDescription->setText(ExtrasTexts::soundDescription(store.ambient()));
    // "Off" leaves the volume, the ducking switch and the preview with nothing to act on, so all
    // three are disabled; their stored values are kept.
    const bool sounding = store.ambient() != AmbientSound::off;
    m_volume->setEnabled(sounding);
    m_ducks->setEnabled(sounding);
    // The preview is also held back during a focus phase, which is why phaseChanged is connected
    // to refresh().
    m_previewSound->setEnabled(sounding && m_model.phase() != Phase::focus);
}
