#pragma once

#include "storage/JarStore.h"

#include <QList>
#include <QWidget>

class JarRow;
class QVBoxLayout;

// A column of jar rows for a list of thoughts (the jar page's whole jar, the break screen's
// open ones). A thought that stays keeps its row, so a redraw does not reset what the pointer
// brought up; rows of thoughts that left go once their own click is over.
class JarList : public QWidget
{
    Q_OBJECT

public:
    explicit JarList(JarStore &jar, QWidget *parent = nullptr);

    void setItems(const QList<JarItem> &items);
    QList<JarRow *> rows() const { return m_rows; }

private:
    JarStore &m_jar;
    QVBoxLayout *m_column;
    QList<JarRow *> m_rows;
};
