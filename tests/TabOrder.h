#pragma once

// Whether a screen's Tab chain follows what the screen shows: round the chain, each stop lies
// below the one before or beside it on the right.

#include <QAccessible>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <algorithm>

// What is out of place in the chain of the visible, enabled Tab stops under `screen`, each as
// "A then B" (or why the chain misses some); empty when it follows the layout. `least` is how
// many stops the screen must have at least, so that the walk proves something. The walk starts
// where Tab starts: at the stop nearest the top left, or, `fromScreen`, at the first stop after
// the screen itself in the chain (where a window's keyboard lands when nothing has it yet).
inline QStringList tabOrderFaults(QWidget *screen, qsizetype least, bool fromScreen = false)
{
    auto stop = [screen](QWidget *widget) {
        return widget != screen && screen->isAncestorOf(widget) && widget->isVisible() && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
    };
    QList<QWidget *> stops;
    for (QWidget *widget : screen->findChildren<QWidget *>()) {
        if (stop(widget))
            stops << widget;
    }
    if (stops.size() < least)
        return { QStringLiteral("only %1 stops").arg(stops.size()) };
    auto place = [screen](QWidget *widget) { return QRect(widget->mapTo(screen, QPoint(0, 0)), widget->size()); };
    QWidget *first = *std::min_element(stops.cbegin(), stops.cend(), [&](QWidget *a, QWidget *b) {
        return std::pair(place(a).top(), place(a).left()) < std::pair(place(b).top(), place(b).left());
    });
    if (fromScreen) {
        first = screen->nextInFocusChain();
        while (first != screen && !stop(first))
            first = first->nextInFocusChain();
    }
    auto name = [](QWidget *widget) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"")
            + (face ? face->text(QAccessible::Name) : QString()) + QLatin1Char('"');
    };
    QList<QWidget *> visited { first };
    for (QWidget *at = first->nextInFocusChain(); at != first; at = at->nextInFocusChain()) {
        if (stop(at))
            visited << at;
    }
    QStringList faults;
    if (visited.size() != stops.size())
        faults << QStringLiteral("the chain passes %1 of %2 stops").arg(visited.size()).arg(stops.size());
    for (qsizetype i = 1; i < visited.size(); ++i) {
        const QRect before = place(visited.at(i - 1));
        const QRect after = place(visited.at(i));
        const bool below = after.top() >= before.bottom() - 2;
        const bool besideOnTheRight
            = after.top() < before.bottom() && after.bottom() > before.top() && after.left() >= before.right() - 2;
        if (!below && !besideOnTheRight)
            faults << name(visited.at(i - 1)) + QStringLiteral(" then ") + name(visited.at(i));
    }
    return faults;
}
