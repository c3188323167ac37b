#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

// Compares a whole output with a golden file under tests/data. The golden files keep plain
// "\n" line ends so that they read and diff well; an output in CRLF (as iCalendar is written)
// must use CRLF throughout, and is compared with its line ends made plain.
//
// On a difference the message holds a line diff (and the path of the output written out in
// full); with MIRELO_UPDATE_GOLDEN=1 in the environment, the golden file is rewritten instead,
// to be reviewed with git diff.
namespace GoldenFile {

// The path below tests/data, e.g. "ical/weekly.this-event.expected.ics".
QString path(const QString& relative);
QByteArray read(const QString& relative);

// Empty when actual matches the golden file; else a readable account of the difference.
QString mismatch(const QByteArray& actual, const QString& relative);

// The instant the golden files of the calendar store are written at (their DTSTAMP and
// LAST-MODIFIED); store tests that compare with them pin the clock there.
inline QDateTime storeWriteTime()
{
    return QDateTime(QDate(2025, 3, 11), QTime(8, 0), QTimeZone::utc());
}

// A line diff of two texts: "-" for expected lines, "+" for actual ones, two lines of context.
QString lineDiff(const QString& expected, const QString& actual);

} // namespace GoldenFile

// Fails the test with the diff when the output differs from the golden file.
#define QCOMPARE_GOLDEN(actual, relative)                                                          \
    do {                                                                                           \
        const QString goldenMismatch_ = GoldenFile::mismatch((actual), (relative));                \
        QVERIFY2(goldenMismatch_.isEmpty(), qPrintable(goldenMismatch_));                          \
    } while (false)
