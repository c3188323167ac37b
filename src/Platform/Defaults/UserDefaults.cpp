/*
 * Holds the settings as one JSON object in memory, read whole from the file on construction and on
 * reload, and written whole after a change. A mutex guards that object and the flag for an
 * unreadable file. Getters convert the JSON value under the lock; setters and removal meet in
 * store(), which changes the object, writes the file and emits the signal once the lock is
 * released. An unreadable file counts as empty and is moved aside before the first write that
 * would replace it.
 */
#include "Platform/Defaults/UserDefaults.h"

#include "Platform/Log/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Data has no JSON form of its own; it is kept as an object with this one key.
constexpr QLatin1StringView kDataKey("$data");

// The shape must match exactly, one key holding a string; an object with a second key is an
// ordinary value.
bool isData(const QJsonValue& value)
{
    return value.isObject() && value.toObject().size() == 1 && value.toObject().contains(kDataKey)
        && value.toObject().value(kDataKey).isString();
}

// Text after the digits is ignored: " -12px" gives -12, and "px" gives 0. Numbers out of range
// stop at the nearest limit.
qint64 leadingInteger(const QString& text)
{
    // Like strtol: leading blanks, an optional sign, then digits.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 result = 0;
    bool any = false;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        any = true;
        const int digit = text.at(i).unicode() - u'0';
        // Tested before multiplying, since signed overflow is undefined. With 922337203685477580
        // so far, a 7 still fits and gives the maximum, while an 8 returns a limit; for a negative
        // number that limit is the exact value.
        if (result > (std::numeric_limits<qint64>::max() - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min()
                            : std::numeric_limits<qint64>::max();
        result = result * 10 + digit;
    }
    if (!any)
        return 0;
    return negative ? -result : result;
}

// Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
qint64 toInteger(double number)
{
    if (std::isnan(number))
        return 0;
    // Casting a double outside the range of qint64 is undefined, so the bounds lie a little inside
    // the limits of about 9.22e18; 9.21e18 already gives the maximum.
    if (number >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (number <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(number);
}

// Far beyond any settings file of ours; a larger file is not read.
constexpr qint64 kMaxFileSize = 1024 * 1024;

// Names tried, in order, for a settings file that is set aside.
constexpr int kMaxAsideNames = 1000;

// One of three outcomes: no file, a problem, or the bytes read. An empty file is of the third kind
// and fails only later, when load() parses it.
struct FileContents
{
    bool exists = true;
    QByteArray bytes;
    QString problem; // why the file cannot be read; empty when it was read
};

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Reads only a regular file (a symbolic link to one is followed) of at most kMaxFileSize
// bytes. The file is opened without blocking, so that a FIFO or a device in its place cannot
// stall the start, and is checked before anything is read from it.
FileContents readSettingsFile(const QString& path)
{
    FileContents contents;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // A missing file, or a missing folder above it, is normal before the first write and must
        // not count as corrupt. Other errors, such as denied permission, mean there may be
        // something to keep.
        if (errno == ENOENT || errno == ENOTDIR)
            contents.exists = false;
        else
            contents.problem = errnoText(errno);
        return contents;
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat status;
    // Asks about the open descriptor, not the path, so what is checked is what will be read even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &status) != 0) {
        contents.problem = errnoText(errno);
        return contents;
    }
    if (!S_ISREG(status.st_mode)) {
        contents.problem = QStringLiteral("not a regular file");
        return contents;
    }
    const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(kMaxFileSize);
    if (status.st_size > kMaxFileSize) {
        contents.problem = tooLarge;
        return contents;
    }
    // The size may change while we read, so the bound holds for what is read.
    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size));
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A signal interrupted the read before any data arrived; it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            contents.problem = errnoText(errno);
            return contents;
        }
        if (n == 0)
            break;
        if (bytes.size() + n > kMaxFileSize) {
            contents.problem = tooLarge;
            return contents;
        }
        bytes.append(chunk, n);
    }
    contents.bytes = std::move(bytes);
    return contents;
}

// Moves path, whatever it is (a file, a link, a FIFO), to the first free name of
// path.corrupt, path.corrupt.1, path.corrupt.2, ... and returns that name; empty when it
// cannot. An earlier file set aside is never replaced.
QString moveAside(const QString& path)
{
    const QByteArray from = QFile::encodeName(path);
    for (int number = 0; number < kMaxAsideNames; ++number) {
        QString aside = path + QStringLiteral(".corrupt");
        if (number > 0)
            aside += u'.' + QString::number(number);
        const QByteArray to = QFile::encodeName(aside);
        // The kernel checks and renames in one step, failing with EEXIST when the name is taken;
        // only then is the next number tried. Other errors would meet the next name too, so they
        // end the search.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE)
            == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return {};
        // A file system without the no-replace rename: look first, then rename.
        struct stat status;
        // Looks at the name itself without following a link, so even a dangling link counts as
        // taken.
        if (::lstat(to.constData(), &status) == 0)
            continue;
        if (::rename(from.constData(), to.constData()) == 0)
            return aside;
        return {};
    }
    return {};
}

} // namespace

UserDefaults& UserDefaults::standard()
{
    // Built on first use, which C++ makes safe between threads. Nothing here deletes it, so it can
    // still be used while the program shuts down.
    static UserDefaults* instance = [] {
        const QString folder
            = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/mirelo");
        return new UserDefaults(folder + QStringLiteral("/defaults.json"));
    }();
    return *instance;
}

UserDefaults::UserDefaults(QString filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    load();
}

// Announces the keys whose values differ between the old and new contents. The lock is released
// before the signals, so a slot can call the getters. If the file has become unreadable, the keys
// held before are announced as changed.
void UserDefaults::reload()
{
    QJsonObject before;
    {
        QMutexLocker locker(&m_mutex);
        before = m_values;
    }
    load();
    QJsonObject after;
    {
        QMutexLocker locker(&m_mutex);
        after = m_values;
    }
    QStringList changed;
    // Removed and altered keys come first, then added ones: from {a:1, b:2} to {b:3, c:4} gives a,
    // b, c.
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()) || after.value(it.key()) != it.value())
            changed << it.key();
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            changed << it.key();
    }
    for (const QString& key : std::as_const(changed))
        Q_EMIT valueChanged(key);
}

void UserDefaults::load()
{
    QMutexLocker locker(&m_mutex);
    // Cleared first, so that the early returns below leave an empty object. The flag is reset too,
    // because the file may have been repaired or replaced since the last load.
    m_values = {};
    m_fileIsCorrupt = false;
    const FileContents contents = readSettingsFile(m_filePath);
    if (!contents.exists)
        return;
    if (!contents.problem.isEmpty()) {
        // Keep what the user had: the file is moved aside before the next write.
        qCWarning(lcDefaults, "Cannot read %s: %s; reading it as empty", qUtf8Printable(m_filePath),
            qUtf8Printable(contents.problem));
        m_fileIsCorrupt = true;
        return;
    }
    const QByteArray& bytes = contents.bytes;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // Keep what the user had: the file is moved aside before the next write.
        qCWarning(lcDefaults, "%s is not a settings file (%s); reading it as empty",
            qUtf8Printable(m_filePath),
            qUtf8Printable(error.error != QJsonParseError::NoError
                    ? error.errorString()
                    : QStringLiteral("not an object")));
        m_fileIsCorrupt = true;
        return;
    }
    m_values = document.object();
}

// A key stored as JSON null is present, although the typed getters give it the same answer as an
// absent one.
bool UserDefaults::hasValue(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    return m_values.contains(key);
}

QVariant UserDefaults::value(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const QJsonValue value = m_values.value(key);
    // Stored data must be decoded here, or the caller would get a map holding base64 text. An
    // absent key gives an invalid QVariant.
    if (isData(value))
        return QByteArray::fromBase64(value.toObject().value(kDataKey).toString().toLatin1());
    return value.toVariant();
}

bool UserDefaults::boolValue(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const QJsonValue value = m_values.value(key);
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0;
    // Only these three words are true, so the text "2" is false while the number 2 is true.
    case QJsonValue::String: {
        const QString text = value.toString();
        return text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0
            || text.compare(u"yes", Qt::CaseInsensitive) == 0;
    }
    default:
        return false;
    }
}

qint64 UserDefaults::integerValue(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const QJsonValue value = m_values.value(key);
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double:
        return toInteger(value.toDouble());
    case QJsonValue::String:
        return leadingInteger(value.toString());
    default:
        return 0;
    }
}

double UserDefaults::doubleValue(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const QJsonValue value = m_values.value(key);
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String: {
        bool ok = false;
        // The whole text must be a number, blanks around it aside: "12px" gives 0 here but 12 from
        // integerValue().
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? number : 0;
    }
    default:
        return 0;
    }
}

// Nothing is converted: a stored number gives nullopt, which the caller can tell from a stored
// empty text.
std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const QJsonValue value = m_values.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QStringList> UserDefaults::stringListValue(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const QJsonValue value = m_values.value(key);
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    const QJsonArray array = value.toArray();
    result.reserve(array.size());
    for (const QJsonValue& element : array) {
        // One element of another kind rejects the whole list, so ["a", 1] gives nullopt rather
        // than a shortened list.
        if (!element.isString())
            return std::nullopt;
        result << element.toString();
    }
    return result;
}

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const QJsonValue value = m_values.value(key);
    if (!isData(value))
        return std::nullopt;
    return QByteArray::fromBase64(value.toObject().value(kDataKey).toString().toLatin1());
}

void UserDefaults::setBool(const QString& key, bool value)
{
    store(key, value);
}
void UserDefaults::setInteger(const QString& key, qint64 value)
{
    store(key, value);
}
void UserDefaults::setDouble(const QString& key, double value)
{
    store(key, value);
}
void UserDefaults::setString(const QString& key, const QString& value)
{
    store(key, value);
}

void UserDefaults::setStringList(const QString& key, const QStringList& value)
{
    store(key, QJsonArray::fromStringList(value));
}

// JSON text cannot carry arbitrary bytes, hence base64 in the one-key object that isData()
// recognises. Empty data keeps that shape and reads back as empty, not as nullopt.
void UserDefaults::setData(const QString& key, const QByteArray& value)
{
    store(key, QJsonObject { { kDataKey, QString::fromLatin1(value.toBase64()) } });
}

void UserDefaults::removeValue(const QString& key)
{
    // Undefined is the mark for removal in store(); JSON null would be stored as a value.
    store(key, QJsonValue(QJsonValue::Undefined));
}

void UserDefaults::store(const QString& key, const QJsonValue& value)
{
    {
        QMutexLocker locker(&m_mutex);
        const bool remove = value.isUndefined();
        // Removing an absent key or storing an equal value ends here, with no write and no signal.
        if (remove ? !m_values.contains(key)
                   : m_values.value(key) == value && m_values.contains(key))
            return;
        if (remove)
            m_values.remove(key);
        else
            m_values.insert(key, value);
        // Written under the lock, so that the file follows the order of the changes. The result is
        // not used: after a failure the new value stays in memory, the signal is still sent, and
        // the next change writes the whole object again.
        writeFile(m_values);
    }
    Q_EMIT valueChanged(key);
}

// Call with the mutex held, as store() does, because the flag for an unreadable file is read and
// cleared here.
bool UserDefaults::writeFile(const QJsonObject& values)
{
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        qCWarning(lcDefaults, "Cannot create %s; the change is kept in memory only",
            qUtf8Printable(info.absolutePath()));
        return false;
    }
    // If the move fails, the flag stays set and the file is left alone, so a later write tries
    // again. Once it succeeds the flag must be cleared, or the next write would set aside the good
    // file.
    if (m_fileIsCorrupt) {
        const QString aside = moveAside(m_filePath);
        if (aside.isEmpty()) {
            qCWarning(lcDefaults,
                "Cannot move the unreadable %s aside; the change is kept in memory only",
                qUtf8Printable(m_filePath));
            return false;
        }
        qCWarning(lcDefaults, "Kept the unreadable settings file as %s", qUtf8Printable(aside));
        m_fileIsCorrupt = false;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure midway
    // leaves the previous settings whole.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcDefaults, "Cannot write %s: %s; the change is kept in memory only",
            qUtf8Printable(m_filePath), qUtf8Printable(file.errorString()));
        return false;
    }
    file.write(QJsonDocument(values).toJson(QJsonDocument::Indented));
    // An error in the write above is reported here as well, so that call needs no check of its
    // own.
    if (!file.commit()) {
        qCWarning(lcDefaults, "Cannot write %s: %s; the change is kept in memory only",
            qUtf8Printable(m_filePath), qUtf8Printable(file.errorString()));
        return false;
    }
    return true;
}

// Compiled here rather than with the other classes of the library: a program that uses only
// the calendar store links only what it needs.
#include "moc_UserDefaults.cpp"
