/*
 * Builds the flat rows anew at every setDays() and hands them to the base class's applyRows(),
 * after offering the records already shown to the new ones through a map of pointers. That map
 * points into the old rows, so it must be filled and used before applyRows(). data() serves the
 * stored rows: roles common to all rows first, then the record's or the header's.
 */
#include "ViewModels/AgendaModel.h"

#include "App/AppState.h"
#include "Extensions/Calendar.h"
#include "Extensions/DateOperations.h"
#include "Extensions/IcuDateFormat.h"
#include "Extensions/Localized.h"
#include "Platform/Clock/Clock.h"

bool AgendaRow::looksSame(const AgendaRow& other) const
{
    if (kind != other.kind || key != other.key || day != other.day)
        return false;
    if (record.has_value() != other.record.has_value())
        return false;
    // Both sides have a record or neither does by now, so the other one can be dereferenced; two
    // headers have nothing more to compare.
    return !record || record->looksSame(*other.record);
}

AgendaModel::AgendaModel(QObject* parent)
    : KeyedListModel<AgendaRow>(parent)
{
}

AgendaModel::AgendaModel(AppState& state, QObject* parent)
    : AgendaModel(parent)
{
    connect(&state, &AppState::agendaEventsChanged, this,
        [this, &state] { setDays(state.agendaEvents()); });
    // The signal tells only of later changes, so the agenda as it stands is read once here.
    setDays(state.agendaEvents());
}

void AgendaModel::setDays(const QList<DayEvents>& days)
{
    RecordRow::Previous previous;
    const QString context = RecordRow::textContext();
    // Old records are offered to the new ones only while the text context is unchanged; after a
    // change the map stays empty.
    if (context == m_textContext) {
        for (const AgendaRow& row : this->rows()) {
            if (row.record)
                previous.insert(row.record->key, &*row.record);
        }
    }
    m_textContext = context;

    QList<AgendaRow> rows;
    for (const DayEvents& day : days) {
        rows << AgendaRow { AgendaRow::DayHeader, QStringLiteral("day:") + day.id(), day.date,
            std::nullopt };
        for (const CalendarEvent& event : day.events) {
            RecordRow record(event, previous);
            const AgendaRow::Kind kind = event.isReminder ? AgendaRow::Reminder : AgendaRow::Event;
            // Copied before the record is moved from in the row below.
            QString key = record.key;
            rows << AgendaRow { kind, std::move(key), day.date, std::move(record) };
        }
    }
    applyRows(std::move(rows));
}

QString AgendaModel::headerText(const QDateTime& day, const QDateTime& now)
{
    const Calendar calendar = Calendar::current();
    if (calendar.isSameDay(day, now))
        return Localized::text("Today");
    // Counted from the start of today: at 23:30 on 7 March the sum is 8 March, and a day on that
    // date is Tomorrow.
    if (calendar.isSameDay(day, calendar.addingDays(calendar.startOfDay(now), 1)))
        return Localized::text("Tomorrow");
    return IcuDateFormat::formatSkeleton(
        QStringLiteral("EEEEMMMd"), day, calendar.locale(), calendar.timeZone());
}

QVariant AgendaModel::data(const QModelIndex& index, int role) const
{
    const AgendaRow* row = rowAt(index);
    if (!row)
        return QVariant();
    switch (role) {
    case RowKindRole:
        return int(row->kind);
    case DayRole:
        return row->day;
    case DayKeyRole:
        return DateOperations::dateKey(row->day);
    default:
        break;
    }
    if (row->record) {
        // Under its own key: a record that is in the list twice has a key of its own.
        if (role == RecordRow::RowKeyRole)
            return row->key;
        return row->record->data(role);
    }
    switch (role) {
    case Qt::DisplayRole:
    case HeaderTextRole:
        return headerText(row->day, Clock::now());
    case IsTodayRole:
        return Calendar::current().isSameDay(row->day, Clock::now());
    case RecordRow::RowKeyRole:
        return row->key;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> AgendaModel::roleNames() const
{
    // The roles added here start at RecordRow::FirstUnusedRole, so they replace none of the
    // record's names.
    QHash<int, QByteArray> names = RecordRow::roleNames();
    names.insert(RowKindRole, "rowKind");
    names.insert(DayRole, "day");
    names.insert(DayKeyRole, "dayKey");
    names.insert(HeaderTextRole, "headerText");
    names.insert(IsTodayRole, "isToday");
    return names;
}
