#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class CTA;
class QLabel;

// One page of the first-run flow. The flow builds a new one each time it shows the step and
// asks it for its call to action, which the Return key presses.
class OnboardingStep : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // The button at the foot of the page as it stands now (a step may swap it).
    virtual CTA *callToAction() const = 0;
    // The page's words as a screen reader hears them with its button, which has the keyboard
    // when the page comes: its texts top to bottom, each a sentence, without its controls (they
    // are read as the keyboard reaches them). `readingChanged` tells when they change.
    virtual QString reading() const;

    // The page's big bold title.
    static QLabel *title(const QString &text, qreal points, QWidget *parent);
    // Plain text that wraps onto as many lines as it needs.
    static QLabel *text(const QString &text, qreal points, QFont::Weight weight, const QColor &colour, QWidget *parent);

signals:
    void readingChanged();
};

// A rounded box drawn behind its children: a fill and an outline drawn inside its edge.
class OnboardingBox : public QWidget
{
    Q_OBJECT

public:
    OnboardingBox(qreal radius, QWidget *parent = nullptr);

    void setLook(const QColor &fill, const QColor &stroke, qreal strokeWidth);
    QColor fill() const { return m_fill; }
    QColor stroke() const { return m_stroke; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    QColor m_fill;
    QColor m_stroke;
    qreal m_strokeWidth = 0;
};

// A system symbol at a point size, in a colour, centred in its widget.
class OnboardingSymbol : public QWidget
{
    Q_OBJECT

public:
    OnboardingSymbol(const QString &name, qreal points, const QColor &colour, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    qreal m_points;
    QColor m_colour;
};
