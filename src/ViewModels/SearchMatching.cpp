#include "ViewModels/SearchMatching.h"

namespace SearchMatching {

namespace {

bool isHorizontalSpace(QChar c)
{
    // Blanks and tabs of every kind, not line breaks.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool hasSpecialCasing(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
    case QLocale::Lithuanian:
        return true;
    default:
        return false;
    }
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
    // Unicode case folding ignores case the same way in every language but those whose i has
    // a dotted and a dotless form (and Lithuanian's dot above): there the locale's lower case
    // comes first. Marks are compared as they are.
    if (hasSpecialCasing(locale))
        return locale.toLower(text).contains(locale.toLower(needle), Qt::CaseInsensitive);
    return text.contains(needle, Qt::CaseInsensitive);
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
