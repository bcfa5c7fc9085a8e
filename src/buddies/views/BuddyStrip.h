#pragma once

#include "buddies/BuddyRoom.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class AppModel;
class ClampedLabel;
class Eyes;
class QHBoxLayout;
class SymbolIcon;

// One line on the start and focus screens that keeps the room in view: who is in it, a join under
// way, the code of an open room, or rooms nearby. A tap anywhere on it opens the buddies page.
// With buddies off, or nothing to say, it is not there at all (its spacing included).
class BuddyStrip : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxEyes = 4;

    // `top` and `bottom` are the empty space above and below the strip.
    BuddyStrip(AppModel &model, int top, int bottom, QWidget *parent = nullptr);

    // The strip's text for a room; nothing hides the strip. `unlisted`: a hosted room not on the
    // network yet (BuddyRoom::unlisted).
    static std::optional<QString> line(const BuddyRole &role, const QList<Buddy> &buddies,
        const QList<NearbyRoom> &nearby, const QString &joinCode, bool unlisted = false);
    // "A", "A and B", "A, B and 3 more".
    static QString list(const QStringList &names);

    QAbstractButton *button() const { return m_button; }
    QString text() const;
    // The member eyes drawn now (at most four), in list order; empty when the mark is the symbol.
    QList<Eyes *> eyes() const;
    bool showsSymbol() const;

    void refresh();

private:
    AppModel &m_model;
    BuddyRoom &m_room;
    QAbstractButton *m_button = nullptr;
    QHBoxLayout *m_eyesRow = nullptr;
    QWidget *m_eyesBox = nullptr;
    QList<Eyes *> m_eyes;
    QStringList m_eyeIds;
    SymbolIcon *m_symbol = nullptr;
    ClampedLabel *m_text = nullptr;
};
