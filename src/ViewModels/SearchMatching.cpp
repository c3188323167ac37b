#include "ViewModels/SearchMatching.h"

namespace SearchMatching {

namespace {

bool isHorizontalSpace(QChar c)
{
    // Blanks and tabs of every kind, not line breaks.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

QString query(const QString& searchText)
{
    qsizetype begin = 0;
    qsizetype end = searchText.size();
    while (begin < end && isHorizontalSpace(searchText.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(searchText.at(end - 1)))
        --end;
    return searchText.mid(begin, end - begin);
}

bool containsIgnoringCase(const QString& text, const QString& needle, const QLocale& locale)
{
    // The locale's lower case first (Turkish dotted and dotless i), then Unicode case folding
    // for what lower-casing leaves apart (final sigma). Marks are compared as they are.
    return locale.toLower(text).contains(locale.toLower(needle), Qt::CaseInsensitive);
}

bool matches(const EKEvent& event, const QString& needle, const QLocale& locale)
{
    if (const std::optional<QString> title = event.title();
        title && containsIgnoringCase(*title, needle, locale))
        return true;
    if (const std::optional<QString> location = event.location();
        location && containsIgnoringCase(*location, needle, locale))
        return true;
    if (const std::optional<QString> notes = event.notes();
        notes && containsIgnoringCase(*notes, needle, locale))
        return true;
    return false;
}

} // namespace SearchMatching
