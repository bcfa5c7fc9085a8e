// What slow icon files cost the main thread: Settings -> Focus lists 15 applications whose icon
// is a 3.3 MB drawing that keeps a renderer busy for seconds, and 15 with plain pictures. A
// 5 ms timer on the main thread stands for everything else Zy answers (the session bus, the
// panels); printed are its longest gap (goal <= 500 ms), how many gaps were over 100 ms, the
// longest the main thread waited for the helper in one turn, and how long until every icon was
// settled (drawn, or skipped after the helper's budget). Then the first lookup through a theme
// whose index lists 36,000 folders (1 MB, more than an index may be) and one of 256 KB listing
// as many folders as fit (only the first 1,024 are looked in). Runs off screen.
#include "companion/views/AppIcon.h"
#include "settings/AppListEditor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Milliseconds for the first lookup of a name no theme has, through an index listing `folders`
// folders and padded to about `bytes`.
double hugeIndexLookup(const QString &root, int folders, qsizetype bytes)
{
    QByteArray index = "[Icon Theme]\nName=Huge\nDirectories=";
    for (int n = 0; n < folders; ++n)
        index += "f" + QByteArray::number(n) + (n + 1 < folders ? "," : "\n");
    for (int n = 0; n < folders && index.size() < bytes; ++n)
        index += "[f" + QByteArray::number(n) + "]\nSize=48\nType=Fixed\n";
    const QString icons = root + QStringLiteral("/huge-icons");
    QDir().mkpath(icons + QStringLiteral("/huge"));
    QFile file(icons + QStringLiteral("/huge/index.theme"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(index.left(bytes));
    file.close();
    AppIcon::setThemeFolders(QStringLiteral("huge"), { icons }, { root + QStringLiteral("/no-pixmaps") });
    QElapsedTimer timer;
    timer.start();
    AppIcon::fromIconKey(QStringLiteral("nowhere-to-be-found"));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    AppIcon::forget();
    return ms;
}

constexpr int slowApps = 15;
constexpr int plainApps = 15;

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// One stroked path of many corners, to about `bytes`.
QByteArray slowDrawing(qsizetype bytes)
{
    QByteArray path = "M0 0";
    quint32 seed = 7;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return QByteArray::number((seed >> 16) % 1000 / 100.0, 'f', 2);
    };
    while (path.size() < bytes)
        path += " L" + next() + " " + next();
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><path d=\"" + path
        + " Z\" fill=\"red\" stroke=\"blue\" stroke-width=\"0.5\" stroke-linejoin=\"round\"/></svg>";
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const QString share = home.path() + QStringLiteral("/share");
    qputenv("XDG_DATA_DIRS", share.toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/local")).toUtf8());
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);

    const QByteArray drawing = slowDrawing(3300 * 1024);
    QImage picture(48, 48, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    QDir().mkpath(share);
    picture.save(share + QStringLiteral("/plain.png"), "PNG");
    AppRuleList rules;
    for (int n = 0; n < slowApps + plainApps; ++n) {
        const bool slow = n < slowApps;
        const QString id = QStringLiteral("org.example.app") + QString::number(n);
        QString icon = share + QStringLiteral("/plain.png");
        if (slow) {
            icon = share + QStringLiteral("/slow") + QString::number(n) + QStringLiteral(".svg");
            write(icon, drawing);
        }
        write(share + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"),
            "[Desktop Entry]\nType=Application\nName=App\nExec=app\nIcon=" + QFile::encodeName(icon) + "\n");
        rules.append({ id, (slow ? QStringLiteral("A slow ") : QStringLiteral("B plain ")) + QString::number(n) });
    }

    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    int gapsOver100 = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        longestGap = std::max(longestGap, gap);
        if (gap > 100)
            ++gapsOver100;
    });
    ticker.start();

    AppListEditor editor;
    editor.setRules(rules);
    const QList<QLabel *> labels = editor.findChildren<QLabel *>(QStringLiteral("appIcon"));
    qint64 settledMs = -1;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QLabel *label : labels) {
            if (label->property("putOff").toBool())
                return;
        }
        settledMs = clock.elapsed();
        app.quit();
    });
    watch.start();
    QTimer::singleShot(120000, &app, &QApplication::quit);
    app.exec();

    int drawn = 0;
    for (QLabel *label : labels)
        drawn += label->property("placeholder").toBool() ? 0 : 1;
    std::printf("Slow icons, %d drawings of %.1f MB and %d pictures: longest main-thread gap %lld ms (goal <= 500 ms; "
                "%s), %d gaps over 100 ms, longest wait for the helper in one turn %lld ms, settled after %.1f s "
                "(%d icons drawn)\n",
        slowApps, double(drawing.size()) / (1024.0 * 1024.0), plainApps, static_cast<long long>(longestGap),
        longestGap <= 500 ? "met" : "missed", gapsOver100, static_cast<long long>(AppIcon::longestWaitMs()),
        double(settledMs) / 1000.0, drawn);
    const double tooLarge = hugeIndexLookup(home.path(), 36000, 1024 * 1024);
    const double largest = hugeIndexLookup(home.path(), 20000, 256 * 1024 - 1);
    std::printf("Huge theme index: 36,000 folders in 1 MB %.1f ms, as many folders as fit in 256 KB %.1f ms (first "
                "lookup)\n",
        tooLarge, largest);
    return 0;
}
