#pragma once

#include "Models/WorldClockEntry.h"

#include <QAbstractListModel>
#include <QList>

// The clocks of the World Clock tab, in the order of adding. The display role is the entry's
// name; each zone's abbreviation is read for the present moment at every request.
class WorldClockListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        TimeZoneIdentifierRole = Qt::UserRole + 1,
        AbbreviationRole,
    };

    using QAbstractListModel::QAbstractListModel;

    QList<WorldClockEntry> entries() const { return m_entries; }
    void setEntries(QList<WorldClockEntry> entries);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<WorldClockEntry> m_entries;
};
