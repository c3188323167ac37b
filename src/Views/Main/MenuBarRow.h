#pragma once

#include <QString>

#include <optional>

// What the top-bar item shows: the row of the menu-bar label as the item's label text, its
// overlay symbol and its tooltip. The calendar symbol is the item's own icon.
struct MenuBarRow
{
    // Everything the row is made of, as the label has read it.
    struct Input
    {
        QString dateText;
        bool showNextEvent = true;
        std::optional<QString> eventTitle; // none: no next event
        bool showMeetingIcon = true;
        QString meetingSymbol; // empty: the event has no meeting
        QString countdownText;
        qint64 storedMaxTitleLength = 0; // as stored; 0 when absent
    };

    QString text;
    QString labelGuide;
    QString overlaySymbol;
    QString toolTip;

    static MenuBarRow compose(const Input& input);

    // The longest title shown uncut: the stored value, 20 when below 1.
    static qint64 maxTitleLength(qint64 stored);
    // The title cut to maxLength user-perceived characters, the last one being "…" (and to
    // as many code units as DisplayText::truncated() allows).
    static QString cutTitle(const QString& title, qint64 maxLength);

    friend bool operator==(const MenuBarRow&, const MenuBarRow&) = default;
};
