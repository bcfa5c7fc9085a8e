/*
 * Matches a new list of thoughts to the existing rows by id: rows that stay are updated in place,
 * missing ones are created and the rest are retired.
 */
#include "dayviews/JarList.h"

#include "dayviews/JarRow.h"

#include <QHash>
#include <QVBoxLayout>

JarList::JarList(JarStore &jar, QWidget *parent)
    : QWidget(parent)
    , m_jar(jar)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void JarList::setItems(const QList<JarItem> &items)
{
    QHash<QUuid, JarRow *> old;
    for (JarRow *row : std::as_const(m_rows))
        old.insert(row->item().id, row);
    QList<JarRow *> rows;
    rows.reserve(items.size());
    for (const JarItem &item : items) {
        // Taken out of the map, so what remains in `old` afterwards is exactly the rows to retire.
        JarRow *row = old.take(item.id);
        if (row)
            row->setItem(item);
        else
            row = new JarRow(m_jar, item, this);
        rows << row;
    }
    for (JarRow *row : std::as_const(old)) {
        m_column->removeWidget(row);
        row->hide();
        // Its delete button may be what brought this about.
        row->deleteLater();
    }
    // Compares the row pointers in order, so changed text alone leaves the layout untouched, while
    // a reordering refills it.
    if (rows != m_rows) {
        for (JarRow *row : std::as_const(rows))
            m_column->removeWidget(row);
        for (JarRow *row : std::as_const(rows)) {
            m_column->addWidget(row);
            row->show();
        }
        m_rows = rows;
    }
}
