// Writes Zy's icon into a hicolor icon theme folder, as the build installs it:
//
//   MakeAppIcons OUTDIR SIZE...
//
// OUTDIR/scalable/apps/zy.svg and OUTDIR/<SIZE>x<SIZE>/apps/zy.png for each size. Exit 0 when
// every file was written, 1 when one could not be, 2 on bad arguments.

#include "app/ZyIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

// The size the scalable picture is drawn for: the largest of the theme's.
constexpr int scalableSize = 256;

bool fail(const QString &line)
{
    std::fputs((QStringLiteral("MakeAppIcons: ") + line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    return false;
}

bool writeSvg(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot make ") + folder);
    const QString path = folder + QStringLiteral("/zy.svg");
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setTitle(QStringLiteral("Zy"));
    svg.setSize(QSize(scalableSize, scalableSize));
    svg.setViewBox(QRect(0, 0, scalableSize, scalableSize));
    QPainter painter;
    if (!painter.begin(&svg))
        return fail(QStringLiteral("cannot write ") + path);
    ZyIcon::draw(painter, QRectF(0, 0, scalableSize, scalableSize), scalableSize);
    if (!painter.end())
        return fail(QStringLiteral("cannot write ") + path);
    return true;
}

bool writePng(const QString &folder, int size)
{
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot make ") + folder);
    const QString path = folder + QStringLiteral("/zy.png");
    if (!ZyIcon::image(size).save(path, "PNG"))
        return fail(QStringLiteral("cannot write ") + path);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing needs no screen; fonts and the SVG writer still want an application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 3) {
        fail(QStringLiteral("usage: MakeAppIcons OUTDIR SIZE..."));
        return 2;
    }
    QList<int> sizes;
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        bool ok = false;
        const int size = arguments.at(i).toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            fail(QStringLiteral("not a size: ") + arguments.at(i));
            return 2;
        }
        sizes << size;
    }
    const QString out = arguments.at(1);
    bool written = writeSvg(out + QStringLiteral("/scalable/apps"));
    for (const int size : std::as_const(sizes)) {
        const QString name = QString::number(size);
        written = writePng(out + QLatin1Char('/') + name + QLatin1Char('x') + name + QStringLiteral("/apps"), size)
            && written;
    }
    return written ? 0 : 1;
}
