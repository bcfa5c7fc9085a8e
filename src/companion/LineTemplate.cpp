/*
 * Fills a template line in one left-to-right scan. The text between braces is looked up as written
 * and, if it is all capitals, once more in lower case; what matches neither way is copied
 * unchanged.
 */
#include "companion/LineTemplate.h"

namespace {

// Null means an unknown name, while a known name with an empty value gives a valid pointer and
// simply vanishes from the line. The pointer leads into values and must not outlive it.
const QString *slotFor(QStringView name, const LineValues &values)
{
    if (name == u"task")
        return &values.task;
    if (name == u"label")
        return &values.label;
    if (name == u"n")
        return &values.n;
    if (name == u"d")
        return &values.d;
    if (name == u"owed")
        return &values.owed;
    if (name == u"day")
        return &values.day;
    if (name == u"ordinal")
        return &values.ordinal;
    return nullptr;
}

bool isAllUpper(QStringView name)
{
    for (const QChar c : name) {
        if (!c.isUpper())
            return false;
    }
    return !name.isEmpty();
}

} // namespace

QString fillLine(QStringView line, const LineValues &values)
{
    QString result;
    result.reserve(line.size() + 32);
    qsizetype i = 0;
    while (i < line.size()) {
        const qsizetype open = line.indexOf(u'{', i);
        if (open < 0) {
            result.append(line.mid(i));
            break;
        }
        result.append(line.mid(i, open - i));
        const qsizetype close = line.indexOf(u'}', open + 1);
        if (close < 0) {
            result.append(line.mid(open));
            break;
        }
        const QStringView name = line.mid(open + 1, close - open - 1);
        if (const QString *value = slotFor(name, values)) {
            result.append(*value);
        } else if (isAllUpper(name) && (value = slotFor(name.toString().toLower(), values))) {
            // Qt's case mapping is locale-independent and full (ß becomes SS), as the lines need.
            result.append(value->toUpper());
        } else {
            // Not one of ours: keep the brace as text and look again just after it.
            result.append(u'{');
            // Stepping past this one brace lets a later placeholder still be found: "{a {n}" first
            // gives the name "a {n", then {n} is filled.
            i = open + 1;
            continue;
        }
        i = close + 1;
    }
    return result;
}
