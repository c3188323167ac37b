#pragma once

// The libical side of the iCalendar layer: owners of libical objects, text and time conversions
// and the document-level helpers that the reader and the writers share. Only the .cpp files of
// the layer include it; libical stays out of every other header.

#include "Platform/CalendarStore/EKStoreData_p.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <libical/ical.h>

#include <memory>
#include <optional>

namespace CalendarStore {

struct ComponentDeleter
{
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

struct IteratorDeleter
{
    void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};
using IteratorPtr = std::unique_ptr<icalrecur_iterator, IteratorDeleter>;

struct BufferDeleter
{
    void operator()(char* b) const { icalmemory_free_buffer(b); }
};

void prepareLibical();

QString text(const char* value);
std::optional<QString> optionalText(const char* value);
QByteArray utf8(const QString& value);

// A DTSTART-like value as the store reads it; pathForLog only appears in log lines.
ItemTime itemTime(const icaltimetype& t, const icalproperty* property, const QString& pathForLog);
icaltimetype icalTime(const ItemTime& t);
// Adds the TZID parameter of a zoned time; libical would write its own prefixed name.
icalproperty* withZone(icalproperty* property, const ItemTime& t);

std::optional<EKRecurrenceFrequency> frequencyOf(icalrecurrencetype_frequency frequency);
const char* frequencyName(EKRecurrenceFrequency frequency);

QString uidOf(icalcomponent* component);
// Items without a UID are named after their file; they match the components without one.
bool hasUid(icalcomponent* component, const QString& uid);
// X-LIC-ERROR properties below component; the first three (with logged before) are logged.
int countErrors(icalcomponent* component, const QString& pathForLog, int logged);
// The VCALENDAR components of a parse result (libical wraps several in an XROOT).
QList<icalcomponent*> calendarsOf(icalcomponent* root);

// What a look at the content lines found before libical saw them.
struct DocumentCheck
{
    int depth = 0; // how deep components nest
    int longLines = 0; // content lines over kMaxLineLength, left out
    bool isTooDeep() const;
};

// What a parse is for: a write keeps every component of the file; the reader needs no
// definition of a zone that it knows by name.
enum class ParseFor { Writing, Reading };

// Parses a document; null when its components nest deeper than kMaxNesting (libical frees and
// walks them by recursion, and a deep file would overflow the stack). Content lines longer than
// kMaxLineLength never reach libical (it reads a long line in quadratic time): each stands in
// the result as an X-LIC-ERROR property, so that the file is read but never rewritten.
// For Reading, a VTIMEZONE of a calendar that is byte for byte one seen before, without an
// error and with a TZID that resolveZone() knows, is left out as well; any other stays.
ComponentPtr parseDocument(
    const QByteArray& bytes, DocumentCheck* check = nullptr, ParseFor purpose = ParseFor::Writing);
QByteArray serialise(icalcomponent* calendar);

} // namespace CalendarStore
