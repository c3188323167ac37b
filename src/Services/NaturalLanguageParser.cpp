#include "Services/NaturalLanguageParser.h"

#include "Extensions/Calendar.h"
#include "Platform/Clock/Clock.h"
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

// Narrows [begin, end) of the text past the characters in the set at both ends.
template <typename Predicate>
void trimRange(const QString& text, qsizetype& begin, qsizetype& end, Predicate inSet)
{
    while (begin < end && inSet(text[begin]))
        ++begin;
    while (end > begin && inSet(text[end - 1]))
        --end;
}

template <typename Predicate> QString trimmed(const QString& text, Predicate inSet)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    trimRange(text, begin, end, inSet);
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

// Whether [from, to) of the text holds only date phrases ("3pm", "noon tomorrow."), or lies
// inside one, as the "at" of "tomorrow at 3pm" and the "a" of "in a week" do. Such a
// separator or candidate place is the event's time, never its place.
bool coveredByPhrases(
    const QList<DateMatch>& phrases, const QString& text, qsizetype from, qsizetype to)
{
    qsizetype i = from;
    for (const DateMatch& match : phrases) {
        if (match.start + match.length <= i)
            continue;
        for (; i < std::min(match.start, to); ++i) {
            if (text[i].isLetterOrNumber())
                return false;
        }
        i = std::max(i, match.start + match.length);
        if (i >= to)
            return true;
    }
    for (; i < to; ++i) {
        if (text[i].isLetterOrNumber())
            return false;
    }
    return from < to;
}

// The present and the calendar that one parse reads its phrases against, made once for it.
struct Moment
{
    QDateTime now = Clock::now();
    Calendar calendar = Calendar::current();
};

// known: the text's date phrases, when the caller has them.
void findLocation(const QString& text, ParsedEvent& event, const DateDetector* detector,
    std::optional<Moment>& moment, const QList<DateMatch>* known)
{
    // The text's own date phrases, read once it has a separator at all.
    std::optional<QList<DateMatch>> phrases;
    if (known)
        phrases = *known;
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
            if (!moment)
                moment.emplace();
            if (!phrases)
                phrases = detector->matches(text, moment->now, moment->calendar);
            if (coveredByPhrases(*phrases, text, at + 1, at + word.size() - 1)
                || coveredByPhrases(*phrases, text, at + word.size(), text.size()))
                continue;
        }
        event.location = candidate;
        event.title = trimmedBlanks(text.left(at));
        return;
    }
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
    std::optional<Moment> moment;
    QList<DateMatch> found;
    const DateDetector* detector = dateDetector();
    if (detector) {
        moment.emplace();
        found = detector->matches(text, moment->now, moment->calendar);
        if (!found.isEmpty()) {
            const DateMatch& match = found.first();
            result.startDate = match.date;
            if (match.date) {
                result.endDate = match.duration > 0
                    ? match.date->addMSecs(qint64(match.duration * 1000.0))
                    : moment->calendar.addingMinutes(*match.date, 60);
            }
            if (match.start < 0 || match.length < 0 || match.start + match.length > text.size()) {
                result.title = text;
            } else {
                QString removed = text;
                removed.remove(match.start, match.length);
                qsizetype begin = 0;
                qsizetype end = removed.size();
                trimRange(removed, begin, end, isWhiteOrNewline);
                trimRange(removed, begin, end,
                    [](QChar c) { return c == u'-' || c == u' ' || c == u',' || c == u';'; });
                trimRange(removed, begin, end, isBlank);
                if (begin == end) {
                    result.title = text;
                } else {
                    result.title = removed.mid(begin, end - begin);
                    // The other phrases, where they stand in the title.
                    QList<DateMatch> rest;
                    for (qsizetype i = 1; i < found.size(); ++i) {
                        DateMatch phrase = found.at(i);
                        if (phrase.start >= match.start + match.length)
                            phrase.start -= match.length;
                        phrase.start -= begin;
                        if (phrase.start >= 0 && phrase.start + phrase.length <= end - begin)
                            rest.append(phrase);
                    }
                    found = rest;
                }
            }
            dated = true;
        }
    }
    if (!dated)
        result.title = text;
    findLocation(result.title, result, detector, moment, detector ? &found : nullptr);
    return result;
}

void NaturalLanguageParser::extractLocation(const QString& text, ParsedEvent& event) const
{
    std::optional<Moment> moment;
    findLocation(text, event, dateDetector(), moment, nullptr);
}
