/*
 * Builds the parts of a settings form out of Qt widgets and layouts. form() ends its column with a
 * stretch, and section() relies on that stretch being the last item when it inserts a header and a
 * framed box above it. The layout section() returns belongs to the box, so switchRow() takes the
 * parent for its widgets from there. removeButton() and inputRow() make controls for the list
 * editors, and chainBefore() moves widgets made late to their place in the Tab order.
 */
#include "settings/FormGroup.h"

#include "settings/FormStyle.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "companion/views/Symbol.h"
#include "settings/ListEdits.h"

namespace FormGroup {

QWidget *form(QWidget *parent, QVBoxLayout **column)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 4, 12, 12);
    layout->setSpacing(6);
    // The stretch takes the spare height, so the sections stay together at the top. It must remain
    // the last item, since section() counts back from it.
    layout->addStretch(1);
    *column = layout;
    return widget;
}

QVBoxLayout *fill(QWidget *pane, QWidget **form)
{
    QVBoxLayout *column = nullptr;
    // The qualified name is needed because the parameter `form` hides the function here.
    QWidget *widget = FormGroup::form(pane, &column);
    auto *outer = new QVBoxLayout(pane);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(widget);
    if (form)
        *form = widget;
    return column;
}

QVBoxLayout *section(QVBoxLayout *column, const QString &header)
{
    // Sections go before the closing stretch.
    const int at = column->count() - 1;
    // With one headed section the column holds header, box and stretch, so `at` is 2: the gap goes
    // to 2, the new header to 3, the box to 4, and the stretch moves to 5. The first section finds
    // only the stretch and gets no gap.
    int next = at;
    if (column->count() > 1)
        column->insertSpacing(next++, 10);
    if (!header.isEmpty())
        column->insertWidget(next++, FormStyle::sectionHeader(header, column->parentWidget()));
    QVBoxLayout *rows = nullptr;
    QWidget *box = FormStyle::sectionFrame(column->parentWidget(), &rows);
    column->insertWidget(next, box);
    return rows;
}

QCheckBox *switchRow(QVBoxLayout *rows, const QString &objectName, const QString &title, const QString &secondary)
{
    auto *toggle = new QCheckBox(title, rows->parentWidget());
    toggle->setObjectName(objectName);
    rows->addWidget(toggle);
    if (!secondary.isEmpty()) {
        QLabel *line = FormStyle::caption(secondary, rows->parentWidget());
        // Under the title, not under the box.
        line->setContentsMargins(toggle->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6, 0, 0, 0);
        rows->addWidget(line);
    }
    return toggle;
}

QToolButton *removeButton(const QString &entry, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("remove"));
    button->setAutoRaise(true);
    // Tab reaches the button, but a click leaves the focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    const QString name = QStringLiteral("Remove ") + entry;
    button->setAccessibleName(name);
    button->setToolTip(name);
    // Drawn in the secondary colour of this palette, like the captions.
    const QPalette palette = parent->palette();
    const QColor text = palette.color(QPalette::WindowText);
    const QColor ground = palette.color(QPalette::Window);
    // Each channel is the midpoint of text and ground, as in FormStyle::makeSecondary(): 0 on 255
    // gives 127.
    const QColor quiet(
        (text.red() + ground.red()) / 2, (text.green() + ground.green()) / 2, (text.blue() + ground.blue()) / 2);
    const QPixmap symbol = Symbol::pixmap(QStringLiteral("minus.circle.fill"), 14, quiet, parent->devicePixelRatioF());
    if (symbol.isNull())
        button->setText(QStringLiteral("−"));
    else
        button->setIcon(QIcon(symbol));
    return button;
}

void chainBefore(const QList<QWidget *> &stops, QWidget *next)
{
    if (stops.isEmpty())
        return;
    // The stops go after the last widget before `next` that takes the keyboard, or at the
    // window's start.
    QWidget *previous = next->previousInFocusChain();
    // Stops are skipped as anchors because they are about to move themselves. In the chain window,
    // field, add, next, a, b with stops a and b, the anchor is add and the result is window,
    // field, add, a, b, next.
    while (!previous->isWindow() && (previous->focusPolicy() == Qt::NoFocus || stops.contains(previous)))
        previous = previous->previousInFocusChain();
    // Qt orders only widgets that take the keyboard: a window that takes none does for a moment.
    const Qt::FocusPolicy policy = previous->focusPolicy();
    if (policy == Qt::NoFocus)
        previous->setFocusPolicy(Qt::TabFocus);
    QWidget *after = previous;
    for (QWidget *stop : stops) {
        QWidget::setTabOrder(after, stop);
        after = stop;
    }
    if (policy == Qt::NoFocus)
        previous->setFocusPolicy(policy);
}

QWidget *inputRow(
    const QString &title, const QString &placeholder, std::function<void(const QString &)> add, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *field = new QLineEdit(row);
    field->setObjectName(QStringLiteral("draft"));
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(title);
    field->setClearButtonEnabled(false);
    // The field's title stands before it, as a labelled row of the form.
    auto *label = new QLabel(title, row);
    label->setObjectName(QStringLiteral("title"));
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(field);
    auto *button = new QPushButton(QStringLiteral("Add"), row);
    button->setObjectName(QStringLiteral("add"));
    button->setEnabled(false);
    layout->addWidget(label);
    layout->addWidget(field, 1);
    layout->addWidget(button);
    QObject::connect(field, &QLineEdit::textChanged, button,
        [button](const QString &text) { button->setEnabled(!ListEdits::trimSpacesAndTabs(text).isEmpty()); });
    auto attempt = [field, add] {
        // The text is read before clear() empties the field; clearing also disables the button
        // through textChanged. Return works while the button is disabled, so `add` can get blank
        // or untrimmed text and has to handle it.
        const QString text = field->text();
        field->clear();
        add(text);
    };
    QObject::connect(button, &QPushButton::clicked, row, attempt);
    QObject::connect(field, &QLineEdit::returnPressed, row, attempt);
    return row;
}

} // namespace FormGroup
