/*
 * Scans the text left to right, trying the grammar at each token; a match moves the scan past its
 * last token, so matches come in text order and never overlap.
 */
#include "Platform/DataDetection/DateDetector.h"

#include "Platform/Clock/Clock.h"
#include "Platform/DataDetection/DateGrammar_p.h"

using namespace DateDetection;

const DateDetector& DateDetector::shared()
{
    static const DateDetector detector;
    words();
    return detector;
}

QList<DateMatch> DateDetector::matches(QStringView text) const
{
    // The clock is read once, so all phrases resolve against the same instant.
    return matches(text, Clock::now(), Calendar::current());
}

QList<DateMatch> DateDetector::matches(
    QStringView text, const QDateTime& reference, const Calendar& calendar) const
{
    QList<DateMatch> result;
    TokenStream tokens(text);
    Grammar grammar(text, tokens, reference, calendar);
    qsizetype k = 0;
    while (const Token* token = tokens.at(k)) {
        qsizetype end = k;
        DateMatch match;
        if (grammar.parse(k, end, match) && end > k) {
            const Token* first = tokens.at(k);
            match.start = first->start;
            // end is one past the last token: "on March 5" gives end 3, and token 2 ends at 10, so
            // the length is 10.
            match.length = tokens.at(end - 1)->end - match.start;
            result.append(match);
            k = end;
        } else {
            ++k;
        }
        (void)token;
        // The grammar looks back at most two tokens.
        tokens.release(k - 2);
    }
    return result;
}
