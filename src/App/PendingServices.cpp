// Placeholder bodies for service operations whose implementations land in other branches;
// removed as those branches are merged.
#include "Platform/Concurrency/SignalStream.h"
#include "Services/EventStoreService.h"
#include "Services/ReminderService.h"
#include "ViewModels/CalendarViewModel.h"
#include "ViewModels/EventsViewModel.h"
#include "ViewModels/RemindersViewModel.h"
#include "ViewModels/SearchViewModel.h"
#include "Platform/CalendarStore/EKEventStore.h"

// Gives the event and reminder services and their view models bodies that finish without touching
// a store. The fetch, save and delete operations complete with no effect, access requests answer
// false, and lookups return empty values, so callers take the same paths as with an empty
// calendar.
QCoro::Task<> RemindersViewModel::fetchReminders(QSet<QString>) { co_return; }
QCoro::Task<bool> ReminderService::requestAccess() { co_return false; }
// The text argument is ignored: both constructors give the worker the same name.
ReminderService::ReminderService(const QString&) : m_worker(QStringLiteral("ReminderService")) {}
ReminderService::ReminderService() : m_worker(QStringLiteral("ReminderService")) {}
ReminderService::~ReminderService() = default;
QHash<QString, QList<QColor>> EventsViewModel::eventColorsByDay() const { return {}; }
QCoro::Task<> EventsViewModel::fetchEvents(QDateTime, QDateTime, QSet<QString>, bool) { co_return; }
QCoro::Task<> EventStoreService::setCalendar(EKEventPtr, std::optional<QString>) { co_return; }
QCoro::Task<> EventStoreService::save(EKEventPtr, EKSpan) { co_return; }
QCoro::Task<> EventStoreService::deleteEvent(EKEventPtr, EKSpan) { co_return; }
// The result is a null pointer for any identifier, so a caller must test it before use.
QCoro::Task<EKEventPtr> EventStoreService::eventWithIdentifier(QString) { co_return EKEventPtr(); }
// Each call makes a separate default-constructed event, never null and tied to no store here.
QCoro::Task<EKEventPtr> EventStoreService::newEvent() { co_return std::make_shared<EKEvent>(); }
QCoro::Task<bool> EventStoreService::requestAccess() { co_return false; }
// The caller owns the stream, and each call makes a new one.
std::unique_ptr<SignalStream> EventStoreService::storeChanges() { return std::make_unique<SignalStream>(); }
EventStoreService::EventStoreService(const QString&) : m_worker(QStringLiteral("EventStoreService")) {}
