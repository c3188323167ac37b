#include "Platform/CalendarStore/EKStoreRoot_p.h"

#include "Platform/CalendarStore/ICalendarItem_p.h"
#include "Platform/Concurrency/ThreadSanitizer.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Log/Logging.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

using namespace CalendarStore;

// Lists a folder with one stat per entry (symbolic links followed), hidden entries left out.
// The names are read first; a large folder is looked at on the store's threads, as each stat
// waits for the file system.
QList<DirEntry> CalendarStore::listFolder(const QString& path, bool statItems)
{
    QList<DirEntry> out;
    const QByteArray native = QFile::encodeName(path);
    DIR* dir = opendir(native.constData());
    if (!dir)
        return out;
    const int fd = dirfd(dir);
    std::vector<QByteArray> names;
    std::vector<unsigned char> types;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') {
            names.emplace_back(entry->d_name);
            types.push_back(entry->d_type);
        }
    }
    struct Found
    {
        DirEntry entry;
        bool kept = false;
    };
    std::vector<Found> found(names.size());
    auto look = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (!statItems && types[i] == DT_REG && names[i].endsWith(".ics")) {
                DirEntry& e = found[i].entry;
                e.name = QFile::decodeName(names[i]);
                e.size = -1;
                found[i].kept = true;
                continue;
            }
            struct stat st;
            if (fstatat(fd, names[i].constData(), &st, 0) != 0)
                continue;
            DirEntry& e = found[i].entry;
            e.isDirectory = S_ISDIR(st.st_mode);
            if (!e.isDirectory && !S_ISREG(st.st_mode))
                continue;
            e.name = QFile::decodeName(names[i]);
            e.size = st.st_size;
            e.mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            found[i].kept = true;
        }
    };
    constexpr std::size_t kChunk = 512;
    if (names.size() <= 2 * kChunk || !statItems) {
        look(0, names.size());
    } else {
        // Each part of found is written by one thread.
        parallelFor((names.size() + kChunk - 1) / kChunk, [&](std::size_t part) {
            look(part * kChunk, std::min(names.size(), (part + 1) * kChunk));
        });
    }
    closedir(dir);
    out.reserve(qsizetype(found.size()));
    for (Found& f : found) {
        if (f.kept)
            out << std::move(f.entry);
    }
    return out;
}

namespace {

// folder/name in a string of just that size: the store keeps one per file.
QString childPath(const QString& folder, const QString& name)
{
    QString path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder).append(u'/').append(name);
    return path;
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

// Colours as 0xAARRGGBB, turned into a QColor by its inline constructor: the store calls none
// of QtGui's own code, so that a program of the store alone (its benchmark) need not load
// QtGui and the thirty libraries beside it.
std::optional<QRgb> parseColor(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^#([0-9a-fA-F]{6})([0-9a-fA-F]{2})?$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QRgb rgb = match.captured(1).toUInt(nullptr, 16);
    const QRgb alpha = match.hasCaptured(2) ? match.captured(2).toUInt(nullptr, 16) : 0xff;
    return (alpha << 24) | rgb;
}

QRgb fallbackColor(const QString& identifier)
{
    static constexpr QRgb palette[]
        = { 0xff1e88e5, 0xff43a047, 0xfff4511e, 0xff8e24aa, 0xfff6bf26, 0xff039be5 };
    return palette[qHash(identifier) % std::size(palette)];
}

QColor colorOf(QRgb argb)
{
    return QColor(qRed(argb), qGreen(argb), qBlue(argb), qAlpha(argb));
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

} // namespace

void CalendarStore::parallelFor(std::size_t count, const std::function<void(std::size_t)>& work)
{
    QThreadPool* pool = storePool();
    const std::size_t helpers = count < 2
        ? 0
        : std::min<std::size_t>(count - 1, std::size_t(std::max(0, pool->maxThreadCount())));
    if (helpers == 0) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    struct Shared
    {
        std::atomic<std::size_t> next { 0 };
        std::mutex mutex;
        std::condition_variable finished;
        std::size_t running = 0;
    } shared;
    auto drain = [&] {
        for (std::size_t i = shared.next.fetch_add(1); i < count; i = shared.next.fetch_add(1))
            work(i);
    };
    shared.running = helpers;
    std::vector<std::unique_ptr<QRunnable>> runnables;
    for (std::size_t h = 0; h < helpers; ++h) {
        runnables.emplace_back(QRunnable::create([&] {
            // What this thread did before starting the helper is seen from here on: the pool
            // hands it over inside Qt, out of a thread checker's sight.
            ThreadSanitizer::takeOver(&shared);
            drain();
            const std::lock_guard lock(shared.mutex);
            if (--shared.running == 0)
                shared.finished.notify_all();
        }));
        runnables.back()->setAutoDelete(false);
    }
    ThreadSanitizer::handOver(&shared);
    for (const auto& runnable : runnables)
        pool->start(runnable.get());
    drain();
    // Helpers that have not started are taken back; the others end with nothing left to do.
    std::size_t taken = 0;
    for (const auto& runnable : runnables)
        taken += pool->tryTake(runnable.get()) ? 1 : 0;
    std::unique_lock lock(shared.mutex);
    shared.running -= taken;
    shared.finished.wait(lock, [&] { return shared.running == 0; });
}

QThreadPool* CalendarStore::storePool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return p;
    }();
    return pool;
}

template <typename Item, typename F>
void EKStoreRoot::forEachCollection(std::vector<Item>& items, F&& f)
{
    if (items.size() < 2) {
        for (Item& item : items)
            f(item);
        return;
    }
    parallelFor(items.size(), [&](std::size_t i) { f(items[i]); });
}

namespace {

// Beyond this many changed entries a folder is listed whole: a burst that touches a good part
// of it costs no more that way, and the names held stay few.
constexpr qsizetype kMostNamedEntries = 1024;

} // namespace

void EKStoreRoot::markDirty(const QString& directory)
{
    QMutexLocker locker(&m_dirtyMutex);
    DirtyFolder& folder = m_dirty[directory];
    folder.whole = true;
    folder.names.clear();
}

void EKStoreRoot::markEntriesDirty(const QString& directory, const QSet<QString>& names)
{
    QMutexLocker locker(&m_dirtyMutex);
    DirtyFolder& folder = m_dirty[directory];
    if (folder.whole)
        return;
    folder.names.unite(names);
    if (names.isEmpty() || folder.names.size() > kMostNamedEntries) {
        folder.whole = true;
        folder.names.clear();
    }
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
    QHash<QString, DirtyFolder> dirty;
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
            const auto found = dirty.constFind(collection.path);
            if (found == dirty.cend())
                continue;
            changed = (found->whole ? listCollection(collection)
                                    : listCollectionEntries(collection, found->names))
                || changed;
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
            // Lists its collections too, each once.
            listAccount(it->second);
            changed = true;
        }
    }
    for (auto it = m_accounts.begin(); it != m_accounts.end();) {
        if (!seen.contains(it->first)) {
            it = m_accounts.erase(it);
            ++m_erasures;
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
            collection.structureChanged = true;
        }
        changed = true;
    }
    QSet<QString> seen;
    std::vector<Collection*> added;
    for (const DirEntry& entry : listFolder(account.path)) {
        if (!entry.isDirectory)
            continue;
        seen.insert(entry.name);
        if (account.collections.find(entry.name) == account.collections.end()) {
            Collection collection;
            collection.name = entry.name;
            collection.path = account.path + u'/' + entry.name;
            auto it = account.collections.emplace(entry.name, std::move(collection)).first;
            added.push_back(&it->second);
            changed = true;
        }
    }
    // New collections are listed side by side: a listing touches its own collection only (a
    // new one has nothing to take away).
    forEachCollection(added, [this](Collection* collection) { listCollection(*collection); });
    for (auto it = account.collections.begin(); it != account.collections.end();) {
        if (!seen.contains(it->first)) {
            it = account.collections.erase(it);
            ++m_erasures;
            changed = true;
        } else {
            ++it;
        }
    }
    return changed;
}

EKStoreRoot::ItemFiles::iterator EKStoreRoot::ItemFiles::lowerBound(QStringView name)
{
    return std::lower_bound(m_sorted.begin(), m_sorted.end(), name,
        [](const ItemFile* file, QStringView n) { return file->name() < n; });
}

EKStoreRoot::ItemFile* EKStoreRoot::ItemFiles::find(QStringView name)
{
    const auto at = lowerBound(name);
    return at != m_sorted.end() && (*at)->name() == name ? *at : nullptr;
}

EKStoreRoot::ItemFile* EKStoreRoot::ItemFiles::make(QString path, qsizetype nameStart)
{
    ItemFile* file;
    if (!m_free.empty()) {
        file = m_free.back();
        m_free.pop_back();
    } else {
        file = &m_records.emplace_back();
    }
    // Paths are far shorter than that on every file system the store runs on.
    Q_ASSERT(nameStart <= 0xffff);
    file->path = std::move(path);
    file->nameStart = quint16(nameStart);
    return file;
}

EKStoreRoot::ItemFile* EKStoreRoot::ItemFiles::insert(
    iterator at, QString path, qsizetype nameStart)
{
    ItemFile* file = make(std::move(path), nameStart);
    m_sorted.insert(at, file);
    return file;
}

void EKStoreRoot::ItemFiles::release(ItemFile* file)
{
    *file = ItemFile();
    m_free.push_back(file);
}

void EKStoreRoot::ItemFiles::erase(iterator at)
{
    release(*at);
    m_sorted.erase(at);
}

void EKStoreRoot::ItemFiles::reorder(
    std::vector<ItemFile*> sorted, const std::vector<ItemFile*>& gone)
{
    m_sorted = std::move(sorted);
    for (ItemFile* file : gone)
        release(file);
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
        collection.structureChanged = true;
        changed = true;
    }
    // The first listing leaves the item files' sizes and times to their first read, which
    // looks at each file anyway.
    const QList<DirEntry> entries = listFolder(collection.path, collection.listings > 0);
    m_listedEntries.fetch_add(int(entries.size()), std::memory_order_relaxed);
    if (!collection.tidied) {
        collection.tidied = true;
        if (writable)
            removeStaleTemporaries(collection.path, entries);
    }
    // By name, beside the records in name order: the records of the files listed, in that
    // order, are made in one walk, and those of files no longer there are found on the way.
    std::vector<const DirEntry*> items;
    items.reserve(std::size_t(entries.size()));
    for (const DirEntry& entry : entries) {
        if (!entry.isDirectory && entry.name.endsWith(QStringLiteral(".ics"), Qt::CaseInsensitive))
            items.push_back(&entry);
    }
    std::sort(items.begin(), items.end(),
        [](const DirEntry* a, const DirEntry* b) { return a->name < b->name; });
    const quint32 listing = ++collection.listings;
    ItemFiles& files = collection.files;
    std::vector<ItemFile*> order;
    order.reserve(items.size());
    std::vector<ItemFile*> gone;
    auto old = files.begin();
    for (const DirEntry* entry : items) {
        const QStringView name(entry->name);
        while (old != files.end() && (*old)->name() < name)
            gone.push_back(*old++);
        ItemFile* file;
        if (old != files.end() && (*old)->name() == name) {
            file = *old++;
        } else {
            file = files.make(childPath(collection.path, entry->name), collection.path.size() + 1);
            collection.contentChanged = true;
            collection.structureChanged = true;
            collection.checkAllFiles = true;
            changed = true;
        }
        order.push_back(file);
        file->listing = listing;
        if (file->size != entry->size || file->mtime != entry->mtime) {
            file->size = entry->size;
            file->mtime = entry->mtime;
            file->parsedCurrent = false;
            collection.contentChanged = true;
            collection.checkAllFiles = true;
            changed = true;
        }
    }
    gone.insert(gone.end(), old, files.end());
    for (const ItemFile* file : gone) {
        if (file->parsing)
            --collection.filesParsing;
        ++m_erasures;
        collection.contentChanged = true;
        collection.structureChanged = true;
        changed = true;
    }
    files.reorder(std::move(order), gone);
    return changed;
}

EKStoreRoot::ItemFile& EKStoreRoot::fileRecord(
    Collection& collection, const QString& name, bool* made)
{
    ItemFiles& files = collection.files;
    const auto at = files.lowerBound(name);
    if (at != files.end() && (*at)->name() == name)
        return **at;
    *made = true;
    return *files.insert(at, childPath(collection.path, name), collection.path.size() + 1);
}

bool EKStoreRoot::listCollectionEntries(Collection& collection, const QSet<QString>& names)
{
    // What the whole listing reads besides the item files: a change to one of them, or a
    // collection not listed yet, is listed whole.
    static const QSet<QString> readWhole { QStringLiteral("displayname"), QStringLiteral("color"),
        QStringLiteral("components") };
    if (collection.listings == 0 || !collection.tidied || names.intersects(readWhole))
        return listCollection(collection);
    bool changed = false;
    for (const QString& name : names) {
        // Hidden entries and names that are not item files (the store's temporary files among
        // them, subfolders) the whole listing leaves out as well.
        if (name.startsWith(u'.') || !name.endsWith(QStringLiteral(".ics"), Qt::CaseInsensitive))
            continue;
        m_listedEntries.fetch_add(1, std::memory_order_relaxed);
        // Followed if it is a link, as the whole listing does.
        struct stat st;
        const bool isItem
            = ::stat(QFile::encodeName(collection.path + u'/' + name).constData(), &st) == 0
            && S_ISREG(st.st_mode);
        if (!isItem) {
            const auto found = collection.files.lowerBound(name);
            if (found != collection.files.end() && (*found)->name() == name) {
                if ((*found)->parsing)
                    --collection.filesParsing;
                collection.files.erase(found);
                ++m_erasures;
                collection.contentChanged = true;
                collection.structureChanged = true;
                changed = true;
            }
            continue;
        }
        bool made = false;
        ItemFile& file = fileRecord(collection, name, &made);
        file.listing = collection.listings;
        collection.filesToCheck.insert(name);
        if (made) {
            collection.contentChanged = true;
            collection.structureChanged = true;
            changed = true;
        }
        const qint64 mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if (file.size != st.st_size || file.mtime != mtime) {
            file.size = st.st_size;
            file.mtime = mtime;
            file.parsedCurrent = false;
            collection.contentChanged = true;
            changed = true;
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
    m_watcher->post(directories);
}

void EKStoreRoot::refresh(QMutexLocker<QMutex>& locker)
{
    if (!m_listed) {
        // An operation on two files that a stop interrupted is finished before anything is read.
        rollIntentsForward(m_path);
        listRoot();
        m_listed = true;
        {
            QMutexLocker dirtyLocker(&m_dirtyMutex);
            m_dirty.clear();
        }
        publishDirectoriesLocked();
    } else if (processDirtyLocked()) {
        NotificationCenter::defaultCenter().post(EKEventStoreChangedNotification);
    }
    parseChanged(locker);
}

namespace {

std::atomic<const EKStoreTestHooks*> g_testHooks = nullptr;

// How often a file that changes while it is read is read again before it is taken as it is.
constexpr int kReadAttempts = 4;

struct ReadResult
{
    QByteArray bytes;
    bool readable = false;
    bool settled = true; // false: it changed at every read
    qint64 size = -1; // as read; -1 when unknown
    qint64 mtime = 0;
};

qint64 mtimeOf(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Reads an item file. A program that writes the file in place may be halfway through: when
// its size or modification time changes while it is read, it is read again. With the folder
// open, the file is opened by its name in it: the kernel looks up one name, not the path.
ReadResult readItemFile(const QString& path, int folder = AT_FDCWD, const QString& name = {})
{
    ReadResult out;
    const QByteArray native = QFile::encodeName(folder == AT_FDCWD ? path : name);
    for (int attempt = 1; attempt <= kReadAttempts; ++attempt) {
        // Not blocking: a FIFO put in place of a file would stop the store.
        const int fd = ::openat(folder, native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            qCWarning(lcCalendarStore, "Cannot read %s: %s", qUtf8Printable(path), strerror(errno));
            return out;
        }
        struct stat before;
        if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
            ::close(fd);
            qCWarning(lcCalendarStore, "Not a regular file: %s; skipped", qUtf8Printable(path));
            return out;
        }
        if (before.st_size > kMaxFileSize) {
            ::close(fd);
            qCWarning(lcCalendarStore, "File too large (%lld bytes): %s; skipped",
                qint64(before.st_size), qUtf8Printable(path));
            out.size = before.st_size;
            out.mtime = mtimeOf(before);
            return out;
        }
        QByteArray bytes(qsizetype(before.st_size) + 1, Qt::Uninitialized);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
            // All the size said: a file that grew meanwhile shows it in its size after.
            if (got == qsizetype(before.st_size))
                break;
        }
        bytes.truncate(got);
        if (const EKStoreTestHooks* hooks = g_testHooks.load(); hooks && hooks->afterRead)
            hooks->afterRead(path);
        struct stat after;
        const bool stable = ::fstat(fd, &after) == 0 && after.st_size == before.st_size
            && mtimeOf(after) == mtimeOf(before) && got == qsizetype(before.st_size);
        ::close(fd);
        out.bytes = bytes;
        out.readable = true;
        out.size = before.st_size;
        out.mtime = mtimeOf(before);
        if (stable)
            return out;
        qCDebug(lcCalendarStore, "%s changed while it was read; read again", qUtf8Printable(path));
    }
    qCWarning(lcCalendarStore, "%s changed each of the %d times it was read; taken as it was",
        qUtf8Printable(path), kReadAttempts);
    // A file that keeps changing is read again at the next refresh.
    out.settled = false;
    return out;
}

} // namespace

void EKStoreRoot::setTestHooks(const EKStoreTestHooks* hooks)
{
    g_testHooks.store(hooks);
}

const EKStoreTestHooks* EKStoreRoot::testHooks()
{
    return g_testHooks.load();
}

bool EKStoreRoot::installParsed(
    std::vector<ParseJob>& jobs, const std::vector<ParseGroup>& groups, quint64 erasuresAtJobs)
{
    // The records the jobs were made for stand while no listing took a file, collection or
    // account away; else each is looked up again, once per collection (jobs come grouped).
    const bool standing = m_erasures == erasuresAtJobs;
    bool readAgain = false;
    Collection* collection = nullptr;
    std::size_t lastGroup = groups.size();
    for (ParseJob& job : jobs) {
        --m_parsingCount;
        ItemFile* file = nullptr;
        if (standing) {
            collection = job.collectionRecord;
            file = job.fileRecord;
        } else {
            if (job.group != lastGroup) {
                lastGroup = job.group;
                const ParseGroup& group = groups[job.group];
                collection = nullptr;
                const auto account = m_accounts.find(group.account);
                if (account != m_accounts.end()) {
                    const auto found = account->second.collections.find(group.collection);
                    if (found != account->second.collections.end())
                        collection = &found->second;
                }
            }
            if (!collection)
                continue;
            file = collection->files.find(job.name);
            if (!file)
                continue;
        }
        if (file->parsing) {
            file->parsing = false;
            --collection->filesParsing;
        }
        collection->contentChanged = true;
        // A listing that moved on meanwhile has the file read again, unless it found the file
        // as the read did (a first listing leaves the sizes to the read, and a second one
        // meanwhile, of another connection, looks at them).
        const bool asListed = file->size == job.size && file->mtime == job.mtime;
        const bool asRead
            = job.readSize >= 0 && file->size == job.readSize && file->mtime == job.readMtime;
        if (!asListed && !asRead) {
            collection->filesToCheck.insert(job.name);
            readAgain = true;
            continue;
        }
        // What was read is what the listing knows of the file from now on.
        if (job.readSize >= 0) {
            file->size = job.readSize;
            file->mtime = job.readMtime;
        }
        file->parsed = job.parsed;
        collection->reparsed.push_back(file);
        file->parsedCurrent = job.settled;
        if (!job.settled)
            collection->filesToCheck.insert(job.name);
    }
    return readAgain;
}

void EKStoreRoot::parseChanged(QMutexLocker<QMutex>& locker)
{
    using Job = ParseJob;
    // Series are expanded later, by the queries, only as far as they reach.
    auto parseOne = [](Job& job, const ParseGroup& group) {
        ThreadSanitizer::takeOver(&job);
        auto parsed = std::make_shared<ParsedFile>();
        try {
            const ReadResult read = readItemFile(job.path, group.folder, job.name);
            if (read.readable) {
                *parsed = parseItemFile(
                    read.bytes, job.path, group.eventCalendarId, group.reminderListId);
            }
            job.readSize = read.size;
            job.readMtime = read.mtime;
            job.settled = read.settled;
        } catch (const std::exception& error) {
            qCWarning(
                lcCalendarStore, "Cannot read %s: %s", qUtf8Printable(job.path), error.what());
        }
        job.parsed = parsed;
        ThreadSanitizer::handOver(&job);
    };
    for (;;) {
        std::vector<Job> jobs;
        // Room for every file looked at, at once: a first load makes a job of each.
        std::size_t files = 0;
        for (const auto& [name, account] : m_accounts) {
            for (const auto& [cname, collection] : account.collections) {
                if (collection.contentChanged)
                    files += collection.checkAllFiles ? collection.files.size()
                                                      : std::size_t(collection.filesToCheck.size());
            }
        }
        jobs.reserve(files);
        std::vector<ParseGroup> groups;
        bool leftToOthers = false;
        for (auto& accountEntry : m_accounts) {
            const QString& name = accountEntry.first;
            Account& account = accountEntry.second;
            for (auto& collectionEntry : account.collections) {
                const QString& cname = collectionEntry.first;
                Collection& collection = collectionEntry.second;
                if (!collection.contentChanged)
                    continue;
                bool grouped = false;
                // Files that other threads parse are left to them (and waited for while the store
                // loads).
                if (collection.filesParsing > 0)
                    leftToOthers = true;
                auto look = [&](ItemFile& file) {
                    if (file.parsed && file.parsedCurrent)
                        return;
                    if (file.parsing)
                        return;
                    file.parsing = true;
                    ++collection.filesParsing;
                    ++m_parsingCount;
                    if (!grouped) {
                        grouped = true;
                        ParseGroup group;
                        group.account = name;
                        group.collection = cname;
                        group.eventCalendarId = collectionIdentifier(
                            account.name, collection.name, EKEntityType::Event);
                        group.reminderListId = collectionIdentifier(
                            account.name, collection.name, EKEntityType::Reminder);
                        group.folder = ::open(QFile::encodeName(collection.path).constData(),
                            O_PATH | O_DIRECTORY | O_CLOEXEC);
                        if (group.folder < 0)
                            group.folder = AT_FDCWD;
                        groups.push_back(std::move(group));
                    }
                    Job job;
                    job.group = groups.size() - 1;
                    job.collectionRecord = &collection;
                    job.fileRecord = &file;
                    job.name = file.name().toString();
                    job.path = file.path;
                    job.size = file.size;
                    job.mtime = file.mtime;
                    jobs.push_back(std::move(job));
                };
                // A change of named entries looks at those alone, not at every file.
                if (collection.checkAllFiles) {
                    for (ItemFile* file : collection.files)
                        look(*file);
                } else {
                    for (const QString& fname : std::as_const(collection.filesToCheck)) {
                        if (ItemFile* file = collection.files.find(fname))
                            look(*file);
                    }
                }
                collection.checkAllFiles = false;
                collection.filesToCheck.clear();
            }
        }
        bool readAgain = false;
        if (!jobs.empty()) {
            const quint64 erasuresAtJobs = m_erasures;
            locker.unlock();
            auto parse = [&](std::size_t i) { parseOne(jobs[i], groups[jobs[i].group]); };
            if (jobs.size() < 16) {
                for (std::size_t i = 0; i < jobs.size(); ++i)
                    parse(i);
            } else {
                parallelFor(jobs.size(), parse);
            }
            for (const ParseGroup& group : groups) {
                if (group.folder >= 0)
                    ::close(group.folder);
            }
            locker.relock();
            readAgain = installParsed(jobs, groups, erasuresAtJobs);
            m_parseCount += int(jobs.size());
            m_parsedCondition.notify_all();
            if (m_servedWithoutParsing) {
                m_servedWithoutParsing = false;
                NotificationCenter::defaultCenter().post(EKEventStoreChangedNotification);
            }
        }
        // Files that changed while they were read are read again now: the collection's
        // rebuild below would leave them out until its next change.
        if (readAgain)
            continue;
        if (m_parsingCount == 0)
            m_firstLoadDone = true;
        if (!leftToOthers)
            break;
        // The store's first load is waited for; after it, a query goes on with what was parsed
        // before, and the thread that parses posts a change when it is done.
        if (m_firstLoadDone) {
            m_servedWithoutParsing = true;
            break;
        }
        m_parsedCondition.wait(m_mutex);
    }
    rebuildChangedLocked();
}

void EKStoreRoot::parseWrittenLocked(const QStringList& paths)
{
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            for (ItemFile* record : collection.files) {
                ItemFile& file = *record;
                if (!paths.contains(file.path))
                    continue;
                const ReadResult read = readItemFile(file.path);
                auto parsed = std::make_shared<ParsedFile>();
                if (read.readable)
                    *parsed = parseItemFile(read.bytes, file.path,
                        collectionIdentifier(account.name, collection.name, EKEntityType::Event),
                        collectionIdentifier(
                            account.name, collection.name, EKEntityType::Reminder));
                if (read.size >= 0) {
                    file.size = read.size;
                    file.mtime = read.mtime;
                }
                file.parsed = parsed;
                file.parsedCurrent = read.settled;
                collection.contentChanged = true;
                collection.reparsed.push_back(&file);
                ++m_parseCount;
            }
        }
    }
    rebuildChangedLocked();
}

void EKStoreRoot::rebuildChangedLocked()
{
    std::vector<std::pair<const Account*, Collection*>> changed;
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            if (collection.contentChanged || !collection.eventCalendar || !collection.reminderList)
                changed.emplace_back(&account, &collection);
        }
    }
    // Side by side: a rebuild touches its own collection and reads its account.
    forEachCollection(changed, [this](const std::pair<const Account*, Collection*>& c) {
        rebuildCollection(*c.first, *c.second);
    });
}

bool EKStoreRoot::updateReparsed(Collection& collection)
{
    constexpr std::size_t kMostInPlace = 64;
    if (collection.reparsed.size() > kMostInPlace)
        return false;
    // The series and reminders of the collection come in the order of its files' names, which
    // is that of their paths (one folder): a file's own are found by a search, not a scan.
    auto placesOf = [](auto& items, const ItemFile* file) {
        return std::equal_range(
            items.begin(), items.end(), file->path, [](const auto& a, const auto& b) {
                if constexpr (std::is_same_v<std::decay_t<decltype(a)>, QString>)
                    return a < b.first->path;
                else
                    return a.first->path < b;
            });
    };
    for (const ItemFile* file : collection.reparsed) {
        const ParsedFile* parsed = file->parsed.get();
        if (!parsed || !parsed->usable || parsed->hasTodos || parsed->series.empty())
            return false;
        const auto todos = placesOf(collection.todos, file);
        if (todos.first != todos.second)
            return false;
        CollectionIndex& index = collection.index;
        const auto places = std::equal_range(collection.seriesSlots.begin(),
            collection.seriesSlots.end(), file->path, [&index](const auto& a, const auto& b) {
                auto pathOf = [&index](quint32 slot) -> const QString& {
                    return static_cast<const ItemFile*>(index.slot(slot).file)->path;
                };
                if constexpr (std::is_same_v<std::decay_t<decltype(a)>, QString>)
                    return a < pathOf(b);
                else
                    return pathOf(a) < b;
            });
        if (std::size_t(places.second - places.first) != parsed->series.size())
            return false;
        for (std::size_t k = 0; k < parsed->series.size(); ++k) {
            const IndexSlot& slot = index.slot(places.first[k]);
            if (slot.file != file || slot.series->identifier != parsed->series[k]->identifier)
                return false;
        }
        // Only the file's own entries and kept events are taken out and put in.
        for (std::size_t k = 0; k < parsed->series.size(); ++k) {
            quint32& at = places.first[k];
            const Series* old = index.slot(at).series.get();
            if (old == parsed->series[k].get())
                continue;
            at = index.replace(old, file, parsed->series[k]);
        }
    }
    return true;
}

void EKStoreRoot::rebuildCollection(const Account& account, Collection& collection)
{
    if (!collection.structureChanged && collection.eventCalendar && collection.reminderList
        && updateReparsed(collection)) {
        collection.reparsed.clear();
        collection.contentChanged = false;
        return;
    }
    collection.structureChanged = false;
    // Its room goes too: after a first load it held every file.
    collection.reparsed = std::vector<const ItemFile*>();
    // A series per file, most often.
    std::vector<std::pair<const void*, std::shared_ptr<Series>>> indexed;
    indexed.reserve(collection.files.size());
    collection.todos.clear();
    bool hasEvents = false;
    bool hasTodos = false;
    QHash<QString, QString> seenEvents;
    QSet<QString> seenTodos;
    for (const ItemFile* record : collection.files) {
        const ItemFile& file = *record;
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
            indexed.emplace_back(&file, series);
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
    collection.index.sync(indexed);
    collection.seriesSlots = std::vector<quint32>();
    collection.seriesSlots.reserve(indexed.size());
    for (const auto& [file, series] : indexed)
        collection.seriesSlots.push_back(quint32(series->indexSlot));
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
    const std::optional<QRgb> color = parseColor(collection.colorText);
    if (!color && !collection.colorText.isEmpty() && collection.contentChanged)
        qCWarning(lcCalendarStore, "Unreadable colour \"%s\" of %s; a default is used",
            qUtf8Printable(collection.colorText.left(32)), qUtf8Printable(collection.path));
    auto make = [&](EKEntityType type, const EKCalendarPtr& current) -> EKCalendarPtr {
        const QString identifier = collectionIdentifier(account.name, collection.name, type);
        const QRgb shown = color.value_or(fallbackColor(identifier));
        const std::shared_ptr<EKCalendarStoreData> made = current ? current->storeData() : nullptr;
        if (made && current->title() == title && made->color == shown
            && current->allowsContentModifications() == collection.writable
            && current->source() == account.source)
            return current;
        auto calendar = std::make_shared<EKCalendar>();
        calendar->setCalendarIdentifier(identifier);
        calendar->setTitle(title);
        calendar->setColor(colorOf(shown));
        calendar->setAllowsContentModifications(collection.writable);
        calendar->setSource(account.source);
        calendar->setEntityType(type);
        auto data = std::make_shared<EKCalendarStoreData>();
        data->folderPath = collection.path;
        data->accountPath = account.path;
        data->color = shown;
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
