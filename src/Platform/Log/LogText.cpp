/*
 * Builds an escaped copy one UTF-16 unit at a time, then encodes it as UTF-8.
 */
#include "Platform/Log/LogText.h"

namespace LogText {

QByteArray printable(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\n')
            safe += QStringLiteral("\\n");
        else if (c == u'\r')
            safe += QStringLiteral("\\r");
        else if ((c.category() == QChar::Other_Control && c != u'\t') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            safe += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            safe += c;
    }
    return safe.toUtf8();
}

} // namespace LogText
