/*
 * Serves the clock entries to views as a flat list that is only ever replaced whole. Names and
 * zone identifiers come from the entries, while the abbreviation is worked out from the zone and
 * the current time.
 */
#include "Views/WorldClock/WorldClockListModel.h"

#include "Platform/Clock/Clock.h"
#include "Platform/Foundation/TimeZones.h"

void WorldClockListModel::setEntries(QList<WorldClockEntry> entries)
{
    // A reset costs the view its current row, so an equal list is dropped.
    if (entries == m_entries)
        return;
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int WorldClockListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant WorldClockListModel::data(const QModelIndex& index, int role) const
{
    // Keeps at() below within its bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const WorldClockEntry& entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.displayName;
    case TimeZoneIdentifierRole:
        return entry.timezoneID;
    case AbbreviationRole:
        return TimeZones::abbreviation(entry.timezoneID, Clock::now());
    default:
        return {};
    }
}

QHash<int, QByteArray> WorldClockListModel::roleNames() const
{
    // Extends the inherited names, so the standard roles keep theirs.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(TimeZoneIdentifierRole, "timezoneID");
    names.insert(AbbreviationRole, "abbreviation");
    return names;
}
