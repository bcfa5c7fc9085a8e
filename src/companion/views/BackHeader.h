#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class AppModel;
class QLabel;
class Wordmark;

// The round back button of a page header: a left chevron on a card-coloured disc with a
// hairline rim, 26 × 26. Screen readers call it "Back".
class BackButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int side = 26;

    explicit BackButton(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(side, side); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The header row of every page of the popover other than the main one: the back button (the
// route goes back to main; the main page shows whatever the phase calls for), the wordmark,
// the page's title when it has one, and whatever the page puts at the right end. The title is
// also the back button's description, so a screen reader arriving on it hears the page; a page
// that shows no title in its header gives the button its name for itself.
class BackHeader : public QWidget
{
    Q_OBJECT

public:
    // The trailing widget is taken over; null for nothing at the right end. The title is shown
    // exactly as given, as plain text.
    BackHeader(
        AppModel &model, const std::optional<QString> &title, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    BackButton *backButton() const { return m_back; }
    // Null when the page has no title.
    QLabel *titleLabel() const { return m_title; }
    QWidget *trailing() const { return m_trailing; }

private:
    AppModel &m_model;
    BackButton *m_back = nullptr;
    Wordmark *m_wordmark = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_trailing = nullptr;
};
