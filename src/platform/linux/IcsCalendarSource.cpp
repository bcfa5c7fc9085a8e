#include "platform/linux/IcsCalendarSource.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

Q_LOGGING_CATEGORY(lcCalendar, "zy.calendar")

namespace {

// Steps of the recurrence iterator one fetch may take in all, and one rule may take. A rule
// that repeats every second since 1970 would otherwise stall the tick.
constexpr int fetchSteps = 500000;
constexpr int ruleSteps = 50000;
constexpr qsizetype maxTitleLength = 1000;
constexpr qsizetype maxIdentifierLength = 1000;
// Repeating events are expanded from this long before the range, so an occurrence that began
// earlier and still runs is found, whatever the zone of its times.
constexpr qint64 jumpMarginDays = 2;

struct ComponentFree
{
    void operator()(icalcomponent *component) const
    {
        if (component)
            icalcomponent_free(component);
    }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

struct CachedFile
{
    qint64 modified = 0;
    qint64 size = 0;
    // Null when the file does not parse.
    Component root;
};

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

// Outside text made safe to show on one line: control characters become spaces, and an
// absurdly long text is cut.
QString cleanText(const char *utf8, qsizetype maxLength)
{
    QString text = QString::fromUtf8(utf8);
    if (text.size() > maxLength) {
        qsizetype cut = maxLength;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return text;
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

    void addFile(icalcomponent *root, const QString &fileName)
    {
        m_fileName = fileName;
        m_index = 0;
        switch (icalcomponent_isa(root)) {
        case ICAL_VCALENDAR_COMPONENT:
            addCalendar(root);
            break;
        case ICAL_XROOT_COMPONENT:
            for (icalcomponent *calendar : componentsOf(root, ICAL_VCALENDAR_COMPONENT))
                addCalendar(calendar);
            break;
        case ICAL_VEVENT_COMPONENT:
            addEvents({ root }, nullptr);
            break;
        default:
            break;
        }
    }

    QList<CalendarEvent> take()
    {
        std::stable_sort(m_events.begin(), m_events.end(),
            [](const CalendarEvent &a, const CalendarEvent &b) { return a.start < b.start; });
        return std::move(m_events);
    }

    // Whether a repeating event was not followed to the end of the range.
    bool cutShort() const { return m_cutShort; }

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

    void addCalendar(icalcomponent *calendar) { addEvents(componentsOf(calendar, ICAL_VEVENT_COMPONENT), calendar); }

    void addEvents(const std::vector<icalcomponent *> &events, icalcomponent *calendar)
    {
        // A changed occurrence of a repeating event comes as its own event with the start it
        // replaces; the series leaves that start out.
        QHash<QString, QSet<qint64>> replaced;
        for (icalcomponent *event : events) {
            const char *uid = icalcomponent_get_uid(event);
            icalproperty *recurrenceId = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
            if (!uid || !recurrenceId)
                continue;
            const QDateTime at = momentOf(icalproperty_get_recurrenceid(recurrenceId), clockOf(recurrenceId, calendar));
            if (at.isValid())
                replaced[cleanText(uid, maxIdentifierLength)].insert(at.toMSecsSinceEpoch());
        }

        for (icalcomponent *event : events) {
            ++m_index;
            const std::optional<Pattern> pattern = patternOf(event, calendar);
            if (!pattern)
                continue;
            if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
                add(*pattern, pattern->start, pattern->startAt);
            else
                expand(event, calendar, *pattern, replaced.value(pattern->base.identifier));
        }
    }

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
    void add(const Pattern &pattern, const icaltimetype &wall, const QDateTime &startAt)
    {
        CalendarEvent event = pattern.base;
        event.start = startAt;
        event.end = pattern.base.isAllDay
            ? QDateTime(dateOf(wall).addDays(pattern.days), QTime(0, 0), Qt::LocalTime).toUTC()
            : startAt.addSecs(pattern.seconds);
        const bool overlaps
            = event.start < m_to && (event.end > m_from || (event.end == event.start && event.start >= m_from));
        if (overlaps)
            m_events.append(event);
    }

    void expand(icalcomponent *event, icalcomponent *calendar, const Pattern &pattern, const QSet<qint64> &replaced)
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
            if (exceptedMoments.contains(key) || exceptedDates.contains(dateOf(wall)) || replaced.contains(key)
                || handedOut.contains(key))
                return;
            handedOut.insert(key);
            add(pattern, wall, at);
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
    QHash<QByteArray, std::optional<QTimeZone>> m_namedZones;
    QList<CalendarEvent> m_events;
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

Component parse(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // Read no more than the cap even when the file grew since it was listed.
    const QByteArray bytes = file.read(IcsCalendarSource::maxFileBytes + 1);
    if (bytes.isEmpty() || bytes.size() > IcsCalendarSource::maxFileBytes)
        return nullptr;
    Component root(icalparser_parse_string(bytes.constData()));
    if (root)
        defuseZoneNames(root.get());
    return root;
}

} // namespace

struct IcsCalendarSource::Files
{
    std::map<QString, CachedFile> byPath;
    QElapsedTimer sinceWarning;
};

IcsCalendarSource::IcsCalendarSource(const QString &folder, QObject *parent)
    : CalendarSource(parent)
    , m_folder(folder)
    , m_files(std::make_unique<Files>())
{
    // A malformed file must never end the program.
    icalerror_set_errors_are_fatal(0);
}

IcsCalendarSource::~IcsCalendarSource() = default;

void IcsCalendarSource::setFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    m_files->byPath.clear();
}

CalendarAuthorization IcsCalendarSource::authorizationStatus()
{
    if (m_folder.isEmpty())
        return CalendarAuthorization::notDetermined;
    const QFileInfo info(m_folder);
    if (info.isDir() && info.isReadable() && info.isExecutable())
        return CalendarAuthorization::fullAccess;
    return CalendarAuthorization::denied;
}

QList<CalendarEvent> IcsCalendarSource::events(const QDateTime &from, const QDateTime &to)
{
    if (authorizationStatus() != CalendarAuthorization::fullAccess || !from.isValid() || !to.isValid() || from >= to)
        return {};

    const QFileInfoList entries = QDir(m_folder).entryInfoList(
        { QStringLiteral("*.ics") }, QDir::Files | QDir::Readable | QDir::NoDotAndDotDot, QDir::Name);
    Expander expander(from.toUTC(), to.toUTC());
    std::map<QString, CachedFile> kept;
    qint64 total = 0;
    int skipped = 0;
    int listed = 0;
    for (const QFileInfo &info : entries) {
        const qint64 size = info.size();
        if (++listed > maxFiles || !info.isFile() || size > maxFileBytes || total + size > maxTotalBytes) {
            ++skipped;
            continue;
        }
        total += size;
        const QString path = info.absoluteFilePath();
        const qint64 modified = info.lastModified().toMSecsSinceEpoch();
        CachedFile file;
        const auto cached = m_files->byPath.find(path);
        if (cached != m_files->byPath.end() && cached->second.modified == modified && cached->second.size == size)
            file = std::move(cached->second);
        else
            file = CachedFile { modified, size, parse(path) };
        if (file.root)
            expander.addFile(file.root.get(), info.fileName());
        else
            ++skipped;
        kept.emplace(path, std::move(file));
    }
    m_files->byPath = std::move(kept);

    // Nothing personal goes to the log: no file names, no titles.
    if ((skipped > 0 || expander.cutShort())
        && (!m_files->sinceWarning.isValid() || m_files->sinceWarning.hasExpired(60000))) {
        m_files->sinceWarning.start();
        if (skipped > 0)
            qCWarning(lcCalendar) << "calendar files skipped (unreadable, not a calendar, too large or too many):"
                                  << skipped;
        if (expander.cutShort())
            qCWarning(lcCalendar)
                << "a repeating calendar event repeats too often to follow; later occurrences left out";
    }
    return expander.take();
}
