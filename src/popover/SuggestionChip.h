#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;

// The dark capsule at the right end of a suggestion chip.
class ChipAction : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ChipAction(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A one-line offer above the task field: a lime badge with a symbol, a caption in capitals, the
// offered text (and a quieter detail line when it differs), and one capsule button that acts on
// it. Only the capsule takes clicks; the texts are shown as given, never as markup.
class SuggestionChip : public QWidget
{
    Q_OBJECT

public:
    SuggestionChip(const QString &symbol, const QString &label, const QString &text,
        const std::optional<QString> &detail, const QString &action, QWidget *parent = nullptr);

    void setContent(const QString &symbol, const QString &label, const QString &text,
        const std::optional<QString> &detail, const QString &action);

    QString symbol() const { return m_symbol; }
    // The caption as shown: upper case.
    QString caption() const;
    QString text() const { return m_text; }
    // The detail line shown, if any: only one that differs from the text.
    std::optional<QString> shownDetail() const;
    ChipAction *actionButton() const { return m_action; }

    // What screen readers call the capsule: the action, ": ", the text.
    static QString actionAccessibleName(const QString &action, const QString &text);
    static std::optional<QString> detailShown(const std::optional<QString> &detail, const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The capsule was pressed.
    void performed();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Keeps the capsule at the right end, centred in height.
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal columnHeight() const;
    void placeAction();

    QString m_symbol;
    QString m_label;
    QString m_text;
    std::optional<QString> m_detail;
    ChipAction *m_action = nullptr;
};
