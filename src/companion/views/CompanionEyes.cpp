#include "companion/views/CompanionEyes.h"

#include "companion/Occasion.h"
#include "companion/views/AccessoryView.h"
#include "companion/views/CostumeOverlay.h"
#include "companion/views/CostumeRenderer.h"
#include "companion/views/WhileShown.h"
#include "engine/AppModel.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

CompanionEyes::CompanionEyes(AppModel &model, QWidget *parent)
    : Eyes(parent)
    , m_model(model)
{
    // The mood is derived from these; the occasion follows the clock and the preview. Several
    // change every second, and a blink starts a frame timer: none of it while the eyes are hidden.
    auto *whileShown = new WhileShown(this, [this] { catchUp(); });
    for (auto signal : { &AppModel::phaseChanged, &AppModel::driftLevelChanged, &AppModel::nowChanged,
             &AppModel::restChanged, &AppModel::lastCompletedChanged })
        whileShown->follow(&model, signal, [this] { refresh(); });
    whileShown->follow(&model, &AppModel::blinkingChanged, [this] { setBlink(m_model.blinking()); });
    // The costume and the accessory also follow the settings and the trophies.
    SettingsStore &settings = model.settings();
    const auto refreshing = [this] { refresh(); };
    whileShown->follow(&settings, &SettingsStore::surprisesChanged, refreshing);
    whileShown->follow(&settings, &SettingsStore::installedOnChanged, refreshing);
    whileShown->follow(&settings, &SettingsStore::eyeAccessoryChanged, refreshing);
    whileShown->follow(&settings, &SettingsStore::storedLivelyEyesChanged, refreshing);
    whileShown->follow(&settings, &SettingsStore::storedAchievementsChanged, refreshing);
    whileShown->follow(&model.progress(), &ProgressStore::fileChanged, refreshing);

    // The first look is the current one, not a spring from idle.
    catchUp();
}

CompanionEyes::~CompanionEyes()
{
    // The overlays live in the parent, not in the eyes.
    delete m_costume.data();
    delete m_accessory.data();
}

void CompanionEyes::refresh()
{
    setReduceMotion(m_model.reduceMotion());
    setMood(m_model.mood());
    setBlink(m_model.blinking());
    dress();
}

void CompanionEyes::catchUp()
{
    // What changed while nobody looked is not played back as a spring.
    setReduceMotion(true);
    setMood(m_model.mood());
    setBlink(m_model.blinking());
    setReduceMotion(m_model.reduceMotion());
    dress();
}

void CompanionEyes::dress()
{
    const std::optional<Occasion> today = m_model.occasion();
    const std::optional<Costume> worn = today ? costume(*today) : std::nullopt;
    const std::optional<EyeAccessory> accessory = worn ? std::nullopt : m_model.equippedAccessory();
    const std::optional<Costume> before = m_costume ? std::optional<Costume>(m_costume->costume()) : std::nullopt;

    if (worn) {
        if (m_costume)
            m_costume->setCostume(*worn);
        else
            m_costume = new CostumeOverlay(*worn, this);
    } else {
        delete m_costume.data();
    }
    if (worn != before)
        emit costumeChanged();

    if (accessory) {
        if (m_accessory)
            m_accessory->setAccessory(*accessory);
        else
            m_accessory = new AccessoryView(*accessory, this);
    } else {
        delete m_accessory.data();
    }
}

CostumeOverlay *CompanionEyes::costumeOverlay() const
{
    return m_costume;
}

QMargins CompanionEyes::costumeReach() const
{
    return m_costume ? CostumeRenderer::reach(m_costume->costume(), size()) : QMargins();
}

AccessoryView *CompanionEyes::accessoryView() const
{
    return m_accessory;
}
