#include "companion/views/SpokenText.h"

#include <QWidget>

QString spokenText(const QString &line)
{
    QString said = line.simplified();
    said.replace(QStringLiteral(" \u00B7 "), QStringLiteral(", "));
    said.remove(QChar(0x00B7));
    return said.simplified();
}

void speakAs(QWidget *widget, const QString &shown)
{
    const QString said = shown.contains(QChar(0x00B7)) ? spokenText(shown) : QString();
    // Setting a name tells the bus even when it is the same: only a change goes out.
    if (widget->accessibleName() != said)
        widget->setAccessibleName(said);
}
