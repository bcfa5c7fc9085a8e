// What the largest calendar folder the reader accepts costs a running Zy. Two folders are made in
// a temporary place, each filling the caps (maxFiles, 5 MB a file, 64 MB in all):
//   - "small events": one file whose single event carries as many daily rules as fit, then files
//     of minimal events (about 1.2 million in all), all within the hours a fetch asks about;
//   - "long titles": events with 1,000-character titles and identifiers, so that what is kept is
//     as large as it gets.
// For each, the calendar is asked every millisecond on the main thread, as the tick would, while
// the folder is read in the background. Printed with their goals: the longest the main thread
// was held by one question or by taking the read in (goal <= 50 ms), and the growth of the peak
// resident memory over the read (goal <= 50 MB), each folder in a process of its own. The Google Benchmark cases then
// time one full read on the calling thread, and a question when nothing changed. Last, a folder
// as a working calendar leaves it (20 files, 500 events, a fifth of them weekly): the time from
// the first question until its events are in (goal <= 200 ms), the helper's start included.
#include "platform/linux/IcsCalendarSource.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QDateTime from(QDate(2024, 3, 4), QTime(0, 0), Qt::UTC);
const QDateTime to = from.addDays(1);

qint64 peakResidentKb()
{
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Writes a file in pieces, so that making the folder does not raise the peak it is measured by.
class Writer
{
public:
    explicit Writer(const QString &path)
        : m_file(path)
    {
        m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    qint64 size() const { return m_written + m_buffer.size(); }
    void add(const QByteArray &text)
    {
        m_buffer += text;
        if (m_buffer.size() > 64 * 1024)
            flush();
    }
    void flush()
    {
        m_written += m_file.write(m_buffer);
        m_buffer.clear();
    }

private:
    QFile m_file;
    QByteArray m_buffer;
    qint64 m_written = 0;
};

constexpr qint64 fileCap = IcsCalendarSource::maxFileBytes;
const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
const QByteArray tail = "END:VCALENDAR\r\n";

// Fills one file up to the cap with events made by `event`; gives the bytes written.
template <typename Event> qint64 fill(const QString &path, qint64 room, Event event)
{
    Writer file(path);
    file.add(head);
    const qint64 cap = std::min(fileCap, room) - tail.size();
    for (int i = 0;; ++i) {
        const QByteArray next = event(i);
        if (file.size() + next.size() > cap)
            break;
        file.add(next);
    }
    file.add(tail);
    file.flush();
    return file.size();
}

QString makeSmallEvents(const QString &folder)
{
    qint64 room = IcsCalendarSource::maxTotalBytes;
    // One event with a daily rule after another, as many as fit into a fifth of the folder.
    {
        Writer file(folder + QStringLiteral("/a-rules.ics"));
        file.add(head + "BEGIN:VEVENT\r\nUID:rules\r\nDTSTART:20240101T090000Z\r\nDURATION:PT1H\r\n");
        const qint64 cap = fileCap - tail.size() - 20;
        for (int i = 0; file.size() + 40 < cap; ++i)
            file.add("RRULE:FREQ=DAILY;BYMINUTE=" + QByteArray::number(i % 60) + "\r\n");
        file.add("END:VEVENT\r\n" + tail);
        file.flush();
        room -= file.size();
    }
    for (int n = 0; room > 1024 && n + 1 < IcsCalendarSource::maxFiles; ++n) {
        const QString path = folder + QStringLiteral("/b-%1.ics").arg(n, 3, 10, QLatin1Char('0'));
        room -= fill(path, room, [](int i) {
            return "BEGIN:VEVENT\r\nDTSTART:20240304T" + QByteArray::number(100000 + (i % 12) * 10000)
                + "Z\r\nEND:VEVENT\r\n";
        });
    }
    return folder;
}

QString makeLongTitles(const QString &folder)
{
    qint64 room = IcsCalendarSource::maxTotalBytes;
    for (int n = 0; room > 4096 && n < IcsCalendarSource::maxFiles; ++n) {
        const QString path = folder + QStringLiteral("/t-%1.ics").arg(n, 3, 10, QLatin1Char('0'));
        room -= fill(path, room, [n](int i) {
            const QByteArray id = QByteArray::number(n) + '-' + QByteArray::number(i);
            return "BEGIN:VEVENT\r\nUID:" + id + QByteArray(1000, 'u') + "\r\nSUMMARY:" + id + QByteArray(1000, 't')
                + "\r\nDTSTART:20240304T" + QByteArray::number(100000 + (i % 12) * 10000)
                + "Z\r\nDURATION:PT30M\r\nEND:VEVENT\r\n";
        });
    }
    return folder;
}

// Asks as the tick would until the background read is in; gives the longest hold in ms.
double longestStall(IcsCalendarSource &source, qint64 *readMs)
{
    QElapsedTimer total;
    total.start();
    qint64 longest = 0;
    QElapsedTimer one;
    while (source.reads() == 0 && !total.hasExpired(600000)) {
        one.start();
        benchmark::DoNotOptimize(source.events(from, to));
        longest = std::max(longest, one.nsecsElapsed());
        one.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, one.nsecsElapsed());
        QElapsedTimer pause;
        pause.start();
        while (!pause.hasExpired(1))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    *readMs = total.elapsed();
    return double(longest) / 1e6;
}

void report(const char *name, const QString &folder)
{
    const qint64 before = peakResidentKb();
    qint64 readMs = 0;
    double stallMs = 0;
    qsizetype kept = 0;
    {
        IcsCalendarSource source(folder);
        stallMs = longestStall(source, &readMs);
        kept = source.events(from, to).size();
    }
    const double growthMb = double(peakResidentKb() - before) / 1024.0;
    std::printf("%s: read in the background in %lld ms, %lld events kept for the day\n", name,
        static_cast<long long>(readMs), static_cast<long long>(kept));
    std::printf(
        "%s: longest main-thread stall %.2f ms (goal <= 50 ms; %s)\n", name, stallMs, stallMs <= 50 ? "met" : "missed");
    std::printf(
        "%s: peak resident growth %.1f MB (goal <= 50 MB; %s)\n", name, growthMb, growthMb <= 50 ? "met" : "missed");
    std::fflush(stdout);
}

// 20 files of 25 events each, spread over a month; every fifth a weekly meeting.
void makeNormal(const QString &folder)
{
    for (int file = 0; file < 20; ++file) {
        Writer writer(folder + QStringLiteral("/calendar-%1.ics").arg(file));
        writer.add(head);
        for (int n = 0; n < 25; ++n) {
            const QDateTime start = from.addDays(-14 + (file * 25 + n) % 28).addSecs(3600 * (8 + n % 9));
            writer.add("BEGIN:VEVENT\r\nUID:normal-" + QByteArray::number(file) + "-" + QByteArray::number(n)
                + "\r\nDTSTART:" + start.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1()
                + "\r\nDURATION:PT45M\r\nSUMMARY:Meeting " + QByteArray::number(n)
                + (n % 5 == 0 ? "\r\nRRULE:FREQ=WEEKLY" : "") + "\r\nEND:VEVENT\r\n");
        }
        writer.add(tail);
        writer.flush();
    }
}

void reportNormal(const QString &folder)
{
    IcsCalendarSource source(folder);
    QElapsedTimer timer;
    timer.start();
    source.events(from, to);
    while (source.reads() == 0 && !timer.hasExpired(60000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const qint64 ms = timer.elapsed();
    std::printf("normal folder (20 files, 500 events): %lld events of the day in %lld ms from the first question "
                "(goal <= 200 ms; %s)\n",
        static_cast<long long>(source.events(from, to).size()), static_cast<long long>(ms),
        ms <= 200 ? "met" : "missed");
    std::fflush(stdout);
}

QTemporaryDir *smallFolder = nullptr;
QTemporaryDir *longFolder = nullptr;

void fullRead(benchmark::State &state, QTemporaryDir **folder)
{
    for (auto _ : state) {
        IcsCalendarSource source((*folder)->path());
        source.setReadInBackground(false);
        benchmark::DoNotOptimize(source.events(from, to));
    }
}
BENCHMARK_CAPTURE(fullRead, smallEvents, &smallFolder)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fullRead, longTitles, &longFolder)->Unit(benchmark::kMillisecond);

// The question every fetch asks once the folder is read: a listing, nothing parsed.
void unchangedFolder(benchmark::State &state)
{
    IcsCalendarSource source(smallFolder->path());
    source.setReadInBackground(false);
    source.events(from, to);
    for (auto _ : state)
        benchmark::DoNotOptimize(source.events(from, to));
}
BENCHMARK(unchangedFolder)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir small;
    QTemporaryDir longTitles;
    if (!small.isValid() || !longTitles.isValid())
        return 1;
    smallFolder = &small;
    longFolder = &longTitles;
    makeSmallEvents(small.path());
    makeLongTitles(longTitles.path());

    // Each in a process of its own, so that neither peak hides under the other's. The parent has
    // no thread yet to lose in the fork.
    for (const auto &[name, folder] :
        { std::pair { "small events", small.path() }, std::pair { "long titles", longTitles.path() } }) {
        const pid_t child = ::fork();
        if (child == 0) {
            report(name, folder);
            std::_Exit(0);
        }
        int status = 0;
        if (child > 0)
            ::waitpid(child, &status, 0);
    }

    QTemporaryDir normal;
    if (!normal.isValid())
        return 1;
    makeNormal(normal.path());
    reportNormal(normal.path());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
