#pragma once

#include "dayviews/Patterns.h"

#include <QWidget>

#include <optional>

class AppModel;
class Eyes;
class QLabel;
class QVBoxLayout;

// The popover page of the weekly patterns: what the last two weeks of history say, the best
// deep-work hours when sessions are tagged by kind, and a word on what is kept. It only reads.
class PatternsView : public QWidget
{
    Q_OBJECT

public:
    // What the page lists: the insight lines and, when task kinds are on and the deep-work hours
    // differ from the overall best ones, the deep-work line. Without insights there is no deep
    // line either.
    struct Content
    {
        QList<Insight> insights;
        std::optional<QString> deepLine;

        bool operator==(const Content &) const = default;
    };
    static Content content(const QMap<QString, DayStats> &days, const QDateTime &now, bool taskKinds);

    static QString notEnoughText();

    explicit PatternsView(AppModel &model, QWidget *parent = nullptr);

    // The rows shown now, as their texts; the empty text while there are none.
    QStringList rowTexts() const;
    bool showsNotEnough() const;

private:
    void refresh();
    QWidget *makeRow(const QString &symbol, const QColor &disc, const QString &text);

    AppModel &m_model;
    Content m_shown;
    bool m_built = false;
    QWidget *m_emptyHolder = nullptr;
    QWidget *m_listHolder = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    Eyes *m_eyes = nullptr;
};
