#include "companion/views/ChoiceButton.h"

#include <QAccessibleWidget>

#include <mutex>

namespace {

// What a screen reader sees of a choice: its role, whether it is chosen, and actions that go
// through the same click as the pointer, so the owner's choice is made and only one of a group
// ends up checked.
class ChoiceButtonAccessible : public QAccessibleWidget
{
public:
    ChoiceButtonAccessible(QAbstractButton *button, ChoiceButton::Pick pick)
        : QAccessibleWidget(button, pick == ChoiceButton::Pick::one ? QAccessible::RadioButton : QAccessible::CheckBox)
    { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            QString title = button()->text();
            title.remove(QLatin1Char('&'));
            return title;
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << pressAction() << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction() || action == toggleAction()) {
            if (widget()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == pressAction() || action == toggleAction())
            return { QStringLiteral("Space") };
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

// Set on every button that is a choice: how many it picks.
const char *const pickProperty = "zyChoicePick";

QAccessibleInterface *choiceButtonAccessible(const QString &, QObject *object)
{
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (!button)
        return nullptr;
    const QVariant pick = button->property(pickProperty);
    if (!pick.isValid())
        return nullptr;
    return new ChoiceButtonAccessible(button, ChoiceButton::Pick(pick.toInt()));
}

} // namespace

ChoiceButton::ChoiceButton(Pick pick, QWidget *parent)
    : QAbstractButton(parent)
    , m_pick(pick)
{
    setCheckable(true);
    exposeAsChoice(this, pick);
}

void ChoiceButton::exposeAsChoice(QAbstractButton *button, Pick pick)
{
    // In place before a screen reader can ask for the button. It is asked with the button's own
    // class first, which the stock factory does not know: a class of Zy's own gets this face, a
    // plain Qt button keeps the stock one.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(choiceButtonAccessible); });
    button->setProperty(pickProperty, int(pick));
}
