#include "Views/Main/MenuBarRow.h"

#include "App/SettingsKeys.h"
#include "Extensions/Localized.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

// Every digit becomes "0", the widest digit in most fonts; in the countdown each number also
// gets at least two places, so that "in 9 min" and "in 10 min" take the same room.
QString widestForm(const QString& text, qsizetype minimumDigits)
{
    QString out;
    out.reserve(text.size() + 4);
    qsizetype run = 0;
    const auto endRun = [&] {
        for (; run > 0 && run < minimumDigits; ++run)
            out += u'0';
        run = 0;
    };
    for (const QChar c : text) {
        if (c.isDigit()) {
            out += u'0';
            ++run;
        } else {
            endRun();
            out += c;
        }
    }
    endRun();
    return out;
}

// The row is one line: a title's line breaks show as spaces.
QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (const QChar breakCharacter :
        { QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029), QChar(0x0085) })
        text.replace(breakCharacter, u' ');
    return text;
}

} // namespace

qint64 MenuBarRow::maxTitleLength(qint64 stored)
{
    return stored < 1 ? SettingsKeys::defaultMenuBarMaxTitleLength : stored;
}

QString MenuBarRow::cutTitle(const QString& title, qint64 maxLength)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, title);
    qint64 characters = 0;
    qsizetype cutAt = 0; // end of the first maxLength - 1 characters
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        ++characters;
        if (characters == maxLength - 1)
            cutAt = end;
        if (characters > maxLength)
            return title.left(cutAt) + QChar(0x2026);
    }
    return title;
}

MenuBarRow MenuBarRow::compose(const Input& input)
{
    QStringList items;
    QStringList guideItems;
    const auto add = [&](const QString& text, const QString& guide) {
        if (text.isEmpty())
            return;
        items << text;
        guideItems << guide;
    };

    MenuBarRow row;
    add(input.dateText, widestForm(input.dateText, 1));
    if (input.showNextEvent && input.eventTitle) {
        const QString dot = Localized::text("·");
        add(dot, dot);
        if (input.showMeetingIcon && !input.meetingSymbol.isEmpty())
            row.overlaySymbol = input.meetingSymbol;
        const QString title
            = oneLine(cutTitle(*input.eventTitle, maxTitleLength(input.storedMaxTitleLength)));
        add(title, title);
        add(input.countdownText, widestForm(input.countdownText, 2));
    }
    row.text = items.join(u' ');
    row.labelGuide = guideItems.join(u' ');
    row.toolTip = row.text;
    return row;
}
