#pragma once

#include "sensing/WorkdayEngine.h"

#include <QWidget>

#include <optional>

class AppModel;
class QVBoxLayout;

// The nudge panel's content: the card of the nudge the model presented last. It follows the
// shown nudge, not the open one, so a dismissed card stays drawn while its panel fades out; a
// new nudge swaps the card in place and the root takes the new card's size.
class NudgeRoot : public QWidget
{
    Q_OBJECT

public:
    explicit NudgeRoot(AppModel &model, QWidget *parent = nullptr);

    // The card drawn now.
    QWidget *card() const { return m_card; }
    // A new card for a nudge, its controls wired to the model.
    static QWidget *makeCard(AppModel &model, const NudgeKind &kind, QWidget *parent = nullptr);

private:
    void follow();

    AppModel &m_model;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_card = nullptr;
    std::optional<NudgeKind> m_cardFor;
};
