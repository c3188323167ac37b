#pragma once

#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/CalendarStore/EKStoreData_p.h"
#include "Platform/CalendarStore/EKStoreIndex_p.h"
#include "Platform/CalendarStore/EKStoreWatcher_p.h"
#include "Platform/CalendarStore/ICalendarItem_p.h"
#include "Platform/CalendarStore/ItemRecords_p.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

// Points where a test can step into the store's work: to change a file while it is read, to
// write one while a save is about to replace it, to stop between the two writes of an
// operation on two files. None is set in the application.
struct EKStoreTestHooks
{
    // An item file's bytes were read; next the store checks whether it changed meanwhile.
    std::function<void(const QString& path)> afterRead;
    // The new contents of path are in a temporary file beside it, about to take its place.
    std::function<void(const QString& path)> beforeReplace;
    // The first write of an operation on two files is done, the second is not.
    std::function<void()> betweenWrites;
    // A series of the item file is being expanded, without the store's lock.
    std::function<void(const QString& path)> whileExpanding;
    // A query waits for series that another thread is expanding.
    std::function<void()> waitingForExpansion;
};

// The shared state of every connection over one root folder: the listing, the parsed files
// and the watcher. Guarded by one mutex; connections call it from their worker threads.
//
// Its work is spread by job: the registry, access and the first start in EKStoreRoot.cpp, the
// listing with its cache of parsed files in EKStoreListing.cpp, the queries in
// EKStoreQueries.cpp over each collection's occurrence index (EKStoreIndex_p.h) and the writes
// in EKStoreWrites.cpp. The records come from ItemRecords, the file contents from the
// iCalendar layer (ICalendarItem_p.h).
class EKStoreRoot : public std::enable_shared_from_this<EKStoreRoot>
{
public:
    static std::shared_ptr<EKStoreRoot> forPath(const QString& path);
    explicit EKStoreRoot(const QString& path);
    ~EKStoreRoot();

    QString path() const { return m_path; }

    bool requestAccess(EKEntityType type);

    // Events that the store keeps and hands out again while their file, calendar and the
    // reader's zone stay as they were: nobody changes them.
    QList<EKEventConstPtr> events(const EKEventPredicate& predicate);
    QList<EKReminderPtr> reminders(const EKReminderPredicate& predicate);
    QList<EKCalendarPtr> calendars(EKEntityType type);
    EKCalendarPtr calendar(const QString& identifier);
    EKCalendarPtr defaultCalendar();
    EKEventPtr event(const QString& identifier);

    void saveEvent(const EKEventPtr& event, EKSpan span);
    void removeEvent(const EKEventConstPtr& event, EKSpan span);
    void saveReminder(const EKReminderPtr& reminder);
    void removeReminder(const EKReminderPtr& reminder);

    // Watcher side (main thread): a watched folder changed (the whole folder is listed again),
    // or only the named entries in it did (a collection then looks at just those, unless one
    // of them is a file that its whole listing reads); a check of what changed, which returns
    // false when the store is busy and the check must come again.
    void markDirty(const QString& directory);
    void markEntriesDirty(const QString& directory, const QSet<QString>& names);
    bool checkDirty(bool* changed);

    // How many files were parsed since the root was opened (benchmarks and tests).
    int parseCount() const;
    // How many entries the listings of collections looked at since the root was opened.
    int listedEntryCount() const { return m_listedEntries.load(std::memory_order_relaxed); }
    // Tests only: the hooks of every root of the process (null: none).
    static void setTestHooks(const EKStoreTestHooks* hooks);
    static const EKStoreTestHooks* testHooks();
    // The watcher of the root's folders (main thread; tests wait for it to settle). Null
    // without an application object.
    EKStoreWatcher* watcher() const { return m_watcher; }

private:
    // One per item file of the store: kept small.
    struct ItemFile
    {
        QString path;
        qint64 size = -1;
        qint64 mtime = 0;
        std::shared_ptr<CalendarStore::ParsedFile> parsed;
        quint32 listing = 0; // the last listing of its folder that saw it
        quint16 nameStart = 0; // where its name begins in path
        bool parsing = false; // a thread reads and parses it without the lock
        // parsed is what the file held at the size and time above, and it stood still while
        // it was read.
        bool parsedCurrent = false;

        QStringView name() const { return QStringView(path).sliced(nameStart); }
    };
    // A collection's item files by name: their records in blocks, which keep their place while
    // the files come and go, and a list of them in name order (a map would take a node of 112
    // bytes for each).
    class ItemFiles
    {
    public:
        using iterator = std::vector<ItemFile*>::iterator;
        using const_iterator = std::vector<ItemFile*>::const_iterator;

        iterator begin() { return m_sorted.begin(); }
        iterator end() { return m_sorted.end(); }
        const_iterator begin() const { return m_sorted.begin(); }
        const_iterator end() const { return m_sorted.end(); }
        std::size_t size() const { return m_sorted.size(); }
        iterator lowerBound(QStringView name);
        // The record of the name, or null.
        ItemFile* find(QStringView name);
        // A new record for the file of path, whose name begins at nameStart, put in at the
        // place (where its name goes in the order).
        ItemFile* insert(iterator at, QString path, qsizetype nameStart);
        void erase(iterator at);
        // A new record, in no place of the order yet (see reorder).
        ItemFile* make(QString path, qsizetype nameStart);
        // The records of sorted in that order from now on; those of gone are taken away.
        void reorder(std::vector<ItemFile*> sorted, const std::vector<ItemFile*>& gone);

    private:
        void release(ItemFile* file);

        std::vector<ItemFile*> m_sorted;
        std::deque<ItemFile> m_records;
        std::vector<ItemFile*> m_free; // records of files taken away, for new ones
    };
    struct Collection
    {
        QString path;
        QString name;
        QString title;
        QString colorText;
        QString componentsText;
        bool writable = false;
        ItemFiles files;
        bool contentChanged = true;
        // Files came or went, or what the collection shows changed: its series are gathered
        // again from every file. Else only the files read again since are looked at.
        bool structureChanged = true;
        std::vector<const ItemFile*> reparsed;
        // The files to look at for a new read: every one after a whole listing, else only
        // those named since (changed entries, reads that went stale).
        bool checkAllFiles = true;
        QSet<QString> filesToCheck;
        int filesParsing = 0; // its files that threads read and parse without the lock
        bool tidied = false; // its stale temporary files removed
        quint32 listings = 0;
        EKCalendarPtr eventCalendar;
        EKCalendarPtr reminderList;
        // The series and reminders of the collection, one per identifier, files in name order:
        // the series as their slots in the index, which holds them with their files.
        std::vector<quint32> seriesSlots;
        std::vector<std::pair<const ItemFile*, const CalendarStore::ParsedTodo*>> todos;
        // The events of those series by time, with the events made for them.
        CalendarStore::CollectionIndex index;
        // The series as (file, series) pairs, in their order.
        struct SeriesList
        {
            struct iterator
            {
                const CalendarStore::CollectionIndex* index = nullptr;
                std::vector<quint32>::const_iterator at;
                std::pair<const ItemFile*, CalendarStore::Series*> operator*() const
                {
                    const CalendarStore::IndexSlot& slot = index->slot(*at);
                    return { static_cast<const ItemFile*>(slot.file), slot.series.get() };
                }
                iterator& operator++()
                {
                    ++at;
                    return *this;
                }
                bool operator==(const iterator& other) const { return at == other.at; }
            };
            const CalendarStore::CollectionIndex& index;
            const std::vector<quint32>& slots;
            iterator begin() const { return { &index, slots.begin() }; }
            iterator end() const { return { &index, slots.end() }; }
        };
        SeriesList series() const { return { index, seriesSlots }; }
        // The calendar the kept events show; another one (its title, colour or writability
        // changed, or the account's addresses) makes them again.
        EKCalendarPtr madeCalendar;
    };
    struct Account
    {
        QString path;
        QString name;
        QString title;
        QSet<QString> addresses;
        std::map<QString, Collection> collections;
        EKSourcePtr source;
    };

    // Access (EKStoreRoot.cpp).
    bool hasAccess(EKEntityType type) const;
    void createFirstAccount();

    // Listing (EKStoreListing.cpp); each returns whether anything differs from what the cache
    // held.
    bool listRoot();
    bool listAccount(Account& account);
    bool listCollection(Collection& collection);
    // The record of the named item file of the collection, made when it has none (*made then
    // true).
    static ItemFile& fileRecord(Collection& collection, const QString& name, bool* made);
    // Looks at the named entries of a listed collection only.
    bool listCollectionEntries(Collection& collection, const QSet<QString>& names);
    bool processDirtyLocked();
    // Brings the listing and the parsed files up to date. Files are read and parsed with the
    // lock let go, so that queries on other threads go on meanwhile with what was parsed
    // before; a file that another thread is parsing is left to it.
    void refresh(QMutexLocker<QMutex>& locker);
    void parseChanged(QMutexLocker<QMutex>& locker);
    // What the parse jobs of one collection share.
    struct ParseGroup
    {
        QString account;
        QString collection;
        QString eventCalendarId;
        QString reminderListId;
        int folder = -1; // the collection's folder, open while its files are read
    };
    struct ParseJob
    {
        std::size_t group = 0;
        QString name;
        QString path;
        qint64 size = 0;
        qint64 mtime = 0;
        Collection* collectionRecord = nullptr;
        ItemFile* fileRecord = nullptr;
        std::shared_ptr<CalendarStore::ParsedFile> parsed;
        qint64 readSize = -1;
        qint64 readMtime = 0;
        bool settled = true;
    };
    // erasuresAtJobs: m_erasures when the jobs were made. True when a file changed while it
    // was read: it is to be read again.
    bool installParsed(
        std::vector<ParseJob>& jobs, const std::vector<ParseGroup>& groups, quint64 erasuresAtJobs);
    // Parses the files at once, holding the lock: the store's own writes.
    void parseWrittenLocked(const QStringList& paths);
    void rebuildChangedLocked();
    // Calls f for each item, on the store's threads when there are several; the lock stays
    // held, and f touches nothing that another item's call touches.
    template <typename Item, typename F> void forEachCollection(std::vector<Item>& items, F&& f);
    void rebuildCollection(const Account& account, Collection& collection);
    // The series of files read again put in place of the ones they had, when each holds the
    // same events (by identifier) and no reminder; false when the collection must be rebuilt.
    static bool updateReparsed(Collection& collection);
    void publishDirectoriesLocked();

    // Queries (EKStoreQueries.cpp).
    // Expands the series of the collections (of the accounts beside them) that the range
    // reaches past what is indexed, each only as far as the range needs and a little more: with
    // the lock let go, in parallel when there are many. False when none needed it (the lock
    // was held throughout).
    // Series that other threads expand are waited for.
    bool expandFor(const std::vector<Collection*>& collections,
        const std::vector<const Account*>& owners, const CalendarStore::KeyRange& range,
        QMutexLocker<QMutex>& locker);
    // Waits (the lock held, let go while waiting) until none of the series is being expanded.
    void waitForExpansions(const std::vector<std::shared_ptr<CalendarStore::Series>>& series);
    Collection* findCollection(const QString& identifier, EKEntityType type, Account** account);
    // Lets the kept events go: those no query took since keepStamp (0: every one).
    void dropMadeLocked(quint64 keepStamp = 0);
    // What the records of a file come from, for the event or the reminder side.
    static CalendarStore::ItemOrigin originOf(const Account& account, const Collection& collection,
        const ItemFile& file, EKEntityType type);

    // Writes (EKStoreWrites.cpp). Writes or removes files; new files go into folder with a
    // generated name. Returns the paths written.
    // readBytes: what the existing file of the changes held when it was read for the write.
    QStringList applyChanges(const QList<CalendarStore::FileChange>& changes, const QString& folder,
        const QByteArray& readBytes);
    void afterWrite(const QStringList& paths);
    QByteArray readForWrite(const EKItemStoreData& data);
    void checkWritable(const Collection& collection, const QString& filePath);

    const QString m_path;
    mutable QMutex m_mutex;
    std::map<QString, Account> m_accounts;
    bool m_listed = false;
    bool m_eventAccess = false;
    bool m_reminderAccess = false;
    int m_parseCount = 0;
    // Files that threads are reading and parsing without the lock.
    int m_parsingCount = 0;
    // Accounts, collections and files the listings took away: the records of parse jobs stand
    // while it stays as it was when they were made.
    quint64 m_erasures = 0;
    // A standard condition over the store's QMutex: it locks and unlocks that mutex itself,
    // where a thread checker sees it (QWaitCondition does so inside Qt).
    std::condition_variable_any m_parsedCondition;
    // Signalled, over the same mutex, when a thread has put the series it expanded in place.
    std::condition_variable_any m_expandedCondition;
    bool m_firstLoadDone = false;
    // A query went on without a file that was being parsed: its result is posted as a change.
    bool m_servedWithoutParsing = false;
    // Counts the queries, for each series' count of occurrences given to one.
    quint64 m_queryStamp = 0;
    CalendarStore::ReaderTimes m_times;
    // The zone the kept events were made in.
    QByteArray m_madeZone;

    // Listings of new collections run side by side.
    std::atomic<int> m_listedEntries { 0 };

    struct DirtyFolder
    {
        bool whole = false;
        QSet<QString> names; // when not whole: the entries that changed
    };
    QMutex m_dirtyMutex;
    QHash<QString, DirtyFolder> m_dirty;

    QPointer<EKStoreWatcher> m_watcher;
    QStringList m_publishedDirectories;
};

// What the parts of the root (access, listing, queries, writes) share.
namespace CalendarStore {

struct DirEntry
{
    QString name;
    bool isDirectory = false;
    qint64 size = 0;
    qint64 mtime = 0;
};

// Lists a folder with one stat per entry (symbolic links followed), hidden entries left out.
// Without statItems, regular "*.ics" files are listed by name, with a size of -1.
QList<DirEntry> listFolder(const QString& path, bool statItems = true);

// Files put in place (EKStoreFiles.cpp). Failures throw the LocalizedError of a failed write.
// "<item>.ics.XXXXXX": a temporary file of the store.
bool isOwnTemporary(const QString& name);
// A new temporary file beside path with the contents, synced to disk; its name.
QString writeBeside(const QString& path, const QByteArray& contents);
void placeNew(const QString& path, const QByteArray& contents);
// Puts the contents in place of path, which held bytes of readHash when it was read. False
// when another program wrote or removed it since: its write is left in place, not this one.
bool replaceExisting(const QString& path, const QByteArray& contents, const QByteArray& readHash);
bool removeExisting(const QString& path, const QByteArray& readHash);
// Intent records of operations on two files, in the root: written before the first write,
// removed after the last, rolled forward when the root is opened.
struct IntentChange
{
    QString path;
    std::optional<QByteArray> contents; // none: the file is removed
    QByteArray beforeHash; // empty: a new file
};
QString writeIntent(const QString& root, const QList<IntentChange>& changes);
void removeIntent(const QString& record);
void rollIntentsForward(const QString& root);
// Removes the store's own temporary files of the folder that are older than a minute: left by
// a stop between their writing and their rename.
void removeStaleTemporaries(const QString& folder, const QList<DirEntry>& entries);

// The threads that read, parse and expand for every root of the process.
QThreadPool* storePool();
// Calls work(i) for each i below count, on the calling thread and on the store's threads,
// which help while work is left; returns when every call has returned. Its hand-offs are the
// standard library's, which a thread checker sees (QtConcurrent's happen inside Qt).
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& work);

// Throws the LocalizedError of the catalogue key.
[[noreturn]] void fail(const char* key, std::initializer_list<QVariant> arguments = {});

} // namespace CalendarStore
