// What the icons of the Focus settings cost: 50 applications with desktop entries and icons in a
// hicolor theme of their own data folder (half of them pictures at two sizes, half drawings), as
// a fresh desktop has them. Printed with its goal: the time to look up and draw all 50 at list
// size the first time (goal <= 300 ms), the helper program's start and its decoding of every
// file included, icons put off to later turns asked for again as the list does, and again from
// the cache. Runs off screen.
#include "companion/views/AppIcon.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int apps = 50;

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void picture(const QString &path, int side)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    image.save(path, "PNG");
}

void makeDesktop(const QString &root)
{
    write(root + QStringLiteral("/icons/hicolor/index.theme"),
        "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,32x32/apps,48x48/apps,64x64/apps,128x128/apps,"
        "scalable/apps\n\n[16x16/apps]\nSize=16\nType=Threshold\n\n[32x32/apps]\nSize=32\nType=Threshold\n\n"
        "[48x48/apps]\nSize=48\nType=Threshold\n\n[64x64/apps]\nSize=64\nType=Threshold\n\n[128x128/apps]\n"
        "Size=128\nType=Threshold\n\n[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    for (int n = 0; n < apps; ++n) {
        const QString name = QStringLiteral("bench-app-%1").arg(n);
        if (n % 2 == 0) {
            picture(root + QStringLiteral("/icons/hicolor/48x48/apps/") + name + QStringLiteral(".png"), 48);
            picture(root + QStringLiteral("/icons/hicolor/128x128/apps/") + name + QStringLiteral(".png"), 128);
        } else {
            write(root + QStringLiteral("/icons/hicolor/scalable/apps/") + name + QStringLiteral(".svg"),
                "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 48 48\"><defs><linearGradient id=\"g\">"
                "<stop offset=\"0\" stop-color=\"#3a8\"/><stop offset=\"1\" stop-color=\"#158\"/></linearGradient>"
                "</defs><rect x=\"4\" y=\"4\" width=\"40\" height=\"40\" rx=\"8\" fill=\"url(#g)\"/>"
                "<circle cx=\"24\" cy=\"24\" r=\"10\" fill=\"#fff\"/></svg>\n");
        }
        write(root + QStringLiteral("/applications/org.example.") + name + QStringLiteral(".desktop"),
            "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" + name.toUtf8()
                + "\nIcon=" + name.toUtf8() + "\n");
    }
}

// Microseconds for all; `found` counts the icons drawn, `turns` the turns of the event loop it
// took. Icons put off are asked for again after the list's pause, as Settings -> Focus does.
qint64 drawAll(int *found, int *turns)
{
    QElapsedTimer timer;
    timer.start();
    *found = 0;
    *turns = 0;
    QList<int> left;
    for (int n = 0; n < apps; ++n)
        left << n;
    while (!left.isEmpty()) {
        ++*turns;
        QList<int> later;
        for (const int n : left) {
            bool putOff = false;
            const QIcon icon = AppIcon::forApp(QStringLiteral("org.example.bench-app-") + QString::number(n), &putOff);
            if (putOff)
                later << n;
            else if (!icon.pixmap(32, 32).isNull())
                ++*found;
        }
        left = later;
        if (!left.isEmpty()) {
            QEventLoop pause;
            QTimer::singleShot(AppIcon::retryAfterMs(), &pause, &QEventLoop::quit);
            pause.exec();
        } else {
            QCoreApplication::processEvents();
        }
    }
    return timer.nsecsElapsed() / 1000;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    makeDesktop(home.path() + QStringLiteral("/share"));
    qputenv("XDG_DATA_DIRS", (home.path() + QStringLiteral("/share")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/local")).toUtf8());
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);

    int found = 0;
    int turns = 0;
    const qint64 first = drawAll(&found, &turns);
    int foundAgain = 0;
    int turnsAgain = 0;
    const qint64 again = drawAll(&foundAgain, &turnsAgain);
    std::printf("Focus icons, %d applications (%d icons found): first %.1f ms in %d turns (goal <= 300 ms; %s), "
                "from the cache %.2f ms\n",
        apps, found, double(first) / 1000.0, turns, first <= 300000 && found == apps ? "met" : "missed",
        double(again) / 1000.0);
    return 0;
}
