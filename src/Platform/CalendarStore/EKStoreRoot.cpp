#include "Platform/CalendarStore/EKStoreRoot_p.h"

#include "Extensions/Localized.h"
#include "Platform/CalendarStore/ICalendarItem_p.h"
#include "Platform/Concurrency/ThreadSanitizer.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/LocalizedError.h"
#include "Platform/Log/Logging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CalendarStore;

namespace {

constexpr int kBurstWindowMs = 200;
constexpr int kBurstMaxMs = 1000;

struct DirEntry
{
    QString name;
    bool isDirectory = false;
    qint64 size = 0;
    qint64 mtime = 0;
};

// Lists a folder with one stat per entry (symbolic links followed), hidden entries left out.
QList<DirEntry> listFolder(const QString& path)
{
    QList<DirEntry> out;
    const QByteArray native = QFile::encodeName(path);
    DIR* dir = opendir(native.constData());
    if (!dir)
        return out;
    const int fd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat st;
        if (fstatat(fd, entry->d_name, &st, 0) != 0)
            continue;
        DirEntry e;
        e.name = QFile::decodeName(entry->d_name);
        e.isDirectory = S_ISDIR(st.st_mode);
        if (!e.isDirectory && !S_ISREG(st.st_mode))
            continue;
        e.size = st.st_size;
        e.mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        out << e;
    }
    closedir(dir);
    return out;
}

QString readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(64 * 1024)).trimmed();
}

QString shortHash(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).left(16).toHex());
}

QString collectionIdentifier(const QString& account, const QString& collection, EKEntityType type)
{
    return shortHash(
        (type == EKEntityType::Event ? QStringLiteral("events\n") : QStringLiteral("reminders\n"))
        + account + u'/' + collection);
}

std::optional<QColor> parseColor(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^#([0-9a-fA-F]{6})([0-9a-fA-F]{2})?$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const uint rgb = match.captured(1).toUInt(nullptr, 16);
    QColor color(QRgb(0xff000000 | rgb));
    if (match.hasCaptured(2))
        color.setAlpha(match.captured(2).toInt(nullptr, 16));
    return color;
}

QColor fallbackColor(const QString& identifier)
{
    static const QList<QColor> palette
        = { QColor(0x1e, 0x88, 0xe5), QColor(0x43, 0xa0, 0x47), QColor(0xf4, 0x51, 0x1e),
              QColor(0x8e, 0x24, 0xaa), QColor(0xf6, 0xbf, 0x26), QColor(0x03, 0x9b, 0xe5) };
    return palette.at(int(qHash(identifier) % uint(palette.size())));
}

QSet<QString> parseAddresses(const QString& text)
{
    QSet<QString> out;
    for (QString line : text.split(u'\n')) {
        line = line.section(u'#', 0, 0).trimmed();
        if (line.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
            line = line.mid(7);
        if (!line.isEmpty())
            out.insert(line.toLower());
    }
    return out;
}

QString addressOf(const QUrl& url)
{
    QString text = url.toString();
    if (text.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        text = text.mid(7);
    return text.trimmed().toLower();
}

qint64 wallKey(const QDateTime& instant)
{
    const QDateTime local = instant.toTimeZone(readerZone());
    return QDateTime(local.date(), local.time(), QTimeZone::utc()).toSecsSinceEpoch();
}

QThreadPool* parsePool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return p;
    }();
    return pool;
}

[[noreturn]] void fail(const char* key, std::initializer_list<QVariant> arguments = {})
{
    throw LocalizedError(Localized::text(key, arguments));
}

QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, std::weak_ptr<EKStoreRoot>>& registry()
{
    static QHash<QString, std::weak_ptr<EKStoreRoot>> roots;
    return roots;
}

} // namespace

// --- watcher ---------------------------------------------------------------------------------

EKStoreWatcher::EKStoreWatcher(std::weak_ptr<EKStoreRoot> root)
    : m_root(std::move(root))
{
}

void EKStoreWatcher::setDirectories(const QStringList& directories)
{
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &EKStoreWatcher::directoryChanged);
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &EKStoreWatcher::check);
    }
    const QSet<QString> wanted(directories.cbegin(), directories.cend());
    QStringList added;
    for (const QString& directory : wanted) {
        if (!m_watched.contains(directory))
            added << directory;
    }
    QStringList removed;
    for (const QString& directory : std::as_const(m_watched)) {
        if (!wanted.contains(directory))
            removed << directory;
    }
    if (!removed.isEmpty())
        m_watcher->removePaths(removed);
    if (!added.isEmpty())
        m_watcher->addPaths(added);
    m_watched = wanted;
    // A folder may have changed between its listing and its watch: look again.
    if (auto root = m_root.lock()) {
        for (const QString& directory : std::as_const(added))
            root->markDirty(directory);
    }
    if (!added.isEmpty())
        schedule();
}

void EKStoreWatcher::directoryChanged(const QString& path)
{
    if (auto root = m_root.lock())
        root->markDirty(path);
    schedule();
}

void EKStoreWatcher::schedule()
{
    if (!m_timer->isActive())
        m_burst.start();
    // The window restarts with each change, but a burst never waits longer than the maximum.
    const qint64 left = kBurstMaxMs - m_burst.elapsed();
    m_timer->start(int(std::clamp<qint64>(left, 0, kBurstWindowMs)));
}

void EKStoreWatcher::check()
{
    auto root = m_root.lock();
    if (!root)
        return;
    bool changed = false;
    if (!root->checkDirty(&changed)) {
        m_timer->start(50);
        return;
    }
    if (changed) {
        qCDebug(lcCalendarStore, "Store changed by another program");
        NotificationCenter::defaultCenter().post(EKEventStoreChangedNotification);
    }
}

// --- root ------------------------------------------------------------------------------------

std::shared_ptr<EKStoreRoot> EKStoreRoot::forPath(const QString& path)
{
    const QString key = QDir::cleanPath(QDir(path).absolutePath());
    QMutexLocker locker(&registryMutex());
    if (auto existing = registry().value(key).lock())
        return existing;
    auto root = std::make_shared<EKStoreRoot>(key);
    registry().insert(key, root);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        auto* watcher = new EKStoreWatcher(root);
        if (watcher->thread() != app->thread())
            watcher->moveToThread(app->thread());
        root->m_watcher = watcher;
    }
    return root;
}

EKStoreRoot::EKStoreRoot(const QString& path)
    : m_path(path)
{
}

EKStoreRoot::~EKStoreRoot()
{
    if (m_watcher)
        m_watcher->deleteLater();
}

int EKStoreRoot::parseCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_parseCount;
}

bool EKStoreRoot::hasAccess(EKEntityType type) const
{
    return type == EKEntityType::Event ? m_eventAccess : m_reminderAccess;
}

bool EKStoreRoot::requestAccess(EKEntityType type)
{
    QMutexLocker locker(&m_mutex);
    const QFileInfo info(m_path);
    if (info.exists() && !info.isDir())
        fail("store.error.rootNotFolder %@", { m_path });
    if (!info.exists()) {
        if (!QDir().mkpath(m_path)) {
            qCWarning(lcCalendarStore, "Cannot create the store folder %s", qUtf8Printable(m_path));
            fail("store.error.rootCannotCreate %@", { m_path });
        }
        qCInfo(lcCalendarStore, "Created the store folder %s", qUtf8Printable(m_path));
    }
    const QByteArray native = QFile::encodeName(m_path);
    if (::access(native.constData(), R_OK | X_OK) != 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            qCWarning(lcCalendarStore, "No permission to read the store folder %s",
                qUtf8Printable(m_path));
            return false;
        }
        fail("store.error.rootUnusable %@ %@", { m_path, QString::fromLocal8Bit(strerror(error)) });
    }
    DIR* dir = opendir(native.constData());
    if (!dir) {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            return false;
        fail("store.error.rootUnusable %@ %@", { m_path, QString::fromLocal8Bit(strerror(error)) });
    }
    closedir(dir);

    bool hasAccount = false;
    for (const DirEntry& entry : listFolder(m_path))
        hasAccount = hasAccount || entry.isDirectory;
    if (!hasAccount)
        createFirstAccount();

    if (type == EKEntityType::Event)
        m_eventAccess = true;
    else
        m_reminderAccess = true;

    // An access request looks at every file again: it catches edits made in place, which no
    // folder watch reports.
    if (m_listed) {
        bool changed = listRoot();
        for (auto& [name, account] : m_accounts) {
            changed = listAccount(account) || changed;
            for (auto& [cname, collection] : account.collections)
                changed = listCollection(collection) || changed;
        }
        if (changed) {
            publishDirectoriesLocked();
            NotificationCenter::defaultCenter().post(EKEventStoreChangedNotification);
        }
    }
    return true;
}

void EKStoreRoot::createFirstAccount()
{
    const QString account = m_path + QStringLiteral("/Local");
    struct NewCollection
    {
        QString folder;
        QString title;
        const char* color;
        const char* components;
    };
    const NewCollection collections[] = {
        { QStringLiteral("calendar"), Localized::text("store.defaultCalendar"), "#1E88E5",
            "VEVENT" },
        { QStringLiteral("reminders"), Localized::text("store.defaultReminders"), "#F4511E",
            "VTODO" },
    };
    for (const NewCollection& c : collections) {
        const QString folder = account + u'/' + c.folder;
        if (!QDir().mkpath(folder)) {
            qCWarning(lcCalendarStore, "Cannot create %s", qUtf8Printable(folder));
            fail("store.error.rootCannotCreate %@", { folder });
        }
        const std::pair<const char*, QByteArray> files[] = {
            { "displayname", c.title.toUtf8() },
            { "color", QByteArray(c.color) },
            { "components", QByteArray(c.components) },
        };
        for (const auto& [name, contents] : files) {
            QSaveFile file(folder + u'/' + QString::fromLatin1(name));
            if (file.open(QIODevice::WriteOnly)) {
                file.write(contents + '\n');
                file.commit();
            }
        }
    }
    qCInfo(lcCalendarStore, "Created the account Local in %s", qUtf8Printable(m_path));
}

void EKStoreRoot::markDirty(const QString& directory)
{
    QMutexLocker locker(&m_dirtyMutex);
    m_dirty.insert(directory);
}

bool EKStoreRoot::checkDirty(bool* changed)
{
    if (!m_mutex.tryLock())
        return false;
    *changed = m_listed && processDirtyLocked();
    m_mutex.unlock();
    return true;
}

bool EKStoreRoot::processDirtyLocked()
{
    QSet<QString> dirty;
    {
        QMutexLocker locker(&m_dirtyMutex);
        dirty.swap(m_dirty);
    }
    if (dirty.isEmpty() || !m_listed)
        return false;
    bool changed = false;
    if (dirty.contains(m_path))
        changed = listRoot() || changed;
    for (auto& [name, account] : m_accounts) {
        if (dirty.contains(account.path))
            changed = listAccount(account) || changed;
        for (auto& [cname, collection] : account.collections) {
            if (dirty.contains(collection.path))
                changed = listCollection(collection) || changed;
        }
    }
    if (changed)
        publishDirectoriesLocked();
    return changed;
}

bool EKStoreRoot::listRoot()
{
    bool changed = false;
    QSet<QString> seen;
    for (const DirEntry& entry : listFolder(m_path)) {
        if (!entry.isDirectory)
            continue;
        seen.insert(entry.name);
        auto it = m_accounts.find(entry.name);
        if (it == m_accounts.end()) {
            Account account;
            account.name = entry.name;
            account.path = m_path + u'/' + entry.name;
            it = m_accounts.emplace(entry.name, std::move(account)).first;
            listAccount(it->second);
            for (auto& [cname, collection] : it->second.collections)
                listCollection(collection);
            changed = true;
        }
    }
    for (auto it = m_accounts.begin(); it != m_accounts.end();) {
        if (!seen.contains(it->first)) {
            it = m_accounts.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    return changed;
}

bool EKStoreRoot::listAccount(Account& account)
{
    bool changed = false;
    const QString displayName = readSmallFile(account.path + QStringLiteral("/displayname"));
    const QString title = displayName.isEmpty() ? account.name : displayName;
    const QSet<QString> addresses
        = parseAddresses(readSmallFile(account.path + QStringLiteral("/addresses")));
    if (!account.source || title != account.title || addresses != account.addresses) {
        account.title = title;
        account.addresses = addresses;
        auto source = std::make_shared<EKSource>();
        source->setSourceIdentifier(shortHash(QStringLiteral("account\n") + account.name));
        source->setTitle(title);
        account.source = source;
        for (auto& [cname, collection] : account.collections) {
            collection.eventCalendar.reset();
            collection.reminderList.reset();
            collection.contentChanged = true;
        }
        changed = true;
    }
    QSet<QString> seen;
    for (const DirEntry& entry : listFolder(account.path)) {
        if (!entry.isDirectory)
            continue;
        seen.insert(entry.name);
        if (account.collections.find(entry.name) == account.collections.end()) {
            Collection collection;
            collection.name = entry.name;
            collection.path = account.path + u'/' + entry.name;
            auto it = account.collections.emplace(entry.name, std::move(collection)).first;
            listCollection(it->second);
            changed = true;
        }
    }
    for (auto it = account.collections.begin(); it != account.collections.end();) {
        if (!seen.contains(it->first)) {
            it = account.collections.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    return changed;
}

bool EKStoreRoot::listCollection(Collection& collection)
{
    bool changed = false;
    const QString title = readSmallFile(collection.path + QStringLiteral("/displayname"));
    const QString color = readSmallFile(collection.path + QStringLiteral("/color"));
    const QString components = readSmallFile(collection.path + QStringLiteral("/components"));
    const bool writable = ::access(QFile::encodeName(collection.path).constData(), W_OK) == 0;
    if (title != collection.title || color != collection.colorText
        || components != collection.componentsText || writable != collection.writable) {
        collection.title = title;
        collection.colorText = color;
        collection.componentsText = components;
        collection.writable = writable;
        collection.eventCalendar.reset();
        collection.reminderList.reset();
        collection.contentChanged = true;
        changed = true;
    }
    QSet<QString> seen;
    for (const DirEntry& entry : listFolder(collection.path)) {
        if (entry.isDirectory || !entry.name.endsWith(QStringLiteral(".ics"), Qt::CaseInsensitive))
            continue;
        seen.insert(entry.name);
        ItemFile& file = collection.files[entry.name];
        if (file.path.isEmpty())
            file.path = collection.path + u'/' + entry.name;
        if (file.size != entry.size || file.mtime != entry.mtime) {
            file.size = entry.size;
            file.mtime = entry.mtime;
            collection.contentChanged = true;
            changed = true;
        }
    }
    for (auto it = collection.files.begin(); it != collection.files.end();) {
        if (!seen.contains(it->first)) {
            it = collection.files.erase(it);
            collection.contentChanged = true;
            changed = true;
        } else {
            ++it;
        }
    }
    return changed;
}

void EKStoreRoot::publishDirectoriesLocked()
{
    QStringList directories { m_path };
    for (const auto& [name, account] : m_accounts) {
        directories << account.path;
        for (const auto& [cname, collection] : account.collections)
            directories << collection.path;
    }
    if (directories == m_publishedDirectories || !m_watcher)
        return;
    m_publishedDirectories = directories;
    QPointer<EKStoreWatcher> watcher = m_watcher;
    QMetaObject::invokeMethod(
        watcher.data(),
        [watcher, directories] {
            if (watcher)
                watcher->setDirectories(directories);
        },
        Qt::QueuedConnection);
}

void EKStoreRoot::refreshLocked()
{
    if (!m_listed) {
        listRoot();
        m_listed = true;
        {
            QMutexLocker locker(&m_dirtyMutex);
            m_dirty.clear();
        }
        publishDirectoriesLocked();
    } else if (processDirtyLocked()) {
        NotificationCenter::defaultCenter().post(EKEventStoreChangedNotification);
    }
    parseChangedLocked();
}

void EKStoreRoot::parseChangedLocked()
{
    struct Job
    {
        ItemFile* file;
        QString eventCalendarId;
        QString reminderListId;
    };
    std::vector<Job> jobs;
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            if (!collection.contentChanged)
                continue;
            for (auto& [fname, file] : collection.files) {
                if (file.parsed && file.parsedSize == file.size && file.parsedMtime == file.mtime)
                    continue;
                jobs.push_back({ &file,
                    collectionIdentifier(account.name, collection.name, EKEntityType::Event),
                    collectionIdentifier(account.name, collection.name, EKEntityType::Reminder) });
            }
        }
    }
    if (!jobs.empty()) {
        auto parseOne = [](Job& job) {
            ThreadSanitizer::takeOver(&job);
            ItemFile& file = *job.file;
            struct stat st;
            const QByteArray native = QFile::encodeName(file.path);
            auto parsed = std::make_shared<ParsedFile>();
            if (::stat(native.constData(), &st) == 0 && st.st_size > kMaxFileSize) {
                qCWarning(lcCalendarStore, "File too large (%lld bytes): %s; skipped",
                    qint64(st.st_size), qUtf8Printable(file.path));
            } else {
                QFile in(file.path);
                if (in.open(QIODevice::ReadOnly)) {
                    const QByteArray bytes = in.read(kMaxFileSize + 1);
                    *parsed
                        = parseItemFile(bytes, file.path, job.eventCalendarId, job.reminderListId);
                } else {
                    qCWarning(lcCalendarStore, "Cannot read %s: %s", qUtf8Printable(file.path),
                        qUtf8Printable(in.errorString()));
                }
            }
            file.parsed = parsed;
            file.parsedSize = file.size;
            file.parsedMtime = file.mtime;
            ThreadSanitizer::handOver(&job);
        };
        if (jobs.size() < 16) {
            for (Job& job : jobs)
                parseOne(job);
        } else {
            // The pool hands the jobs over and back inside Qt, out of a thread checker's sight.
            for (Job& job : jobs)
                ThreadSanitizer::handOver(&job);
            QtConcurrent::blockingMap(parsePool(), jobs, parseOne);
            for (Job& job : jobs)
                ThreadSanitizer::takeOver(&job);
        }
        m_parseCount += int(jobs.size());
    }
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            if (collection.contentChanged || !collection.eventCalendar || !collection.reminderList)
                rebuildCollection(account, collection);
        }
    }
}

void EKStoreRoot::rebuildCollection(const Account& account, Collection& collection)
{
    collection.series.clear();
    collection.todos.clear();
    bool hasEvents = false;
    bool hasTodos = false;
    QHash<QString, QString> seenEvents;
    QSet<QString> seenTodos;
    for (const auto& [fname, file] : collection.files) {
        if (!file.parsed || !file.parsed->usable)
            continue;
        hasEvents = hasEvents || file.parsed->hasEvents;
        hasTodos = hasTodos || file.parsed->hasTodos;
        for (const auto& series : file.parsed->series) {
            const auto it = seenEvents.constFind(series->identifier);
            if (it != seenEvents.cend()) {
                qCWarning(lcCalendarStore, "UID %s of %s is already in %s; skipped",
                    qUtf8Printable(series->uid), qUtf8Printable(file.path), qUtf8Printable(*it));
                continue;
            }
            seenEvents.insert(series->identifier, file.path);
            collection.series.emplace_back(&file, series);
        }
        for (const ParsedTodo& todo : file.parsed->todos) {
            if (seenTodos.contains(todo.identifier)) {
                qCWarning(lcCalendarStore, "UID %s of %s is already in the list; skipped",
                    qUtf8Printable(todo.uid), qUtf8Printable(file.path));
                continue;
            }
            seenTodos.insert(todo.identifier);
            collection.todos.emplace_back(&file, &todo);
        }
    }
    // Which side the collection shows: its "components" file, else what its items are.
    bool showsEvents = false;
    bool showsTodos = false;
    const QString components = collection.componentsText.toUpper();
    if (components.contains(QStringLiteral("VEVENT"))
        || components.contains(QStringLiteral("VTODO"))) {
        showsEvents = components.contains(QStringLiteral("VEVENT"));
        showsTodos = components.contains(QStringLiteral("VTODO"));
    } else {
        showsTodos = hasTodos;
        showsEvents = hasEvents || !hasTodos;
    }
    const QString title = collection.title.isEmpty() ? collection.name : collection.title;
    std::optional<QColor> color = parseColor(collection.colorText);
    if (!color && !collection.colorText.isEmpty() && collection.contentChanged)
        qCWarning(lcCalendarStore, "Unreadable colour \"%s\" of %s; a default is used",
            qUtf8Printable(collection.colorText.left(32)), qUtf8Printable(collection.path));
    auto make = [&](EKEntityType type, const EKCalendarPtr& current) -> EKCalendarPtr {
        const QString identifier = collectionIdentifier(account.name, collection.name, type);
        const QColor shown = color.value_or(fallbackColor(identifier));
        if (current && current->title() == title && current->color() == shown
            && current->allowsContentModifications() == collection.writable
            && current->source() == account.source)
            return current;
        auto calendar = std::make_shared<EKCalendar>();
        calendar->setCalendarIdentifier(identifier);
        calendar->setTitle(title);
        calendar->setColor(shown);
        calendar->setAllowsContentModifications(collection.writable);
        calendar->setSource(account.source);
        calendar->setEntityType(type);
        auto data = std::make_shared<EKCalendarStoreData>();
        data->folderPath = collection.path;
        data->accountPath = account.path;
        calendar->setStoreData(data);
        return calendar;
    };
    collection.eventCalendar
        = showsEvents ? make(EKEntityType::Event, collection.eventCalendar) : nullptr;
    collection.reminderList
        = showsTodos ? make(EKEntityType::Reminder, collection.reminderList) : nullptr;
    collection.contentChanged = false;
    if (!showsEvents || !showsTodos) {
        // A side that is not shown holds an empty calendar, so that the next refresh knows
        // there is nothing to rebuild.
        static const EKCalendarPtr none = std::make_shared<EKCalendar>();
        if (!showsEvents)
            collection.eventCalendar = none;
        if (!showsTodos)
            collection.reminderList = none;
    }
}

// --- queries ---------------------------------------------------------------------------------

namespace {

// The occurrence's recurrence id in the series' own kind and zone, made only when written.
void materialiseOccurrence(EKItemStoreData& data)
{
    if (!data.occurrence && data.occurrenceKey)
        data.occurrence = timeOfKey(*data.occurrenceKey, data.seriesStart);
}

bool isShown(const EKCalendarPtr& calendar)
{
    return calendar && !calendar->calendarIdentifier().isEmpty();
}

bool selected(const std::optional<QList<EKCalendarPtr>>& calendars, const EKCalendarPtr& calendar)
{
    if (!calendars)
        return true;
    for (const EKCalendarPtr& c : *calendars) {
        if (c && c->calendarIdentifier() == calendar->calendarIdentifier())
            return true;
    }
    return false;
}

} // namespace

EKEventPtr EKStoreRoot::makeEvent(const Account& account, const Collection& collection,
    const ItemFile& file, const Series& series, const ParsedEvent& item,
    std::optional<qint64> occurrenceKey) const
{
    auto event = std::make_shared<EKEvent>();
    event->setEventIdentifier(series.identifier);
    const EventFields& f = item.fields;
    event->setTitle(f.title);
    event->setLocation(f.location);
    event->setNotes(f.notes);
    event->setURL(f.url);
    if (f.attendees) {
        QList<EKParticipant> attendees = *f.attendees;
        for (EKParticipant& p : attendees)
            p.isCurrentUser
                = !account.addresses.isEmpty() && account.addresses.contains(addressOf(p.url));
        event->setAttendees(attendees);
    }
    const ParsedEvent& master = series.master ? *series.master : item;
    event->setRecurrenceRules(master.fields.rules);
    event->setAlarms(f.alarms);
    event->setCalendar(collection.eventCalendar);

    // Times straight from the occurrence key: a key is epoch seconds, or wall seconds of the
    // reader's zone for dates and floating times.
    const ItemTime& start = item.start;
    const qint64 key = (occurrenceKey && !item.recurrenceId) ? *occurrenceKey : item.startKey();
    const bool allDay = start.isDate();
    event->setAllDay(allDay);
    QDateTime startDate;
    QDateTime endDate;
    const QTimeZone zone = readerZone();
    auto wallToLocal = [&zone](qint64 wall) {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(wall, QTimeZone::utc());
        return QDateTime(at.date(), at.time(), zone);
    };
    if (allDay) {
        const QDate day = QDateTime::fromSecsSinceEpoch(key, QTimeZone::utc()).date();
        startDate = QDateTime(day, QTime(0, 0), zone);
        endDate
            = QDateTime(day.addDays(std::max(1, item.durationDays) - 1), QTime(23, 59, 59), zone);
    } else if (isWallKind(start.kind)) {
        startDate = wallToLocal(key);
        endDate = wallToLocal(key + item.durationSeconds);
    } else {
        startDate = QDateTime::fromSecsSinceEpoch(key, zone);
        endDate = QDateTime::fromSecsSinceEpoch(key + item.durationSeconds, zone);
    }
    event->setStartDate(startDate);
    event->setEndDate(endDate);

    auto data = std::make_shared<EKItemStoreData>();
    data->filePath = file.path;
    data->contentHash = file.parsed->hash;
    data->uid = series.uid;
    data->calendarIdentifier = collection.eventCalendar->calendarIdentifier();
    data->isRepeating = series.isRepeating();
    data->isOverride = item.recurrenceId.has_value();
    if (series.master)
        data->seriesStart = series.master->start;
    if (data->isRepeating) {
        const qint64 occurrence = item.recurrenceId ? item.cachedRecurrenceKey : key;
        data->occurrenceKey = occurrence;
        if (item.recurrenceId)
            data->occurrence = *item.recurrenceId;
        const qint64 first
            = series.occurrences.empty() ? series.master->startKey() : series.occurrences.front();
        data->isFirstOccurrence = occurrence <= first;
        if (!item.recurrenceId)
            event->setOccurrenceDate(startDate);
        else
            event->setOccurrenceDate(item.recurrenceId->isDate()
                    ? QDateTime(item.recurrenceId->date, QTime(0, 0), zone)
                    : item.recurrenceId->toDateTime());
    }
    data->readStart = startDate;
    data->readEnd = endDate;
    data->readAllDay = allDay;
    data->readFields = std::shared_ptr<const EventFields>(file.parsed, &f);
    data->readRules = master.fields.rules;
    event->setStoreData(data);
    return event;
}

QList<EKEventPtr> EKStoreRoot::events(const EKEventPredicate& predicate)
{
    QList<EKEventPtr> out;
    QMutexLocker locker(&m_mutex);
    if (!m_eventAccess || !predicate.startDate.isValid() || !predicate.endDate.isValid()
        || predicate.endDate <= predicate.startDate)
        return out;
    refreshLocked();
    const qint64 from = predicate.startDate.toSecsSinceEpoch();
    const qint64 to = predicate.endDate.toSecsSinceEpoch();
    const qint64 wallFrom = wallKey(predicate.startDate);
    const qint64 wallTo = wallKey(predicate.endDate);
    auto overlaps = [](qint64 start, qint64 end, qint64 lo, qint64 hi) {
        return start < hi && (end > lo || (end == start && start >= lo));
    };
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            if (!isShown(collection.eventCalendar)
                || !selected(predicate.calendars, collection.eventCalendar))
                continue;
            for (auto& [file, seriesPtr] : collection.series) {
                Series& series = *seriesPtr;
                if (!series.isRepeating()) {
                    QList<const ParsedEvent*> items;
                    if (series.master)
                        items << &*series.master;
                    else
                        for (const ParsedEvent& o : std::as_const(series.overrides))
                            items << &o;
                    for (const ParsedEvent* item : std::as_const(items)) {
                        const bool wall = isWallKind(item->start.kind);
                        if (overlaps(item->startKey(), item->endKey(), wall ? wallFrom : from,
                                wall ? wallTo : to))
                            out << makeEvent(
                                account, collection, *file, series, *item, std::nullopt);
                    }
                    continue;
                }
                const ParsedEvent& master = *series.master;
                const bool wall = isWallKind(master.start.kind);
                const qint64 lo = wall ? wallFrom : from;
                const qint64 hi = wall ? wallTo : to;
                expandSeries(series, hi, file->path);
                const qint64 duration = master.endKey() - master.startKey();
                auto overridden = [&series](qint64 key) {
                    for (const ParsedEvent& o : std::as_const(series.overrides)) {
                        if (o.cachedRecurrenceKey == key)
                            return true;
                    }
                    return false;
                };
                auto it = std::lower_bound(
                    series.occurrences.begin(), series.occurrences.end(), lo - duration);
                int given = 0;
                for (; it != series.occurrences.end() && *it < hi; ++it) {
                    if (overridden(*it) || !overlaps(*it, *it + duration, lo, hi))
                        continue;
                    if (++given > kMaxOccurrencesPerQuery) {
                        if (!series.queryCapLogged)
                            qCWarning(lcCalendarStore,
                                "Repeating event in %s gives more than %d occurrences; the rest is "
                                "left out",
                                qUtf8Printable(file->path), kMaxOccurrencesPerQuery);
                        series.queryCapLogged = true;
                        break;
                    }
                    out << makeEvent(account, collection, *file, series, master, *it);
                }
                for (const ParsedEvent& o : std::as_const(series.overrides)) {
                    const QDateTime start = o.start.toDateTime();
                    const qint64 s = start.toSecsSinceEpoch();
                    const qint64 e = o.start.isDate() ? s + qint64(o.durationDays) * 86400
                                                      : s + o.durationSeconds;
                    if (overlaps(s, e, from, to))
                        out << makeEvent(account, collection, *file, series, o, std::nullopt);
                }
            }
        }
    }
    return out;
}

EKReminderPtr EKStoreRoot::makeReminder(
    const Collection& collection, const ItemFile& file, const ParsedTodo& todo) const
{
    auto reminder = std::make_shared<EKReminder>();
    reminder->setCalendarItemIdentifier(todo.identifier);
    reminder->setTitle(todo.title);
    reminder->setNotes(todo.notes);
    reminder->setURL(todo.url);
    reminder->setDueDateComponents(todo.due);
    reminder->setCompleted(todo.isCompleted);
    reminder->setCompletionDate(todo.completionDate);
    reminder->setCalendar(collection.reminderList);
    auto data = std::make_shared<EKItemStoreData>();
    data->filePath = file.path;
    data->contentHash = file.parsed->hash;
    data->uid = todo.uid;
    data->calendarIdentifier = collection.reminderList->calendarIdentifier();
    data->readTodo = todo;
    reminder->setStoreData(data);
    return reminder;
}

QList<EKReminderPtr> EKStoreRoot::reminders(const EKReminderPredicate& predicate)
{
    QList<EKReminderPtr> out;
    QMutexLocker locker(&m_mutex);
    if (!m_reminderAccess)
        return out;
    refreshLocked();
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            if (!isShown(collection.reminderList)
                || !selected(predicate.calendars, collection.reminderList))
                continue;
            for (const auto& [file, todo] : collection.todos)
                out << makeReminder(collection, *file, *todo);
        }
    }
    return out;
}

QList<EKCalendarPtr> EKStoreRoot::calendars(EKEntityType type)
{
    QList<EKCalendarPtr> out;
    QMutexLocker locker(&m_mutex);
    if (!hasAccess(type))
        return out;
    refreshLocked();
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            const EKCalendarPtr& calendar
                = type == EKEntityType::Event ? collection.eventCalendar : collection.reminderList;
            if (isShown(calendar))
                out << calendar;
        }
    }
    return out;
}

EKCalendarPtr EKStoreRoot::calendar(const QString& identifier)
{
    QMutexLocker locker(&m_mutex);
    if (!m_eventAccess && !m_reminderAccess)
        return nullptr;
    refreshLocked();
    for (EKEntityType type : { EKEntityType::Event, EKEntityType::Reminder }) {
        if (!hasAccess(type))
            continue;
        Account* account = nullptr;
        if (Collection* c = findCollection(identifier, type, &account))
            return type == EKEntityType::Event ? c->eventCalendar : c->reminderList;
    }
    return nullptr;
}

EKCalendarPtr EKStoreRoot::defaultCalendar()
{
    const QList<EKCalendarPtr> all = calendars(EKEntityType::Event);
    for (const EKCalendarPtr& calendar : all) {
        if (calendar->allowsContentModifications())
            return calendar;
    }
    return nullptr;
}

EKEventPtr EKStoreRoot::event(const QString& identifier)
{
    QMutexLocker locker(&m_mutex);
    if (!m_eventAccess)
        return nullptr;
    refreshLocked();
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            if (!isShown(collection.eventCalendar))
                continue;
            for (auto& [file, seriesPtr] : collection.series) {
                Series& series = *seriesPtr;
                if (series.identifier != identifier)
                    continue;
                if (!series.master)
                    return series.overrides.isEmpty()
                        ? nullptr
                        : makeEvent(account, collection, *file, series, series.overrides.first(),
                            std::nullopt);
                if (!series.isRepeating())
                    return makeEvent(
                        account, collection, *file, series, *series.master, std::nullopt);
                expandSeries(series, series.master->startKey() + 1, file->path);
                const qint64 first = series.occurrences.empty() ? series.master->startKey()
                                                                : series.occurrences.front();
                for (const ParsedEvent& o : std::as_const(series.overrides)) {
                    if (o.cachedRecurrenceKey == first)
                        return makeEvent(account, collection, *file, series, o, std::nullopt);
                }
                return makeEvent(account, collection, *file, series, *series.master, first);
            }
        }
    }
    return nullptr;
}

EKStoreRoot::Collection* EKStoreRoot::findCollection(
    const QString& identifier, EKEntityType type, Account** accountOut)
{
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            const EKCalendarPtr& calendar
                = type == EKEntityType::Event ? collection.eventCalendar : collection.reminderList;
            if (isShown(calendar) && calendar->calendarIdentifier() == identifier) {
                if (accountOut)
                    *accountOut = &account;
                return &collection;
            }
        }
    }
    return nullptr;
}

// --- writes ----------------------------------------------------------------------------------

QByteArray EKStoreRoot::readForWrite(const EKItemStoreData& data)
{
    QFile file(data.filePath);
    if (!file.exists())
        fail("store.error.notFound");
    if (!file.open(QIODevice::ReadOnly))
        fail("store.error.writeFailed %@", { file.errorString() });
    if (file.size() > kMaxFileSize)
        fail("store.error.unreadable");
    const QByteArray bytes = file.readAll();
    if (contentHash(bytes) != data.contentHash) {
        qCWarning(lcCalendarStore, "%s changed on disk since it was read; not written",
            qUtf8Printable(data.filePath));
        fail("store.error.changedOnDisk");
    }
    return bytes;
}

void EKStoreRoot::checkWritable(const Collection& collection, const QString& filePath)
{
    if (!collection.writable
        || ::access(QFile::encodeName(collection.path).constData(), W_OK) != 0) {
        const QString title = collection.title.isEmpty() ? collection.name : collection.title;
        fail("store.error.readOnlyCalendar %@", { title });
    }
    if (!filePath.isEmpty() && QFile::exists(filePath)
        && ::access(QFile::encodeName(filePath).constData(), W_OK) != 0)
        fail("store.error.readOnlyItem");
}

QStringList EKStoreRoot::applyChanges(const QList<FileChange>& changes, const QString& folder)
{
    QStringList written;
    for (const FileChange& change : changes) {
        if (!change.contents) {
            if (!QFile::remove(change.path))
                fail("store.error.writeFailed %@", { change.path });
            written << change.path;
            continue;
        }
        const QString path = change.path.isEmpty()
            ? (change.newFileFolder.isEmpty() ? folder : change.newFileFolder) + u'/'
                + newItemFileName()
            : change.path;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(*change.contents) != change.contents->size() || !file.commit()) {
            qCWarning(lcCalendarStore, "Cannot write %s: %s", qUtf8Printable(path),
                qUtf8Printable(file.errorString()));
            // A new file written before this one is taken back, so that a split is all or nothing.
            for (const QString& done : std::as_const(written)) {
                if (changes.first().path.isEmpty() && done != changes.first().path)
                    QFile::remove(done);
            }
            fail("store.error.writeFailed %@", { file.errorString() });
        }
        written << path;
    }
    return written;
}

void EKStoreRoot::afterWrite(const QStringList& paths)
{
    // The cache takes the new files in now, so that the watcher sees nothing new.
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            bool touched = false;
            for (const QString& path : paths)
                touched = touched || QFileInfo(path).absolutePath() == collection.path;
            if (touched)
                listCollection(collection);
        }
    }
    parseChangedLocked();
    NotificationCenter::defaultCenter().post(EKEventStoreChangedNotification);
}

void EKStoreRoot::saveEvent(const EKEventPtr& event, EKSpan span)
{
    if (!event)
        fail("store.error.notFound");
    QMutexLocker locker(&m_mutex);
    if (!m_eventAccess)
        fail("store.error.noAccess");
    refreshLocked();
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
        data = std::make_shared<EKItemStoreData>(*event->storeData());
        materialiseOccurrence(*data);
    }
    QByteArray existing;
    Collection* source = target;
    if (data) {
        source = findCollection(data->calendarIdentifier, EKEntityType::Event, nullptr);
        if (!source)
            fail("store.error.notFound");
        checkWritable(*source, data->filePath);
        existing = readForWrite(*data);
    }
    checkWritable(*target, QString());
    QList<FileChange> changes;
    try {
        changes = saveEventChanges(existing, *event, data.get(), span);
        if (data && source != target) {
            // Moving to another calendar: the item's components leave their file for a new
            // one in the target; a split's future part goes there too.
            const int last = int(changes.size()) - 1;
            if (changes[last].contents) {
                auto [moved, rest] = splitItemOut(*changes[last].contents, data->uid);
                if (changes.size() == 1) {
                    changes[last].contents = rest;
                    changes.prepend(FileChange { QString(), target->path, moved });
                }
            }
            changes.first().newFileFolder = target->path;
        }
    } catch (const WriteRefused& refused) {
        fail(refused.key);
    }
    const QStringList written = applyChanges(changes, target->path);
    afterWrite(written);
    // The caller's object now stands for what was written: the new file of a new, moved or
    // split event, else the same item in its rewritten file.
    const bool inNewFile = changes.first().path.isEmpty();
    const QString path = inNewFile ? written.first() : data->filePath;
    std::optional<qint64> occurrenceKey;
    if (!inNewFile && data->occurrence && span == EKSpan::ThisEvent)
        occurrenceKey = keyOf(*data->occurrence);
    for (auto& [name, acc] : m_accounts) {
        for (auto& [cname, collection] : acc.collections) {
            for (auto& [file, seriesPtr] : collection.series) {
                Series& series = *seriesPtr;
                if (file->path != path || (!inNewFile && series.uid != data->uid))
                    continue;
                EKEventPtr fresh;
                if (occurrenceKey) {
                    for (const ParsedEvent& o : std::as_const(series.overrides)) {
                        if (o.cachedRecurrenceKey == *occurrenceKey)
                            fresh = makeEvent(acc, collection, *file, series, o, std::nullopt);
                    }
                }
                if (!fresh && series.master) {
                    expandSeries(series, series.master->startKey() + 1, file->path);
                    fresh = makeEvent(acc, collection, *file, series, *series.master,
                        series.isRepeating() ? std::optional<qint64>(series.master->startKey())
                                             : std::nullopt);
                }
                if (!fresh)
                    continue;
                event->setEventIdentifier(fresh->eventIdentifier());
                event->setCalendar(fresh->calendar());
                event->setOccurrenceDate(fresh->occurrenceDate());
                auto adopted = std::make_shared<EKItemStoreData>(*fresh->storeData());
                // What the caller holds is what it wrote, so an unchanged second save is a no-op.
                adopted->readStart = event->startDate();
                adopted->readEnd = event->endDate();
                adopted->readAllDay = event->isAllDay();
                auto fields = std::make_shared<EventFields>(*adopted->readFields);
                fields->title = event->title();
                fields->location = event->location();
                fields->notes = event->notes();
                fields->url = event->URL();
                fields->alarms = event->alarms();
                adopted->readFields = fields;
                adopted->readRules = fresh->recurrenceRules();
                if (occurrenceKey)
                    adopted->occurrence = data->occurrence;
                event->setRecurrenceRules(fresh->recurrenceRules());
                event->setStoreData(adopted);
                return;
            }
        }
    }
}

void EKStoreRoot::removeEvent(const EKEventConstPtr& event, EKSpan span)
{
    if (!event || !event->storeData())
        fail("store.error.notFound");
    QMutexLocker locker(&m_mutex);
    if (!m_eventAccess)
        fail("store.error.noAccess");
    refreshLocked();
    EKItemStoreData data = *event->storeData();
    materialiseOccurrence(data);
    Collection* source = findCollection(data.calendarIdentifier, EKEntityType::Event, nullptr);
    if (!source)
        fail("store.error.notFound");
    checkWritable(*source, data.filePath);
    const QByteArray existing = readForWrite(data);
    QList<FileChange> changes;
    try {
        changes = removeEventChanges(existing, *event, data, span);
    } catch (const WriteRefused& refused) {
        fail(refused.key);
    }
    afterWrite(applyChanges(changes, source->path));
}

void EKStoreRoot::saveReminder(const EKReminderPtr& reminder)
{
    if (!reminder)
        fail("store.error.notFound");
    QMutexLocker locker(&m_mutex);
    if (!m_reminderAccess)
        fail("store.error.noAccess");
    refreshLocked();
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
            = findCollection(data->calendarIdentifier, EKEntityType::Reminder, nullptr);
        if (!source)
            fail("store.error.notFound");
        checkWritable(*source, data->filePath);
        existing = readForWrite(*data);
    }
    checkWritable(*target, QString());
    FileChange change;
    try {
        change.contents = saveReminderContents(existing, *reminder, data.get());
    } catch (const WriteRefused& refused) {
        fail(refused.key);
    }
    if (data)
        change.path = data->filePath;
    const QStringList written = applyChanges({ change }, target->path);
    afterWrite(written);
    for (auto& [name, acc] : m_accounts) {
        for (auto& [cname, collection] : acc.collections) {
            for (const auto& [file, todo] : collection.todos) {
                if (written.contains(file->path) && (!data || todo->uid == data->uid)) {
                    EKReminderPtr fresh = makeReminder(collection, *file, *todo);
                    reminder->setCalendarItemIdentifier(fresh->calendarItemIdentifier());
                    reminder->setStoreData(fresh->storeData());
                    return;
                }
            }
        }
    }
}

void EKStoreRoot::removeReminder(const EKReminderPtr& reminder)
{
    if (!reminder || !reminder->storeData())
        fail("store.error.notFound");
    QMutexLocker locker(&m_mutex);
    if (!m_reminderAccess)
        fail("store.error.noAccess");
    refreshLocked();
    const EKItemStoreData& data = *reminder->storeData();
    Collection* source = findCollection(data.calendarIdentifier, EKEntityType::Reminder, nullptr);
    if (!source)
        fail("store.error.notFound");
    checkWritable(*source, data.filePath);
    const QByteArray existing = readForWrite(data);
    FileChange change;
    change.path = data.filePath;
    try {
        change.contents = removeReminderContents(existing, data.uid);
    } catch (const WriteRefused& refused) {
        fail(refused.key);
    }
    afterWrite(applyChanges({ change }, source->path));
}
