#pragma once

#include <QDate>
#include <QLocale>
#include <QWidget>

class AppModel;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The settings window's buddies pane: buddies on or off, the name buddies see, whether the task
// is shared, what is and is not shared, a way into the popover's buddies page, and the
// remembered buddies with a button to forget each.
class BuddiesPane : public QWidget
{
    Q_OBJECT

public:
    explicit BuddiesPane(AppModel &model, QWidget *parent = nullptr);

    // Day, abbreviated month and year in the locale's order, without the weekday or a time.
    static QString addedDay(const QDate &date, const QLocale &locale = QLocale());

    QCheckBox *enabledSwitch() const { return m_enabled; }
    QLineEdit *nameField() const { return m_name; }
    QCheckBox *shareSwitch() const { return m_share; }
    QPushButton *openButton() const { return m_open; }
    // The rows of the remembered buddies: name, day and "Forget", or the one "Nobody yet." line.
    QWidget *rememberedList() const { return m_remembered; }
    QStringList rememberedTexts() const;
    QList<QPushButton *> forgetButtons() const;

private:
    void openBuddies();
    void refreshRemembered();

    AppModel &m_model;
    QCheckBox *m_enabled = nullptr;
    QLineEdit *m_name = nullptr;
    QCheckBox *m_share = nullptr;
    QPushButton *m_open = nullptr;
    QWidget *m_remembered = nullptr;
    QWidget *m_footer = nullptr;
};
