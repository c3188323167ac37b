/*
 * Hands out one shared root per folder path within the process and decides whether a caller may
 * read it. A caller gets its root through forPath, which also attaches the folder watcher, and
 * then calls requestAccess for events or reminders. That call makes the folder usable, fills it
 * with a first account when it has none, and sets the flag that hasAccess reads. Refused
 * permission comes back as false, while other failures leave through fail as an exception.
 */
#include "Platform/CalendarStore/EKStoreRoot_p.h"

#include "Extensions/Localized.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/LocalizedError.h"
#include "Platform/Log/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

using namespace CalendarStore;

namespace {

QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

// Weak pointers, so the registry keeps no root alive: a root ends with its last outside owner, and
// its entry stays behind expired. Use it only with registryMutex held.
QHash<QString, std::weak_ptr<EKStoreRoot>>& registry()
{
    static QHash<QString, std::weak_ptr<EKStoreRoot>> roots;
    return roots;
}

} // namespace

[[noreturn]] void CalendarStore::fail(const char* key, std::initializer_list<QVariant> arguments)
{
    throw LocalizedError(Localized::text(key, arguments));
}

// The registry lock is held from lookup to insert, so two threads opening the same folder at once
// get the same root.
std::shared_ptr<EKStoreRoot> EKStoreRoot::forPath(const QString& path)
{
    // "/data/x/../cal/" and "/data/cal" both become "/data/cal" and share a root. Symbolic links
    // are not resolved, so a link and its target get separate roots.
    const QString key = QDir::cleanPath(QDir(path).absolutePath());
    QMutexLocker locker(&registryMutex());
    // An absent entry and an expired one both give null here; the insert below then replaces the
    // expired one.
    if (auto existing = registry().value(key).lock())
        return existing;
    auto root = std::make_shared<EKStoreRoot>(key);
    registry().insert(key, root);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Made here and not in the constructor, because the watcher is given the shared pointer,
        // which exists only once make_shared has returned.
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
    // The watcher lives on the application's thread while the last owner may let go on another, so
    // its deletion is left to its own event loop. The QPointer is null if it has already gone.
    if (m_watcher)
        m_watcher->deleteLater();
}

int EKStoreRoot::parseCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_parseCount;
}

// Takes no lock itself: requestAccess changes these flags under m_mutex, so hold that mutex when
// calling.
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
        // Copied at once, since the logging call below may overwrite errno.
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            qCWarning(lcCalendarStore, "No permission to read the store folder %s",
                qUtf8Printable(m_path));
            return false;
        }
        fail("store.error.rootUnusable %@ %@", { m_path, QString::fromLocal8Bit(strerror(error)) });
    }
    // access() judges by the real user id and opendir by the effective one, so the folder is also
    // opened to prove that it can be listed.
    DIR* dir = opendir(native.constData());
    if (!dir) {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            return false;
        fail("store.error.rootUnusable %@ %@", { m_path, QString::fromLocal8Bit(strerror(error)) });
    }
    closedir(dir);

    bool hasAccount = false;
    // Plain files don't count as accounts, and listFolder leaves out hidden entries: a root
    // holding only "notes.txt" and ".git" still gets its first account.
    for (const DirEntry& entry : listFolder(m_path))
        hasAccount = hasAccount || entry.isDirectory;
    if (!hasAccount)
        createFirstAccount();

    // Events kept from before access was given are never handed out with it.
    if (type == EKEntityType::Event && !m_eventAccess)
        dropMadeLocked();
    if (type == EKEntityType::Event)
        m_eventAccess = true;
    else
        m_reminderAccess = true;

    // An access request looks at every file again: it catches edits made in place, which no
    // folder watch reports.
    if (m_listed) {
        bool changed = listRoot();
        for (auto& [name, account] : m_accounts) {
            // The listing call stands before the ||, so it runs even when changed is already true;
            // the other way round, later folders would be skipped.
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
        // Creates Local along with the first collection and also succeeds when the folder already
        // exists.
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
            // QSaveFile writes to a temporary file and renames it on commit, so a reader never
            // sees a half-written property file.
            QSaveFile file(folder + u'/' + QString::fromLatin1(name));
            if (file.open(QIODevice::WriteOnly)) {
                file.write(contents + '\n');
                file.commit();
            }
        }
    }
    qCInfo(lcCalendarStore, "Created the account Local in %s", qUtf8Printable(m_path));
}
