/*
 * Checks the bubble put up for a poke: the text made from a name, the eyes and capsule it draws,
 * and how it follows the model. The fonts are loaded once before the first test, as the sizes
 * checked later come from measured text. Each widget test builds its own model on fakes, sets who
 * poked before it makes the bubble, and later changes the name on the model alone, so the bubble
 * has to pick that up by itself.
 */
#include "panels/PokeBubble.h"

#include "buddies/BuddyStatus.h"
#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "engine/EngineFakes.h"

#include <QLabel>
#include <QTest>

class TestPokeBubble : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Fonts::load(); }

    void line_data();
    void line();
    void glaringEyesOnALimeCapsule();
    void aLongNameWidensTheBubble();
};

void TestPokeBubble::line_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "Ana" << "Ana: ZU!";
    QTest::newRow("markup stays letters") << "<b>Sam</b>" << "<b>Sam</b>: ZU!";
    // If the name were filled in first and another arg() call came after it, the "%1" inside the
    // name would be replaced; it has to come out as typed.
    QTest::newRow("a placeholder in the name") << "%1 %2" << "%1 %2: ZU!";
    QTest::newRow("empty") << "" << ": ZU!";
}

void TestPokeBubble::line()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(PokeBubble::line(name), text);
}

void TestPokeBubble::glaringEyesOnALimeCapsule()
{
    ModelRig rig;
    rig.build();
    rig.model->setPokedBy(QStringLiteral("Ana"));
    PokeBubble bubble(*rig.model);
    bubble.show();
    QVERIFY(bubble.eyes()->mood() == Mood::glare);
    QCOMPARE(bubble.eyes()->size(), QSize(34, 23));
    QCOMPARE(bubble.chrome()->fill(), Palette::lime());
    QCOMPARE(bubble.chrome()->hairlineOpacity(), 0.25);
    QCOMPARE(bubble.sizeHint().height(), PokeBubble::height);
    for (const QLabel *label : bubble.findChildren<QLabel *>())
        QVERIFY(label->textFormat() == Qt::PlainText);
    // Only the ending is compared, so what stands before the comma is left open.
    QVERIFY(bubble.accessibleName().endsWith(QStringLiteral(", Ana: ZU!")));

    // A new poke while up replaces the name at once.
    rig.model->setPokedBy(QStringLiteral("Bo"));
    QCOMPARE(bubble.text(), QStringLiteral("Bo: ZU!"));
}

void TestPokeBubble::aLongNameWidensTheBubble()
{
    ModelRig rig;
    rig.build();
    rig.model->setPokedBy(QStringLiteral("Bo"));
    PokeBubble bubble(*rig.model);
    bubble.show();
    const int narrow = bubble.sizeHint().width();
    // The longest name a status carries: 24 characters.
    const QString longest = BuddyStatus::cleanName(QString(40, QLatin1Char('W')));
    // 40 letters go in and 24 come out, so the width below is measured at the limit.
    QCOMPARE(longest.size(), 24);
    rig.model->setPokedBy(longest);
    // The panel fits itself once the layout has taken the new text in.
    QCoreApplication::processEvents();
    QVERIFY(bubble.sizeHint().width() > narrow + 100);
    QCOMPARE(bubble.sizeHint().height(), PokeBubble::height);
    // Shown whole, on one line.
    QCOMPARE(bubble.text(), longest + QStringLiteral(": ZU!"));
    const QLabel *label = bubble.findChild<QLabel *>();
    QVERIFY(!label->wordWrap());
    QVERIFY(label->sizeHint().width() <= label->width() || bubble.sizeHint().width() >= label->sizeHint().width());
}

QTEST_MAIN(TestPokeBubble)
#include "TestPokeBubble.moc"
