#pragma once

#include <QString>
#include <QStringView>

// The companion's lines are written as templates: {task}, {label}, {n}, {d}, {owed}, {day} and
// {ordinal} stand for inserted values, the same name in capitals for the value upper-cased.
// Filling is one pass over the template only, so an inserted text that itself contains braces,
// "%1" or a placeholder name comes out exactly as given.
// The explicit initialisers let a caller name just the values its line uses.
struct LineValues
{
    QString task = {};
    QString label = {};
    QString n = {};
    QString d = {};
    QString owed = {};
    QString day = {};
    QString ordinal = {};
};

QString fillLine(QStringView line, const LineValues &values);
