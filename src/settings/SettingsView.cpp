#include "settings/SettingsView.h"

#include "companion/views/AccessibleRole.h"

#include "companion/views/Fonts.h"
#include "companion/views/Symbol.h"
#include "engine/AppModel.h"
#include "settings/PaneForms.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int paneRole = Qt::UserRole;

QIcon paneIcon(SettingsPane pane, const QColor &colour, qreal ratio)
{
    const QPixmap picture = Symbol::pixmap(SettingsPanes::symbol(pane), 13, colour, ratio);
    return picture.isNull() ? QIcon() : QIcon(picture);
}

} // namespace

SettingsView::SettingsView(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setMinimumSize(minimumWidth, minimumHeight);

    m_sidebar = new QListWidget(this);
    m_sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    m_sidebar->setAccessibleName(QStringLiteral("Settings"));
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->setMinimumWidth(sidebarMinimum);
    m_sidebar->setMaximumWidth(sidebarMaximum);
    m_sidebar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_sidebar->setIconSize(Symbol::size(13).toSize());
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setSpacing(1);
    const QColor iconColour = palette().color(QPalette::WindowText);
    m_detail = new QStackedWidget(this);
    // A holder of pages, not a place of its own: a screen reader says nothing of it as the
    // keyboard enters a pane, where it would say "layered pane".
    setAccessibleRole(m_detail, QAccessible::Grouping);
    for (Pane pane : allCases<Pane>()) {
        auto *row = new QListWidgetItem(paneIcon(pane, iconColour, devicePixelRatioF()), SettingsPanes::title(pane));
        row->setData(paneRole, int(pane));
        m_sidebar->addItem(row);

        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("pane-") + toString(pane));
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(28, 14, 28, 22);
        // The pane's name as a title bar would show it: small, so the big header some panes
        // open with is not a second headline.
        auto *heading = new QLabel(SettingsPanes::title(pane), page);
        heading->setTextFormat(Qt::PlainText);
        heading->setFont(Fonts::ui(13, QFont::DemiBold));
        pageLayout->addWidget(heading);
        // A long form scrolls under its heading; the form itself comes when the pane is shown.
        auto *scroll = new QScrollArea(page);
        scroll->setObjectName(QStringLiteral("paneScroll"));
        // Not a Tab stop of its own, nameless and without a ring: Tab goes to the form's
        // controls, and the area scrolls to each.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pageLayout->addWidget(scroll, 1);
        // Keeps the heading at the top while the scroll area is hidden.
        pageLayout->addStretch(0);
        m_scrolls << scroll;
        m_headings << heading;
        m_detail->addWidget(page);
    }
    // The user may drag the divider between the sidebar's least and greatest widths.
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("settingsSplit"));
    split->setChildrenCollapsible(false);
    split->addWidget(m_sidebar);
    split->addWidget(m_detail);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({ sidebarIdeal, minimumWidth - sidebarIdeal });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    // On the row newly selected, whoever selected it: a click and the arrow keys make it current
    // too, a screen reader's toggle only selects it, after emptying the selection.
    connect(m_sidebar->selectionModel(), &QItemSelectionModel::selectionChanged, this, &SettingsView::sidebarChanged);
    connect(&m_model, &AppModel::settingsPaneChanged, this, &SettingsView::follow);
    // A scroll area scrolls to a control only when Tab moves between its own controls: not when
    // the keyboard comes in from the sidebar, or wraps round, or is put there by a screen reader.
    m_keyboardWatch
        = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { showKeyboard(now); });
    follow();
}

SettingsView::~SettingsView()
{
    // The keyboard moves as the window's widgets go, after this view's own part is gone.
    disconnect(m_keyboardWatch);
}

SettingsView::Pane SettingsView::shownPane() const
{
    return Pane(m_detail->currentIndex());
}

QString SettingsView::shownTitle() const
{
    return m_headings.value(m_detail->currentIndex())->text();
}

QWidget *SettingsView::page(Pane pane) const
{
    return m_detail->widget(int(pane));
}

void SettingsView::follow()
{
    // Nothing chosen shows General, and its row is lit like any chosen one.
    const Pane shown = m_model.settingsPane().value_or(Pane::general);
    selectRow(int(shown));
    showPane(shown);
}

void SettingsView::sidebarChanged(const QItemSelection &chosen)
{
    if (m_following)
        return;
    const QModelIndexList rows = chosen.indexes();
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    if (row < 0) {
        // An emptied selection (a click below the last row, a toggle on the chosen row): a pane
        // stays chosen here.
        if (m_sidebar->selectedItems().isEmpty())
            selectRow(m_detail->currentIndex());
        return;
    }
    const Pane pane = Pane(m_sidebar->item(row)->data(paneRole).toInt());
    m_model.setSettingsPane(pane);
    // The chosen row alone stays lit and current, so the arrow keys go on from it. Unchanged in
    // the model (the same row again), the right page is still shown.
    selectRow(int(pane));
    showPane(pane);
}

void SettingsView::selectRow(int row)
{
    m_following = true;
    m_sidebar->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    m_following = false;
}

void SettingsView::showKeyboard(QWidget *focused)
{
    // A click lands on what the pointer already shows: the form stays where it is.
    if (!focused || !m_form || !m_formPane || !m_form->isAncestorOf(focused)
        || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    m_scrolls.at(int(*m_formPane))->ensureWidgetVisible(focused);
}

void SettingsView::showPane(Pane pane)
{
    m_detail->setCurrentIndex(int(pane));
    // The title bar names the pane, as the sidebar does (the desktop adds the program's name).
    window()->setWindowTitle(SettingsPanes::title(pane));
    if (m_formPane == pane)
        return;
    if (m_form) {
        // Later: the change may come from a control inside the old form.
        QScrollArea *old = m_scrolls.at(int(*m_formPane));
        QWidget *form = old->takeWidget();
        form->hide();
        form->deleteLater();
        m_form = nullptr;
    }
    m_formPane = pane;
    QScrollArea *scroll = m_scrolls.at(int(pane));
    m_form = PaneForms::make(pane, m_model, scroll);
    if (m_form)
        scroll->setWidget(m_form);
    // A pane without a form shows its heading alone.
    scroll->setVisible(m_form != nullptr);
}
