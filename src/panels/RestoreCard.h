#pragma once

#include "companion/Personality.h"
#include "panels/CardFrame.h"

#include <QByteArray>
#include <QIcon>
#include <QString>

#include <optional>

class AppModel;
class ElidedLabel;
class InkButton;
class LinkButton;
class QLabel;
struct ActivitySnapshot;

// Shown after the confession on the firm card: where the user was working before the drift
// (the application's icon, the site or application name, the window title, the document) and an
// offer to go back there. "No, I'm fine" lets the user be for a minute only.
class RestoreCard : public CardFrame
{
    Q_OBJECT

public:
    static constexpr int iconSize = 38;
    // The short grace of "No, I'm fine", in seconds: much less than the cards' "5 more".
    static constexpr double fineSeconds = 60;

    explicit RestoreCard(AppModel &model, QWidget *parent = nullptr);

    static QString question(Personality personality);
    // The place's name: the site's pretty name for a browser tab, else the application's name.
    static QString placeName(const ActivitySnapshot &snapshot);
    // The Icon key of a desktop file's main group; empty when it has none.
    static QString desktopIconKey(const QByteArray &desktopFile);
    // The application's icon for the path a restore point keeps (its desktop file, or its program):
    // the entry's icon by absolute path or from the icon theme, else a neutral application icon.
    static QIcon appIcon(const QString &appPath);
    static QIcon fallbackIcon();

    // "No, I'm fine": the drift detector quiet for a minute, the level it then has, the card closed.
    // Nothing is booked and the sound is left as it is.
    static void fine(AppModel &model);

    void refresh();

    QLabel *questionLabel() const { return m_question; }
    bool showsPlace() const;
    bool showsIcon() const;
    QLabel *icon() const { return m_icon; }
    QLabel *name() const { return m_name; }
    ElidedLabel *windowTitle() const { return m_title; }
    ElidedLabel *document() const { return m_document; }
    InkButton *backButton() const { return m_back; }
    LinkButton *fineButton() const { return m_fine; }

private:
    AppModel &m_model;
    QLabel *m_question = nullptr;
    QWidget *m_placeRow = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_name = nullptr;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_document = nullptr;
    InkButton *m_back = nullptr;
    LinkButton *m_fine = nullptr;
    // The icon shown now and the path it came from, so the file is read once per place.
    std::optional<QString> m_iconPath;
};
