// The yardstick for zy's idle cost: a Qt program that shows one 24×16 tray icon and nothing else.
// With --tick it also wakes once a second for nothing; with --blink it also swaps the icon for a
// second picture for 0.14 s every 5.5 s, as zy's blink does.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

QImage picture(bool shut)
{
    QImage image(24, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::white);
    if (shut) {
        painter.drawRect(QRectF(1, 7, 22, 2));
    } else {
        painter.drawEllipse(QRectF(1, 1, 12, 14));
        painter.drawEllipse(QRectF(11, 0, 12, 16));
    }
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QCoreApplication::arguments();
    const QIcon open(QPixmap::fromImage(picture(false)));
    const QIcon shut(QPixmap::fromImage(picture(true)));
    QSystemTrayIcon icon(open);
    icon.show();

    QTimer tick;
    tick.setInterval(1000);
    if (arguments.contains(QStringLiteral("--tick")))
        tick.start();
    QTimer blink;
    blink.setInterval(5500);
    QObject::connect(&blink, &QTimer::timeout, &icon, [&] {
        icon.setIcon(shut);
        QTimer::singleShot(140, &icon, [&] { icon.setIcon(open); });
    });
    if (arguments.contains(QStringLiteral("--blink")))
        blink.start();
    return app.exec();
}
