#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

// The jar of the jar page: a rounded jar with a lid, and inside it up to six lime notes with a
// thought each in the handwriting face, at fixed places and fixed tilts, so the same notes
// always give the same picture. Empty, it says so in its middle. One element for screen
// readers, which counts every note given, drawn or not.
class JarIllustration : public QWidget
{
    Q_OBJECT

public:
    static constexpr int width = 200;
    static constexpr int height = 178;
    static constexpr int slotCount = 6;

    struct Slot
    {
        qreal x;
        qreal y;
        qreal rotation;
    };
    // Offsets from the centre (y downwards) and clockwise turns, for the first six notes.
    static const Slot noteSlots[slotCount];

    explicit JarIllustration(const QStringList &notes = {}, QWidget *parent = nullptr);

    QStringList notes() const { return m_notes; }
    void setNotes(const QStringList &notes);

    // How a note's text is set: the face at 11 points, shrunk to 80 % at most when the text
    // needs more than two lines, then cut after its second line with an ellipsis.
    struct NoteText
    {
        QString text;
        QFont font;
    };
    static NoteText noteText(const QString &note);

    QSize sizeHint() const override { return QSize(width, height); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_notes;
};
