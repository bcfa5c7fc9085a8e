#pragma once

#include "engine/SessionRecords.h"

#include <QPointer>
#include <QWidget>

class AppModel;
class QVBoxLayout;

// The intervention panel's content: the card of the intervention shown last. It follows the
// model's shown intervention, not the open one, so a card that was just answered stays drawn,
// unchanged in kind, while the panel fades out. No frame or margin of its own.
class InterventionRoot : public QWidget
{
    Q_OBJECT

public:
    explicit InterventionRoot(AppModel &model, QWidget *parent = nullptr);

    InterventionKind kind() const { return m_kind; }
    QWidget *card() const { return m_card; }

private:
    // Builds the card of the shown kind when it differs from the one drawn.
    void follow();

    AppModel &m_model;
    QVBoxLayout *m_stack = nullptr;
    QPointer<QWidget> m_card;
    InterventionKind m_kind = InterventionKind::caught;
};
