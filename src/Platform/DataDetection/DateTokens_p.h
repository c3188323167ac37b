#pragma once

#include "Platform/DataDetection/DateWords_p.h"

#include <QChar>
#include <QStringView>

#include <deque>

namespace DateDetection {

enum class TokenKind { Word, Number, Punct };

struct Token
{
    TokenKind kind = TokenKind::Punct;
    qsizetype start = 0;
    qsizetype end = 0;
    bool gap = false; // white space before it
    int value = 0; // a number's value (-1 when too long), a punctuation character
    int digits = 0;
    WordInfo word;
};

inline bool isWordLetter(QChar c)
{
    return c.isLetter() || c.isMark();
}

// Reads tokens on demand and forgets the ones the grammar has passed, so that memory stays
// bounded however long the text is.
class TokenStream
{
public:
    explicit TokenStream(QStringView text)
        : m_text(text)
    {
    }

    // The token at absolute index i, or null past the end.
    const Token* at(qsizetype i)
    {
        if (i < m_base)
            return nullptr;
        while (i - m_base >= qsizetype(m_tokens.size())) {
            if (!readOne())
                return nullptr;
        }
        return &m_tokens[std::size_t(i - m_base)];
    }

    // Tokens before i are not needed any more.
    void release(qsizetype i)
    {
        while (m_base < i && !m_tokens.empty()) {
            m_tokens.pop_front();
            ++m_base;
        }
    }

private:
    bool readOne();

    QStringView m_text;
    qsizetype m_pos = 0;
    qsizetype m_base = 0;
    std::deque<Token> m_tokens;
};

} // namespace DateDetection
