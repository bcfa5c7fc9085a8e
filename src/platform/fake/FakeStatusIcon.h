/*
 * Stores what the code under test hands to a status icon and gives it back through plain getters,
 * so a test can compare the two without a tray. In the other direction the test decides what the
 * overrides answer, through setSupportsLabel() and setGeometry(), and plays the user by emitting
 * the base class's signals.
 */
#pragma once

#include "platform/StatusIcon.h"

// Keeps what it was given, counts the pictures, and lets a test click it.
class FakeStatusIcon : public StatusIcon
{
    Q_OBJECT

public:
    using StatusIcon::StatusIcon;

    void setImage(const QImage &image) override
    {
        m_image = image;
        // Counts calls, not changes: setting the same picture twice adds two.
        ++m_imageSets;
    }
    void setLabel(const QString &label) override { m_label = label; }
    bool supportsLabel() const override { return m_supportsLabel; }
    void setToolTip(const QString &title, const QString &description) override
    {
        m_toolTipTitle = title;
        m_toolTipDescription = description;
    }
    void show() override { m_shown = true; }
    bool isShown() const override { return m_shown; }
    // Empty until a test calls setGeometry().
    std::optional<QRect> geometry() const override { return m_geometry; }
    void setContextMenu(QMenu *menu) override { m_menu = menu; }

    QImage image() const { return m_image; }
    int imageSets() const { return m_imageSets; }
    QString label() const { return m_label; }
    QString toolTipTitle() const { return m_toolTipTitle; }
    QString toolTipDescription() const { return m_toolTipDescription; }
    void setSupportsLabel(bool supports) { m_supportsLabel = supports; }
    void setGeometry(std::optional<QRect> geometry) { m_geometry = geometry; }
    QMenu *contextMenu() const { return m_menu; }

    // Emits whether or not show() was called; m_shown is not looked at.
    void click(QPoint at = {}) { emit activated(at); }
    void rightClick(QPoint at = {}) { emit contextMenuRequested(at); }

private:
    QImage m_image;
    int m_imageSets = 0;
    QString m_label;
    bool m_supportsLabel = true;
    QString m_toolTipTitle;
    QString m_toolTipDescription;
    bool m_shown = false;
    std::optional<QRect> m_geometry;
    // Held but not owned: nothing here deletes the menu.
    QMenu *m_menu = nullptr;
};
