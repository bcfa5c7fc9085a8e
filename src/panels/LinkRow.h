#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class LinkButton;

// The small text links at the foot of a card: centred in the full width, 8 apart, a faint "·"
// between two links, 11 points of room above the row. Each link runs its action when clicked.
class LinkRow : public QWidget
{
    Q_OBJECT

public:
    struct Item
    {
        QString title;
        std::function<void()> action;
    };

    explicit LinkRow(const QList<Item> &items = {}, QWidget *parent = nullptr);

    // Replaces the links (a card whose links depend on the state rebuilds them).
    void setItems(const QList<Item> &items);
    QList<LinkButton *> links() const { return m_links; }
    // The titles in order, for tests and screen readers.
    QStringList titles() const;

private:
    QList<LinkButton *> m_links;
    QList<QWidget *> m_parts;
};
