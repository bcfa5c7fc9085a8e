#pragma once

#include <QList>
#include <QWidget>

class AppModel;
class ChoiceChip;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QSlider;
class WhileShown;

// The start screen's session length: "Custom", 25, 45 and 60 minutes and the open timer, and
// behind "Custom" a slider, a three-digit minutes field and when the session would end. It edits
// the model's draft length and remembers the last custom length in the settings; it starts
// nothing. Whether the editor is open is its only state of its own, worked out again from the
// draft each time the picker is shown.
class DurationPicker : public QWidget
{
    Q_OBJECT

public:
    explicit DurationPicker(AppModel &model, QWidget *parent = nullptr);

    bool customActive() const { return m_customActive; }
    // Custom first, then the presets in order.
    QList<ChoiceChip *> chips() const { return m_chips; }
    QWidget *editor() const { return m_editor; }
    QLineEdit *minutesField() const { return m_field; }
    QSlider *slider() const { return m_slider; }
    QString endsText() const;
    qreal editorOpacity() const;

signals:
    // The editor closed while its field had the keyboard: the owner gives it a new home, so
    // that Return still has somewhere to go.
    void keyboardLeft();
    // Return in the minutes field, once the field shows the length it keeps: the owner starts.
    void submitted();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void appear();
    void openCustom();
    void choose(int minutes);
    void selectionChanged();
    void typed(const QString &text);
    void slid(int position);
    void rewriteField();
    void setFieldQuietly(const QString &text);
    void setEditorOpen(bool open);
    void refresh();
    void refreshEnds();

    AppModel &m_model;
    WhileShown *m_whileShown = nullptr;
    QList<ChoiceChip *> m_chips;
    QWidget *m_editor = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    QSlider *m_slider = nullptr;
    QWidget *m_box = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_ends = nullptr;
    bool m_customActive = false;
    // Set while the picker writes the field itself as the editor comes up.
    bool m_quiet = false;
};
