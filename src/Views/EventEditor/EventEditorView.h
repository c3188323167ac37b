#pragma once

#include "Platform/CalendarStore/EKTypes.h"
#include "Views/Components/Overlay.h"
#include "Views/EventEditor/RecurrenceSpanPicker.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AlertPicker;
class AppState;
class CalendarPicker;
class NaturalLanguageField;
class NotesField;
class PushButton;
class DatePicker;
class QLineEdit;
class QShortcut;
class RecurrencePicker;
class Switch;

// The form of the event editor: a header with Cancel, the title and Save, then four sections
// (title; all-day, start and end; location and notes; calendar, repeat and alert). It loads the
// writable calendars and the event's values (or the defaults of a new event) when first shown,
// asks for the span when an existing repeating event is saved, hands everything to
// AppState::saveEvent() and closes after every save. It keeps nothing once it is gone.
class EventEditorView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 320;

    EventEditorView(AppState& appState, EKEventConstPtr existingEvent, QWidget* parent = nullptr);
    ~EventEditorView() override;

    EKEventConstPtr existingEvent() const { return m_existingEvent; }
    // "New Event" or "Edit Event", the plain window title.
    QString windowTitleText() const;

    // What the form holds now.
    QString title() const { return m_title; }
    QDateTime startDate() const { return m_startDate; }
    QDateTime endDate() const { return m_endDate; }
    bool isAllDay() const { return m_isAllDay; }
    QString location() const { return m_location; }
    QString notes() const { return m_notes; }
    std::optional<QString> selectedCalendarID() const { return m_selectedCalendarID; }
    std::optional<EKRecurrenceRule> recurrenceRule() const { return m_recurrenceRule; }
    std::optional<double> alertOffset() const { return m_alertOffset; }
    QList<EKCalendarPtr> calendars() const { return m_calendars; }
    bool isSaving() const { return m_isSaving; }
    bool isShowingSpanPicker() const { return m_showSpanPicker; }
    bool hasLoaded() const { return m_hasLoaded; }

    // The controls, for the keyboard's order and for tests.
    PushButton* cancelButton() const { return m_cancelButton; }
    PushButton* saveButton() const { return m_saveButton; }
    NaturalLanguageField* titleField() const { return m_titleField; }
    Switch* allDayToggle() const { return m_allDayToggle; }
    DatePicker* startPicker() const { return m_startPicker; }
    DatePicker* endPicker() const { return m_endPicker; }
    QLineEdit* locationField() const { return m_locationField; }
    NotesField* notesField() const { return m_notesField; }
    CalendarPicker* calendarPicker() const { return m_calendarPicker; }
    QWidget* calendarRow() const { return m_calendarRow; }
    RecurrencePicker* recurrencePicker() const { return m_recurrencePicker; }
    AlertPicker* alertPicker() const { return m_alertPicker; }
    // Null until the span prompt is first shown.
    Overlay* spanSheet() const { return m_spanSheet; }
    RecurrenceSpanPicker* spanPicker() const { return m_spanPicker; }

    // Save and Ctrl+Return: asks for the span of an existing repeating event, else saves this
    // event. Does nothing while Save is disabled.
    void handleSave();
    // Cancel, Escape and the end of every save: closes the window of this form, never another.
    void closeEditor();

Q_SIGNALS:
    // loadData() has set the calendars and the values.
    void loaded();
    // A save ended (whatever its outcome); the editor closes next.
    void saveFinished();
    // The form went away other than by the window system's doing (its window closed).
    void disappeared();
    // closeEditor() found no window of its own to close.
    void dismissRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* header();
    QWidget* formContent();
    void installShortcuts();

    QCoro::Task<> loadData();
    void copyExistingEvent(const EKEvent& event);
    void setDefaultTimes();
    void performSave(EKSpan span);
    void showSpanPrompt();
    void spanChosen(EKSpan span);
    void setIsSaving(bool saving);

    // Writes the form's values into the controls, which then report nothing back.
    void showValues();
    void showDatePickerMode();
    void updateSaveButton();
    void updateShortcuts();

    AppState& m_appState;
    const EKEventConstPtr m_existingEvent;

    QString m_title;
    QDateTime m_startDate;
    QDateTime m_endDate;
    bool m_isAllDay = false;
    QString m_location;
    QString m_notes;
    std::optional<QString> m_selectedCalendarID;
    std::optional<EKRecurrenceRule> m_recurrenceRule;
    std::optional<double> m_alertOffset;
    QList<EKCalendarPtr> m_calendars;
    bool m_isSaving = false;
    bool m_showSpanPicker = false;

    bool m_hasStartedLoading = false;
    bool m_hasLoaded = false;
    bool m_showingValues = false;

    PushButton* m_cancelButton = nullptr;
    PushButton* m_saveButton = nullptr;
    NaturalLanguageField* m_titleField = nullptr;
    Switch* m_allDayToggle = nullptr;
    DatePicker* m_startPicker = nullptr;
    DatePicker* m_endPicker = nullptr;
    QLineEdit* m_locationField = nullptr;
    NotesField* m_notesField = nullptr;
    CalendarPicker* m_calendarPicker = nullptr;
    QWidget* m_calendarRow = nullptr;
    RecurrencePicker* m_recurrencePicker = nullptr;
    AlertPicker* m_alertPicker = nullptr;
    QPointer<Overlay> m_spanSheet;
    QPointer<RecurrenceSpanPicker> m_spanPicker;
    QList<QShortcut*> m_shortcuts;
};
