#include "Platform/DataDetection/LinkDetector.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <unordered_set>

extern const char16_t* const kTopLevelDomains[];
extern const std::size_t kTopLevelDomainCount;

namespace {

// The scanner works on UTF-16 code units. Every scan that fails moves the position past what it
// looked at, so each code unit is looked at a bounded number of times.

inline bool isAsciiAlpha(char16_t c)
{
    const char16_t l = c | 0x20;
    return l >= u'a' && l <= u'z';
}
inline bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
inline char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c | 0x20) : c;
}

constexpr std::array<bool, 128> kAsciiWord = [] {
    std::array<bool, 128> table {};
    for (int c = 0; c < 128; ++c)
        table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return table;
}();

// Letters, digits and combining marks: what words and host labels are made of.
inline bool isWordChar(char16_t c)
{
    if (c < 0x80)
        return kAsciiWord[c];
    if (QChar::isSurrogate(c))
        return false;
    const QChar q(c);
    return q.isLetterOrNumber() || q.isMark();
}

inline bool isLabelChar(char16_t c)
{
    return c == u'-' || isWordChar(c);
}

inline bool isSchemeChar(char16_t c)
{
    return c < 0x80 && (isAsciiAlpha(c) || isDigit(c) || c == u'+' || c == u'-' || c == u'.');
}

// Characters that never belong to a link: white space, controls, markup and quotation marks,
// direction marks, ideographic punctuation, and surrogates (emoji and broken pairs alike).
inline bool isDelimiter(char16_t c)
{
    if (c < 0x80) {
        return c <= 0x20 || c == 0x7F || c == u'<' || c == u'>' || c == u'"' || c == u'`'
            || c == u'\\' || c == u'^' || c == u'|';
    }
    if (c < 0xA1)
        return true; // C1 controls and no-break space
    if (QChar::isSurrogate(c))
        return true;
    switch (c) {
    case 0x00AB: // «
    case 0x00BB: // »
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2039:
    case 0x203A:
    case 0x2026: // …
    case 0xFEFF:
    case 0xFFFD:
        return true;
    default:
        break;
    }
    if ((c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F)
        || (c >= 0x2060 && c <= 0x206F))
        return true;
    if (c >= 0x3000 && c <= 0x303F)
        return true;
    if (c >= 0xFF01 && c <= 0xFF0F)
        return true; // fullwidth punctuation
    if (c == 0xFF1A || c == 0xFF1B || c == 0xFF1F)
        return true;
    return QChar(c).isSpace();
}

// Punctuation that ends a sentence rather than a link.
inline bool isTrailingPunctuation(char16_t c)
{
    switch (c) {
    case u'.':
    case u',':
    case u';':
    case u':':
    case u'!':
    case u'?':
    case u'\'':
    case u'*':
    case u'(':
    case u'[':
    case u'{':
        return true;
    default:
        return false;
    }
}

struct TldTable
{
    std::unordered_set<std::u16string_view> labels;
    TldTable()
    {
        labels.reserve(kTopLevelDomainCount * 2);
        for (std::size_t i = 0; i < kTopLevelDomainCount; ++i)
            labels.emplace(kTopLevelDomains[i]);
    }
    bool contains(std::u16string_view label) const { return labels.count(label) > 0; }
};

const TldTable& tldTable()
{
    static const TldTable table;
    return table;
}

bool startsWithIgnoringCase(const char16_t* s, qsizetype n, std::u16string_view prefix)
{
    if (n < qsizetype(prefix.size()))
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (asciiLower(s[i]) != prefix[i])
            return false;
    }
    return true;
}

bool equalsIgnoringCase(const char16_t* s, qsizetype n, std::u16string_view word)
{
    return n == qsizetype(word.size()) && startsWithIgnoringCase(s, n, word);
}

template <std::size_t N>
bool isOneOf(const char16_t* s, qsizetype n, const std::array<std::u16string_view, N>& words)
{
    return std::any_of(words.begin(), words.end(),
        [&](std::u16string_view w) { return equalsIgnoringCase(s, n, w); });
}

// Schemes that are links without "//" after the colon.
constexpr std::array<std::u16string_view, 10> kOpaqueSchemes = {
    u"mailto",
    u"msteams",
    u"tel",
    u"sms",
    u"sip",
    u"sips",
    u"callto",
    u"facetime",
    u"facetime-audio",
    u"skype",
};

// Schemes whose links reach into the machine or run code: never offered as links, since the
// texts come from other people's invitations.
constexpr std::array<std::u16string_view, 5> kRefusedSchemes = {
    u"javascript",
    u"vbscript",
    u"data",
    u"file",
    u"jar",
};

// Schemes whose host must be a real one (a registered domain, an address or localhost).
constexpr std::array<std::u16string_view, 7> kWebSchemes = {
    u"http",
    u"https",
    u"ftp",
    u"ftps",
    u"ws",
    u"wss",
    u"webcal",
};

struct Host
{
    qsizetype end = 0; // past the last label
    int labelCount = 0;
    qsizetype lastLabelStart = 0;
    bool allNumeric = true;
};

// Labels separated by single dots, starting at i.
Host scanHost(const char16_t* s, qsizetype i, qsizetype n)
{
    Host host;
    host.end = i;
    qsizetype pos = i;
    while (true) {
        const qsizetype labelStart = pos;
        bool numeric = true;
        while (pos < n && isLabelChar(s[pos])) {
            numeric = numeric && isDigit(s[pos]);
            ++pos;
        }
        if (pos == labelStart)
            break;
        ++host.labelCount;
        host.lastLabelStart = labelStart;
        host.end = pos;
        host.allNumeric = host.allNumeric && numeric;
        if (pos + 1 < n && s[pos] == u'.' && isLabelChar(s[pos + 1])) {
            ++pos;
            continue;
        }
        break;
    }
    return host;
}

bool isRegisteredDomain(const char16_t* s, const Host& host)
{
    if (host.labelCount < 2)
        return false;
    return LinkDetector::isTopLevelDomain(
        QStringView(s + host.lastLabelStart, host.end - host.lastLabelStart));
}

bool isIPv4(const char16_t* s, qsizetype start, const Host& host)
{
    if (host.labelCount != 4 || !host.allNumeric)
        return false;
    int value = 0;
    int digits = 0;
    for (qsizetype p = start; p <= host.end; ++p) {
        if (p == host.end || s[p] == u'.') {
            if (digits == 0 || digits > 3 || value > 255)
                return false;
            value = 0;
            digits = 0;
        } else {
            value = value * 10 + (s[p] - u'0');
            ++digits;
        }
    }
    return true;
}

// The end of a link body starting at pos: it stops at a delimiter, or at a closing bracket that
// has no opening one inside the link; trailing punctuation is then given back to the sentence.
qsizetype scanBody(const char16_t* s, qsizetype start, qsizetype pos, qsizetype n)
{
    int parens = 0;
    int brackets = 0;
    int braces = 0;
    for (; pos < n; ++pos) {
        const char16_t c = s[pos];
        if (isDelimiter(c))
            break;
        if (c == u'(') {
            ++parens;
        } else if (c == u')') {
            if (parens == 0)
                break;
            --parens;
        } else if (c == u'[') {
            ++brackets;
        } else if (c == u']') {
            if (brackets == 0)
                break;
            --brackets;
        } else if (c == u'{') {
            ++braces;
        } else if (c == u'}') {
            if (braces == 0)
                break;
            --braces;
        }
    }
    while (pos > start && isTrailingPunctuation(s[pos - 1]))
        --pos;
    return pos;
}

inline bool isAddressChar(char16_t c)
{
    return c == u'.' || c == u'_' || c == u'%' || c == u'+' || c == u'-' || isWordChar(c);
}

// Whether the host [start, end) is part of an e-mail address: followed by the rest of a local
// part and an '@', or preceded by an '@' and the start of a domain. Both looks are bounded by
// the longest local part and domain name, which keeps the scan linear.
bool touchesAddress(const char16_t* s, qsizetype start, qsizetype end, qsizetype n, qsizetype floor)
{
    for (qsizetype p = end; p < n && p - end < 64; ++p) {
        if (s[p] == u'@')
            return true;
        if (!isAddressChar(s[p]))
            break;
    }
    for (qsizetype p = start; p > floor && start - p < 255; --p) {
        if (s[p - 1] == u'@')
            return true;
        if (!isAddressChar(s[p - 1]))
            break;
    }
    return false;
}

// After a host: an optional port and an optional path, query or fragment.
qsizetype scanAfterHost(const char16_t* s, qsizetype start, qsizetype pos, qsizetype n)
{
    if (pos + 1 < n && s[pos] == u':' && isDigit(s[pos + 1])) {
        qsizetype p = pos + 1;
        while (p < n && isDigit(s[p]) && p - pos <= 5)
            ++p;
        if (p == n || !isLabelChar(s[p]))
            pos = p;
    }
    if (pos < n && (s[pos] == u'/' || s[pos] == u'?' || s[pos] == u'#'))
        return scanBody(s, start, pos, n);
    return pos;
}

} // namespace

const LinkDetector& LinkDetector::shared()
{
    static const LinkDetector detector;
    tldTable();
    return detector;
}

bool LinkDetector::isRefusedScheme(QStringView scheme)
{
    return isOneOf(
        reinterpret_cast<const char16_t*>(scheme.utf16()), scheme.size(), kRefusedSchemes);
}

bool LinkDetector::isTopLevelDomain(QStringView label)
{
    if (label.isEmpty() || label.size() > 63)
        return false;
    std::array<char16_t, 64> buffer {};
    bool ascii = true;
    for (qsizetype i = 0; i < label.size(); ++i) {
        const char16_t c = label[i].unicode();
        ascii = ascii && c < 0x80;
        buffer[i] = c < 0x80 ? asciiLower(c) : QChar::toLower(c);
    }
    const std::u16string_view lowered(buffer.data(), label.size());
    if (ascii && lowered.starts_with(u"xn--")) {
        const QString unicode = QUrl::fromAce(
            QString::fromRawData(reinterpret_cast<const QChar*>(buffer.data()), label.size())
                .toLatin1(),
            QUrl::IgnoreIDNWhitelist);
        return tldTable().contains(std::u16string_view(
            reinterpret_cast<const char16_t*>(unicode.utf16()), unicode.size()));
    }
    return tldTable().contains(lowered);
}

template <typename Sink> void LinkDetector::scan(QStringView text, Sink&& sink) const
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    bool stopped = false;

    // Reports [start, end) when it makes a valid link.
    const auto emit = [&](qsizetype start, qsizetype end, bool addScheme) {
        const QString written(reinterpret_cast<const QChar*>(s + start), end - start);
        QUrl url(addScheme ? QStringLiteral("http://") + written : written, QUrl::TolerantMode);
        if (!url.isValid() || url.scheme().isEmpty())
            return;
        stopped = !sink(LinkMatch { start, end - start, written, std::move(url) });
    };

    // A link whose scheme is [start, colon). Returns where the scan goes on, or -1 when this is
    // no scheme at all.
    const auto schemeLink = [&](qsizetype start, qsizetype colon) -> qsizetype {
        // A scheme glued to the word before it ("seehttps://").
        for (const std::u16string_view web :
            { std::u16string_view(u"https"), std::u16string_view(u"http") }) {
            const qsizetype len = qsizetype(web.size());
            if (colon - start > len && startsWithIgnoringCase(s + colon - len, len, web)) {
                start = colon - len;
                break;
            }
        }
        const qsizetype schemeLength = colon - start;
        const bool hierarchical = colon + 2 < n && s[colon + 1] == u'/' && s[colon + 2] == u'/';
        if (isOneOf(s + start, schemeLength, kRefusedSchemes)) {
            // Nothing inside such a link is offered either.
            return std::max(colon + 1, scanBody(s, start, colon + 1, n));
        }
        if (hierarchical) {
            const qsizetype authority = colon + 3;
            qsizetype hostStart = authority;
            // User information ends at the last '@' before the path.
            qsizetype p = authority;
            while (p < n && !isDelimiter(s[p]) && s[p] != u'/' && s[p] != u'?' && s[p] != u'#') {
                if (s[p] == u'@')
                    hostStart = p + 1;
                ++p;
            }
            qsizetype end = -1;
            if (isOneOf(s + start, schemeLength, kWebSchemes)) {
                if (hostStart < n && s[hostStart] == u'[') {
                    qsizetype q = hostStart + 1;
                    while (q < p
                        && (s[q] == u':' || s[q] == u'.' || isDigit(s[q]) || isAsciiAlpha(s[q])))
                        ++q;
                    if (q < p && s[q] == u']' && q > hostStart + 2)
                        end = scanAfterHost(s, start, q + 1, n);
                } else {
                    const Host host = scanHost(s, hostStart, n);
                    const bool local
                        = equalsIgnoringCase(s + hostStart, host.end - hostStart, u"localhost");
                    if (host.labelCount > 0
                        && (local || isIPv4(s, hostStart, host)
                            || (!host.allNumeric && isRegisteredDomain(s, host))))
                        end = scanAfterHost(s, start, host.end, n);
                }
            } else {
                end = scanBody(s, start, authority, n);
                if (end == authority)
                    end = -1;
            }
            if (end >= 0) {
                emit(start, end, false);
                return end;
            }
            return std::max(p, colon + 1);
        }
        if (isOneOf(s + start, schemeLength, kOpaqueSchemes)) {
            const qsizetype end = scanBody(s, start, colon + 1, n);
            if (end > colon + 1) {
                emit(start, end, false);
                return end;
            }
        }
        return -1;
    };

    qsizetype lastEnd = 0; // end of the last link: a scheme is never looked for before it
    qsizetype i = 0;
    while (i < n && !stopped) {
        const char16_t c = s[i];
        if (c == u':' && i + 2 < n && s[i + 1] == u'/' && s[i + 2] == u'/') {
            // A scheme glued to a word of another script ("链接https://"): only here can it
            // be seen, since the word it ends was skipped whole.
            qsizetype b = i;
            while (b > lastEnd && i - b < 32 && isSchemeChar(s[b - 1]))
                --b;
            while (b < i && !isAsciiAlpha(s[b]))
                ++b;
            if (i - b >= 2 && b > 0 && isWordChar(s[b - 1])) {
                const qsizetype resume = schemeLink(b, i);
                if (resume >= 0) {
                    i = std::max(resume, i + 1);
                    lastEnd = i;
                    continue;
                }
            }
            ++i;
            continue;
        }
        if (!isWordChar(c) || (i > 0 && isWordChar(s[i - 1]))) {
            ++i;
            continue;
        }
        qsizetype next = i + 1;

        // Whether the word may go on as a host name; most words of prose end at a blank.
        bool hostPossible = true;
        // A scheme: letters up to a colon.
        if (isAsciiAlpha(c)) {
            qsizetype j = i;
            bool dotted = false;
            while (j < n && isSchemeChar(s[j])) {
                dotted = dotted || s[j] == u'.';
                ++j;
            }
            next = std::max(next, j);
            hostPossible = dotted || (j < n && s[j] >= 0x80);
            if (j < n && s[j] == u':' && j - i >= 2) {
                const qsizetype resume = schemeLink(i, j);
                if (resume >= 0) {
                    i = resume;
                    lastEnd = i;
                    continue;
                }
            }
        }

        if (!hostPossible) {
            i = next;
            continue;
        }
        // A host written without a scheme. Part of an e-mail address is never a link, nor is
        // a file name at the end of a path ("/path/to/file.pl", "C:\\notes\\plan.md").
        const Host host = scanHost(s, i, n);
        next = std::max(next, host.end);
        const bool inPath = i > 0 && (s[i - 1] == u'/' || s[i - 1] == u'\\');
        if (!inPath && !host.allNumeric && isRegisteredDomain(s, host)
            && !touchesAddress(s, i, host.end, n, lastEnd)) {
            const qsizetype end = scanAfterHost(s, i, host.end, n);
            emit(i, end, true);
            i = end;
            lastEnd = i;
            continue;
        }
        i = next;
    }
}

QList<LinkMatch> LinkDetector::matches(QStringView text) const
{
    QList<LinkMatch> result;
    scan(text, [&](LinkMatch&& match) {
        result.append(std::move(match));
        return true;
    });
    return result;
}

std::optional<LinkMatch> LinkDetector::firstMatch(QStringView text) const
{
    std::optional<LinkMatch> result;
    scan(text, [&](LinkMatch&& match) {
        result = std::move(match);
        return false;
    });
    return result;
}
