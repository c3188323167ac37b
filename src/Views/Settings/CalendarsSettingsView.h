#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class AppState;
class CalendarSelectionModel;
class FormRow;
class FormSection;
class QTreeView;

// The Calendars tab: a switch for every calendar of the store, grouped under its account, and
// for every reminder list; the choice is the stored selection, which the popover reads at its
// next refresh (reminder lists at once). Without access to the calendars a notice above says
// so, with a button to where access is given. The lists are read each time the tab is shown.
class CalendarsSettingsView : public QWidget
{
    Q_OBJECT

public:
    explicit CalendarsSettingsView(AppState& appState, QWidget* parent = nullptr);
    ~CalendarsSettingsView() override;

    CalendarSelectionModel& calendars() const { return *m_calendars; }
    CalendarSelectionModel& reminderLists() const { return *m_reminderLists; }
    QTreeView* calendarList() const { return m_calendarList; }
    QTreeView* reminderListList() const { return m_reminderListList; }

    // Reads the calendars, then the reminder lists; loaded() follows.
    QCoro::Task<> loadCalendars();

Q_SIGNALS:
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    AppState& m_appState;
    CalendarSelectionModel* m_calendars;
    CalendarSelectionModel* m_reminderLists;
    FormSection* m_notice;
    QTreeView* m_calendarList;
    QTreeView* m_reminderListList;
    FormRow* m_noCalendarsRow;
    FormRow* m_calendarsRow;
    FormRow* m_noListsRow;
    FormRow* m_listsRow;
};
