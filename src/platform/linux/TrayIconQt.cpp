#include "platform/linux/TrayIconQt.h"

#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

constexpr qsizetype iconsKept = 4;

// At the picture's own size: the tray scales it into its square, keeping the proportions.
QIcon makeIcon(const QImage &image)
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(image));
    const qreal ratio = image.devicePixelRatio();
    if (ratio > 1.0 && !image.isNull()) {
        const QSize single(qMax(1, qRound(image.width() / ratio)), qMax(1, qRound(image.height() / ratio)));
        QImage small = image.scaled(single, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        small.setDevicePixelRatio(1.0);
        icon.addPixmap(QPixmap::fromImage(small));
    }
    return icon;
}

} // namespace

TrayIconQt::TrayIconQt(QObject *parent)
    : StatusIcon(parent)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    m_tray = new QSystemTrayIcon(this);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
        // The second press of a double click is a click of its own, as on any other item.
        case QSystemTrayIcon::DoubleClick:
            emit activated(QCursor::pos());
            break;
        case QSystemTrayIcon::Context:
            emit contextMenuRequested(QCursor::pos());
            break;
        default:
            break;
        }
    });
}

TrayIconQt::~TrayIconQt() = default;

void TrayIconQt::setImage(const QImage &image)
{
    if (image.cacheKey() == m_image.cacheKey()
        || (image == m_image && image.devicePixelRatio() == m_image.devicePixelRatio()))
        return;
    m_image = image;
    if (!m_tray)
        return;
    for (const MadeIcon &made : std::as_const(m_icons)) {
        if (made.imageKey == image.cacheKey()) {
            m_tray->setIcon(made.icon);
            return;
        }
    }
    if (m_icons.size() >= iconsKept)
        m_icons.removeFirst();
    m_icons.append({ image.cacheKey(), makeIcon(image) });
    m_tray->setIcon(m_icons.last().icon);
}

void TrayIconQt::setToolTip(const QString &title, const QString &description)
{
    // In a session this comes every second, mostly unchanged: compared as given, before the
    // text is put together.
    if (!m_tray || (title == m_toolTipTitle && description == m_toolTipDescription))
        return;
    m_toolTipTitle = title;
    m_toolTipDescription = description;
    QString text = toolTipText(title, description);
    if (text == m_toolTip)
        return;
    m_toolTip = std::move(text);
    m_tray->setToolTip(m_toolTip);
}

void TrayIconQt::show()
{
    if (m_tray)
        m_tray->show();
}

bool TrayIconQt::isShown() const
{
    return m_tray && m_tray->isVisible();
}

std::optional<QRect> TrayIconQt::geometry() const
{
    if (!m_tray)
        return std::nullopt;
    const QRect rect = m_tray->geometry();
    if (!rect.isValid() || rect.isEmpty())
        return std::nullopt;
    return rect;
}

QIcon TrayIconQt::icon() const
{
    return m_tray ? m_tray->icon() : QIcon();
}

QString TrayIconQt::toolTip() const
{
    return m_tray ? m_tray->toolTip() : QString();
}

QString TrayIconQt::toolTipText(const QString &title, const QString &description)
{
    if (title.isEmpty() && description.isEmpty())
        return {};
    // Always rich text, with the outside text escaped: left to itself the tool tip would take a
    // task named "<b>…</b>" for markup.
    const auto escaped
        = [](const QString &text) { return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")); };
    QString html = QStringLiteral("<qt>");
    if (!title.isEmpty())
        html += QStringLiteral("<b>") + escaped(title) + QStringLiteral("</b>");
    if (!title.isEmpty() && !description.isEmpty())
        html += QStringLiteral("<br>");
    html += escaped(description) + QStringLiteral("</qt>");
    return html;
}
