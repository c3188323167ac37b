#pragma once

#include <QSize>
#include <QString>

class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

// The header above a day's rows: its text (the model's HeaderTextRole: "Today", "Tomorrow" or
// the weekday, month and day) in upper case, in the accent colour for today and the secondary
// colour otherwise, on a faint band. Headers scroll away with their rows.
class DaySectionHeader
{
public:
    DaySectionHeader() = delete;

    // The text as drawn: the model's text in upper case, by the interface language's rules.
    static QString displayText(const QModelIndex& index);
    static QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index);
    static void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
};
