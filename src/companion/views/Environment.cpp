/*
 * Hangs a record of pointers to the model's objects on a root widget, where widgets below can find
 * it. zyEnvironment() adds a holder to the root's direct children and then tells the root by an
 * event; of() climbs the parents to the first holder. The record owns none of these objects, so
 * the model must outlive its use.
 */
#include "companion/views/Environment.h"

#include "engine/AppModel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

// The record rides on the root as a child object, so it goes when the root goes.
class EnvironmentHolder : public QObject
{
    Q_OBJECT

public:
    EnvironmentHolder(const Environment &environment, QObject *parent)
        : QObject(parent)
        , environment(environment)
    { }

    const Environment environment;
};

} // namespace

Environment Environment::from(AppModel &model)
{
    Environment environment;
    environment.model = &model;
    environment.settings = &model.settings();
    environment.history = &model.history();
    environment.jar = &model.jar();
    environment.permissions = &model.permissions();
    environment.learned = &model.learned();
    environment.plan = &model.plan();
    environment.progress = &model.progress();
    environment.calendar = &model.calendar();
    environment.buddies = &model.buddies();
    return environment;
}

const Environment *Environment::of(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (const auto *holder = at->findChild<EnvironmentHolder *>(QString(), Qt::FindDirectChildrenOnly))
            return &holder->environment;
    }
    return nullptr;
}

int Environment::attachedEventType()
{
    // Registered on the first call; later calls return the same number.
    static const int type = QEvent::registerEventType();
    return type;
}

QWidget *zyEnvironment(QWidget *root, AppModel &model)
{
    if (!root)
        return root;
    const QList<EnvironmentHolder *> old
        = root->findChildren<EnvironmentHolder *>(QString(), Qt::FindDirectChildrenOnly);
    // Pointers that of() returned earlier point into the old holder and end here.
    qDeleteAll(old);
    new EnvironmentHolder(Environment::from(model), root);
    // Sent once the new holder is in place, so of() already finds it while the root handles the
    // event.
    QEvent attached { QEvent::Type(Environment::attachedEventType()) };
    QCoreApplication::sendEvent(root, &attached);
    return root;
}

#include "Environment.moc"
