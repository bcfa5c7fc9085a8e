#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A symbol centred on a filled disc: the badges of the insight lines, the trophies and the
// session's new trophies. The disc fills the widget's fixed square.
class SymbolBadge : public QWidget
{
    Q_OBJECT

public:
    SymbolBadge(int side, qreal points, QWidget *parent = nullptr);

    void set(const QString &symbol, const QColor &ink, const QColor &disc);
    QString symbol() const { return m_symbol; }
    QColor ink() const { return m_ink; }
    QColor disc() const { return m_disc; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_points;
    QString m_symbol;
    QColor m_ink;
    QColor m_disc;
};
