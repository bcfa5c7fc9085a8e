#pragma once

#include "companion/Personality.h"
#include "storage/HistoryFile.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

class QPainter;

// One printed line of the receipt, top to bottom. Rows carry a label and a value; the rules,
// the header, the no-items line, the closing line and the footer carry only their text in
// `label`; the barcode carries its seed.
struct ReceiptLine
{
    enum class Kind { title, tagline, heading, row, dashes, doubles, noItems, closing, barcode, footer };

    Kind kind = Kind::row;
    QString label;
    QString value;
    bool bold = false;
    qint64 seed = 0;

    bool operator==(const ReceiptLine &) const = default;
};

// One day as a till receipt from a corner shop: the day's figures as priced lines, its
// distractions as the items bought, the time lost as the total, the companion as the cashier.
// A plain value: the same fields always print the same lines and draw the same picture, so
// the page, the copied image and the saved file match.
struct CrimesReceipt
{
    DayStats day;
    QDateTime date;
    Personality personality = Personality::supportive;
    QString cashierLine;
    qint64 streak = 0;
    qreal width = 300;
    int cols = 32;

    // The items printed at most; the time stolen still counts every distraction.
    static constexpr int maxItems = 8;
    // The clear margin around the paper in the images.
    static constexpr qreal imageMargin = 12;

    // The receipt's durations: "0S", "59S", "1M 0S", "2H 2M" (seconds dropped from an hour on).
    static QString clock(qint64 seconds);
    // The closing line the cashier says for the personality in force.
    static QString cashierLineFor(Personality active);
    // The date line's left half: weekday, day, month and year in the user's locale, upper case.
    static QString dateText(const QDateTime &moment);

    // The larger of the drift time and the seconds of all distractions, saturating.
    qint64 stolen() const;
    // Changes whenever focus, drift or caught change; wraps rather than overflowing.
    qint64 barcodeSeed() const;

    // Everything the receipt prints, in order.
    QList<ReceiptLine> lines() const;

    // The height of the paper for `width`; the width is fixed.
    qreal height() const;
    // Draws the paper and its print with its top left corner at `origin` (logical pixels).
    void paint(QPainter &painter, const QPointF &origin) const;

    // The paper with a clear margin of imageMargin, at `scale` pixels per logical pixel; the
    // last image is kept and given again while what it prints is unchanged. Null when the
    // picture cannot be made.
    QImage image(qreal scale = 2.0) const;
};
