#pragma once

#include <QString>

// The on-disk store of the persistent models: one SQLite file in the XDG data folder, holding
// the DateMarker table. It is set up at start and written by nothing; a file that cannot be
// opened is logged and the application runs without it.
class ModelContainer
{
public:
    explicit ModelContainer(QString filePath = defaultFilePath());
    ~ModelContainer();

    ModelContainer(const ModelContainer&) = delete;
    ModelContainer& operator=(const ModelContainer&) = delete;

    // $XDG_DATA_HOME/mirelo/markers.sqlite
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }
    bool isOpen() const { return m_open; }
    // The number of markers stored; -1 when the store is not open.
    qint64 markerCount() const;

private:
    QString m_filePath;
    QString m_connectionName;
    bool m_open = false;
};
