#include "settings/OnboardingView.h"

#include "engine/EngineFakes.h"

#include <QLabel>
#include <QTest>

// The spaces between the lines of the onboarding steps: a wrapped text is as tall as its lines,
// so the gaps between promises, checklist lines and a card's texts are the ones the layout sets.
class TestOnboardingGaps : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_rig = std::make_unique<ModelRig>();
        m_model = &m_rig->build();
    }
    void cleanup() { m_rig.reset(); }

    void wrappedTextsTakeTheirLines_data();
    void wrappedTextsTakeTheirLines();
    void linesStandTheirGapApart_data();
    void linesStandTheirGapApart();

private:
    QWidget *openAt(OnboardingView &flow, int step);
    static QLabel *labelFor(QWidget *page, const QString &text);

    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
};

QWidget *TestOnboardingGaps::openAt(OnboardingView &flow, int step)
{
    flow.show();
    for (int i = 0; i < step; ++i)
        flow.next();
    return flow.currentStep();
}

QLabel *TestOnboardingGaps::labelFor(QWidget *page, const QString &text)
{
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

void TestOnboardingGaps::wrappedTextsTakeTheirLines_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("intro") << 0;
    QTest::newRow("permission") << 1;
    QTest::newRow("mode") << 3;
}

// No wrapped text is taller than its lines at the width it was given.
void TestOnboardingGaps::wrappedTextsTakeTheirLines()
{
    QFETCH(int, step);
    OnboardingView flow(*m_model, [] {});
    QWidget *page = openAt(flow, step);
    int checked = 0;
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty())
            continue;
        const int lines = label->heightForWidth(label->width());
        // A one-line text beside a mark or in a banner may stand as tall as its row (at most
        // the 28 of the promises' discs), centred in it.
        const bool besideAMark = label->height() <= 28 && (label->alignment() & Qt::AlignVCenter);
        QVERIFY2(label->height() == lines || besideAMark,
            qPrintable(label->text() + QStringLiteral(": %1 tall for %2").arg(label->height()).arg(lines)));
        ++checked;
    }
    QVERIFY(checked > 0);
}

void TestOnboardingGaps::linesStandTheirGapApart_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("gap");
    // Whether the gap is between the texts' rows (a disc or a mark beside each) or the texts.
    QTest::addColumn<bool>("rows");
    QTest::newRow("intro promises") << 0
                                    << QStringList { "Tell me the task.", "I'll notice when you wander.",
                                           "I'll also tell you when to stop." }
                                    << 12 << true;
    QTest::newRow("permission checklist")
        << 1
        << QStringList { "Foreground app", "Window title (optional, needs an X11 session)",
               "Browser domain — I'll ask each browser first", "No keystrokes. Ever.", "No screenshots.",
               "Everything stays on this computer" }
        << 11 << true;
    QTest::newRow("Simple card, headline to description")
        << 3
        << QStringList { "I'll tell you what I'm doing.",
               "Type a task, pick a time, go. Nothing runs unless you start it." }
        << 3 << false;
    QTest::newRow("Workday card, headline to description")
        << 3
        << QStringList { "Just watch my workday.",
               "Set your hours once. I ask what you're on, guess the task from your screen, and check in when you "
               "wander." }
        << 3 << false;
    QTest::newRow("Full coach card, headline to description")
        << 3
        << QStringList { "Coach me properly.",
               "Workday, plus a daily plan, first steps, breadcrumbs, better breaks and weekly patterns." }
        << 3 << false;
}

void TestOnboardingGaps::linesStandTheirGapApart()
{
    QFETCH(int, step);
    QFETCH(QStringList, texts);
    QFETCH(int, gap);
    QFETCH(bool, rows);
    OnboardingView flow(*m_model, [] {});
    QWidget *page = openAt(flow, step);
    QList<QRect> frames;
    for (const QString &text : texts) {
        QLabel *label = labelFor(page, text);
        QVERIFY2(label, qPrintable(text));
        const QWidget *shown = rows ? label->parentWidget() : label;
        frames << QRect(shown->mapTo(page, QPoint()), shown->size());
        if (rows) // The row is as tall as its mark or its text, whichever is taller.
            QVERIFY2(shown->height() <= std::max(28, label->heightForWidth(label->width())), qPrintable(text));
    }
    for (qsizetype i = 1; i < frames.size(); ++i)
        QCOMPARE(frames.at(i).top() - frames.at(i - 1).bottom() - 1, gap);
}

QTEST_MAIN(TestOnboardingGaps)
#include "TestOnboardingGaps.moc"
