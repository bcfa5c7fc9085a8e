#pragma once

#include "buddies/BuddyRoom.h"
#include "buddies/views/CodeEntry.h"
#include "companion/views/SessionParts.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>

class AppModel;
class BackHeader;
class BuddyRow;
class ReadingStop;
class StatusPill;
class QLabel;
class QVBoxLayout;

// The popover's buddies page: under its header one of five sections, chosen by the buddies
// setting and the room's role. It keeps no state of its own; its buttons write the setting or
// call the room.
class BuddiesView : public QWidget
{
    Q_OBJECT

public:
    enum class Section { intro, lobby, joining, hosting, joined };

    BuddiesView(AppModel &model, QWidget *parent = nullptr);

    // First match wins: buddies off shows the intro whatever the room does.
    static Section sectionFor(bool enabled, const BuddyRole &role);
    // "Join code 0 4 2 7": what screen readers hear for the code's key caps.
    static QString codeAccessibleName(const QString &code);

    Section section() const { return m_section; }
    QWidget *sectionWidget() const { return m_sectionWidget; }
    // The parts of the current section, null where the section has none.
    CodeEntry *codeEntry() const { return m_codeEntry; }
    InfoRow *problemLine() const { return m_problem; }
    // The problem line's stop of the keyboard, named by the problem.
    QWidget *problemStop() const;
    // Hosting: the button that draws a new code, shown while pairing is held.
    QAbstractButton *newCodeButton() const { return m_newCode; }
    QList<BuddyRow *> memberRows() const;
    // Hosting: the code's key caps, one stop of the keyboard named "Join code 0 4 2 7", and
    // while the room is on nobody's list yet "Join code 0 4 2 7. Your room isn't on the network
    // yet".
    QWidget *codeCaps() const;
    // Hosting: the stop of the keyboard around the pill, named by what it says.
    QWidget *hostingPillStop() const;
    // The texts the section shows, top to bottom (for tests and pictures).
    QStringList texts() const;

    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *build(Section section);
    void refreshLobby();
    void refreshMembers();
    void refreshCode();
    void refreshProblem();
    void refreshCodeEntry();
    // After a change of section that took the keyboard's control away: the section's news (the
    // join code, a problem) or else its first control.
    void giveSectionTheKeyboard();
    void refreshHostingPill();
    // The code caps' words: the code, and that the room is not listed yet while it is not.
    QString codeWords() const;
    // Says what changed on the page once the turn's changes are done (one click may clear a
    // problem and bring the same one back as the section changes), and takes back what it said
    // that no longer holds.
    void queueNews(bool sectionChanged);
    void sayNews();
    bool stillHolds(const QString &said) const;

    AppModel &m_model;
    BuddyRoom &m_room;
    QVBoxLayout *m_column = nullptr;
    Section m_section = Section::intro;
    QWidget *m_sectionWidget = nullptr;
    // Parts of the current section that follow the room.
    QPointer<QWidget> m_nearbyBox;
    QPointer<QWidget> m_membersBox;
    QPointer<ReadingStop> m_codeCaps;
    QPointer<ReadingStop> m_problemStop;
    QPointer<QWidget> m_codeEntryBox;
    QPointer<CodeEntry> m_codeEntry;
    QPointer<InfoRow> m_problem;
    QPointer<QAbstractButton> m_newCode;
    QPointer<StatusPill> m_hostingPill;
    QPointer<ReadingStop> m_pillStop;
    QString m_emptyMembers;
    QString m_shownCode;
    std::optional<QString> m_shownProblem;
    // What the user was last told of the problem and of the room's listing, on this page.
    std::optional<QString> m_heardProblem;
    std::optional<bool> m_heardUnlisted;
    // What the page last said as a notification, in its parts.
    QStringList m_said;
    bool m_newsQueued = false;
    bool m_turnChangedSection = false;
    bool m_turnClearedProblem = false;
    bool m_turnShown = false;
    // The first refresh builds the page: what it shows then is no news.
    bool m_built = false;
    std::optional<NearbyRoom> m_askedFor;
    // Nothing until the lobby's list was first drawn.
    std::optional<QList<NearbyRoom>> m_shownNearby;
    QList<BuddyRow *> m_rows;
};
