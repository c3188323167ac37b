/*
 * Cuts the next token off the text and appends it to the queue, moving m_pos past it, so that at()
 * can repeat the call until the index it wants is there. White space and control characters leave
 * no token, only the gap flag of the one after them; false means that nothing else was left.
 */
#include "Platform/DataDetection/DateTokens_p.h"

#include <QString>

namespace DateDetection {

bool TokenStream::readOne()
{
    const qsizetype n = m_text.size();
    bool gap = false;
    while (m_pos < n && (m_text[m_pos].isSpace() || m_text[m_pos].unicode() < 0x20)) {
        gap = true;
        ++m_pos;
    }
    if (m_pos >= n)
        return false;
    Token token;
    token.start = m_pos;
    token.gap = gap || m_pos == 0;
    const QChar c = m_text[m_pos];
    if (c.isDigit() && c.unicode() < 0x80) {
        token.kind = TokenKind::Number;
        qint64 value = 0;
        while (m_pos < n && m_text[m_pos].unicode() >= u'0' && m_text[m_pos].unicode() <= u'9') {
            // Nine digits at most are summed, as 999999999 still fits an int; later ones are only
            // counted, so a long run cannot overflow and gets -1.
            if (token.digits < 9)
                value = value * 10 + (m_text[m_pos].unicode() - u'0');
            ++token.digits;
            ++m_pos;
        }
        token.value = token.digits <= 9 ? int(value) : -1;
    } else if (isWordLetter(c)) {
        token.kind = TokenKind::Word;
        while (m_pos < n && isWordLetter(m_text[m_pos]))
            ++m_pos;
        // Only short words can be keywords; longer ones are not even lowered.
        if (m_pos - token.start <= kLongestWord) {
            // Lowered into a buffer of the thread's own, which keeps its storage.
            thread_local QString lowered;
            lowered.resize(m_pos - token.start);
            for (qsizetype i = token.start; i < m_pos; ++i)
                lowered[i - token.start] = m_text[i].toLower();
            token.word = words().value(lowered);
        }
    } else {
        token.kind = TokenKind::Punct;
        token.value = c.unicode();
        ++m_pos;
    }
    token.end = m_pos;
    m_tokens.push_back(token);
    return true;
}

} // namespace DateDetection
