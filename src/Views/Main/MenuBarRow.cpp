#include "Views/Main/MenuBarRow.h"

#include "App/SettingsKeys.h"
#include "Extensions/DisplayText.h"
#include "Extensions/Localized.h"

#include <QStringList>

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

} // namespace

qint64 MenuBarRow::maxTitleLength(qint64 stored)
{
    return stored < 1 ? SettingsKeys::defaultMenuBarMaxTitleLength : stored;
}

QString MenuBarRow::cutTitle(const QString& title, qint64 maxLength)
{
    return DisplayText::truncated(title, maxLength);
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
        // The title comes from an invitation: one line, bounded, and laid out on its own so
        // that it cannot reorder the countdown after it.
        const QString title = DisplayText::inlineText(
            *input.eventTitle, maxTitleLength(input.storedMaxTitleLength));
        add(title, title);
        add(input.countdownText, widestForm(input.countdownText, 2));
    }
    row.text = items.join(u' ');
    row.labelGuide = guideItems.join(u' ');
    row.toolTip = row.text;
    return row;
}
