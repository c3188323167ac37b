#pragma once

#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/CalendarStore/EKStoreData_p.h"
#include "Platform/CalendarStore/EKStoreWatcher_p.h"
#include "Platform/CalendarStore/ICalendarItem_p.h"
#include "Platform/CalendarStore/ItemRecords_p.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <map>
#include <memory>

// The shared state of every connection over one root folder: the listing, the parsed files
// and the watcher. Guarded by one mutex; connections call it from their worker threads.
//
// Its work is spread by job: the registry, access and the first start in EKStoreRoot.cpp, the
// listing with its cache of parsed files in EKStoreListing.cpp, the queries in
// EKStoreQueries.cpp and the writes in EKStoreWrites.cpp. The records come from ItemRecords,
// the file contents from the iCalendar layer (ICalendarItem_p.h).
class EKStoreRoot : public std::enable_shared_from_this<EKStoreRoot>
{
public:
    static std::shared_ptr<EKStoreRoot> forPath(const QString& path);
    explicit EKStoreRoot(const QString& path);
    ~EKStoreRoot();

    QString path() const { return m_path; }

    bool requestAccess(EKEntityType type);

    QList<EKEventPtr> events(const EKEventPredicate& predicate);
    QList<EKReminderPtr> reminders(const EKReminderPredicate& predicate);
    QList<EKCalendarPtr> calendars(EKEntityType type);
    EKCalendarPtr calendar(const QString& identifier);
    EKCalendarPtr defaultCalendar();
    EKEventPtr event(const QString& identifier);

    void saveEvent(const EKEventPtr& event, EKSpan span);
    void removeEvent(const EKEventConstPtr& event, EKSpan span);
    void saveReminder(const EKReminderPtr& reminder);
    void removeReminder(const EKReminderPtr& reminder);

    // Watcher side (main thread): a watched folder changed; a check of what changed, which
    // returns false when the store is busy and the check must come again.
    void markDirty(const QString& directory);
    bool checkDirty(bool* changed);

    // How many files were parsed since the root was opened (benchmarks and tests).
    int parseCount() const;
    // The watcher of the root's folders (main thread; tests wait for it to settle). Null
    // without an application object.
    EKStoreWatcher* watcher() const { return m_watcher; }

private:
    struct ItemFile
    {
        QString path;
        qint64 size = -1;
        qint64 mtime = 0;
        qint64 parsedSize = -2;
        qint64 parsedMtime = 0;
        std::shared_ptr<CalendarStore::ParsedFile> parsed;
    };
    struct Collection
    {
        QString path;
        QString name;
        QString title;
        QString colorText;
        QString componentsText;
        bool writable = false;
        std::map<QString, ItemFile> files;
        bool contentChanged = true;
        EKCalendarPtr eventCalendar;
        EKCalendarPtr reminderList;
        // The series and reminders of the collection, one per identifier, files in name order.
        std::vector<std::pair<const ItemFile*, std::shared_ptr<CalendarStore::Series>>> series;
        std::vector<std::pair<const ItemFile*, const CalendarStore::ParsedTodo*>> todos;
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
    bool processDirtyLocked();
    void refreshLocked();
    void parseChangedLocked();
    void rebuildCollection(const Account& account, Collection& collection);
    void publishDirectoriesLocked();

    // Queries (EKStoreQueries.cpp).
    Collection* findCollection(const QString& identifier, EKEntityType type, Account** account);
    // What the records of a file come from, for the event or the reminder side.
    static CalendarStore::ItemOrigin originOf(const Account& account, const Collection& collection,
        const ItemFile& file, EKEntityType type);

    // Writes (EKStoreWrites.cpp). Writes or removes files; new files go into folder with a
    // generated name. Returns the paths written.
    QStringList applyChanges(
        const QList<CalendarStore::FileChange>& changes, const QString& folder);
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

    QMutex m_dirtyMutex;
    QSet<QString> m_dirty;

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
QList<DirEntry> listFolder(const QString& path);

// Throws the LocalizedError of the catalogue key.
[[noreturn]] void fail(const char* key, std::initializer_list<QVariant> arguments = {});

} // namespace CalendarStore
