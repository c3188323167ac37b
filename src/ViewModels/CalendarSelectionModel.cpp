/*
 * Keeps a tree of at most two levels and a cached copy of the stored selection. load() fetches
 * from a service, nodesFor() shapes the answer and setNodes() swaps it in, by a reset or cell by
 * cell. A click goes through setData() to setShown(), which writes only the user defaults; the
 * valueChanged signal leads back to selectionChanged(), which updates the cache and reports the
 * boxes. Indexes carry no pointers, only an internal id that indexOf() writes and entryAt(),
 * parent() and rowCount() read.
 */
#include "ViewModels/CalendarSelectionModel.h"

#include "App/AppState.h"
#include "App/Settings.h"
#include "App/SettingsKeys.h"
#include "Platform/CalendarStore/EKTypes.h"
#include "Platform/Concurrency/DetachedTask.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Log/LogText.h"
#include "Platform/Log/Logging.h"
#include "Services/EventStoreService.h"
#include "Services/ReminderService.h"
#include "ViewModels/ReminderItems.h"
#include "ViewModels/RemindersViewModel.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace {

// Code point by code point after canonical composition, letter case counting, not localised:
// upper-case ASCII letters come before lower-case ones, canonically equal texts are equal.
QList<uint> comparable(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C).toUcs4();
}

bool textLess(const QString& a, const QString& b)
{
    const QList<uint> x = comparable(a);
    const QList<uint> y = comparable(b);
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

// Rows the same, so that a reload can report changes cell by cell.
bool sameShape(
    const QList<CalendarSelectionModel::Node>& a, const QList<CalendarSelectionModel::Node>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const CalendarSelectionModel::Node& x = a.at(i);
        const CalendarSelectionModel::Node& y = b.at(i);
        if (x.isGroup != y.isGroup || x.children.size() != y.children.size())
            return false;
        // Groups have no identifier, so their titles stand for them, in composed form; a title
        // that differs only in its composition keeps the shape and is reported by setNodes() as a
        // changed cell.
        if (x.isGroup ? comparable(x.title) != comparable(y.title)
                      : x.entry.identifier != y.entry.identifier)
            return false;
        for (qsizetype j = 0; j < x.children.size(); ++j) {
            if (x.children.at(j).identifier != y.children.at(j).identifier)
                return false;
        }
    }
    return true;
}

// The selection is taken by value so that it lives in the coroutine's frame; the view model is
// only referenced and must outlive the task. Errors derived from std::exception end here in the
// log.
QCoro::Task<> reloadReminders(RemindersViewModel& reminders, QSet<QString> selection)
{
    try {
        co_await reminders.fetchReminders(std::move(selection));
    } catch (const std::exception& error) {
        qCWarning(lcReminders, "Failed to reload reminders: %s",
            LogText::printable(QString::fromUtf8(error.what())).constData());
    }
}

} // namespace

// selectionKey() reads m_kind while m_selection is being initialised, so m_state and m_kind must
// stay declared before m_selection in the class.
CalendarSelectionModel::CalendarSelectionModel(AppState& state, Kind kind, QObject* parent)
    : QAbstractItemModel(parent)
    , m_state(state)
    , m_kind(kind)
    , m_selection(Settings::stringSet(state.defaults(), selectionKey()))
{
    connect(&state.defaults(), &UserDefaults::valueChanged, this,
        &CalendarSelectionModel::selectionChanged);
}

QString CalendarSelectionModel::selectionKey() const
{
    return m_kind == Kind::Calendars ? SettingsKeys::selectedCalendars
                                     : SettingsKeys::selectedReminderLists;
}

QList<CalendarSelectionModel::Node> CalendarSelectionModel::nodesFor(
    Kind kind, const QList<EKCalendarPtr>& calendars)
{
    const auto entryOf = [](const EKCalendar& calendar) {
        const EKSourcePtr source = calendar.source();
        // A list without a colour of its own is drawn as a reminder without one is.
        const QColor color
            = calendar.color().isValid() ? calendar.color() : ReminderItems::fallbackListColor();
        // A calendar without a source gets an empty source title and is grouped under that.
        return Entry { calendar.calendarIdentifier(), calendar.title(), color,
            source ? source->title() : QString() };
    };

    QList<Node> nodes;
    if (kind == Kind::ReminderLists) {
        for (const EKCalendarPtr& list : calendars) {
            if (list)
                nodes << Node { false, list->title(), entryOf(*list), {} };
        }
        return nodes;
    }

    // Accounts whose titles are equal fall into one group, in the store's order until sorted.
    QHash<QList<uint>, qsizetype> groupOf;
    for (const EKCalendarPtr& calendar : calendars) {
        if (!calendar)
            continue;
        Entry entry = entryOf(*calendar);
        const QList<uint> key = comparable(entry.sourceTitle);
        auto it = groupOf.constFind(key);
        if (it == groupOf.constEnd()) {
            // The position is stored rather than a reference, since appending can move the nodes;
            // it is the index that the group appended next will have. Positions hold only until
            // the groups are sorted, so that sort must come after all calendars are filed.
            it = groupOf.insert(key, nodes.size());
            nodes << Node { true, entry.sourceTitle, {}, {} };
        }
        nodes[*it].children << std::move(entry);
    }
    for (Node& group : nodes) {
        std::stable_sort(group.children.begin(), group.children.end(),
            [](const Entry& a, const Entry& b) { return textLess(a.title, b.title); });
    }
    std::stable_sort(nodes.begin(), nodes.end(),
        [](const Node& a, const Node& b) { return textLess(a.title, b.title); });
    return nodes;
}

QCoro::Task<> CalendarSelectionModel::load()
{
    // The model may go away while the service works; the services live as long as the state.
    QPointer<CalendarSelectionModel> self(this);
    QList<EKCalendarPtr> calendars;
    try {
        if (m_kind == Kind::Calendars) {
            auto query = m_state.eventStore().fetchCalendars();
            calendars = co_await std::move(query);
        } else {
            auto query = m_state.reminderService().fetchReminderCalendars();
            calendars = co_await std::move(query);
        }
    } catch (const std::exception& error) {
        qCWarning(lcAppState, "Failed to load calendars: %s",
            LogText::printable(QString::fromUtf8(error.what())).constData());
        // A failed load leaves the rows as they were.
        co_return;
    }
    // Members, m_kind included, may be read again only after this check, because the model can be
    // destroyed during the wait.
    if (self)
        setNodes(nodesFor(m_kind, calendars));
}

void CalendarSelectionModel::setNodes(QList<Node> nodes)
{
    if (!sameShape(m_nodes, nodes)) {
        // A change in the number, order or identity of the rows takes a reset, which invalidates
        // every index handed out so far.
        beginResetModel();
        m_nodes = std::move(nodes);
        endResetModel();
        return;
    }
    // The new rows are in place before any signal goes out, because a view reads data() in answer
    // to dataChanged. sameShape() has made sure that both lists can be walked with the same
    // indexes.
    const QList<Node> old = std::exchange(m_nodes, std::move(nodes));
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        const Node& was = old.at(i);
        const Node& now = m_nodes.at(i);
        if (was.title != now.title || was.entry != now.entry)
            Q_EMIT dataChanged(indexOf(i, -1), indexOf(i, -1));
        for (qsizetype j = 0; j < now.children.size(); ++j) {
            if (was.children.at(j) != now.children.at(j))
                Q_EMIT dataChanged(indexOf(i, j), indexOf(i, j));
        }
    }
}

bool CalendarSelectionModel::isShown(const QString& identifier) const
{
    return m_selection.isEmpty() || m_selection.contains(identifier);
}

void CalendarSelectionModel::setShown(const QString& identifier, bool shown)
{
    UserDefaults& defaults = m_state.defaults();
    const QString key = selectionKey();
    // The stored set is read again instead of the cache, so the change is applied to what the
    // defaults hold now.
    QSet<QString> selection = Settings::stringSet(defaults, key);
    if (shown) {
        selection.insert(identifier);
    } else if (!selection.isEmpty()) {
        // Removing the only one leaves the empty list, which means all again.
        selection.remove(identifier);
    } else {
        // Everything was shown: now everything loaded but this one.
        for (const QModelIndex& index : entryIndexes())
            selection.insert(entryAt(index)->identifier);
        // With A, B and C loaded and nothing stored, turning B off collects all three and leaves A
        // and C.
        selection.remove(identifier);
    }
    // An array made from a set; sorted only so that the file does not change needlessly.
    QStringList list(selection.begin(), selection.end());
    list.sort();
    // m_selection is left alone here; selectionChanged() needs its old value to find the boxes
    // that turn.
    defaults.setStringList(key, list);

    // Comes after the write, since the selection handed over is read back from the defaults.
    if (m_kind == Kind::ReminderLists)
        DetachedTask::start(
            reloadReminders(m_state.remindersVM(), Settings::stringSet(defaults, key)), this,
            "Reloading the reminders");
}

void CalendarSelectionModel::selectionChanged(const QString& key)
{
    if (key != selectionKey())
        return;
    QSet<QString> selection = Settings::stringSet(m_state.defaults(), key);
    QList<QModelIndex> changed;
    for (const QModelIndex& index : entryIndexes()) {
        const QString& identifier = entryAt(index)->identifier;
        // What the boxes show is compared, not the sets: with A, B and C loaded, going from the
        // empty set to A and C changes only B, and going from the empty set to all three changes
        // nothing.
        const bool was = m_selection.isEmpty() || m_selection.contains(identifier);
        const bool now = selection.isEmpty() || selection.contains(identifier);
        if (was != now)
            changed << index;
    }
    // data() answers from m_selection, so it must hold the new set before the signals go out.
    m_selection = std::move(selection);
    for (const QModelIndex& index : std::as_const(changed))
        Q_EMIT dataChanged(index, index, { Qt::CheckStateRole });
}

// For a child the internal id is its group's row plus one, as 0 marks the top level: the third
// calendar of the second group, node 1 and child 2, becomes row 2 with id 2. A negative child asks
// for the top-level row itself. The numbers are not checked here.
QModelIndex CalendarSelectionModel::indexOf(qsizetype node, qsizetype child) const
{
    if (child < 0)
        return createIndex(int(node), 0, quintptr(0));
    return createIndex(int(child), 0, quintptr(node + 1));
}

QList<QModelIndex> CalendarSelectionModel::entryIndexes() const
{
    QList<QModelIndex> indexes;
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        if (!m_nodes.at(i).isGroup)
            indexes << indexOf(i, -1);
        for (qsizetype j = 0; j < m_nodes.at(i).children.size(); ++j)
            indexes << indexOf(i, j);
    }
    return indexes;
}

// Null for an invalid index and for a group, which is how data(), setData() and flags() tell
// groups from items. The pointer leads into m_nodes and holds until the rows are next replaced.
const CalendarSelectionModel::Entry* CalendarSelectionModel::entryAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    if (index.internalId() == 0) {
        const Node& node = m_nodes.at(index.row());
        return node.isGroup ? nullptr : &node.entry;
    }
    return &m_nodes.at(qsizetype(index.internalId() - 1)).children.at(index.row());
}

QModelIndex CalendarSelectionModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex() checks the range through rowCount() and columnCount(); as calendars and reminder
    // lists count no children, a valid parent further down is a group's row.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    if (!parent.isValid())
        return indexOf(row, -1);
    return indexOf(parent.row(), row);
}

QModelIndex CalendarSelectionModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return QModelIndex();
    return indexOf(qsizetype(child.internalId() - 1), -1);
}

int CalendarSelectionModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_nodes.size());
    // Calendars are leaves; a top-level reminder list passes this check and yields 0 from its
    // empty children.
    if (parent.column() != 0 || parent.internalId() != 0)
        return 0;
    return int(m_nodes.at(parent.row()).children.size());
}

int CalendarSelectionModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent)
    return 1;
}

QVariant CalendarSelectionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return QVariant();
    const Entry* entry = entryAt(index);
    if (!entry) {
        const Node& group = m_nodes.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case SourceTitleRole:
            return group.title;
        case IsGroupRole:
            return true;
        default:
            return QVariant();
        }
    }
    switch (role) {
    case Qt::DisplayRole:
        return entry->title;
    case Qt::DecorationRole:
    case ColorRole:
        return entry->color;
    case Qt::CheckStateRole:
        return isShown(entry->identifier) ? Qt::Checked : Qt::Unchecked;
    case CalendarIdentifierRole:
        return entry->identifier;
    case IsGroupRole:
        return false;
    case SourceTitleRole:
        return entry->sourceTitle;
    default:
        return QVariant();
    }
}

bool CalendarSelectionModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.model() != this)
        return false;
    const Entry* entry = entryAt(index);
    if (!entry)
        return false;
    // Anything but Qt::Checked, the partial state included, turns the item off. No dataChanged is
    // emitted here; it comes from selectionChanged() once the defaults report the write.
    setShown(entry->identifier, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags CalendarSelectionModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return Qt::NoItemFlags;
    // A group has no box of its own, and no row can be selected, as neither branch gives
    // Qt::ItemIsSelectable.
    if (!entryAt(index))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> CalendarSelectionModel::roleNames() const
{
    return {
        { Qt::DisplayRole, "display" },
        { Qt::DecorationRole, "decoration" },
        { Qt::CheckStateRole, "checkState" },
        { CalendarIdentifierRole, "calendarIdentifier" },
        { ColorRole, "color" },
        { IsGroupRole, "isGroup" },
        { SourceTitleRole, "sourceTitle" },
    };
}
