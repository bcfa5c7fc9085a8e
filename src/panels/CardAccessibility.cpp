#include "panels/CardAccessibility.h"

#include "companion/views/AccessibleHidden.h"
#include "companion/views/Environment.h"
#include "companion/views/Eyes.h"
#include "companion/views/SpokenText.h"
#include "companion/views/Wordmark.h"
#include "panels/FloatingPanel.h"
#include "storage/SettingsStore.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <mutex>

namespace {

const char *const wordsProperty = "zyCardWords";

// The words under `widget`, in the order the card stacks them: labels, and the elements that
// read as one (a trophy's row, a headline cut to fit); the controls have names of their own and
// the eyes and the wordmark are the card's header, not its words.
void collect(const QWidget *widget, const QWidget *root, QStringList &words)
{
    for (const QObject *object : widget->children()) {
        const auto *child = qobject_cast<const QWidget *>(object);
        if (!child || child->isWindow() || !child->isVisibleTo(root) || isHiddenFromAccessibility(child)
            || (child->focusPolicy() != Qt::NoFocus && !child->property(wordsProperty).toBool())
            || qobject_cast<const Eyes *>(child) || qobject_cast<const Wordmark *>(child))
            continue;
        const bool label = qobject_cast<const QLabel *>(child);
        if (label || !child->accessibleName().isEmpty()) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(child));
            const QString said
                = CardAccessibility::spoken(face ? face->text(QAccessible::Name) : child->accessibleName());
            // A separator ("·" between links) says nothing.
            if (std::any_of(said.cbegin(), said.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
                words << said;
            continue;
        }
        collect(child, root, words);
    }
}

// A card or bubble panel: a notification, which screen readers speak as it shows. A bubble says
// what its root says when the root has a name of its own (a poke, an egg).
class PanelAccessible : public QAccessibleWidget
{
public:
    explicit PanelAccessible(FloatingPanel *panel)
        : QAccessibleWidget(panel, QAccessible::Notification)
    { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            const QWidget *root = static_cast<const FloatingPanel *>(widget())->root();
            QString said;
            if (root && !isHiddenFromAccessibility(root)) {
                if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(root)))
                    said = CardAccessibility::spoken(face->text(QAccessible::Name));
            }
            if (said.isEmpty())
                said = CardAccessibility::textOf(root);
            if (!said.isEmpty())
                return said;
        }
        // How to answer without a pointer; a bubble is never answered, and a card that has the
        // keyboard is being answered: the hint would be said again as the key brings the user in.
        const auto *panel = static_cast<const FloatingPanel *>(widget());
        if (kind == QAccessible::Description && panel->kind() == FloatingPanel::Kind::card) {
            if (panel->isActiveWindow())
                return QString();
            if (const Environment *environment = Environment::of(panel->root()); environment && environment->settings)
                return CardAccessibility::keyHint(environment->settings->shortcuts());
        }
        return QAccessibleWidget::text(kind);
    }
};

// A card's hint comes and goes with the keyboard: a reader that keeps what it read of the card
// is told.
class KeyboardWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ActivationChange) {
            auto *panel = qobject_cast<FloatingPanel *>(watched);
            if (panel && panel->kind() == FloatingPanel::Kind::card) {
                QAccessibleEvent changed(panel, QAccessible::DescriptionChanged);
                QAccessible::updateAccessibility(&changed);
            }
        }
        return false;
    }
};

QAccessibleInterface *panelFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("FloatingPanel"))
        return nullptr;
    auto *panel = qobject_cast<FloatingPanel *>(object);
    if (panel && (panel->kind() == FloatingPanel::Kind::card || panel->kind() == FloatingPanel::Kind::bubble))
        return new PanelAccessible(panel);
    return nullptr;
}

} // namespace

namespace CardAccessibility {

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QAccessible::installFactory(panelFactory);
        if (qApp)
            qApp->installEventFilter(new KeyboardWatch(qApp));
    });
}

void readAsWords(QWidget *element)
{
    element->setProperty(wordsProperty, true);
}

QString textOf(const QWidget *root)
{
    if (!root)
        return QString();
    QStringList words;
    collect(root, root, words);
    // Each part a sentence of its own, so a reader pauses between a trophy's row and the next
    // ("Unlocked: First one. Unlocked: Clean hands.") rather than running them together.
    for (QString &part : words) {
        QString bare = part;
        while (!bare.isEmpty() && QStringLiteral("\u201D\u2019\")").contains(bare.back()))
            bare.chop(1);
        if (!bare.isEmpty() && !QStringLiteral(".!?\u2026:;,").contains(bare.back()))
            part += QLatin1Char('.');
    }
    return words.join(QLatin1Char(' '));
}

QString spoken(const QString &line)
{
    return spokenText(line);
}

QString keyHint(const ShortcutMap &shortcuts)
{
    const KeyCombo key = cardKey();
    if (std::find(shortcuts.cbegin(), shortcuts.cend(), key) != shortcuts.cend())
        return QString();
    return QStringLiteral("Press ") + key.display() + QStringLiteral(" to answer from the keyboard.");
}

std::function<void(QWidget *)> &listener()
{
    static std::function<void(QWidget *)> heard;
    return heard;
}

void setListener(std::function<void(QWidget *panel)> heard)
{
    listener() = std::move(heard);
}

void renamed(QWidget *panel)
{
    QAccessibleEvent renamed(panel, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

void announce(QWidget *panel)
{
    if (listener())
        listener()(panel);
    // On the accessibility bus: the panel's "showing" state set again, which screen readers speak
    // for a notification.
    QAccessibleEvent shown(panel, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace CardAccessibility
