#pragma once

#include "dayviews/CrimesReceipt.h"

#include <QImage>
#include <QWidget>

#include <functional>

class AppModel;
class OpenWith;
class QLabel;
class QMenu;
class QScrollArea;
class SoftButton;

// The paper itself on the page: the receipt's cached image with a soft shadow, centred.
class ReceiptCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit ReceiptCanvas(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    // What the receipt prints, as a screen reader reads it: every line but the rules and the
    // barcode, a row as its label and value.
    static QString spoken(const QList<ReceiptLine> &lines);
    QImage image() const { return m_image; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QImage m_shadow;
};

// Today's crimes receipt on its page, with the ways to take it out of Zy: "Copy" puts the
// image on the clipboard, "Save…" writes it as a PNG where the user picks, and "Share…" (where
// the desktop has an "open with" chooser) copies it or hands it to another application.
class ReceiptView : public QWidget
{
    Q_OBJECT

public:
    // Without an `openWith` the desktop's own chooser is used.
    explicit ReceiptView(AppModel &model, QWidget *parent = nullptr, OpenWith *openWith = nullptr);

    // Today's receipt as the stores and the model have it now.
    static CrimesReceipt receiptFor(const AppModel &model);
    CrimesReceipt receipt() const { return receiptFor(m_model); }
    // "zy-receipt-2026-03-05.png" for the model's day.
    QString proposedFileName() const;

    // Puts the image on the clipboard; the button then reads "Copied" until the page goes.
    void copy();
    // Makes the PNG, asks where to put it and writes it there once the dialog closes (it opens
    // once its folder answered; this returns at once).
    void save();
    // Writes the PNG of the receipt now to `path` in one step (a failed write leaves whatever
    // was there); a failure is said on the page. True when written.
    bool saveTo(const QString &path);
    // Writes the PNG to a file of our own and hands it to the desktop's chooser.
    bool openWith();

    // Replaces the save dialog (tests): given the proposed path, returns the chosen one or
    // empty for cancel.
    void setPathAsker(std::function<QString(const QString &proposed)> ask) { m_askPath = std::move(ask); }

    void refresh();

    SoftButton *copyButton() const { return m_copy; }
    SoftButton *saveButton() const { return m_save; }
    SoftButton *shareButton() const { return m_share; }
    QMenu *shareMenu() const { return m_shareMenu; }
    QLabel *problemLine() const { return m_problem; }
    ReceiptCanvas *canvas() const { return m_canvas; }

private:
    QByteArray png() const;
    bool write(const QString &path, const QByteArray &bytes);
    void tell(const QString &problem);
    void updateShare();

    AppModel &m_model;
    OpenWith &m_openWith;
    ReceiptCanvas *m_canvas = nullptr;
    QScrollArea *m_scroll = nullptr;
    SoftButton *m_copy = nullptr;
    SoftButton *m_save = nullptr;
    SoftButton *m_share = nullptr;
    QMenu *m_shareMenu = nullptr;
    QLabel *m_problem = nullptr;
    bool m_copied = false;
    std::function<QString(const QString &)> m_askPath;
};
