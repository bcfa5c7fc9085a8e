#include "settings/ComboChoice.h"

#include "companion/views/Announcement.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTimer>

#include <mutex>

namespace {

constexpr char followedProperty[] = "_zy_comboChoice";

// Qt's own reading of a combo box (its role, its list as its one child, its actions, its value
// as its name), with its shown value as text as well.
class ComboAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ComboAccessible(QComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
        addControllingSignal(QStringLiteral("activated(int)"));
    }

    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        // As Qt reads it on Linux: the name is the value, the label beside the box names it.
        QString said;
        if (kind == QAccessible::Name || kind == QAccessible::Value)
            said = box()->currentText();
        return said.isEmpty() ? QAccessibleWidget::text(kind) : said;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = box()->view()->isVisible();
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList { showMenuAction(), pressAction() } + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == showMenuAction() || name == pressAction()) {
            if (box()->view()->isVisible())
                box()->hidePopup();
            else
                box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // The text: the shown value, read only, with no caret or selection of its own.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QString text(int start, int end) const override
    {
        const QString value = box()->currentText();
        start = std::clamp(start, 0, int(value.size()));
        end = end < 0 ? int(value.size()) : std::clamp(end, start, int(value.size()));
        return value.mid(start, end - start);
    }
    int characterCount() const override { return int(box()->currentText().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return QString();
    }
};

// What the user does to the box and its list, for what a reader should hear of it: whether the
// value changes by keys on the closed box (said as it changes) or by a pick in the open list
// (heard as the keyboard comes back to the box, so not said again), and which row the open list
// stands on as it takes the keyboard.
class ComboWatch : public QObject
{
public:
    explicit ComboWatch(QComboBox *box)
        : QObject(box)
        , m_box(box)
        , m_list(box->view())
        , m_listAlive(box->view())
    {
        box->installEventFilter(this);
        box->view()->installEventFilter(this);
    }

    // A key on the closed box, since the list was last open or the pointer last used.
    bool keyed() const { return m_keyed; }

protected:
    // The box and the list are told apart by address alone and asked nothing but for a key or
    // the list's focus: a box being destroyed still sends its last events through this filter.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_box) {
            if (type == QEvent::KeyPress && !(m_listAlive && static_cast<QWidget *>(m_listAlive.data())->isVisible()))
                m_keyed = true;
            else if (type == QEvent::MouseButtonPress || type == QEvent::Wheel)
                m_keyed = false;
        } else if (watched == m_list) {
            if (type == QEvent::Show) {
                m_keyed = false;
            } else if (type == QEvent::FocusIn) {
                auto *list = static_cast<QAbstractItemView *>(watched);
                // After the list's own focus, which Qt tells once the focus is in.
                QTimer::singleShot(0, list, [list] {
                    if (list->hasFocus())
                        sayRow(list);
                });
            }
        }
        return false;
    }

private:
    // Qt tells the bus of the row it marks as the list opens, before the list shows and takes
    // the keyboard, then of the list taking it: a reader says "list with 5 items" and never the
    // value it opens on.
    static void sayRow(QAbstractItemView *list)
    {
        const QModelIndex row = list->currentIndex();
        if (!QAccessible::isActive() || !row.isValid())
            return;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(list);
        QAccessibleTableInterface *table = face ? face->tableInterface() : nullptr;
        QAccessibleInterface *cell = table ? table->cellAt(row.row(), row.column()) : nullptr;
        const int child = cell ? face->indexOfChild(cell) : -1;
        if (child < 0)
            return;
        QAccessibleEvent focus(list, QAccessible::Focus);
        focus.setChild(child);
        QAccessible::updateAccessibility(&focus);
    }

    const QObject *m_box;
    const QObject *m_list;
    QPointer<QObject> m_listAlive;
    bool m_keyed = false;
};

QAccessibleInterface *comboFactory(const QString &, QObject *object)
{
    auto *box = qobject_cast<QComboBox *>(object);
    if (box && box->property(followedProperty).toBool() && !box->isEditable())
        return new ComboAccessible(box);
    return nullptr;
}

} // namespace

namespace ComboChoice {

void followList(QComboBox *box)
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(comboFactory); });
    box->setProperty(followedProperty, true);
    // Read before it was followed (a name given first): Qt's reading is put away for this one.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(box);
    if (face && !dynamic_cast<ComboAccessible *>(face))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));

    QAbstractItemView *list = box->view();
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, box,
        [box, list](const QItemSelection &selected) {
            // Open, the list only shows where the user is; opening it marks the box's own row.
            if (list->isVisible() || selected.indexes().isEmpty())
                return;
            const QModelIndex row = selected.indexes().constFirst();
            if (row.row() == box->currentIndex() || !(row.flags() & Qt::ItemIsEnabled) || !box->isEnabled())
                return;
            box->setCurrentIndex(row.row());
            emit box->activated(row.row());
        });
    // The arrow keys on the closed box: said where the keyboard is. The store moving the box
    // (with its signals held) and a pick in the open list (heard as the keyboard comes back, once)
    // say nothing here.
    auto *watch = new ComboWatch(box);
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box, list, watch] {
        if (watch->keyed() && box->hasFocus() && !list->isVisible() && !box->currentText().isEmpty())
            Announcement::say(box, box->currentText());
    });
}

} // namespace ComboChoice
