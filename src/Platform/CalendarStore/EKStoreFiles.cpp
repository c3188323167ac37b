#include "Platform/CalendarStore/EKStoreRoot_p.h"

#include "Platform/CalendarStore/ICalendarItem_p.h"
#include "Platform/Log/Logging.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// How the store puts files in place: through a temporary file beside the target, then a
// rename, so that no reader ever sees half a file. Where another program may have written the
// target since the store read it, the new file is exchanged with the target in one step and
// what came out is compared with what was read.
namespace CalendarStore {

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString randomSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < 6; ++i)
        out += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
    return out;
}

std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

[[noreturn]] void failWrite(const QString& path, int error)
{
    const QString reason = QString::fromLocal8Bit(strerror(error));
    qCWarning(lcCalendarStore, "Cannot write %s: %s", qUtf8Printable(path), qUtf8Printable(reason));
    fail("store.error.writeFailed %@", { reason });
}

bool cannotExchange(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

void runHook(const QString& path)
{
    if (const EKStoreTestHooks* hooks = EKStoreRoot::testHooks(); hooks && hooks->beforeReplace)
        hooks->beforeReplace(path);
}

} // namespace

bool isOwnTemporary(const QString& name)
{
    // "<item>.ics.XXXXXX", as the store (and QSaveFile before it) names them. Most names are
    // not: they are told apart before the pattern is tried.
    const qsizetype n = name.size();
    if (n < 12 || name.at(n - 7) != u'.' || name.at(n - 11) != u'.')
        return false;
    static const QRegularExpression pattern(
        QStringLiteral("^.+\\.ics\\.[A-Za-z0-9]{6}$"), QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

QString writeBeside(const QString& path, const QByteArray& contents)
{
    // The mode of the file it replaces, else what the umask leaves of 0666.
    struct stat existing;
    const bool replaces = ::stat(native(path).constData(), &existing) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString temporary = path + u'.' + randomSuffix();
        const int fd = ::open(native(temporary).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            failWrite(path, errno);
        qsizetype done = 0;
        int error = 0;
        while (done < contents.size()) {
            const ssize_t n
                = ::write(fd, contents.constData() + done, size_t(contents.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = n < 0 ? errno : EIO;
                break;
            }
            done += n;
        }
        if (!error && replaces && ::fchmod(fd, existing.st_mode & 07777) != 0)
            error = errno;
        if (!error && ::fsync(fd) != 0)
            error = errno;
        if (::close(fd) != 0 && !error)
            error = errno;
        if (error) {
            ::unlink(native(temporary).constData());
            failWrite(path, error);
        }
        return temporary;
    }
    failWrite(path, EEXIST);
}

void placeNew(const QString& path, const QByteArray& contents)
{
    const QString temporary = writeBeside(path, contents);
    runHook(path);
    int result = ::renameat2(AT_FDCWD, native(temporary).constData(), AT_FDCWD,
        native(path).constData(), RENAME_NOREPLACE);
    if (result != 0 && cannotExchange(errno))
        result = ::rename(native(temporary).constData(), native(path).constData());
    if (result != 0) {
        const int error = errno;
        ::unlink(native(temporary).constData());
        failWrite(path, error);
    }
}

bool replaceExisting(const QString& path, const QByteArray& contents, const QByteArray& readHash)
{
    const QString temporary = writeBeside(path, contents);
    const QByteArray from = native(temporary);
    const QByteArray to = native(path);
    runHook(path);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0) {
        const int error = errno;
        if (cannotExchange(error)) {
            // The file system cannot exchange two names (some network and FUSE file systems):
            // the check made when the file was read for this write is all there is, and a
            // plain rename follows it.
            if (::rename(from.constData(), to.constData()) == 0)
                return true;
            const int renameError = errno;
            ::unlink(from.constData());
            failWrite(path, renameError);
        }
        ::unlink(from.constData());
        if (error == ENOENT)
            return false; // removed by another program since it was read
        failWrite(path, error);
    }
    // The temporary name now holds what was in place: what was read, unless another program
    // wrote the file since.
    const std::optional<QByteArray> displaced = readWhole(temporary);
    if (displaced && contentHash(*displaced) == readHash) {
        ::unlink(from.constData());
        return true;
    }
    // Its write goes back in place. What comes out again is this write, unless the other
    // program wrote once more meanwhile: then the newest of its writes goes back instead.
    ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE);
    if (readWhole(temporary) != contents)
        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE);
    ::unlink(from.constData());
    return false;
}

bool removeExisting(const QString& path, const QByteArray& readHash)
{
    const QByteArray from = native(path);
    runHook(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray aside = native(path + u'.' + randomSuffix());
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, aside.constData(), RENAME_NOREPLACE)
            != 0) {
            const int error = errno;
            if (error == EEXIST)
                continue;
            if (error == ENOENT)
                return true; // gone already
            if (cannotExchange(error)) {
                // As for an exchange: the check made when the file was read stands alone.
                if (::unlink(from.constData()) == 0 || errno == ENOENT)
                    return true;
                failWrite(path, errno);
            }
            failWrite(path, error);
        }
        const std::optional<QByteArray> displaced = readWhole(QFile::decodeName(aside));
        if (displaced && contentHash(*displaced) == readHash) {
            ::unlink(aside.constData());
            return true;
        }
        // Another program's write goes back, unless it has written the file anew meanwhile.
        if (::renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, from.constData(), RENAME_NOREPLACE)
            != 0)
            ::unlink(aside.constData());
        return false;
    }
    failWrite(path, EEXIST);
}

// Intent records: "<root>/.mirelo-intent-<uuid>", a JSON object with the changes of one
// operation on two files, each with its path below the root, its new contents (none for a
// removal) and the digest of what the file held before (none for a new file).
namespace {

const QString kIntentPrefix = QStringLiteral(".mirelo-intent-");

// A path below the root as the store names item files: account, collection, file.
bool isItemPath(const QString& relative)
{
    const QStringList parts = relative.split(u'/');
    if (parts.size() != 3 || !parts.last().endsWith(QStringLiteral(".ics"), Qt::CaseInsensitive))
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part == u"." || part == u".." || part.startsWith(u'.'))
            return false;
    }
    return true;
}

} // namespace

QString writeIntent(const QString& root, const QList<IntentChange>& changes)
{
    QJsonArray list;
    for (const IntentChange& change : changes) {
        QJsonObject entry;
        entry.insert(QStringLiteral("path"), QDir(root).relativeFilePath(change.path));
        if (change.contents)
            entry.insert(
                QStringLiteral("contents"), QString::fromLatin1(change.contents->toBase64()));
        if (!change.beforeHash.isEmpty())
            entry.insert(QStringLiteral("before"), QString::fromLatin1(change.beforeHash.toHex()));
        list.append(entry);
    }
    QJsonObject record;
    record.insert(QStringLiteral("changes"), list);
    const QString path
        = root + u'/' + kIntentPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString temporary = writeBeside(path, QJsonDocument(record).toJson());
    if (::rename(native(temporary).constData(), native(path).constData()) != 0) {
        const int error = errno;
        ::unlink(native(temporary).constData());
        failWrite(path, error);
    }
    return path;
}

void removeIntent(const QString& record)
{
    if (!record.isEmpty())
        ::unlink(native(record).constData());
}

void rollIntentsForward(const QString& root)
{
    const QDir dir(root);
    const QStringList names = dir.entryList(
        { kIntentPrefix + u'*' }, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QString path = root + u'/' + name;
        const QString suffix = name.mid(kIntentPrefix.size());
        if (suffix.contains(u'.')) {
            // A record that was being written: the operation never began.
            ::unlink(native(path).constData());
            continue;
        }
        const std::optional<QByteArray> bytes = readWhole(path);
        const QJsonArray list = QJsonDocument::fromJson(bytes.value_or(QByteArray()))
                                    .object()
                                    .value(u"changes")
                                    .toArray();
        qCInfo(
            lcCalendarStore, "Finishing an interrupted save recorded in %s", qUtf8Printable(path));
        for (const QJsonValue& value : list) {
            const QJsonObject entry = value.toObject();
            const QString relative = entry.value(u"path").toString();
            if (!isItemPath(relative)) {
                qCWarning(lcCalendarStore, "Intent record %s names \"%s\"; left out",
                    qUtf8Printable(path), qUtf8Printable(relative.left(200)));
                continue;
            }
            const QString target = root + u'/' + relative;
            const bool removal = !entry.contains(u"contents");
            const QByteArray contents
                = QByteArray::fromBase64(entry.value(u"contents").toString().toLatin1());
            const QByteArray before
                = QByteArray::fromHex(entry.value(u"before").toString().toLatin1());
            const std::optional<QByteArray> current = readWhole(target);
            try {
                if (removal) {
                    if (current && contentHash(*current) == before)
                        removeExisting(target, before);
                } else if (current && *current == contents) {
                    // done before the stop
                } else if (!current && before.isEmpty()) {
                    placeNew(target, contents);
                } else if (current && !before.isEmpty() && contentHash(*current) == before) {
                    replaceExisting(target, contents, before);
                } else {
                    qCWarning(lcCalendarStore,
                        "%s was changed by another program since the interrupted save; left as "
                        "it is",
                        qUtf8Printable(target));
                }
            } catch (const std::exception&) {
                // The failure is logged; the other changes of the record still go ahead.
            }
        }
        ::unlink(native(path).constData());
    }
}

void removeStaleTemporaries(const QString& folder, const QList<DirEntry>& entries)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 minuteAgo = (qint64(now.tv_sec) - 60) * 1000000000 + now.tv_nsec;
    for (const DirEntry& entry : entries) {
        if (entry.isDirectory || !isOwnTemporary(entry.name) || entry.mtime > minuteAgo)
            continue;
        const QString path = folder + u'/' + entry.name;
        if (::unlink(native(path).constData()) == 0)
            qCInfo(lcCalendarStore, "Removed the stale temporary file %s", qUtf8Printable(path));
    }
}

} // namespace CalendarStore
