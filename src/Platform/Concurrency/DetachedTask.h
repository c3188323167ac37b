#pragma once

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QObject>

#include <functional>

// Starts a task that nobody awaits. A discarded task would swallow its exception; this one
// logs it to category as "<what> ended with an error: <description>". onFinished runs once the
// task has ended, failed or not, and only while context still exists, so it may touch the
// context freely. The task itself must not touch an object that can go away while it is
// suspended (guard it with a QPointer).
void startDetached(QCoro::Task<> task, QObject* context, const char* what,
    QMessageLogger::CategoryFunction category, std::function<void()> onFinished = {});
