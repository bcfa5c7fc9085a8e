/*
 * Checks that zyEnvironment() ties a model to a widget and that Environment::of() finds it from
 * that widget or from anything below it. The tests build models with ModelRig, wrap roots and
 * compare the pointers in the environment with the model's own objects. Lookup starts at the given
 * widget and goes up through its parents, so the nearest wrapped one wins.
 */
#include "companion/views/Environment.h"

#include "buddies/BuddyRoom.h"
#include "engine/EngineFakes.h"
#include "sensing/CalendarWatcher.h"
#include "sensing/LearnedRules.h"
#include "sensing/Permissions.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"
#include "storage/ProgressStore.h"

#include <QEvent>
#include <QTest>
#include <QWidget>

namespace {

// A root that notes the announcement of its environment, the way the popover builds itself.
class Listener : public QWidget
{
public:
    bool event(QEvent *event) override
    {
        // The lookup happens while the event is being handled, so the environment must already be
        // in place when it is announced.
        if (event->type() == Environment::attachedEventType())
            seen = Environment::of(this);
        return QWidget::event(event);
    }
    const Environment *seen = nullptr;
};

// Compares addresses, not contents, so two models in the same state are still told apart.
void verifyIsTheModels(const Environment *environment, AppModel &model)
{
    // On failure QVERIFY returns from this helper, which keeps the lines below from using a null
    // pointer. The calling test goes on, but is marked as failed.
    QVERIFY(environment);
    QCOMPARE(environment->model, &model);
    QCOMPARE(environment->settings, &model.settings());
    QCOMPARE(environment->history, &model.history());
    QCOMPARE(environment->jar, &model.jar());
    QCOMPARE(environment->permissions, &model.permissions());
    QCOMPARE(environment->learned, &model.learned());
    QCOMPARE(environment->plan, &model.plan());
    QCOMPARE(environment->progress, &model.progress());
    QCOMPARE(environment->calendar, &model.calendar());
    QCOMPARE(environment->buddies, &model.buddies());
}

} // namespace

class TestEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void everyDepthFindsTheModelsOwnObjects();
    void eachRootSeesItsOwnModel();
    void outsideAnyRootThereIsNone();
    void theRootHearsOfIt();
};

void TestEnvironment::everyDepthFindsTheModelsOwnObjects()
{
    // Declared before the widgets, the rig is destroyed after them.
    ModelRig rig;
    AppModel &model = rig.build();
    QWidget root;
    QCOMPARE(zyEnvironment(&root, model), &root);

    auto *middle = new QWidget(&root);
    auto *leaf = new QWidget(new QWidget(middle));
    verifyIsTheModels(Environment::of(&root), model);
    verifyIsTheModels(Environment::of(leaf), model);

    // A widget added later finds it too: nothing is copied down the tree.
    auto *late = new QWidget(leaf);
    QCOMPARE(Environment::of(late), Environment::of(&root));
}

void TestEnvironment::eachRootSeesItsOwnModel()
{
    ModelRig first;
    AppModel &one = first.build();
    ModelRig second;
    AppModel &two = second.build();

    QWidget rootOne;
    QWidget rootTwo;
    zyEnvironment(&rootOne, one);
    zyEnvironment(&rootTwo, two);
    verifyIsTheModels(Environment::of(new QWidget(&rootOne)), one);
    verifyIsTheModels(Environment::of(new QWidget(&rootTwo)), two);

    // A panel inside a root that carries its own environment sees the nearer one.
    auto *inner = new QWidget(&rootOne);
    zyEnvironment(inner, two);
    verifyIsTheModels(Environment::of(new QWidget(inner)), two);
    // Wrapping the inner panel must not change what its parent sees.
    verifyIsTheModels(Environment::of(&rootOne), one);

    // Wrapping again replaces what was there.
    zyEnvironment(&rootOne, two);
    verifyIsTheModels(Environment::of(&rootOne), two);
}

void TestEnvironment::outsideAnyRootThereIsNone()
{
    QWidget plain;
    QVERIFY(!Environment::of(&plain));
    QVERIFY(!Environment::of(new QWidget(&plain)));
    // A null widget is allowed and gives no environment.
    QVERIFY(!Environment::of(nullptr));
}

void TestEnvironment::theRootHearsOfIt()
{
    ModelRig rig;
    AppModel &model = rig.build();
    Listener root;
    zyEnvironment(&root, model);
    // No event loop runs in between, so the announcement must arrive before zyEnvironment()
    // returns.
    verifyIsTheModels(root.seen, model);
}

QTEST_MAIN(TestEnvironment)
#include "TestEnvironment.moc"
