/*
 * Builds the event form, fills it when it is first shown and passes its values on to be saved. The
 * value members are what gets saved: the controls' signals write them, and showValues() copies
 * them back into the controls with m_showingValues set so that the echo is ignored. Loading runs
 * once, from the first showEvent(). A save goes from handleSave() to performSave(), by way of the
 * span prompt for a stored repeating event, and ends in closeEditor(). m_isSaving turns away a
 * second save while one is running.
 */
#include "Views/EventEditor/EventEditorView.h"

#include "App/AppState.h"
#include "Extensions/Calendar.h"
#include "Extensions/Localized.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Concurrency/DetachedTask.h"
#include "Services/EventStoreService.h"
#include "Views/Components/Divider.h"
#include "Views/Components/Form.h"
#include "Views/Components/Look.h"
#include "Views/Components/Overlay.h"
#include "Views/Components/PushButton.h"
#include "Views/Components/StyledLabel.h"
#include "Views/Components/Switch.h"
#include "Views/EventEditor/AlertPicker.h"
#include "Views/EventEditor/CalendarPicker.h"
#include "Views/EventEditor/DatePicker.h"
#include "Views/EventEditor/NaturalLanguageField.h"
#include "Views/EventEditor/NotesField.h"
#include "Views/EventEditor/RecurrencePicker.h"
#include "Views/EventEditor/RecurrenceSpanPicker.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

// header() and formContent() create the controls, so they must come before the tab order,
// showValues() and updateSaveButton(), which use them without null checks. The start of now and
// the end an hour later only stand until loadData() has run, unless a stored event lacks a valid
// date.
EventEditorView::EventEditorView(AppState& appState, EKEventConstPtr existingEvent, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_existingEvent(std::move(existingEvent))
    , m_startDate(Clock::now())
    , m_endDate(Clock::now().addSecs(3600))
{
    setObjectName(QStringLiteral("eventEditor"));
    setFixedWidth(Width);
    setAccessibleName(windowTitleText());

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(header());
    stack->addWidget(new Divider(0, this));
    stack->addWidget(formContent(), 1);

    // Without this chain the focus would follow the order of creation, with Cancel and Save first
    // because the header is built first. Here they come last, after the fields. Both widgets of a
    // pair must already be in the same window, so the calls wait until the whole form is built.
    setTabOrder(m_titleField->lineEdit(), m_allDayToggle);
    setTabOrder(m_allDayToggle, m_startPicker);
    setTabOrder(m_startPicker, m_endPicker);
    setTabOrder(m_endPicker, m_locationField);
    setTabOrder(m_locationField, m_notesField);
    setTabOrder(m_notesField, m_calendarPicker);
    setTabOrder(m_calendarPicker, m_recurrencePicker);
    setTabOrder(m_recurrencePicker, m_alertPicker);
    setTabOrder(m_alertPicker, m_cancelButton);
    setTabOrder(m_cancelButton, m_saveButton);
    // Focus given to the form as a whole lands in the title field.
    setFocusProxy(m_titleField);

    installShortcuts();
    showValues();
    updateSaveButton();
}

EventEditorView::~EventEditorView() = default;

QString EventEditorView::windowTitleText() const
{
    // These are fixed words, also used as the form's accessible name. header() looks the same two
    // phrases up through Localized::text(), so a change of wording has to be made in both places.
    return m_existingEvent ? QStringLiteral("Edit Event") : QStringLiteral("New Event");
}

// --- layout ------------------------------------------------------------------------------------

QWidget* EventEditorView::header()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("editorHeader"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(Spacing::Large, Spacing::Large, Spacing::Large, Spacing::Large);
    line->setSpacing(Spacing::Medium);

    m_cancelButton = new PushButton(Localized::text("Cancel"), ButtonRole::Cancel, row);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_saveButton = new PushButton(Localized::text("Save"), ButtonRole::Default, row);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setToolTip(
        QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText));
    auto* title = new StyledLabel(
        m_existingEvent ? Localized::text("Edit Event") : Localized::text("New Event"),
        TextStyle::Headline, ColorRole::Primary, row);
    title->setObjectName(QStringLiteral("editorTitle"));
    title->setAlignment(Qt::AlignCenter);

    line->addWidget(m_cancelButton, 0, Qt::AlignVCenter);
    // Equal stretches on both sides centre the title between the buttons, which is the middle of
    // the row only when both buttons are equally wide.
    line->addStretch(1);
    line->addWidget(title, 0, Qt::AlignVCenter);
    line->addStretch(1);
    line->addWidget(m_saveButton, 0, Qt::AlignVCenter);

    connect(m_cancelButton, &QAbstractButton::clicked, this, &EventEditorView::closeEditor);
    connect(m_saveButton, &QAbstractButton::clicked, this, &EventEditorView::handleSave);
    return row;
}

QWidget* EventEditorView::formContent()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("editorForm"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Spacing::Medium + Spacing::XXSmall, Spacing::Large,
        Spacing::Medium + Spacing::XXSmall, Spacing::Large);
    column->setSpacing(Spacing::Large);

    // 1: the title with its preview.
    auto* titleSection = new FormSection(QString(), content);
    m_titleField = new NaturalLanguageField(titleSection);
    titleSection->addRow(m_titleField);
    column->addWidget(titleSection);

    // 2: all day, start, end.
    auto* timeSection = new FormSection(QString(), content);
    m_allDayToggle = new Switch;
    m_allDayToggle->setObjectName(QStringLiteral("allDayToggle"));
    timeSection->addRow(Localized::text("All Day"), m_allDayToggle);
    m_startPicker = new DatePicker;
    m_startPicker->setObjectName(QStringLiteral("startPicker"));
    timeSection->addRow(Localized::text("Start"), m_startPicker);
    m_endPicker = new DatePicker;
    m_endPicker->setObjectName(QStringLiteral("endPicker"));
    timeSection->addRow(Localized::text("End"), m_endPicker);
    column->addWidget(timeSection);

    // 3: location, notes.
    auto* placeSection = new FormSection(QString(), content);
    m_locationField = new QLineEdit;
    m_locationField->setObjectName(QStringLiteral("locationField"));
    m_locationField->setPlaceholderText(Localized::text("Location"));
    m_locationField->setAccessibleName(m_locationField->placeholderText());
    m_locationField->setFont(Look::font(TextStyle::Body));
    m_locationField->setFrame(false);
    // The transparent base and the missing frame let the section behind the field show through.
    QPalette fieldColors = m_locationField->palette();
    fieldColors.setColor(QPalette::Base, Qt::transparent);
    m_locationField->setPalette(fieldColors);
    placeSection->addRow(m_locationField);
    m_notesField = new NotesField;
    m_notesField->setPlaceholderText(Localized::text("Notes"));
    m_notesField->setAccessibleName(m_notesField->placeholderText());
    placeSection->addRow(m_notesField);
    column->addWidget(placeSection);

    // 4: calendar (only while there are calendars to offer), repeat, alert.
    auto* choiceSection = new FormSection(QString(), content);
    m_calendarPicker = new CalendarPicker;
    // The row is kept, not just the picker, so that showValues() can show or hide it as a whole
    // once it knows whether there are calendars.
    m_calendarRow = choiceSection->addRow(Localized::text("Calendar"), m_calendarPicker);
    m_calendarRow->hide();
    m_recurrencePicker = new RecurrencePicker;
    choiceSection->addRow(Localized::text("Repeat"), m_recurrencePicker);
    m_alertPicker = new AlertPicker;
    choiceSection->addRow(Localized::text("Alert"), m_alertPicker);
    column->addWidget(choiceSection);
    column->addStretch(1);

    scroll->setWidget(content);

    // The user's edits write the form's values; values the form writes into the controls do not
    // come back.
    connect(m_titleField, &NaturalLanguageField::textChanged, this, [this](const QString& text) {
        if (m_showingValues)
            return;
        m_title = text;
        // The title is the one field that Save depends on, so no other handler here has to refresh
        // the button.
        updateSaveButton();
    });
    connect(m_allDayToggle, &QAbstractButton::toggled, this, [this](bool on) {
        if (m_showingValues)
            return;
        // Only what the pickers show changes: the dates keep their time of day.
        m_isAllDay = on;
        showDatePickerMode();
    });
    // Shared by both pickers: the reference says which member, m_startDate or m_endDate, takes the
    // picked value.
    const auto pickedDate = [this](QDateTime& value, const QDateTime& picked) {
        if (m_showingValues)
            return;
        if (m_isAllDay) {
            // Only the day was shown, so only the day changes.
            const QDateTime kept = value.toLocalTime();
            // With 5 March 14:30 held and 9 March picked, the result is 9 March 14:30, so the time
            // is still there when All Day is switched off again. The held value is converted first
            // because the pickers work in local time.
            value = QDateTime(picked.date(), kept.time(), Qt::LocalTime);
        } else {
            value = picked;
        }
    };
    connect(m_startPicker, &QDateTimeEdit::dateTimeChanged, this,
        [this, pickedDate](const QDateTime& picked) { pickedDate(m_startDate, picked); });
    connect(m_endPicker, &QDateTimeEdit::dateTimeChanged, this,
        [this, pickedDate](const QDateTime& picked) { pickedDate(m_endDate, picked); });
    connect(m_locationField, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_showingValues)
            m_location = text;
    });
    connect(m_notesField, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showingValues)
            m_notes = m_notesField->toPlainText();
    });
    // This handler and the next two have no m_showingValues check. They rely on the pickers
    // sending these signals for a user's choice only, not for the calls showValues() makes.
    connect(m_calendarPicker, &CalendarPicker::calendarChosen, this,
        [this](const QString& identifier) { m_selectedCalendarID = identifier; });
    connect(m_recurrencePicker, &RecurrencePicker::recurrenceRuleChosen, this,
        [this](const std::optional<EKRecurrenceRule>& rule) { m_recurrenceRule = rule; });
    connect(m_alertPicker, &AlertPicker::alertOffsetChosen, this,
        [this](std::optional<double> offset) { m_alertOffset = offset; });
    return scroll;
}

void EventEditorView::installShortcuts()
{
    const auto add = [this](const QKeySequence& keys, void (EventEditorView::*action)()) {
        auto* shortcut = new QShortcut(keys, this);
        // The keys work wherever the focus is in the window, not only inside one field.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
        // Kept so that updateShortcuts() can switch them all off and on together.
        m_shortcuts << shortcut;
    };
    add(QKeySequence(Qt::Key_Escape), &EventEditorView::closeEditor);
    add(QKeySequence(Qt::CTRL | Qt::Key_Return), &EventEditorView::handleSave);
    // Qt tells the main Return key from the keypad's Enter, so each needs its own shortcut.
    add(QKeySequence(Qt::CTRL | Qt::Key_Enter), &EventEditorView::handleSave);
}

void EventEditorView::updateShortcuts()
{
    // Under the span prompt the keys belong to it: Escape takes it away, and saving waits for
    // the choice.
    const bool enabled = !(m_spanSheet && m_spanSheet->isPresented());
    for (QShortcut* shortcut : std::as_const(m_shortcuts))
        shortcut->setEnabled(enabled);
}

// --- values ------------------------------------------------------------------------------------

void EventEditorView::showValues()
{
    // The setters below send the same change signals as typing does. With the flag up for the
    // whole run, a half-filled form cannot write into the values; it must be lowered again before
    // returning, or later edits would be lost.
    m_showingValues = true;
    if (m_titleField->text() != m_title)
        m_titleField->setText(m_title);
    m_allDayToggle->setChecked(m_isAllDay);
    showDatePickerMode();
    m_startPicker->setDateTime(m_startDate.toLocalTime());
    m_endPicker->setDateTime(m_endDate.toLocalTime());
    // Setting equal text would still clear the undo history and move the cursor, so the location
    // and the notes are written only when they differ.
    if (m_locationField->text() != m_location)
        m_locationField->setText(m_location);
    if (m_notesField->toPlainText() != m_notes)
        m_notesField->setPlainText(m_notes);
    m_calendarPicker->setCalendars(m_calendars);
    m_calendarPicker->setSelectedCalendarID(m_selectedCalendarID);
    m_calendarRow->setVisible(!m_calendars.isEmpty());
    m_recurrencePicker->syncFromRule(m_recurrenceRule);
    m_alertPicker->syncFromOffset(m_alertOffset);
    m_showingValues = false;
    // The title handler returned early while m_showingValues was set, so its own refresh of the
    // button did not happen.
    updateSaveButton();
}

void EventEditorView::showDatePickerMode()
{
    // What the pickers show changes, not their values, and they report nothing.
    for (DatePicker* picker : { m_startPicker, m_endPicker })
        picker->setShowsTime(!m_isAllDay);
}

void EventEditorView::updateSaveButton()
{
    // Blanks count as a title.
    m_saveButton->setEnabled(!m_title.isEmpty() && !m_isSaving);
}

void EventEditorView::setIsSaving(bool saving)
{
    // m_isSaving is changed only here, which keeps it and the Save button in step.
    m_isSaving = saving;
    updateSaveButton();
}

// --- loading -----------------------------------------------------------------------------------

void EventEditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, for instance when a minimised window is
    // restored. The flag is set before the task starts, so hiding and showing the form during a
    // slow load does not start a second one, which would overwrite later edits.
    if (m_hasStartedLoading || event->spontaneous())
        return;
    m_hasStartedLoading = true;
    DetachedTask::start(loadData(), this, "Loading the editor");
}

void EventEditorView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A minimised window is hidden spontaneously and must not count as gone: EventEditorPanel
    // closes the window when it hears disappeared().
    if (!event->spontaneous())
        Q_EMIT disappeared();
}

QCoro::Task<> EventEditorView::loadData()
{
    // The form may be deleted while a co_await is pending. The pointer is then null, and touching
    // a member after resuming would read freed memory, so it is tested after each wait, before any
    // member is used.
    QPointer<EventEditorView> self(this);
    EventStoreService& store = m_appState.eventStore();
    QList<EKCalendarPtr> calendars = co_await store.writableCalendars();
    if (!self)
        co_return;
    m_calendars = std::move(calendars);

    if (m_existingEvent) {
        copyExistingEvent(*m_existingEvent);
    } else {
        // For a new event only the times and the calendar are filled in, so a title typed while
        // the calendars were loading is kept.
        setDefaultTimes();
        std::optional<QString> defaultCalendar = co_await store.defaultCalendarID();
        if (!self)
            co_return;
        m_selectedCalendarID = std::move(defaultCalendar);
    }
    // The pickers follow the loaded values; only the user's own choices write them.
    showValues();
    // Set before the signal, so that listeners to loaded() already find hasLoaded() true.
    m_hasLoaded = true;
    Q_EMIT loaded();
}

void EventEditorView::copyExistingEvent(const EKEvent& event)
{
    // A missing title becomes an empty one, which leaves Save disabled until something is typed.
    m_title = event.title().value_or(QString());
    // A stored event has both dates; one without keeps the form's own rather than none.
    if (event.startDate().isValid())
        m_startDate = event.startDate();
    if (event.endDate().isValid())
        m_endDate = event.endDate();
    m_isAllDay = event.isAllDay();
    m_location = event.location().value_or(QString());
    m_notes = event.notes().value_or(QString());
    m_selectedCalendarID = event.calendar()
        ? std::optional<QString>(event.calendar()->calendarIdentifier())
        : std::nullopt;
    // The form holds one rule and one alert, so the first of each is taken; with none, the member
    // stays empty.
    if (!event.recurrenceRules().isEmpty())
        m_recurrenceRule = event.recurrenceRules().first();
    if (!event.alarms().isEmpty())
        m_alertOffset = event.alarms().first().relativeOffset();
}

void EventEditorView::setDefaultTimes()
{
    const Calendar calendar = Calendar::current();
    const QDateTime selected = m_appState.selectedDate();
    // The next whole hour of the selected day, never before 09:00. Past 23:00 the hour is 24,
    // which no day has: the start is then the selected date itself.
    const int hour = qMax(calendar.time(Clock::now()).hour() + 1, 9);
    // The hour comes from the clock now and the day from the selected date. At 14:20 the start is
    // 15:00; at 06:10 the hour 7 is raised to 9; at 23:05 it is 24 and the start is left invalid
    // for the test below.
    QDateTime start
        = hour < 24 ? calendar.dateTime(calendar.date(selected), QTime(hour, 0)) : QDateTime();
    if (!start.isValid())
        start = selected;
    m_startDate = start;
    // The end may fall on the next day: a start at 23:00 ends at 00:00.
    m_endDate = start.addSecs(3600);
}

// --- saving ------------------------------------------------------------------------------------

void EventEditorView::handleSave()
{
    // The shortcuts come here without passing through the button, so the condition that enables it
    // is tested again.
    if (m_title.isEmpty() || m_isSaving)
        return;
    // The question follows the stored event, not the form's repeat choice.
    if (m_existingEvent && m_existingEvent->hasRecurrenceRules()) {
        showSpanPrompt();
        return;
    }
    // Without a stored series there is nothing to ask about, even when the form has just been
    // given a repeat rule.
    performSave(EKSpan::ThisEvent);
}

void EventEditorView::showSpanPrompt()
{
    m_showSpanPicker = true;
    // Built at the first prompt and reused afterwards. The QPointer turns null if the sheet is
    // deleted, and a new one is then made.
    if (!m_spanSheet) {
        // Over the whole window, not only the form's column.
        m_spanSheet = new Overlay(window());
        m_spanSheet->setObjectName(QStringLiteral("spanSheet"));
        m_spanSheet->setAccessibleName(Localized::text("This is a repeating event."));
        m_spanPicker = new RecurrenceSpanPicker([this](EKSpan span) { spanChosen(span); });
        m_spanSheet->setContent(m_spanPicker);
        m_spanSheet->setPanelWidth(0);
        // Taken away otherwise than by a choice (Escape): back to the form, nothing saved.
        connect(m_spanSheet, &Overlay::dismissed, this, [this] { m_showSpanPicker = false; });
        connect(
            m_spanSheet, &Overlay::presentationChanged, this, &EventEditorView::updateShortcuts);
    }
    // Comes after the connections, so that updateShortcuts() hears of the first presentation too.
    m_spanSheet->present();
}

void EventEditorView::spanChosen(EKSpan span)
{
    m_showSpanPicker = false;
    if (m_spanSheet)
        m_spanSheet->dismiss();
    // The answer comes some time after handleSave() made this test, so it is made again.
    if (m_title.isEmpty() || m_isSaving)
        return;
    performSave(span);
}

void EventEditorView::performSave(EKSpan span)
{
    // Set before the task starts, so that another click or Ctrl+Return is turned away until the
    // save ends.
    setIsSaving(true);
    // The state saves a copy of its own and outlives this form; the form hears of the end only
    // while it is still there, and then closes its own window.
    DetachedTask::start(
        m_appState.saveEvent(m_existingEvent, m_title, m_startDate, m_endDate, m_isAllDay,
            m_location, m_notes, m_selectedCalendarID, m_recurrenceRule, m_alertOffset, span),
        this, "Saving an event", [this] {
            // The flag drops first, so listeners to saveFinished() find isSaving() false. Closing
            // comes last because it leads to the deletion of this form.
            setIsSaving(false);
            Q_EMIT saveFinished();
            closeEditor();
        });
}

void EventEditorView::closeEditor()
{
    // This form's own window and no other: a newer editor may be open by now.
    QWidget* own = window();
    // window() returns the form itself when it has no parent window. In that case, or when the
    // window is already hidden, there is nothing to close and dismissRequested() is sent instead.
    if (own != this && own->isVisible()) {
        // Closing hides the form, so hideEvent() sends disappeared() from here.
        own->close();
        return;
    }
    Q_EMIT dismissRequested();
}
