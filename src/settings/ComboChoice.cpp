#include "settings/ComboChoice.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>

namespace ComboChoice {

void followList(QComboBox *box)
{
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
}

} // namespace ComboChoice
