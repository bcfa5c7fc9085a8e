#include "snapshots/Snapshotter.h"

#include "snapshots/Shots.h"
#include "snapshots/StagedModel.h"
#include "snapshots/StagedRun.h"

#include "companion/views/PanelChrome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace Snapshotter {

namespace {

// The off-screen platform warns each time a drawn view's size limits change. Drawing views off
// screen is what this run does, so that one line is dropped while it runs; everything else still
// reaches the handler that was there before.
class QuietSizeHints
{
public:
    QuietSizeHints() { previous() = qInstallMessageHandler(&filter); }
    ~QuietSizeHints() { qInstallMessageHandler(previous()); }
    QuietSizeHints(const QuietSizeHints &) = delete;
    QuietSizeHints &operator=(const QuietSizeHints &) = delete;

private:
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void filter(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
            return;
        if (QtMessageHandler handler = previous()) {
            handler(type, context, message);
            return;
        }
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
};

// Lets queued work (layouts, overlays following their eyes, late content) run for a moment.
void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

QSize fittingSize(QWidget &view)
{
    if (QLayout *layout = view.layout())
        layout->activate();
    view.adjustSize();
    QSize size = view.sizeHint().isValid() ? view.sizeHint().expandedTo(view.minimumSize()) : view.size();
    // Wrapped text needs the height for the width it gets, as the panels ask for it.
    if (view.hasHeightForWidth() && view.heightForWidth(size.width()) > 0)
        size.setHeight(std::max(view.heightForWidth(size.width()), view.minimumHeight()));
    return size;
}

// A card or bubble: paper with rounded corners that fills the view, as the floating panels show
// it on the desktop, where what lies outside the corners is clear.
bool paperFills(QWidget &view)
{
    if (qobject_cast<PanelChrome *>(&view))
        return true;
    const QList<PanelChrome *> papers = view.findChildren<PanelChrome *>();
    return std::any_of(papers.cbegin(), papers.cend(), [&view](PanelChrome *paper) {
        return paper->isVisibleTo(&view) && QRect(paper->mapTo(&view, QPoint(0, 0)), paper->size()) == view.rect();
    });
}

} // namespace

bool render(QWidget &view, const QString &file)
{
    // Laid out and painted as if shown, but never mapped: no window appears on screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.ensurePolished();
    const QSize first = fittingSize(view);
    view.resize(first);
    if (QLayout *layout = view.layout())
        layout->activate();
    // Its corners clear, as on the desktop. Decided before its window is made, which fixes it.
    if (!view.testAttribute(Qt::WA_TranslucentBackground) && paperFills(view))
        view.setAttribute(Qt::WA_TranslucentBackground);
    view.show();
    settle(200);
    // Content that changed its size meanwhile gets one refit. Measuring may itself have moved
    // the window (adjustSize bounds a tall one by the screen), so the size is set whatever
    // the first measure was.
    const QSize second = fittingSize(view);
    if (second != view.size()) {
        view.resize(second);
        settle(100);
    }
    const qreal ratio = qApp->devicePixelRatio();
    QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    view.hide();
    return image.save(file, "PNG");
}

QList<QList<Shot>> areas()
{
    return { PopoverShots::shots(), StartShots::shots(), SessionShots::shots(), WindowShots::shots(), JarShots::shots(),
        ReceiptShots::shots(), PatternShots::shots(), FocusPaneShots::shots(), HabitPaneShots::shots(),
        WorkdayPaneShots::shots(), OnboardingShots::shots(), SurpriseShots::shots(), ShortcutPaneShots::shots(),
        PrivacyPaneShots::shots(), AdvancedPaneShots::shots(), PersonalityPaneShots::shots(), BuddyShots::shots() };
}

QString run(const QString &directory, QStringList *written)
{
    const QFileInfo target(directory);
    if (!target.isDir() && !QDir().mkpath(directory))
        return QStringLiteral("Cannot make the folder \"") + directory + QStringLiteral("\" for the pictures.");
    const QDir folder(directory);
    const QuietSizeHints quiet;
    // The staged run comes first; the pictures after it add the variants it does not show.
    QStringList drawn;
    const QString problem = stagedRun(directory, &drawn);
    if (!problem.isEmpty() && drawn.isEmpty())
        return problem;
    QString unwritten = problem;
    const QSet<QString> done(drawn.cbegin(), drawn.cend());
    for (const QList<Shot> &area : areas()) {
        for (const Shot &shot : area) {
            if (done.contains(shot.name))
                continue;
            // A fresh model for every picture, gone once it is drawn.
            StagedModel staged;
            std::unique_ptr<QWidget> view = shot.make(staged);
            const QString file = folder.filePath(shot.name + QStringLiteral(".png"));
            if (!view)
                continue;
            if (render(*view, file))
                drawn << shot.name;
            else if (unwritten.isEmpty())
                unwritten = file;
        }
    }
    if (written)
        *written = drawn;
    if (unwritten.isEmpty())
        return {};
    return QStringLiteral("Cannot write the picture \"") + unwritten + QStringLiteral("\".");
}

} // namespace Snapshotter
