// Reads "reference instant (ISO 8601, local)<TAB>text" lines from standard input and prints,
// per line, one JSON object with the date and link matches the application's detectors find
// and what the title field's parser makes of the text.
#include "Platform/Clock/Clock.h"
#include "Platform/DataDetection/DateDetector.h"
#include "Platform/DataDetection/LinkDetector.h"
#include "Services/NaturalLanguageParser.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

// Each input line goes through the same path: its instant is put into the clock, then both
// detectors and the parser read the same text, and their results are gathered in one JSON object.
// A line that can't be split or dated gets an object with only an "error" key and the loop goes
// on, so output lines match input lines one to one and the exit code is still 0.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    QTextStream out(stdout);
    in.setEncoding(QStringConverter::Utf8);
    out.setEncoding(QStringConverter::Utf8);
    QDateTime reference;
    // The lambda holds a reference to the variable, so each assignment in the loop moves the clock
    // without installing a new source. The variable has to outlive every call to the clock.
    Clock::setSource([&reference] { return reference; });
    QString line;
    while (in.readLineInto(&line)) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Only the first tab separates; further tabs stay in the text and count in the offsets.
        const qsizetype tab = line.indexOf(u'\t');
        QJsonObject object;
        if (tab < 0) {
            object.insert(QStringLiteral("error"), QStringLiteral("expected: instant<TAB>text"));
            out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
            continue;
        }
        // Set before any detector runs, since relative phrases depend on the clock. An instant
        // without an offset is read as local time.
        reference = QDateTime::fromString(line.left(tab).trimmed(), Qt::ISODate);
        const QString text = line.mid(tab + 1);
        if (!reference.isValid()) {
            object.insert(QStringLiteral("error"), QStringLiteral("invalid reference instant"));
            out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
            continue;
        }
        QJsonArray dates;
        for (const DateMatch& m : DateDetector::shared().matches(text)) {
            QJsonObject d;
            d.insert(QStringLiteral("start"), m.start);
            // The end is exclusive: start 5 with length 8 gives 13. Offsets count UTF-16 units
            // from the character after the tab.
            d.insert(QStringLiteral("end"), m.start + m.length);
            d.insert(QStringLiteral("text"), text.mid(m.start, m.length));
            // A match without a date keeps the key, with null as its value.
            d.insert(QStringLiteral("date"),
                m.date ? QJsonValue(m.date->toLocalTime().toString(Qt::ISODate)) : QJsonValue());
            d.insert(QStringLiteral("duration"), m.duration);
            dates.append(d);
        }
        QJsonArray links;
        for (const LinkMatch& m : LinkDetector::shared().matches(text)) {
            QJsonObject l;
            l.insert(QStringLiteral("start"), m.start);
            l.insert(QStringLiteral("end"), m.start + m.length);
            l.insert(QStringLiteral("text"), m.text);
            l.insert(QStringLiteral("url"), m.url.toString(QUrl::FullyEncoded));
            links.append(l);
        }
        // Stays null when the parser returns nothing, so the key is present in either case.
        QJsonValue parsed;
        if (const auto event = NaturalLanguageParser().parse(text)) {
            const auto iso = [](const std::optional<QDateTime>& d) {
                return d ? QJsonValue(d->toLocalTime().toString(Qt::ISODate)) : QJsonValue();
            };
            QJsonObject p;
            p.insert(QStringLiteral("title"), event->title);
            p.insert(QStringLiteral("startDate"), iso(event->startDate));
            p.insert(QStringLiteral("endDate"), iso(event->endDate));
            p.insert(QStringLiteral("location"),
                event->location ? QJsonValue(*event->location) : QJsonValue());
            parsed = p;
        }
        // QJsonObject sorts its keys, so the order of these insertions doesn't show in the output.
        object.insert(QStringLiteral("parsed"), parsed);
        object.insert(QStringLiteral("reference"), reference.toString(Qt::ISODate));
        object.insert(QStringLiteral("text"), text);
        object.insert(QStringLiteral("dates"), dates);
        object.insert(QStringLiteral("links"), links);
        out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
        // Lets a reader at the other end of a pipe see this result before it sends the next line.
        out.flush();
    }
    return 0;
}
