#include "platform/linux/IcsExpansion.h"

#include "platform/UntrustedText.h"

#include <QByteArrayView>
#include <QDataStream>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace IcsExpansion {

namespace {

// Steps of the recurrence iterator one file may take in all, and one rule may take. A rule
// that repeats every second since 1970 would otherwise run for a long time.
constexpr int fetchSteps = 500000;
constexpr int ruleSteps = 50000;
// Repeating events are expanded from this long before the range, so an occurrence that began
// earlier and still runs is found, whatever the zone of its times.
constexpr qint64 jumpMarginDays = 2;
// A changed occurrence is looked at when the start it replaces lies this close before the range;
// an occurrence of a series longer than that which began earlier keeps its old form.
constexpr qint64 replacedDays = 31;
// Lines of an event longer than this are not read; a title or identifier is cut instead.
constexpr qsizetype maxLineBytes = 64 * 1024;
constexpr qsizetype maxNameBytes = 4096;
// Zone definitions kept from one file, and the size of each.
constexpr int maxZones = 64;
constexpr qsizetype maxZoneBytes = 64 * 1024;

struct ComponentFree
{
    void operator()(icalcomponent *component) const
    {
        if (component)
            icalcomponent_free(component);
    }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// How the wall times of one property become moments.
struct WallClock
{
    // From the file's own zone definitions or libical's zone database.
    icaltimezone *zone = nullptr;
    // A zone name only Qt knows, such as a Windows zone name.
    std::optional<QTimeZone> named;
};

QDate dateOf(const icaltimetype &t)
{
    return QDate(t.year, t.month, t.day);
}

QTime timeOf(const icaltimetype &t)
{
    // A leap second is the last second of its minute.
    return QTime(t.hour, t.minute, std::min(t.second, 59));
}

// The moment a time value stands for, in UTC; invalid when its fields make no date. Dates are
// local midnight and times without a zone are local time.
QDateTime momentOf(icaltimetype t, const WallClock &clock)
{
    const QDate date = dateOf(t);
    if (!date.isValid())
        return {};
    if (t.is_date)
        return QDateTime(date, QTime(0, 0), Qt::LocalTime).toUTC();
    const QTime time = timeOf(t);
    if (!time.isValid())
        return {};
    if (icaltime_is_utc(t))
        return QDateTime(date, time, Qt::UTC);
    if (!t.zone && clock.zone)
        t.zone = clock.zone;
    if (t.zone) {
        const icaltimetype utc = icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
        const QDate utcDate = dateOf(utc);
        const QTime utcTime = timeOf(utc);
        if (!utcDate.isValid() || !utcTime.isValid())
            return {};
        return QDateTime(utcDate, utcTime, Qt::UTC);
    }
    if (clock.named)
        return QDateTime(date, time, *clock.named).toUTC();
    return QDateTime(date, time, Qt::LocalTime).toUTC();
}

// The properties of one kind, collected first: libical keeps one property cursor per
// component, which any other getter moves.
std::vector<icalproperty *> propertiesOf(icalcomponent *component, icalproperty_kind kind)
{
    std::vector<icalproperty *> found;
    for (icalproperty *p = icalcomponent_get_first_property(component, kind); p;
         p = icalcomponent_get_next_property(component, kind))
        found.push_back(p);
    return found;
}

std::vector<icalcomponent *> componentsOf(icalcomponent *component, icalcomponent_kind kind)
{
    std::vector<icalcomponent *> found;
    for (icalcomponent *c = icalcomponent_get_first_component(component, kind); c;
         c = icalcomponent_get_next_component(component, kind))
        found.push_back(c);
    return found;
}

// Text of the file, made safe to show on one line (UntrustedText::clean).
QString cleanText(const char *utf8, qsizetype maxLength)
{
    return UntrustedText::clean(QString::fromUtf8(utf8), maxLength);
}

// libical drops a property without a value and leaves a note in its place; an empty title is
// still a title, unlike none at all.
bool hasEmptySummary(icalcomponent *event)
{
    static const QByteArray note = QByteArrayLiteral("No value for SUMMARY property");
    for (icalproperty *error : propertiesOf(event, ICAL_XLICERROR_PROPERTY)) {
        const char *text = icalproperty_get_xlicerror(error);
        if (text && QByteArray(text).startsWith(note))
            return true;
    }
    return false;
}

class Expander
{
public:
    Expander(const QDateTime &from, const QDateTime &to)
        : m_from(from)
        , m_to(to)
    { }

    void beginFile(const QString &fileName)
    {
        m_fileName = fileName;
        m_index = 0;
        m_replaced.clear();
    }

    // One event of the file; `calendar` holds the file's zone definitions.
    void addEvent(icalcomponent *event, icalcomponent *calendar)
    {
        ++m_index;
        const std::optional<Pattern> pattern = patternOf(event, calendar);
        if (!pattern)
            return;
        if (icalproperty *recurrenceId = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
            // A changed occurrence of a repeating event comes as its own event with the start it
            // replaces; the series leaves that start out. Only starts near the range matter.
            const QDateTime at = momentOf(icalproperty_get_recurrenceid(recurrenceId), clockOf(recurrenceId, calendar));
            if (icalcomponent_get_uid(event) && at.isValid() && at < m_to && at >= m_from.addDays(-replacedDays))
                m_replaced[pattern->base.identifier].insert(at.toMSecsSinceEpoch());
            add(*pattern, pattern->start, pattern->startAt, false);
        } else {
            expand(event, calendar, *pattern);
        }
    }

    // Drops the occurrences of the file's series that a changed occurrence replaced.
    void endFile()
    {
        if (m_replaced.isEmpty())
            return;
        m_occurrences.removeIf([this](const Occurrence &o) {
            const auto replaced = m_replaced.constFind(o.event.identifier);
            return o.fromSeries && replaced != m_replaced.cend()
                && replaced->contains(o.event.start.toMSecsSinceEpoch());
        });
    }

    // At most maxOccurrences, shared fairly between the series.
    QList<CalendarEvent> take()
    {
        keepFairly();
        QList<CalendarEvent> events;
        events.reserve(m_occurrences.size());
        for (Occurrence &o : m_occurrences)
            events.append(std::move(o.event));
        m_occurrences.clear();
        return events;
    }

    // Whether a repeating event was not followed to the end of the range.
    bool cutShort() const { return m_cutShort; }
    void setCutShort() { m_cutShort = true; }
    // Whether occurrences in the range were dropped for the cap.
    bool tooMany() const { return m_tooMany; }

private:
    // One event's fixed parts, and how long each occurrence lasts.
    struct Pattern
    {
        CalendarEvent base;
        icaltimetype start;
        WallClock startClock;
        QDateTime startAt;
        qint64 seconds = 0;
        qint64 days = 0;
    };

    WallClock clockOf(icalproperty *property, icalcomponent *calendar)
    {
        WallClock clock;
        icalparameter *parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
        const char *tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
        if (!tzid || !*tzid)
            return clock;
        if (calendar)
            clock.zone = icalcomponent_get_timezone(calendar, tzid);
        if (!clock.zone)
            clock.zone = icaltimezone_get_builtin_timezone(tzid);
        if (!clock.zone)
            clock.named = namedZone(QByteArray(tzid));
        return clock;
    }

    std::optional<QTimeZone> namedZone(const QByteArray &tzid)
    {
        const auto known = m_namedZones.constFind(tzid);
        if (known != m_namedZones.cend())
            return *known;
        std::optional<QTimeZone> zone;
        if (tzid.size() <= 100 && !tzid.contains("..")) {
            QTimeZone byName(tzid);
            if (!byName.isValid())
                byName = QTimeZone(QTimeZone::windowsIdToDefaultIanaId(tzid));
            if (byName.isValid())
                zone = byName;
        }
        m_namedZones.insert(tzid, zone);
        return zone;
    }

    std::optional<Pattern> patternOf(icalcomponent *event, icalcomponent *calendar)
    {
        icalproperty *startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        if (!startProperty)
            return std::nullopt;
        Pattern p;
        p.startClock = clockOf(startProperty, calendar);
        p.start = icalcomponent_get_dtstart(event);
        if (icaltime_is_null_time(p.start))
            return std::nullopt;
        p.startAt = momentOf(p.start, p.startClock);
        if (!p.startAt.isValid())
            return std::nullopt;

        icalproperty *endProperty = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY);
        const bool hasDuration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY) != nullptr;
        p.base.isAllDay = p.start.is_date;
        if (endProperty || hasDuration) {
            const icaltimetype end = icalcomponent_get_dtend(event);
            const WallClock endClock = endProperty ? clockOf(endProperty, calendar) : p.startClock;
            if (p.base.isAllDay)
                p.days = dateOf(end).isValid() ? dateOf(p.start).daysTo(dateOf(end)) : 1;
            else if (const QDateTime endAt = momentOf(end, endClock); endAt.isValid())
                p.seconds = std::max<qint64>(0, p.startAt.secsTo(endAt));
        } else if (p.base.isAllDay) {
            p.days = 1;
        }
        if (p.base.isAllDay && p.days < 1)
            p.days = 1;

        const char *uid = icalcomponent_get_uid(event);
        p.base.identifier = uid && *uid ? cleanText(uid, maxIdentifierLength)
                                        : m_fileName + QLatin1Char('#') + QString::number(m_index);
        if (icalproperty *summary = icalcomponent_get_first_property(event, ICAL_SUMMARY_PROPERTY)) {
            const char *text = icalproperty_get_summary(summary);
            p.base.title = cleanText(text ? text : "", maxTitleLength);
        } else if (hasEmptySummary(event)) {
            p.base.title = QString();
        }
        switch (icalcomponent_get_status(event)) {
        case ICAL_STATUS_CANCELLED:
            p.base.status = CalendarEvent::Status::canceled;
            break;
        case ICAL_STATUS_TENTATIVE:
            p.base.status = CalendarEvent::Status::tentative;
            break;
        case ICAL_STATUS_CONFIRMED:
            p.base.status = CalendarEvent::Status::confirmed;
            break;
        default:
            p.base.status = CalendarEvent::Status::none;
            break;
        }
        p.base.availability = CalendarEvent::Availability::busy;
        if (icalproperty *transp = icalcomponent_get_first_property(event, ICAL_TRANSP_PROPERTY)) {
            const icalproperty_transp value = icalproperty_get_transp(transp);
            if (value == ICAL_TRANSP_TRANSPARENT || value == ICAL_TRANSP_TRANSPARENTNOCONFLICT)
                p.base.availability = CalendarEvent::Availability::free;
        }
        return p;
    }

    // Hands out one occurrence when it overlaps the range.
    void add(const Pattern &pattern, const icaltimetype &wall, const QDateTime &startAt, bool fromSeries)
    {
        CalendarEvent event = pattern.base;
        event.start = startAt;
        event.end = pattern.base.isAllDay
            ? QDateTime(dateOf(wall).addDays(pattern.days), QTime(0, 0), Qt::LocalTime).toUTC()
            : startAt.addSecs(pattern.seconds);
        const bool overlaps
            = event.start < m_to && (event.end > m_from || (event.end == event.start && event.start >= m_from));
        if (!overlaps)
            return;
        m_occurrences.push_back({ std::move(event), fromSeries });
        // What is held stays bounded. Cutting early keeps what cutting at the end would: an
        // occurrence left out now has more than the cap before it, and later ones only add.
        if (m_occurrences.size() >= 2 * maxOccurrences)
            keepFairly();
    }

    // Each series keeps its earliest occurrences, and a series that repeats every minute only
    // its share, so it never hides the events of the others.
    void keepFairly()
    {
        std::stable_sort(m_occurrences.begin(), m_occurrences.end(),
            [](const Occurrence &a, const Occurrence &b) { return a.event.start < b.event.start; });
        orderFairly(
            m_occurrences, [](const Occurrence &o) -> const QString & { return o.event.identifier; },
            [](const Occurrence &o) -> const QDateTime & { return o.event.start; });
        if (m_occurrences.size() > maxOccurrences) {
            m_occurrences.resize(maxOccurrences);
            m_tooMany = true;
        }
    }

    void expand(icalcomponent *event, icalcomponent *calendar, const Pattern &pattern)
    {
        const std::vector<icalproperty *> rules = propertiesOf(event, ICAL_RRULE_PROPERTY);
        const std::vector<icalproperty *> extraDates = propertiesOf(event, ICAL_RDATE_PROPERTY);
        const std::vector<icalproperty *> exceptions = propertiesOf(event, ICAL_EXDATE_PROPERTY);

        QSet<qint64> exceptedMoments;
        QSet<QDate> exceptedDates;
        for (icalproperty *exception : exceptions) {
            const icaltimetype t = icalproperty_get_exdate(exception);
            if (t.is_date)
                exceptedDates.insert(dateOf(t));
            else if (const QDateTime at = momentOf(t, clockOf(exception, calendar)); at.isValid())
                exceptedMoments.insert(at.toMSecsSinceEpoch());
        }

        QSet<qint64> handedOut;
        const auto consider = [&](const icaltimetype &wall, const QDateTime &at) {
            const qint64 key = at.toMSecsSinceEpoch();
            if (exceptedMoments.contains(key) || exceptedDates.contains(dateOf(wall)) || handedOut.contains(key))
                return;
            handedOut.insert(key);
            add(pattern, wall, at, true);
        };

        // The start itself is always the first occurrence.
        consider(pattern.start, pattern.startAt);

        const qint64 length = pattern.base.isAllDay ? pattern.days * 86400 : pattern.seconds;
        for (icalproperty *property : rules) {
            const icalrecurrencetype rule = icalproperty_get_rrule(property);
            if (rule.freq == ICAL_NO_RECURRENCE)
                continue;
            if (!icaltime_is_null_time(rule.until)) {
                const QDateTime until = momentOf(rule.until, pattern.startClock);
                if (until.isValid() && until.addSecs(length) < m_from)
                    continue;
            }
            icalrecur_iterator *it = icalrecur_iterator_new(rule, pattern.start);
            if (!it)
                continue;
            // Skip the years before the range; libical cannot do so for rules with a count
            // or repeating within a day, which then run from the start within the step limit.
            const QDateTime jump = m_from.addSecs(-length).addDays(-jumpMarginDays);
            if (rule.count == 0 && jump > pattern.startAt) {
                icaltimetype target = pattern.start;
                const QDate date = jump.date();
                target.year = date.year();
                target.month = date.month();
                target.day = date.day();
                if (!target.is_date) {
                    target.hour = jump.time().hour();
                    target.minute = jump.time().minute();
                    target.second = jump.time().second();
                }
                if (!icalrecur_iterator_set_start(it, target)) {
                    icalrecur_iterator_free(it);
                    it = icalrecur_iterator_new(rule, pattern.start);
                    if (!it)
                        continue;
                }
            }
            for (int steps = 0;; ++steps) {
                if (m_steps <= 0 || steps >= ruleSteps) {
                    m_cutShort = true;
                    break;
                }
                --m_steps;
                const icaltimetype wall = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(wall))
                    break;
                const QDateTime at = momentOf(wall, pattern.startClock);
                if (!at.isValid())
                    continue;
                if (at >= m_to)
                    break;
                consider(wall, at);
            }
            icalrecur_iterator_free(it);
        }

        for (icalproperty *property : extraDates) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(property);
            const icaltimetype wall = icaltime_is_null_time(value.time) ? value.period.start : value.time;
            if (icaltime_is_null_time(wall))
                continue;
            const QDateTime at = momentOf(wall, clockOf(property, calendar));
            if (at.isValid())
                consider(wall, at);
        }
    }

    QDateTime m_from;
    QDateTime m_to;
    QString m_fileName;
    int m_index = 0;
    int m_steps = fetchSteps;
    bool m_cutShort = false;
    bool m_tooMany = false;
    QHash<QByteArray, std::optional<QTimeZone>> m_namedZones;
    struct Occurrence
    {
        CalendarEvent event;
        // Whether it came from a series (and may have been replaced).
        bool fromSeries = false;
    };
    QList<Occurrence> m_occurrences;
    QHash<QString, QSet<qint64>> m_replaced;
};

// libical looks a zone name it does not find in the file up as a file under the system's zone
// folder, name and all, so "../" in a name would open any file on the machine (a pipe would
// hang the tick). Such a name is dropped before anything is read: the time is then local.
void defuseZoneNames(icalcomponent *component, int depth = 0)
{
    if (depth > 8)
        return;
    for (icalproperty *property : propertiesOf(component, ICAL_ANY_PROPERTY)) {
        icalparameter *parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
        const char *tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
        if (tzid && std::strstr(tzid, ".."))
            icalproperty_remove_parameter_by_kind(property, ICAL_TZID_PARAMETER);
    }
    for (icalcomponent *child : componentsOf(component, ICAL_ANY_COMPONENT))
        defuseZoneNames(child, depth + 1);
}

// The logical lines of a calendar file: a line that starts with a space or tab continues the one
// before it. A line is kept up to `limit` bytes; `cut` says whether more followed.
class Lines
{
public:
    explicit Lines(QByteArrayView data)
        : m_data(data)
    { }

    bool next(QByteArray &line, bool &cut, qsizetype limit)
    {
        // Keeps its allocation: most lines are short and there may be millions.
        line.resize(0);
        cut = false;
        if (m_pos >= m_data.size())
            return false;
        appendPhysical(line, cut, limit, 0);
        while (m_pos < m_data.size() && (m_data[m_pos] == ' ' || m_data[m_pos] == '\t'))
            appendPhysical(line, cut, limit, 1);
        return true;
    }

private:
    void appendPhysical(QByteArray &line, bool &cut, qsizetype limit, qsizetype skip)
    {
        qsizetype end = m_data.indexOf('\n', m_pos);
        const qsizetype next = end < 0 ? m_data.size() : end + 1;
        if (end < 0)
            end = m_data.size();
        if (end > m_pos && m_data[end - 1] == '\r')
            --end;
        const qsizetype begin = std::min(m_pos + skip, end);
        const qsizetype room = std::max<qsizetype>(0, limit - line.size());
        const qsizetype length = end - begin;
        line.append(m_data.sliced(begin, std::min(length, room)));
        if (length > room)
            cut = true;
        m_pos = next;
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

// The property name of a line: what comes before the first ";" or ":", in upper case.
QByteArray nameOf(const QByteArray &line)
{
    qsizetype end = 0;
    while (end < line.size() && line[end] != ';' && line[end] != ':')
        ++end;
    return line.first(end).toUpper();
}

// The value of a BEGIN or END line, in upper case.
QByteArray componentOf(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    return colon < 0 ? QByteArray() : line.sliced(colon + 1).trimmed().toUpper();
}

// A cut line must not end inside a character or an escape.
void trimCut(QByteArray &line)
{
    while (!line.isEmpty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
        line.chop(1);
    if (!line.isEmpty() && (static_cast<unsigned char>(line.back()) & 0x80))
        line.chop(1);
    if (line.endsWith('\\'))
        line.chop(1);
}

// The properties the calendar rules read; everything else (descriptions, attendees, alarms,
// attachments) is dropped before the parser sees the event.
enum class Wanted { no, once, name, rule, many };

Wanted wanted(const QByteArray &name)
{
    if (name == "SUMMARY" || name == "UID")
        return Wanted::name;
    if (name == "RRULE")
        return Wanted::rule;
    if (name == "RDATE" || name == "EXDATE")
        return Wanted::many;
    if (name == "DTSTART" || name == "DTEND" || name == "DURATION" || name == "STATUS" || name == "TRANSP"
        || name == "RECURRENCE-ID")
        return Wanted::once;
    return Wanted::no;
}

struct FileReport
{
    bool partsLeftOut = false;
    bool eventsLeftOut = false;
};

Component parseText(const QByteArray &text)
{
    Component component(icalparser_parse_string(text.constData()));
    if (component)
        defuseZoneNames(component.get());
    return component;
}

// The file's zone definitions in a calendar of their own, for the events to look their zones
// up in. Wherever they stand in the file.
Component zonesOf(QByteArrayView data)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    Lines lines(data);
    QByteArray line;
    QByteArray zone;
    bool cut = false;
    int depth = 0;
    int zones = 0;
    bool inZone = false;
    bool zoneTooLong = false;
    while (zones < maxZones && lines.next(line, cut, maxLineBytes)) {
        const QByteArray name = nameOf(line);
        if (!inZone) {
            if (name == "BEGIN" && componentOf(line) == "VTIMEZONE") {
                inZone = true;
                depth = 0;
                zone = line + "\r\n";
                zoneTooLong = cut;
            }
            continue;
        }
        zoneTooLong = zoneTooLong || cut || zone.size() + line.size() > maxZoneBytes;
        if (!zoneTooLong)
            zone += line + "\r\n";
        if (name == "BEGIN") {
            ++depth;
        } else if (name == "END" && depth > 0) {
            --depth;
        } else if (name == "END") {
            inZone = false;
            if (!zoneTooLong) {
                text += zone;
                ++zones;
            }
        }
    }
    text += "END:VCALENDAR\r\n";
    return parseText(text);
}

// Reads the events of one file into the expander, each on its own, so that what is held at a
// time is one event and not the whole file. Counts the events read against `budget`.
FileReport readEvents(QByteArrayView data, Expander &expander, int &budget)
{
    FileReport report;
    const Component zones = zonesOf(data);
    Lines lines(data);
    QByteArray line;
    QByteArray event;
    bool cut = false;
    bool inEvent = false;
    int nested = 0;
    int rules = 0;
    QSet<QByteArray> seen;
    while (lines.next(line, cut, maxLineBytes)) {
        const QByteArray name = nameOf(line);
        if (!inEvent) {
            if (name == "BEGIN" && componentOf(line) == "VEVENT") {
                if (budget <= 0) {
                    report.eventsLeftOut = true;
                    break;
                }
                --budget;
                inEvent = true;
                nested = 0;
                rules = 0;
                seen.clear();
                event = "BEGIN:VEVENT\r\n";
            }
            continue;
        }
        // Alarms and other parts inside the event are passed over whole.
        if (name == "BEGIN") {
            ++nested;
            continue;
        }
        if (name == "END") {
            if (nested > 0) {
                --nested;
                continue;
            }
            inEvent = false;
            event += "END:VEVENT\r\n";
            if (const Component parsed = parseText(event);
                parsed && icalcomponent_isa(parsed.get()) == ICAL_VEVENT_COMPONENT)
                expander.addEvent(parsed.get(), zones.get());
            continue;
        }
        if (nested > 0)
            continue;
        const Wanted kind = wanted(name);
        if (kind == Wanted::no)
            continue;
        if (kind == Wanted::once || kind == Wanted::name) {
            // The first one counts, as the parser would take it.
            if (seen.contains(name))
                continue;
            seen.insert(name);
        }
        if (kind == Wanted::rule && ++rules > maxRulesPerEvent) {
            expander.setCutShort();
            continue;
        }
        if (cut || (kind == Wanted::name && line.size() > maxNameBytes)) {
            if (kind != Wanted::name) {
                report.partsLeftOut = true;
                continue;
            }
            line.truncate(maxNameBytes);
            trimCut(line);
        }
        if (event.size() + line.size() > maxEventBytes) {
            report.partsLeftOut = true;
            continue;
        }
        event += line + "\r\n";
    }
    return report;
}

// The wire form: a version, then the fields in order. Times go as milliseconds since 1970 (UTC).
constexpr quint32 wireVersion = 1;

QDateTime momentFromWire(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

void orderFairly(QList<CalendarEvent> &events)
{
    std::stable_sort(
        events.begin(), events.end(), [](const CalendarEvent &a, const CalendarEvent &b) { return a.start < b.start; });
    orderFairly(
        events, [](const CalendarEvent &e) -> const QString & { return e.identifier; },
        [](const CalendarEvent &e) -> const QDateTime & { return e.start; });
}

Result expand(const Request &request)
{
    Result result;
    Expander expander(request.from, request.to);
    int budget = std::max(0, request.eventBudget);
    expander.beginFile(request.fileName);
    const FileReport report = readEvents(request.data, expander, budget);
    expander.endFile();
    result.eventsRead = std::max(0, request.eventBudget) - budget;
    result.eventsLeftOut = report.eventsLeftOut;
    result.partsLeftOut = report.partsLeftOut;
    result.events = expander.take();
    result.cutShort = expander.cutShort();
    result.tooMany = expander.tooMany();
    return result;
}

QByteArray encode(const Request &request)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << wireVersion << request.from.toMSecsSinceEpoch() << request.to.toMSecsSinceEpoch() << request.fileName
        << qint32(request.eventBudget) << request.data;
    return bytes;
}

std::optional<Request> decodeRequest(const QByteArray &bytes)
{
    QDataStream in(bytes);
    quint32 version = 0;
    qint64 from = 0;
    qint64 to = 0;
    qint32 budget = 0;
    Request request;
    in >> version >> from >> to >> request.fileName >> budget >> request.data;
    if (in.status() != QDataStream::Ok || version != wireVersion)
        return std::nullopt;
    request.from = momentFromWire(from);
    request.to = momentFromWire(to);
    request.eventBudget = budget;
    return request;
}

QByteArray encode(const Result &result)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << wireVersion << qint32(result.eventsRead) << result.eventsLeftOut << result.partsLeftOut << result.cutShort
        << result.tooMany << qint32(result.events.size());
    for (const CalendarEvent &event : result.events) {
        out << event.identifier << event.title.has_value() << event.title.value_or(QString())
            << event.start.toMSecsSinceEpoch() << event.end.toMSecsSinceEpoch() << event.isAllDay
            << qint32(event.availability) << qint32(event.status);
    }
    return bytes;
}

std::optional<Result> decodeResult(const QByteArray &bytes)
{
    QDataStream in(bytes);
    quint32 version = 0;
    qint32 eventsRead = 0;
    qint32 count = 0;
    Result result;
    in >> version >> eventsRead >> result.eventsLeftOut >> result.partsLeftOut >> result.cutShort >> result.tooMany
        >> count;
    if (in.status() != QDataStream::Ok || version != wireVersion || eventsRead < 0 || eventsRead > maxEvents
        || count < 0 || count > maxOccurrences)
        return std::nullopt;
    result.eventsRead = eventsRead;
    result.events.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        CalendarEvent event;
        bool hasTitle = false;
        QString title;
        qint64 start = 0;
        qint64 end = 0;
        qint32 availability = 0;
        qint32 status = 0;
        in >> event.identifier >> hasTitle >> title >> start >> end >> event.isAllDay >> availability >> status;
        if (in.status() != QDataStream::Ok || availability < int(CalendarEvent::Availability::notSupported)
            || availability > int(CalendarEvent::Availability::unavailable) || status < int(CalendarEvent::Status::none)
            || status > int(CalendarEvent::Status::canceled))
            return std::nullopt;
        event.identifier = UntrustedText::clean(event.identifier, maxIdentifierLength);
        if (hasTitle)
            event.title = UntrustedText::clean(title, maxTitleLength);
        event.start = momentFromWire(start);
        event.end = momentFromWire(end);
        if (!event.start.isValid() || !event.end.isValid())
            return std::nullopt;
        event.availability = CalendarEvent::Availability(availability);
        event.status = CalendarEvent::Status(status);
        result.events.append(std::move(event));
    }
    if (!in.atEnd())
        return std::nullopt;
    return result;
}

} // namespace IcsExpansion
