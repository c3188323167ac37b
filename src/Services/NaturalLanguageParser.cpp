#include "Services/NaturalLanguageParser.h"

#include "Extensions/Calendar.h"
#include "Platform/DataDetection/DateDetector.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// Horizontal white space: the space separators and the tab. Line breaks are content.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isWhiteOrNewline(QChar c)
{
    const char16_t u = c.unicode();
    return isBlank(c) || (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

template <typename Predicate> QString trimmed(const QString& text, Predicate inSet)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && inSet(text[begin]))
        ++begin;
    while (end > begin && inSet(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString trimmedBlanks(const QString& text)
{
    return trimmed(text, isBlank);
}

qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

constexpr std::array<const char16_t*, 3> kSeparators = { u" at ", u" a ", u" in " };

constexpr std::array<const char16_t*, 16> kTimeKeywords = {
    u"noon",
    u"midnight",
    u"morning",
    u"evening",
    u"night",
    u"am",
    u"pm",
    u"today",
    u"tomorrow",
    u"monday",
    u"tuesday",
    u"wednesday",
    u"thursday",
    u"friday",
    u"saturday",
    u"sunday",
};

// Whether the text is made of date and time phrases alone ("3pm", "noon tomorrow."): such a
// text after a separator is the event's time, never its place.
bool isTimePhrase(const QList<DateMatch>& found, const QString& text)
{
    if (found.isEmpty())
        return false;
    qsizetype covered = 0;
    for (const DateMatch& match : found) {
        for (qsizetype i = covered; i < match.start && i < text.size(); ++i) {
            if (text[i].isLetterOrNumber())
                return false;
        }
        covered = std::max(covered, match.start + match.length);
    }
    for (qsizetype i = covered; i < text.size(); ++i) {
        if (text[i].isLetterOrNumber())
            return false;
    }
    return true;
}

// Whether the word at [start, end) of the text belongs to one of its date phrases, as the "at"
// of "tomorrow at 3pm" and the "a" of "in a week" do.
bool insidePhrase(const QList<DateMatch>& found, qsizetype start, qsizetype end)
{
    return std::any_of(found.begin(), found.end(), [&](const DateMatch& match) {
        return match.start <= start && end <= match.start + match.length;
    });
}

} // namespace

const DateDetector* NaturalLanguageParser::dateDetector()
{
    static const DateDetector* const detector = &DateDetector::shared();
    return detector;
}

std::optional<ParsedEvent> NaturalLanguageParser::parse(const QString& text) const
{
    if (trimmedBlanks(text).isEmpty())
        return std::nullopt;

    ParsedEvent result;
    bool dated = false;
    if (const DateDetector* detector = dateDetector()) {
        const QList<DateMatch> found = detector->matches(text);
        if (!found.isEmpty()) {
            const DateMatch& match = found.first();
            result.startDate = match.date;
            if (match.date) {
                result.endDate = match.duration > 0
                    ? match.date->addMSecs(qint64(match.duration * 1000.0))
                    : Calendar::current().addingMinutes(*match.date, 60);
            }
            if (match.start < 0 || match.length < 0 || match.start + match.length > text.size()) {
                result.title = text;
            } else {
                QString cleaned = text;
                cleaned.remove(match.start, match.length);
                cleaned = trimmed(cleaned, isWhiteOrNewline);
                cleaned = trimmed(cleaned,
                    [](QChar c) { return c == u'-' || c == u' ' || c == u',' || c == u';'; });
                cleaned = trimmedBlanks(cleaned);
                result.title = cleaned.isEmpty() ? text : cleaned;
            }
            dated = true;
        }
    }
    if (!dated)
        result.title = text;
    extractLocation(result.title, result);
    return result;
}

void NaturalLanguageParser::extractLocation(const QString& text, ParsedEvent& event) const
{
    const DateDetector* detector = dateDetector();
    // The text's own date phrases, read once it has a separator at all.
    std::optional<QList<DateMatch>> phrases;
    for (const char16_t* separator : kSeparators) {
        const QStringView word(separator);
        const qsizetype at = text.lastIndexOf(word, -1, Qt::CaseSensitive);
        if (at < 0)
            continue;
        const QString candidate = trimmedBlanks(text.mid(at + word.size()));
        const QString lowered = candidate.toLower();
        bool keyword = false;
        for (const char16_t* k : kTimeKeywords)
            keyword = keyword || lowered == QStringView(k);
        if (keyword)
            continue;
        if (graphemeCount(candidate) < 3)
            continue;
        // A time phrase is never a place.
        if (detector) {
            if (!phrases)
                phrases = detector->matches(text);
            if (insidePhrase(*phrases, at + 1, at + word.size() - 1)
                || isTimePhrase(detector->matches(candidate), candidate))
                continue;
        }
        event.location = candidate;
        event.title = trimmedBlanks(text.left(at));
        return;
    }
}
