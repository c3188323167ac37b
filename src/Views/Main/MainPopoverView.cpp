#include "Views/Main/MainPopoverView.h"

#include "App/AppState.h"
#include "Extensions/DisplayText.h"
#include "Extensions/Localized.h"
#include "Platform/Concurrency/DetachedTask.h"
#include "Platform/Log/Logging.h"
#include "Views/Calendar/CalendarGridView.h"
#include "Views/Calendar/MonthNavigationBar.h"
#include "Views/Components/AlertOverlay.h"
#include "Views/Components/Divider.h"
#include "Views/Components/Look.h"
#include "Views/EventEditor/RecurrenceSpanPicker.h"
#include "Views/Main/AgendaSlot.h"
#include "Views/Main/BottomToolbar.h"
#include "Views/Search/SearchView.h"

#include "Views/Components/PlainButton.h"

#include <QCoro/QCoroTask>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

#include <functional>

namespace {

// The most characters of a title in the delete confirmation, and of an error alert's text.
constexpr qint64 kShownTitleLength = 200;
constexpr qint64 kShownMessageLength = 500;

} // namespace

MainPopoverView::MainPopoverView(AppState& appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
{
    setObjectName(QStringLiteral("mainPopover"));
    setFixedSize(Metrics::PopoverWidth, Metrics::PopoverHeight);
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("Mirelo"));

    m_monthBar = new MonthNavigationBar(m_appState, this);
    m_grid = new CalendarGridView(m_appState, this);
    m_agenda = makeAgendaView(m_appState, this);
    m_toolbar = new BottomToolbar(m_appState, this);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_monthBar);
    stack->addWidget(m_grid);
    stack->addWidget(new Divider(Metrics::DividerInset, this));
    stack->addWidget(m_agenda, 1);
    stack->addWidget(new Divider(Metrics::DividerInset, this));
    stack->addWidget(m_toolbar);

    // The focus goes along the rows: the month bar, the grid, the agenda, the toolbar.
    setTabOrder(m_monthBar->previousButton(), m_monthBar->todayButton());
    setTabOrder(m_monthBar->todayButton(), m_monthBar->nextButton());
    setTabOrder(m_monthBar->nextButton(), m_grid);
    setTabOrder(m_grid, m_agenda);
    setTabOrder(m_agenda, m_toolbar->newEventButton());
    setTabOrder(m_toolbar->newEventButton(), m_toolbar->searchButton());
    setTabOrder(m_toolbar->searchButton(), m_toolbar->settingsButton());
    setTabOrder(m_toolbar->settingsButton(), m_toolbar->quitButton());

    connect(
        m_toolbar, &BottomToolbar::settingsRequested, this, &MainPopoverView::settingsRequested);
    connect(m_toolbar, &BottomToolbar::quitRequested, this, &MainPopoverView::quitRequested);

    // One full refresh per change of the shown month, neither merged nor cancelled.
    connect(&m_appState, &AppState::monthDateChanged, this, [this] {
        DetachedTask::start(m_appState.refreshAll(), this, "Refreshing the shown month");
    });

    connect(
        &m_appState, &AppState::isShowingSearchChanged, this, &MainPopoverView::updateSearchSheet);
    connect(&m_appState, &AppState::isShowingDeleteConfirmationChanged, this,
        &MainPopoverView::updateDeleteAlert);
    connect(&m_appState, &AppState::pendingDeleteEventChanged, this,
        &MainPopoverView::updateDeleteAlert);
    connect(&m_appState, &AppState::isShowingSpanPickerChanged, this,
        &MainPopoverView::updateSpanSheet);
    connect(&m_appState, &AppState::errorMessageChanged, this, &MainPopoverView::updateErrorAlert);

    installShortcuts();
    // The presentation state lives in AppState: a sheet that was up stays up across openings.
    updateSearchSheet();
    updateDeleteAlert();
    updateSpanSheet();
    updateErrorAlert();
}

MainPopoverView::~MainPopoverView() = default;

Overlay* MainPopoverView::searchSheet() const
{
    return m_searchSheet;
}

SearchView* MainPopoverView::searchView() const
{
    return m_searchView;
}

AlertOverlay* MainPopoverView::deleteAlert() const
{
    return m_deleteAlert;
}

Overlay* MainPopoverView::spanSheet() const
{
    return m_spanSheet;
}

AlertOverlay* MainPopoverView::errorAlert() const
{
    return m_errorAlert;
}

bool MainPopoverView::hasPresentedOverlay() const
{
    return Overlay::hasPresentedOverlay(this);
}

void MainPopoverView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        startStartupTasks();
}

void MainPopoverView::startStartupTasks()
{
    ++m_runningLoads;
    DetachedTask::start(
        m_appState.requestAccessAndLoad(), this, "Loading the calendar data", [this] {
            --m_runningLoads;
            Q_EMIT loadFinished();
        });
    // Returns at once: the watch runs once per state, started by the top-bar label.
    DetachedTask::startLongLived(
        m_appState.watchStoreChanges(), this, "Watching the calendar store");
}

void MainPopoverView::installShortcuts()
{
    const auto add
        = [this](const QKeySequence& keys, std::function<void()> action, bool always = false) {
              auto* shortcut = new QShortcut(keys, this);
              shortcut->setContext(Qt::WindowShortcut);
              connect(shortcut, &QShortcut::activated, this, std::move(action));
              if (!always)
                  m_popoverShortcuts << shortcut;
              return shortcut;
          };
    add(QKeySequence(Qt::CTRL | Qt::Key_Left), [this] { m_monthBar->showPreviousMonth(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Right), [this] { m_monthBar->showNextMonth(); });
    add(QKeySequence(Qt::Key_T), [this] { m_monthBar->showToday(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { m_toolbar->newEvent(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { m_toolbar->toggleSearch(); });
    add(QKeySequence(Qt::Key_Escape), [this] { Q_EMIT closeRequested(); });
    // Quit ends the application whatever sheet or alert is up.
    add(
        QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { Q_EMIT quitRequested(); }, true);
}

void MainPopoverView::updateShortcuts()
{
    // Under a sheet or an alert the window's keys belong to it.
    const bool enabled = !hasPresentedOverlay();
    for (QShortcut* shortcut : std::as_const(m_popoverShortcuts))
        shortcut->setEnabled(enabled);
    Q_EMIT overlaysChanged();
}

void MainPopoverView::watchOverlay(Overlay* overlay)
{
    connect(overlay, &Overlay::presentationChanged, this, &MainPopoverView::updateShortcuts);
}

// --- sheets and alerts -----------------------------------------------------------------------

void MainPopoverView::updateSearchSheet()
{
    if (!m_appState.isShowingSearch()) {
        if (m_searchSheet)
            m_searchSheet->dismiss();
        return;
    }
    if (!m_searchSheet) {
        m_searchSheet = new Overlay(this);
        m_searchSheet->setObjectName(QStringLiteral("searchSheet"));
        m_searchSheet->setAccessibleName(Localized::text("Search events..."));
        m_searchView = new SearchView(m_appState);
        m_searchSheet->setContent(m_searchView);
        m_searchSheet->setPanelWidth(Metrics::SheetWidth);
        m_searchSheet->setInitialFocus(m_searchView->queryField());
        watchOverlay(m_searchSheet);
        connect(m_searchView, &SearchView::doneRequested, m_searchSheet, &Overlay::dismiss);
        // Closing the sheet by any means writes the flag back.
        connect(m_searchSheet, &Overlay::dismissed, this,
            [this] { m_appState.setIsShowingSearch(false); });
    }
    m_searchSheet->present();
}

void MainPopoverView::updateDeleteAlert()
{
    if (!m_appState.isShowingDeleteConfirmation()) {
        if (m_deleteAlert)
            m_deleteAlert->dismiss();
        return;
    }
    if (!m_deleteAlert) {
        m_deleteAlert = new AlertOverlay(this);
        m_deleteAlert->setObjectName(QStringLiteral("deleteAlert"));
        m_deleteAlert->setTitle(Localized::text("Delete Event?"));
        m_deleteAlert->addButton(Localized::text("Cancel"), ButtonRole::Cancel,
            [this] { m_appState.setPendingDeleteEvent(std::nullopt); });
        m_deleteAlert->addButton(Localized::text("Delete"), ButtonRole::Destructive, [this] {
            // A delete whose event was forgotten meanwhile does nothing.
            if (const std::optional<CalendarEvent> event = m_appState.pendingDeleteEvent())
                DetachedTask::start(
                    m_appState.deleteEvent(*event, EKSpan::ThisEvent), this, "Deleting an event");
        });
        watchOverlay(m_deleteAlert);
        connect(m_deleteAlert, &Overlay::dismissed, this,
            [this] { m_appState.setIsShowingDeleteConfirmation(false); });
    }
    // The title is the key's one argument, so quotes and percent signs in it stay as they are;
    // it comes from an invitation, so it is one bounded line that keeps the text around it in
    // its order.
    const std::optional<CalendarEvent> event = m_appState.pendingDeleteEvent();
    m_deleteAlert->setMessage(event
            ? std::optional<QString>(Localized::text("Are you sure you want to delete \"%@\"?",
                { DisplayText::inlineText(event->title, kShownTitleLength) }))
            : std::nullopt);
    m_deleteAlert->present();
}

void MainPopoverView::updateSpanSheet()
{
    if (!m_appState.isShowingSpanPicker()) {
        if (m_spanSheet)
            m_spanSheet->dismiss();
        return;
    }
    if (m_spanSheet && m_spanSheet->isPresented())
        return;
    if (!m_spanSheet) {
        m_spanSheet = new Overlay(this);
        m_spanSheet->setObjectName(QStringLiteral("spanSheet"));
        watchOverlay(m_spanSheet);
        // Closed otherwise than by a choice: the event stays pending.
        connect(m_spanSheet, &Overlay::dismissed, this,
            [this] { m_appState.setIsShowingSpanPicker(false); });
    }
    // The content is built for the event pending now, which the choice then deletes.
    const std::optional<CalendarEvent> event = m_appState.pendingDeleteEvent();
    if (event) {
        auto* picker = new RecurrenceSpanPicker([this, captured = *event](EKSpan span) {
            m_appState.setIsShowingSpanPicker(false);
            DetachedTask::start(m_appState.deleteEvent(captured, span), this, "Deleting an event");
        });
        m_spanSheet->setContent(picker);
        m_spanSheet->setAccessibleName(Localized::text("This is a repeating event."));
    } else {
        m_spanSheet->setContent(new QWidget);
    }
    m_spanSheet->setPanelWidth(0);
    m_spanSheet->present();
}

void MainPopoverView::updateErrorAlert()
{
    const std::optional<QString> message = m_appState.errorMessage();
    if (!message) {
        if (m_errorAlert)
            m_errorAlert->dismiss();
        return;
    }
    if (!m_errorAlert) {
        m_errorAlert = new AlertOverlay(this);
        m_errorAlert->setObjectName(QStringLiteral("errorAlert"));
        m_errorAlert->setTitle(Localized::text("Error"));
        m_errorAlert->addButton(Localized::text("OK"), ButtonRole::Default,
            [this] { m_appState.setErrorMessage(std::nullopt); });
        watchOverlay(m_errorAlert);
        connect(m_errorAlert, &Overlay::dismissed, this,
            [this] { m_appState.setErrorMessage(std::nullopt); });
    }
    // The reason comes from the store as it is, never as a key of the catalogue. It may name a
    // calendar, whose name other people chose.
    m_errorAlert->setMessage(DisplayText::inlineText(*message, kShownMessageLength));
    m_errorAlert->present();
}
