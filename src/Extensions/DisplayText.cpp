#include "Extensions/DisplayText.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

namespace {

constexpr char16_t kEllipsis = 0x2026;

// The explicit directional formatting characters.
constexpr char16_t kLRE = 0x202A;
constexpr char16_t kRLE = 0x202B;
constexpr char16_t kPDF = 0x202C;
constexpr char16_t kLRO = 0x202D;
constexpr char16_t kRLO = 0x202E;
constexpr char16_t kLRI = 0x2066;
constexpr char16_t kRLI = 0x2067;
constexpr char16_t kFSI = 0x2068;
constexpr char16_t kPDI = 0x2069;

bool opensEmbedding(char16_t c)
{
    return c == kLRE || c == kRLE || c == kLRO || c == kRLO;
}

bool opensIsolate(char16_t c)
{
    return c == kLRI || c == kRLI || c == kFSI;
}

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x0085 || c == 0x2028
        || c == 0x2029;
}

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

namespace DisplayText {

QString singleLine(QStringView text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue; // the line feed that follows makes the one space
        if (c == u'\t' || isLineBreak(c))
            line += u' ';
        else if (!isControl(c))
            line += QChar(c);
    }
    return line;
}

QString truncated(const QString& text, qint64 maxCharacters)
{
    constexpr qint64 largest = std::numeric_limits<qsizetype>::max() / 2;
    const qsizetype maxCodeUnits = maxCharacters > largest / kCodeUnitsPerCharacter
        ? largest
        : qsizetype(std::max<qint64>(maxCharacters, 0) * kCodeUnitsPerCharacter);
    // A character takes at least one code unit.
    if (text.size() <= maxCharacters && text.size() <= maxCodeUnits)
        return text;
    // Boundaries up to maxCodeUnits depend only on what stands before them and the code unit
    // right after, so a long text is looked at no further.
    const QString head = text.size() > maxCodeUnits ? text.left(maxCodeUnits + 1) : text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head);
    qint64 characters = 0;
    qsizetype cutAt = 0; // end of the longest prefix that leaves room for the ellipsis
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        ++characters;
        if (characters > maxCharacters || end > maxCodeUnits)
            return text.left(cutAt) + QChar(kEllipsis);
        if (characters < maxCharacters && end < maxCodeUnits)
            cutAt = end;
    }
    return text;
}

QString isolated(QStringView text)
{
    // Pairs each closer with its opener as the bidirectional algorithm does: a PDF closes the
    // innermost embedding unless an isolate is open inside it, a PDI closes the innermost
    // isolate and whatever was opened within it. Everything left unpaired is dropped.
    struct Open
    {
        qsizetype at;
        bool isolate;
    };
    QList<Open> open;
    QList<qsizetype> dropped;
    bool needsIsolation = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t c = text.at(at).unicode();
        if (opensEmbedding(c) || opensIsolate(c)) {
            open.append({ at, opensIsolate(c) });
        } else if (c == kPDF) {
            if (!open.isEmpty() && !open.last().isolate) {
                open.removeLast();
                needsIsolation = true;
            } else {
                dropped.append(at);
            }
        } else if (c == kPDI) {
            qsizetype i = open.size() - 1;
            while (i >= 0 && !open.at(i).isolate)
                --i;
            if (i < 0) {
                dropped.append(at);
                continue;
            }
            while (open.size() > i + 1)
                dropped.append(open.takeLast().at);
            open.removeLast();
            needsIsolation = true;
        } else if (!needsIsolation) {
            char32_t codePoint = c;
            if (QChar::isHighSurrogate(c) && at + 1 < text.size()
                && text.at(at + 1).isLowSurrogate())
                codePoint = QChar::surrogateToUcs4(c, text.at(at + 1).unicode());
            const QChar::Direction direction = QChar::direction(codePoint);
            if (direction == QChar::DirR || direction == QChar::DirAL)
                needsIsolation = true;
        }
    }
    for (const Open& unclosed : std::as_const(open))
        dropped.append(unclosed.at);
    std::sort(dropped.begin(), dropped.end());

    QString result;
    result.reserve(text.size() + 2);
    if (needsIsolation)
        result += QChar(kFSI);
    qsizetype from = 0;
    for (const qsizetype at : std::as_const(dropped)) {
        result += text.sliced(from, at - from);
        from = at + 1;
    }
    result += text.sliced(from);
    if (needsIsolation)
        result += QChar(kPDI);
    return result;
}

QString inlineText(QStringView text, qint64 maxCharacters)
{
    // The cut comes before the pairing, which then drops an opener whose closer was cut off.
    return isolated(truncated(singleLine(text), maxCharacters));
}

} // namespace DisplayText
