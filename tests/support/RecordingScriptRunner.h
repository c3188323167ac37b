#pragma once

#include "Platform/ScriptRunner/ScriptRunner.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Records the scripts the application runs, with the real time at which each ran, and
// installs itself as the shared runner while it lives.
class RecordingScriptRunner : public ScriptRunner
{
public:
    RecordingScriptRunner() { ScriptRunner::setShared(this); }
    ~RecordingScriptRunner() override { ScriptRunner::setShared(nullptr); }

    void run(const QString& script) override
    {
        scripts << script;
        ranAt << QDateTime::currentDateTimeUtc();
    }

    QList<QString> scripts;
    QList<QDateTime> ranAt;
};
