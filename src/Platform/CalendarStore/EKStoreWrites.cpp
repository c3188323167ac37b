/*
 * Turns saves and removals of events and reminders into changes of calendar files, then brings the
 * cache and the caller's object into line with what was written. An operation takes m_mutex,
 * checks access, refreshes, finds the collection, and reads the item's file only if it still has
 * the hash recorded when it was parsed. The edit becomes a list of FileChange, which
 * applyChanges() carries out and afterWrite() feeds back into the cache before the change is
 * announced. The helpers take no lock themselves and rely on the caller holding it. The code after
 * a fail() relies on it not returning.
 */
#include "Platform/CalendarStore/EKStoreRoot_p.h"

#include "Platform/CalendarStore/ICalendarItem_p.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Log/Logging.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace CalendarStore;

// Gives back the bytes an edit is built on, and only if they hash to the value stored with the
// item. The same bytes go on to applyChanges(), which hashes them again to guard the write itself.
QByteArray EKStoreRoot::readForWrite(const EKItemStoreData& data)
{
    QFile file(data.filePath);
    // Tested before open(), so that a file that is gone is reported as not found rather than as a
    // failed write.
    if (!file.exists())
        fail("store.error.notFound");
    if (!file.open(QIODevice::ReadOnly))
        fail("store.error.writeFailed %@", { file.errorString() });
    // The size is tested before readAll(), so an oversized file is never loaded into memory.
    if (file.size() > kMaxFileSize)
        fail("store.error.unreadable");
    const QByteArray bytes = file.readAll();
    // A different hash means the item was parsed from other contents; writing an edit of it could
    // undo what another program has put there.
    if (contentHash(bytes) != data.stored->contentHash) {
        qCWarning(lcCalendarStore, "%s changed on disk since it was read; not written",
            qUtf8Printable(data.filePath));
        fail("store.error.changedOnDisk");
    }
    return bytes;
}

// An empty filePath asks about the folder alone, as for a target calendar where the item has no
// file yet. The folder must be writable even when the file exists, since creating and removing
// entries needs write permission on the folder.
void EKStoreRoot::checkWritable(const Collection& collection, const QString& filePath)
{
    if (!collection.writable
        || ::access(QFile::encodeName(collection.path).constData(), W_OK) != 0) {
        const QString title = collection.title.isEmpty() ? collection.name : collection.title;
        fail("store.error.readOnlyCalendar %@", { title });
    }
    // A file that no longer exists passes here; readForWrite(), called next, reports it as not
    // found.
    if (!filePath.isEmpty() && QFile::exists(filePath)
        && ::access(QFile::encodeName(filePath).constData(), W_OK) != 0)
        fail("store.error.readOnlyItem");
}

// Carries out the changes in order and returns their paths in that same order, so written.first()
// belongs to the first change. A change with an empty path makes a new file, one without contents
// removes its file, and any other replaces an existing file.
QStringList EKStoreRoot::applyChanges(
    const QList<FileChange>& input, const QString& folder, const QByteArray& readBytes)
{
    // The copy receives the generated paths while input keeps the empty ones: below, an empty
    // input[i].path is what still marks a new file.
    QList<FileChange> changes = input;
    for (FileChange& change : changes) {
        if (change.path.isEmpty())
            change.path = (change.newFileFolder.isEmpty() ? folder : change.newFileFolder) + u'/'
                + newItemFileName();
    }
    // One hash serves every existing file in the list, so changes to existing files must all
    // concern the file that readBytes came from.
    const QByteArray readHash = contentHash(readBytes);
    // An operation on two files (a split, a move to another calendar) is recorded first, so
    // that a stop between its writes is finished when the store is opened again.
    QString record;
    if (changes.size() > 1) {
        QList<IntentChange> intent;
        // A new file is recorded with an empty hash, having no earlier contents. Moving one item
        // out of a shared file gives two entries: the new path with an empty hash, then the old
        // path with readHash.
        for (int i = 0; i < changes.size(); ++i)
            intent << IntentChange { changes[i].path, changes[i].contents,
                input[i].path.isEmpty() ? QByteArray() : readHash };
        record = writeIntent(m_path, intent);
    }
    QStringList written;
    QStringList created;
    // A new file written before a failure is taken back, so that the operation is all or nothing.
    auto takeBack = [&] {
        // Only files placed by this call are removed; an existing file already rewritten is not
        // restored. A new file therefore belongs ahead of the change to the old one, as the move
        // in saveEvent() arranges: if the second step is refused, deleting the first file undoes
        // everything.
        for (const QString& path : std::as_const(created))
            QFile::remove(path);
        removeIntent(record);
    };
    for (int i = 0; i < changes.size(); ++i) {
        const FileChange& change = changes[i];
        // Runs after the first file is in place and before the second is touched, with the intent
        // record on disk.
        if (i == 1) {
            if (const EKStoreTestHooks* hooks = testHooks(); hooks && hooks->betweenWrites)
                hooks->betweenWrites();
        }
        // Stays true for a new file; only removeExisting() and replaceExisting() can report that
        // the file no longer matched readHash.
        bool inPlace = true;
        try {
            if (!change.contents) {
                inPlace = removeExisting(change.path, readHash);
            } else if (input[i].path.isEmpty()) {
                placeNew(change.path, *change.contents);
                created << change.path;
            } else {
                inPlace = replaceExisting(change.path, *change.contents, readHash);
            }
        } catch (...) {
            takeBack();
            throw;
        }
        if (!inPlace) {
            qCWarning(lcCalendarStore,
                "%s was changed by another program while it was saved; its change is kept, "
                "nothing was written",
                qUtf8Printable(change.path));
            takeBack();
            fail("store.error.changedOnDisk");
        }
        written << change.path;
    }
    // Removed only once the last change is through; until then the record has to survive a stop.
    removeIntent(record);
    return written;
}

// Called with m_mutex held. Folders are compared as plain strings, so a collection's path must be
// spelled as QFileInfo::absolutePath() gives it for the written file. The notification goes out
// last, when the cache already holds the new contents.
void EKStoreRoot::afterWrite(const QStringList& paths)
{
    // The cache takes the new files in now, so that the watcher sees nothing new. Other files
    // that changed in these folders are parsed at the next refresh, without the lock.
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            bool touched = false;
            for (const QString& path : paths)
                touched = touched || QFileInfo(path).absolutePath() == collection.path;
            if (touched)
                listCollection(collection);
        }
    }
    parseWrittenLocked(paths);
    NotificationCenter::defaultCenter().post(EKEventStoreChangedNotification);
}

// Saves a new event, rewrites an existing one, or moves it to the calendar now set on it. On
// success the caller's object is tied to the written item, so that it can be edited and saved
// again; on failure its store data is left as it was.
void EKStoreRoot::saveEvent(const EKEventPtr& event, EKSpan span)
{
    if (!event)
        fail("store.error.notFound");
    QMutexLocker locker(&m_mutex);
    if (!m_eventAccess)
        fail("store.error.noAccess");
    // Takes the locker because files are parsed without the lock. Pointers into m_accounts are
    // therefore looked up only after this call.
    refresh(locker);
    const EKCalendarPtr calendar = event->calendar();
    if (!calendar)
        fail("store.error.noCalendar");
    Account* account = nullptr;
    Collection* target
        = findCollection(calendar->calendarIdentifier(), EKEntityType::Event, &account);
    if (!target)
        fail("store.error.noCalendar");
    std::shared_ptr<EKItemStoreData> data;
    if (event->storeData()) {
        // Works on a copy; the event gets new store data only at the end, after the write has
        // succeeded.
        data = std::make_shared<EKItemStoreData>(*event->storeData());
        materialiseOccurrence(*data);
    }
    QByteArray existing;
    // For a new event source stays equal to target, so the comparison of the two below detects a
    // move and nothing else.
    Collection* source = target;
    if (data) {
        source = findCollection(data->stored->calendarIdentifier, EKEntityType::Event, nullptr);
        if (!source)
            fail("store.error.notFound");
        checkWritable(*source, data->filePath);
        existing = readForWrite(*data);
    }
    checkWritable(*target, QString());
    QList<FileChange> changes;
    try {
        changes = saveEventChanges(existing, *event, data.get(), span, WriteContext::current());
        if (data && source != target) {
            // Moving to another calendar: the item's components leave their file for a new
            // one in the target; a split's future part goes there too.
            const int last = int(changes.size()) - 1;
            if (changes[last].contents) {
                auto [moved, rest] = splitItemOut(*changes[last].contents, data->uid);
                // A single rewrite becomes two changes. With items A and B in one file and A
                // moved, the list turns from the old file with A and B into a new file with A,
                // then the old file with the rest. The rest is assigned before prepend(), which
                // shifts the indices. With two changes, a split, the list already has its new file
                // and stays as it is.
                if (changes.size() == 1) {
                    changes[last].contents = rest;
                    changes.prepend(FileChange { QString(), target->path, moved });
                }
            }
            // Has an effect only if the first change has no path, since applyChanges() reads
            // newFileFolder just when it makes up a name.
            changes.first().newFileFolder = target->path;
        }
    } catch (const WriteRefused& refused) {
        fail(refused.key);
    }
    const QStringList written = applyChanges(changes, target->path, existing);
    afterWrite(written);
    // The caller's object now stands for what was written: the new file of a new, moved or
    // split event, else the same item in its rewritten file.
    const bool inNewFile = changes.first().path.isEmpty();
    const QString path = inNewFile ? written.first() : data->filePath;
    std::optional<qint64> occurrenceKey;
    // Only a save of a single occurrence in its old file is looked up as an override; the other
    // cases adopt the series' master.
    if (!inNewFile && data->stored->occurrence && span == EKSpan::ThisEvent)
        occurrenceKey = keyOf(*data->stored->occurrence);
    for (auto& [name, acc] : m_accounts) {
        for (auto& [cname, collection] : acc.collections) {
            for (const auto [file, seriesPtr] : collection.series()) {
                Series& series = *seriesPtr;
                // In a new file the path alone identifies the series. An existing file may hold
                // several, so there the uid must match too.
                if (file->path != path || (!inNewFile && series.uid != data->uid))
                    continue;
                const ItemOrigin origin = originOf(acc, collection, *file, EKEntityType::Event);
                EKEventPtr fresh;
                if (occurrenceKey) {
                    for (const ParsedEvent& o : std::as_const(series.overrides)) {
                        if (o.cachedRecurrenceKey == *occurrenceKey)
                            fresh = makeEvent(origin, series, o, std::nullopt);
                    }
                }
                // Also reached when no override carries the wanted key.
                if (!fresh && series.master) {
                    const OccurrenceKeys before = series.occurrences;
                    // The limit lies just past the master's start: with a start key of 1000 it is
                    // 1001, enough for the first occurrence without expanding the whole series.
                    // The keys from before are kept so that the index can be told what changed.
                    expandSeries(series, series.master->startKey() + 1, file->path);
                    collection.index.expandedInPlace(series, before);
                    fresh = makeEvent(origin, series, *series.master,
                        series.isRepeating() ? std::optional<qint64>(series.master->startKey())
                                             : std::nullopt);
                }
                if (!fresh)
                    continue;
                event->setEventIdentifier(fresh->eventIdentifier());
                event->setCalendar(fresh->calendar());
                event->setOccurrenceDate(fresh->occurrenceDate());
                // The store data, the stored item and its fields are each copied before being
                // altered, so that nothing else sharing them sees the caller's values.
                auto adopted = std::make_shared<EKItemStoreData>(*fresh->storeData());
                // What the caller holds is what it wrote, so an unchanged second save is a no-op.
                adopted->readStart = event->startDate();
                adopted->readEnd = event->endDate();
                adopted->readAllDay = event->isAllDay();
                auto stored = std::make_shared<EKStoredItem>(*adopted->stored);
                auto fields = std::make_shared<EventFields>(*stored->readFields);
                fields->title = event->title();
                fields->location = event->location();
                fields->notes = event->notes();
                fields->url = event->URL();
                fields->alarms = event->alarms();
                stored->readFields = fields;
                stored->readRules = fresh->recurrenceRules();
                // Keeps the occurrence the caller started from, so that a later save of this event
                // still addresses the same one.
                if (occurrenceKey)
                    stored->occurrence = data->stored->occurrence;
                adopted->stored = stored;
                event->setRecurrenceRules(fresh->recurrenceRules());
                event->setStoreData(adopted);
                return;
            }
        }
    }
}

// Removes by the given span, which may rewrite the file rather than delete it. The caller's event
// is const and keeps its old store data.
void EKStoreRoot::removeEvent(const EKEventConstPtr& event, EKSpan span)
{
    if (!event || !event->storeData())
        fail("store.error.notFound");
    QMutexLocker locker(&m_mutex);
    if (!m_eventAccess)
        fail("store.error.noAccess");
    refresh(locker);
    EKItemStoreData data = *event->storeData();
    materialiseOccurrence(data);
    Collection* source
        = findCollection(data.stored->calendarIdentifier, EKEntityType::Event, nullptr);
    if (!source)
        fail("store.error.notFound");
    checkWritable(*source, data.filePath);
    const QByteArray existing = readForWrite(data);
    QList<FileChange> changes;
    try {
        changes = removeEventChanges(existing, *event, data, span, WriteContext::current());
    } catch (const WriteRefused& refused) {
        fail(refused.key);
    }
    afterWrite(applyChanges(changes, source->path, existing));
}

// Follows the path of saveEvent() with a single change, so no intent record is written. An
// existing reminder is rewritten in its own file.
void EKStoreRoot::saveReminder(const EKReminderPtr& reminder)
{
    if (!reminder)
        fail("store.error.notFound");
    QMutexLocker locker(&m_mutex);
    if (!m_reminderAccess)
        fail("store.error.noAccess");
    refresh(locker);
    const EKCalendarPtr list = reminder->calendar();
    if (!list)
        fail("store.error.noCalendar");
    Collection* target
        = findCollection(list->calendarIdentifier(), EKEntityType::Reminder, nullptr);
    if (!target)
        fail("store.error.noCalendar");
    const std::shared_ptr<EKItemStoreData> data = reminder->storeData();
    QByteArray existing;
    if (data) {
        Collection* source
            = findCollection(data->stored->calendarIdentifier, EKEntityType::Reminder, nullptr);
        if (!source)
            fail("store.error.notFound");
        checkWritable(*source, data->filePath);
        existing = readForWrite(*data);
    }
    checkWritable(*target, QString());
    // The path stays empty for a new reminder, which makes applyChanges() create a file in the
    // target's folder.
    FileChange change;
    try {
        change.contents
            = saveReminderContents(existing, *reminder, data.get(), WriteContext::current());
    } catch (const WriteRefused& refused) {
        fail(refused.key);
    }
    if (data)
        change.path = data->filePath;
    const QStringList written = applyChanges({ change }, target->path, existing);
    afterWrite(written);
    for (auto& [name, acc] : m_accounts) {
        for (auto& [cname, collection] : acc.collections) {
            for (const auto& [file, todo] : collection.todos) {
                // A new reminder is recognised by its file alone; an existing one also by uid, as
                // its file may hold others.
                if (written.contains(file->path) && (!data || todo->uid == data->uid)) {
                    EKReminderPtr fresh = makeReminder(
                        originOf(acc, collection, *file, EKEntityType::Reminder), *todo);
                    // Only the identifier and the store data are taken over. The latter carries
                    // the hash of the file just written, which the next save is checked against.
                    reminder->setCalendarItemIdentifier(fresh->calendarItemIdentifier());
                    reminder->setStoreData(fresh->storeData());
                    return;
                }
            }
        }
    }
}

// Takes the reminder out of its file by uid. The caller's object is not altered and still refers
// to the old contents.
void EKStoreRoot::removeReminder(const EKReminderPtr& reminder)
{
    if (!reminder || !reminder->storeData())
        fail("store.error.notFound");
    QMutexLocker locker(&m_mutex);
    if (!m_reminderAccess)
        fail("store.error.noAccess");
    refresh(locker);
    const EKItemStoreData& data = *reminder->storeData();
    Collection* source
        = findCollection(data.stored->calendarIdentifier, EKEntityType::Reminder, nullptr);
    if (!source)
        fail("store.error.notFound");
    checkWritable(*source, data.filePath);
    const QByteArray existing = readForWrite(data);
    FileChange change;
    change.path = data.filePath;
    try {
        // Contents without a value make applyChanges() remove the file; otherwise it is rewritten
        // with what is left.
        change.contents = removeReminderContents(existing, data.uid);
    } catch (const WriteRefused& refused) {
        fail(refused.key);
    }
    afterWrite(applyChanges({ change }, source->path, existing));
}
