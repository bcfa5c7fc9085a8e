#pragma once

#include "platform/StatusIcon.h"

#include <QIcon>

class QSystemTrayIcon;

// The tray item for desktops without a StatusNotifierItem host: a QSystemTrayIcon, which on X11
// docks into the panel's system tray (XEmbed). The tray gives each icon a square; the picture
// keeps its own proportions inside it. Clicks carry the pointer's place, and the icon's place
// is known once it is docked. Needs a QApplication; without one it shows nothing.
class TrayIconQt : public StatusIcon
{
    Q_OBJECT

public:
    explicit TrayIconQt(QObject *parent = nullptr);
    ~TrayIconQt() override;

    void setImage(const QImage &image) override;
    // The tray has no room for text.
    void setLabel(const QString &) override { }
    bool supportsLabel() const override { return false; }
    void setToolTip(const QString &title, const QString &description) override;
    void show() override;
    bool isShown() const override;
    std::optional<QRect> geometry() const override;

    // What the tray shows now.
    QIcon icon() const;
    QString toolTip() const;

    // The tool tip as rich text that shows both parts exactly as given: the title in bold, the
    // description below it with its line breaks. Empty when both are.
    static QString toolTipText(const QString &title, const QString &description);

private:
    QSystemTrayIcon *m_tray = nullptr;
    QImage m_image;
    QString m_toolTipTitle, m_toolTipDescription; // as last given
    QString m_toolTip;
    // The icons made for the last few pictures, newest last: a blink goes back and forth
    // between two, and each is converted once.
    struct MadeIcon
    {
        qint64 imageKey = 0;
        QIcon icon;
    };
    QList<MadeIcon> m_icons;
};
