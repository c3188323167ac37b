#pragma once

#include "Models/DayEvents.h"
#include "ViewModels/KeyedListModel.h"
#include "ViewModels/RecordRow.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class AppState;

// One row of the agenda: a day's header, or one of the day's events or reminders.
struct AgendaRow
{
    enum Kind { DayHeader, Event, Reminder };

    Kind kind = DayHeader;
    // "day:" and the date key for a header; the record's row key otherwise.
    QString key;
    // The first instant of the day the row belongs to.
    QDateTime day;
    // The event or reminder; none for a header.
    std::optional<RecordRow> record;

    bool looksSame(const AgendaRow& other) const;
};

// The agenda as one list: for each day of AppState::agendaEvents() a header, then the day's
// events and reminders in their order. It follows AppState::agendaEventsChanged() and reports
// the rows that changed, so a refresh that changes nothing emits nothing.
//
// Item rows answer the RecordRow roles; every row answers RowKindRole, DayRole and DayKeyRole;
// headers answer Qt::DisplayRole and HeaderTextRole with their text and IsTodayRole. Texts and
// flags that depend on the current day or time (the header's text, IsTodayRole,
// RecordRow::IsPastRole) are read at each call.
class AgendaModel : public KeyedListModel<AgendaRow>
{
    Q_OBJECT

public:
    enum Role {
        RowKindRole = RecordRow::FirstUnusedRole, // int: AgendaRow::Kind
        DayRole, // QDateTime
        DayKeyRole, // text: the day's date key ("2025-3-7")
        // Text: "Today", "Tomorrow", else the wide weekday, abbreviated month and day in the
        // locale's order; as stored, the view draws it in upper case.
        HeaderTextRole,
        IsTodayRole,
    };
    Q_ENUM(Role)

    // Follows the state's agenda from now on.
    explicit AgendaModel(AppState& state, QObject* parent = nullptr);
    // Shows what setDays() gives it.
    explicit AgendaModel(QObject* parent = nullptr);

    // Replaces the days shown, reporting only what changed.
    void setDays(const QList<DayEvents>& days);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A header's text for the day at now, in the current calendar and locale.
    static QString headerText(const QDateTime& day, const QDateTime& now);

private:
    QString m_textContext;
};
