#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class AppState;
class EKCalendar;

// The calendars or the reminder lists of the store with a check box each, for the Calendars
// tab of the settings. Calendars are grouped under their account's title (groups and the
// calendars in each sorted by title, code point by code point after canonical composition,
// letter case counting); reminder lists are listed flat in the store's order.
//
// A box reads the stored selection ("SelectedCalendars" or "SelectedReminderLists"): on when
// the selection is empty (meaning all) or names the item. Setting one writes the selection
// whole: turning an item on adds it; turning it off removes it, and when the selection was
// empty it becomes every loaded item but that one. A change of "SelectedReminderLists" also
// reloads the reminders. The boxes follow every change of the stored key, whoever writes it.
class CalendarSelectionModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum class Kind { Calendars, ReminderLists };
    Q_ENUM(Kind)

    enum Role {
        CalendarIdentifierRole = Qt::UserRole + 1, // text; invalid for a group
        ColorRole, // QColor; also Qt::DecorationRole; invalid for a group
        IsGroupRole, // whether the row is an account's group
        SourceTitleRole, // the account's title, as the store gives it
    };
    Q_ENUM(Role)

    CalendarSelectionModel(AppState& state, Kind kind, QObject* parent = nullptr);

    Kind kind() const { return m_kind; }
    // The user-defaults key of the selection.
    QString selectionKey() const;

    // Reads the store's calendars or reminder lists again, on the service's worker; rows that
    // stay are reported by what changed in them. Until the first load there are no rows.
    QCoro::Task<> load();

    // The reading and writing rules of one item's box.
    bool isShown(const QString& identifier) const;
    void setShown(const QString& identifier, bool shown);

    QModelIndex index(
        int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    struct Entry
    {
        QString identifier;
        QString title;
        QColor color;
        QString sourceTitle;

        bool operator==(const Entry&) const = default;
    };
    // A top-level row: an account's group of calendars, or one reminder list.
    struct Node
    {
        bool isGroup = false;
        QString title;
        Entry entry; // a reminder list
        QList<Entry> children; // a group's calendars
    };

    // The rows for what the store listed.
    static QList<Node> nodesFor(Kind kind, const QList<std::shared_ptr<EKCalendar>>& calendars);

private:
    void setNodes(QList<Node> nodes);
    void selectionChanged(const QString& key);
    const Entry* entryAt(const QModelIndex& index) const;
    QModelIndex indexOf(qsizetype node, qsizetype child) const;
    QList<QModelIndex> entryIndexes() const;

    AppState& m_state;
    Kind m_kind;
    QList<Node> m_nodes;
    QSet<QString> m_selection;
};
