/*
 * Opens the SQLite file behind the models and creates its table, under a connection name of its
 * own. The constructor never throws for a failed step: it logs a warning and leaves m_open false,
 * which the queries check first.
 */
#include "Platform/Persistence/ModelContainer.h"

#include "Models/DateMarker.h"
#include "Platform/Log/Logging.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <atomic>

namespace {

// Numbers the connections, because Qt would replace an existing connection if a second container
// added one under the same name.
std::atomic<int> s_containerCount { 0 };

} // namespace

ModelContainer::ModelContainer(QString filePath)
    : m_filePath(std::move(filePath))
    , m_connectionName(QStringLiteral("mirelo-models-%1").arg(++s_containerCount))
{
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath())) {
        qCWarning(
            lcApp, "Cannot create the folder of the model store %s", qUtf8Printable(m_filePath));
        return;
    }
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    database.setDatabaseName(m_filePath);
    if (!database.open()) {
        qCWarning(lcApp, "Cannot open the model store %s: %s", qUtf8Printable(m_filePath),
            qUtf8Printable(database.lastError().text()));
        return;
    }
    QSqlQuery query(database);
    if (!query.exec(DateMarker::createTableStatement())) {
        qCWarning(lcApp, "Cannot set up the model store %s: %s", qUtf8Printable(m_filePath),
            qUtf8Printable(query.lastError().text()));
        database.close();
        return;
    }
    // Set last, so an open container has both its folder and its table.
    m_open = true;
}

ModelContainer::~ModelContainer()
{
    {
        // The inner block destroys this handle before removeDatabase(), which must not run while
        // one is in use. The false argument keeps the lookup from opening a closed connection.
        QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        if (database.isOpen())
            database.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString ModelContainer::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/mirelo/markers.sqlite");
}

qint64 ModelContainer::markerCount() const
{
    // -1 means the count could not be read, while 0 is an empty table.
    if (!m_open)
        return -1;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM DateMarker")) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}
